#include "tests/support/DiskMount.h"

#include <gtest/gtest.h>

#include <QDir>

#include <unistd.h>

namespace {

// Big enough for the appends of the tests and for ext4's journal, small enough to read whole.
constexpr qint64 ImageBytes = 32 * 1024 * 1024;

using diskimage::Run;

}  // namespace

DiskMount::DiskMount() {
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("mounting a disk here needs the superuser");
        return;
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        reason_ = QStringLiteral("this machine has no loop devices");
        return;
    }
    image_ = dir_.filePath(QStringLiteral("disk.img"));
    QDir().mkpath(folder());
    if (!diskimage::Make(image_, ImageBytes)) return;
    // The loop device reads and writes the image through the system's pages of it, where a
    // change made to the image file is what the disk then gives back.
    mounted_ =
        Run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image_}) &&
        Run(QStringLiteral("mount"),
            {QStringLiteral("-o"), QStringLiteral("loop"), image_, folder()});
    if (!mounted_) ADD_FAILURE() << "the ext4 disk could not be mounted";
}

DiskMount::~DiskMount() {
    if (!mounted_) return;
    if (!Run(QStringLiteral("umount"), {folder()}))
        Run(QStringLiteral("umount"), {QStringLiteral("-l"), folder()});
}

QString DiskMount::folder() const {
    return dir_.filePath(QStringLiteral("disk"));
}

bool DiskMount::storeOtherwise(const QByteArray& bytes, const QByteArray& stored) {
    return diskimage::StoreOtherwise(image_, ImageBytes, bytes, stored);
}
