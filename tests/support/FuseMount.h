#pragma once

#include "tests/support/DiskImage.h"

#include <QString>
#include <QTemporaryDir>

// A small file system of the kind every USB stick comes with, mounted through FUSE for the test
// as a user's desktop mounts a stick: FAT (vfat) through fusefat, exFAT through exfat-fuse, or
// NTFS (a stick or disk formatted on Windows) through ntfs-3g, each made in an image file of its
// own. Mounting needs the superuser and /dev/fuse; where either is missing, reason() says so and
// the test skips (SKIP_WITHOUT_MOUNT in DiskImage.h). Any other failure to mount fails the test.
class FuseMount {
public:
    enum class Kind { Vfat, Exfat, Ntfs };
    // How a stick is pulled out, as a desktop then shows it: its FUSE driver ends and the mount
    // answers nothing more (ENOTCONN); or the dead mount is also taken away, leaving the mount
    // point a bare folder; or the mount point is removed too. Or the desktop takes the mount away
    // lazily first, so that what is open on the stick still reaches it until it is closed.
    enum class Pull { DriverEnded, BareFolder, FolderGone, LazyUnmount };

    explicit FuseMount(Kind kind);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    static const char* Name(Kind kind);

    bool mounted() const { return mounted_; }
    // Why the machine cannot mount it; empty when it can.
    const QString& reason() const { return reason_; }
    // The mounted file system's top folder.
    QString folder() const;

    // Pulls the stick out: its driver is killed, with whatever it had not written yet (but for a
    // lazy unmount).
    void pull(Pull how);
    // Puts it back, mounted at the same folder.
    void plugBack();

    // Makes the stick hold stored in place of bytes, where these lie on it once, as a stick does
    // that acknowledged a write and its sync and kept other bytes: changed under the driver, as
    // the driver reads the stick, so that the system's pages of the file keep what was written.
    // False where bytes do not lie on the stick exactly once, or it could not be changed.
    bool storeOtherwise(const QByteArray& bytes, const QByteArray& stored);

private:
    bool mount();

    QTemporaryDir dir_;
    Kind kind_;
    QString image_;
    QString loop_;
    bool mounted_ = false;
    bool pulled_ = false;
    QString reason_;
};

constexpr FuseMount::Kind kStickKinds[] = {FuseMount::Kind::Vfat, FuseMount::Kind::Exfat};
