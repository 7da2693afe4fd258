#include "tests/support/FuseMount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace {

// Big enough for every save of the tests, small enough to make in a moment.
constexpr qint64 ImageBytes = 64 * 1024 * 1024;
constexpr int CommandMs = 30000;
// Another test may take the free loop device between the look-up and the attach.
constexpr int LoopAttempts = 5;

bool IsMountPoint(const QString& folder) {
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly)) return false;
    const QByteArray wanted = ' ' + QFile::encodeName(folder) + ' ';
    return mounts.readAll().contains(wanted);
}

}  // namespace

const char* FuseMount::Name(Kind kind) {
    return kind == Kind::Vfat ? "vfat through fusefat" : "exFAT through exfat-fuse";
}

FuseMount::FuseMount(Kind kind) {
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("mounting a FUSE file system here needs the superuser");
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        reason_ = QStringLiteral("this machine has no /dev/fuse");
        return;
    }
    const QString image = dir_.filePath(QStringLiteral("stick.img"));
    QDir().mkpath(folder());
    {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(ImageBytes)) {
            ADD_FAILURE() << "no image file could be made";
            return;
        }
    }
    if (kind == Kind::Vfat) {
        mounted_ = run(QStringLiteral("mkfs.vfat"), {image}) &&
                   run(QStringLiteral("fusefat"),
                       {QStringLiteral("-o"), QStringLiteral("rw+"), image, folder()});
    } else {
        // exfat-fuse run by the superuser mounts a block device only.
        bool attached = false;
        for (int attempt = 0; attempt < LoopAttempts && !attached; ++attempt)
            attached = run(QStringLiteral("losetup"),
                           {QStringLiteral("-f"), QStringLiteral("--show"), image}, &loop_);
        loop_ = loop_.trimmed();
        mounted_ = attached && run(QStringLiteral("mkfs.exfat"), {loop_}) &&
                   run(QStringLiteral("mount.exfat-fuse"), {loop_, folder()});
    }
    mounted_ = mounted_ && IsMountPoint(folder());
    if (!mounted_) ADD_FAILURE() << "the " << Name(kind) << " file system could not be mounted";
}

FuseMount::~FuseMount() {
    if (mounted_) {
        ::sync();
        if (!run(QStringLiteral("umount"), {folder()}))
            run(QStringLiteral("umount"), {QStringLiteral("-l"), folder()});
    }
    if (!loop_.isEmpty()) run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop_});
}

QString FuseMount::folder() const {
    return dir_.filePath(QStringLiteral("stick"));
}

bool FuseMount::run(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(CommandMs)) {
        ADD_FAILURE() << program.toStdString()
                      << " did not run: " << process.errorString().toStdString();
        return false;
    }
    const QByteArray said = process.readAll();
    if (output) *output = QString::fromLocal8Bit(said);
    const bool ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran && !output)
        ADD_FAILURE() << program.toStdString() << " failed: " << said.toStdString();
    return ran;
}
