#include "tests/support/FuseMount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

using diskimage::CommandMs;
using diskimage::Run;

// Big enough for every save of the tests, small enough to make in a moment.
constexpr qint64 ImageBytes = 64 * 1024 * 1024;
// Another test may take the free loop device between the look-up and the attach.
constexpr int LoopAttempts = 5;

// The process of the driver that serves folder: the one whose arguments name it.
pid_t DriverOf(const QString& folder) {
    const QByteArray wanted = QFile::encodeName(folder);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(wanted))
            return pid;
    }
    return 0;
}

// Waits until the process numbered pid, no child of this one, has ended.
bool Ended(pid_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    pollfd ended{fd, POLLIN, 0};
    const bool gone = ::poll(&ended, 1, CommandMs) == 1;
    ::close(fd);
    return gone;
}

bool IsMountPoint(const QString& folder) {
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly)) return false;
    const QByteArray wanted = ' ' + QFile::encodeName(folder) + ' ';
    return mounts.readAll().contains(wanted);
}

}  // namespace

const char* FuseMount::Name(Kind kind) {
    switch (kind) {
        case Kind::Vfat:
            return "vfat through fusefat";
        case Kind::Exfat:
            return "exFAT through exfat-fuse";
        case Kind::Ntfs:
            return "NTFS through ntfs-3g";
    }
    return "";
}

FuseMount::FuseMount(Kind kind) : kind_(kind) {
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("mounting a FUSE file system here needs the superuser");
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        reason_ = QStringLiteral("this machine has no /dev/fuse");
        return;
    }
    image_ = dir_.filePath(QStringLiteral("stick.img"));
    QDir().mkpath(folder());
    if (!diskimage::Make(image_, ImageBytes)) return;
    if (kind == Kind::Vfat) {
        mounted_ = Run(QStringLiteral("mkfs.vfat"), {image_}) && mount();
    } else {
        // exfat-fuse run by the superuser mounts a block device only; ntfs-3g is given one too,
        // as a stick is one.
        bool attached = false;
        for (int attempt = 0; attempt < LoopAttempts && !attached; ++attempt)
            attached = Run(QStringLiteral("losetup"),
                           {QStringLiteral("-f"), QStringLiteral("--show"), image_}, &loop_);
        loop_ = loop_.trimmed();
        const bool made = kind == Kind::Exfat
                              ? Run(QStringLiteral("mkfs.exfat"), {loop_})
                              : Run(QStringLiteral("mkntfs"),
                                    {QStringLiteral("--quick"), QStringLiteral("--quiet"), loop_});
        mounted_ = attached && made && mount();
    }
    if (!mounted_) ADD_FAILURE() << "the " << Name(kind) << " file system could not be mounted";
}

FuseMount::~FuseMount() {
    if (mounted_ && !pulled_) {
        ::sync();
        if (!Run(QStringLiteral("umount"), {folder()}))
            Run(QStringLiteral("umount"), {QStringLiteral("-l"), folder()});
    } else if (pulled_ && IsMountPoint(folder())) {
        Run(QStringLiteral("umount"), {QStringLiteral("-l"), folder()});
    }
    if (!loop_.isEmpty()) Run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop_});
}

bool FuseMount::mount() {
    bool ran = false;
    switch (kind_) {
        case Kind::Vfat:
            ran = Run(QStringLiteral("fusefat"),
                      {QStringLiteral("-o"), QStringLiteral("rw+"), image_, folder()});
            break;
        case Kind::Exfat:
            ran = Run(QStringLiteral("mount.exfat-fuse"), {loop_, folder()});
            break;
        case Kind::Ntfs:
            ran = Run(QStringLiteral("ntfs-3g"), {loop_, folder()});
            break;
    }
    return ran && IsMountPoint(folder());
}

void FuseMount::pull(Pull how) {
    pulled_ = true;
    if (how == Pull::LazyUnmount) {
        ASSERT_TRUE(Run(QStringLiteral("umount"), {QStringLiteral("-l"), folder()}));
        return;
    }
    const pid_t driver = DriverOf(folder());
    ASSERT_GT(driver, 0) << "no driver serves " << folder().toStdString();
    ASSERT_EQ(::kill(driver, SIGKILL), 0);
    ASSERT_TRUE(Ended(driver)) << "the driver did not end";
    if (how == Pull::DriverEnded) return;
    ASSERT_TRUE(Run(QStringLiteral("umount"), {QStringLiteral("-l"), folder()}));
    if (how == Pull::FolderGone) {
        ASSERT_TRUE(QDir().rmdir(folder()));
    }
}

void FuseMount::plugBack() {
    ASSERT_TRUE(pulled_);
    // A driver whose mount was taken away lazily ends once nothing is open on it any more.
    if (const pid_t driver = DriverOf(folder())) {
        ASSERT_TRUE(Ended(driver));
    }
    if (IsMountPoint(folder())) {
        ASSERT_TRUE(Run(QStringLiteral("umount"), {QStringLiteral("-l"), folder()}));
    }
    QDir().mkpath(folder());
    ASSERT_TRUE(mount()) << "the stick could not be mounted again";
    pulled_ = false;
}

bool FuseMount::storeOtherwise(const QByteArray& bytes, const QByteArray& stored) {
    // fusefat reads its image file, the others their loop device, each through the system's pages
    // of it: changed by the same way, the driver reads the change.
    return diskimage::StoreOtherwise(loop_.isEmpty() ? image_ : loop_, ImageBytes, bytes, stored);
}

QString FuseMount::folder() const {
    return dir_.filePath(QStringLiteral("stick"));
}
