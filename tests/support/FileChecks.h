#pragma once

// Looking at files and folders as the writers left them, for the tests of what reaches the disk.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filechecks {

// The whole file, or "<missing>" when it cannot be read.
inline QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Adds bytes at the end of the file at path as the shell's >> does: opened to append, written
// at once, closed.
inline void AppendAsShell(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

// Cuts away the last count bytes of the file at path, as truncate -s -count does.
inline void CutLast(const QString& path, qint64 count) {
    struct stat status {};
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::stat(native.constData(), &status), 0);
    ASSERT_EQ(::truncate(native.constData(), status.st_size - count), 0);
}

// Every entry of a folder, hidden ones included.
inline QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The permission bits of the file at path.
inline mode_t Mode(const QString& path) {
    struct stat status {};
    stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

}  // namespace filechecks
