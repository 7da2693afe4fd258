#pragma once

#include "tests/support/DiskImage.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A small ext4 disk, made in an image file of its own and mounted by the kernel through a loop
// device, as a desktop's own disk is: what the system keeps of its files (their pages, their
// length) is the kernel's, and what the disk keeps a test can change underneath. Mounting needs
// the superuser and loop devices; where either is missing, reason() says so and the test skips
// (SKIP_WITHOUT_MOUNT in DiskImage.h). Any other failure to mount fails the test.
class DiskMount {
public:
    DiskMount();
    ~DiskMount();
    DiskMount(const DiskMount&) = delete;
    DiskMount& operator=(const DiskMount&) = delete;

    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }
    // The mounted file system's top folder.
    QString folder() const;

    // Makes the disk hold stored in place of bytes, where these lie on it once, as a disk does
    // that acknowledged a write and its flush and lost them: changed under the file system, so
    // that the system's pages of the file keep what was written until they are let go. False
    // where bytes do not lie on the disk exactly once, or it could not be changed.
    bool storeOtherwise(const QByteArray& bytes, const QByteArray& stored);

private:
    QTemporaryDir dir_;
    QString image_;
    bool mounted_ = false;
    QString reason_;
};
