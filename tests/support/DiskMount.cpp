#include "tests/support/DiskMount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace {

// Big enough for the appends of the tests and for ext4's journal, small enough to read whole.
constexpr qint64 ImageBytes = 32 * 1024 * 1024;
constexpr int CommandMs = 30000;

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
    {
        QFile file(image_);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(ImageBytes)) {
            ADD_FAILURE() << "no image file could be made";
            return;
        }
    }
    // The loop device reads and writes the image through the system's pages of it, where a
    // change made to the image file is what the disk then gives back.
    mounted_ =
        run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image_}) &&
        run(QStringLiteral("mount"),
            {QStringLiteral("-o"), QStringLiteral("loop"), image_, folder()});
    if (!mounted_) ADD_FAILURE() << "the ext4 disk could not be mounted";
}

DiskMount::~DiskMount() {
    if (!mounted_) return;
    if (!run(QStringLiteral("umount"), {folder()}))
        run(QStringLiteral("umount"), {QStringLiteral("-l"), folder()});
}

QString DiskMount::folder() const {
    return dir_.filePath(QStringLiteral("disk"));
}

bool DiskMount::storeOtherwise(const QByteArray& bytes, const QByteArray& stored) {
    QFile medium(image_);
    if (bytes.isEmpty() || !medium.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return false;
    const QByteArray all = medium.read(ImageBytes);
    const qsizetype at = all.indexOf(bytes);
    if (at < 0 || all.indexOf(bytes, at + 1) >= 0) return false;
    return medium.seek(at) && medium.write(stored) == stored.size() &&
           ::fsync(medium.handle()) == 0;
}

bool DiskMount::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(CommandMs)) {
        ADD_FAILURE() << program.toStdString()
                      << " did not run: " << process.errorString().toStdString();
        return false;
    }
    const bool ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAll().toStdString();
    return ran;
}
