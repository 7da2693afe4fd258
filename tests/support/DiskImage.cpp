/*
 * Shared helpers of the mounted test disks: an image file of zeros, a change made in the medium
 * underneath where given bytes lie exactly once, and commands run with their output caught.
 */
#include "tests/support/DiskImage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace diskimage {

bool Make(const QString& path, qint64 bytes) {
    QFile file(path);
    // Growing the newly opened, empty file with resize fills it with zeros.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        ADD_FAILURE() << "no image file could be made";
        return false;
    }
    return true;
}

bool StoreOtherwise(const QString& medium, qint64 size, const QByteArray& bytes,
                    const QByteArray& stored) {
    QFile file(medium);
    if (bytes.isEmpty() || !file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return false;
    const QByteArray all = file.read(size);
    const qsizetype at = all.indexOf(bytes);
    // Searching again past the first match demands a single match; empty bytes are refused above,
    // as they would match anywhere.
    if (at < 0 || all.indexOf(bytes, at + 1) >= 0) return false;
    // Unbuffered, the write reaches the system's pages at once, and fsync sends them on to the
    // medium.
    return file.seek(at) && file.write(stored) == stored.size() && ::fsync(file.handle()) == 0;
}

bool Run(const QString& program, const QStringList& arguments, QString* output) {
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

}  // namespace diskimage
