#include "platform/files/FileInput.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::files {

namespace {

// Reads up to room bytes; -1 on a failed read.
qsizetype ReadUpTo(int fd, char* data, qsizetype room) {
    qsizetype size = 0;
    while (size < room) {
        const ssize_t got = ::read(fd, data + size, static_cast<std::size_t>(room - size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        size += got;
    }
    return size;
}

ReadResult ReadOpen(int fd, std::int64_t limit, QByteArray& bytes) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return ReadResult::Failed;
    if (!S_ISREG(status.st_mode)) return ReadResult::NotRegular;
    if (status.st_size > limit) return ReadResult::TooLarge;
    // The file may grow while it is read: one byte beyond the limit tells.
    QByteArray read(static_cast<qsizetype>(limit + 1), Qt::Uninitialized);
    const qsizetype size = ReadUpTo(fd, read.data(), read.size());
    if (size < 0) return ReadResult::Failed;
    if (size > limit) return ReadResult::TooLarge;
    read.truncate(size);
    bytes = read;
    return ReadResult::Read;
}

}  // namespace

ReadResult ReadRegularFile(const QString& path, std::int64_t limit, QByteArray& bytes) {
    // Without waiting, a named pipe opens at once, to be refused for what it is.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadResult::Failed;
    const ReadResult result = ReadOpen(fd, limit, bytes);
    ::close(fd);
    return result;
}

}  // namespace platform::files
