#include "platform/files/FileInput.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::files {

namespace {

// Bytes asked of the file at a time while its lines are counted.
constexpr qsizetype kLineChunk = 64 * 1024;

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

ReadResult CheckRegular(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return ReadResult::Failed;
    return S_ISREG(status.st_mode) ? ReadResult::Read : ReadResult::NotRegular;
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

// Counts line ends in what is read of a file, chunk by chunk.
struct LineScan {
    int wanted = 0;
    int ended = 0;
    qsizetype lastEnd = 0;   // one past the end of the last whole line
    bool pendingCr = false;  // the text so far ends in a CR, whose LF may come next

    // Scans text from `from` up to `until`; true once the wanted lines have all ended, at
    // lastEnd.
    bool Scan(const QByteArray& text, qsizetype from, qsizetype until) {
        for (qsizetype i = from; i < until; ++i) {
            const char c = text[i];
            if (pendingCr) {
                pendingCr = false;
                // The CR ended its line already; an LF after it belongs to that line end.
                if (c == '\n') {
                    lastEnd = i + 1;
                    if (ended == wanted) return true;
                    continue;
                }
                if (ended == wanted) return true;
            }
            if (c == '\n' || c == '\r') {
                ++ended;
                lastEnd = i + 1;
                pendingCr = c == '\r';
                if (c == '\n' && ended == wanted) return true;
            }
        }
        return false;
    }
};

ReadResult ReadOpenLines(int fd, int lines, std::int64_t limit, QByteArray& bytes, bool& cut) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return ReadResult::Failed;
    if (!S_ISREG(status.st_mode)) return ReadResult::NotRegular;
    QByteArray read;
    LineScan scan{lines};
    bool over = false;
    while (true) {
        const qsizetype from = read.size();
        // One byte beyond the limit tells that the lines run past it.
        const qsizetype room =
            std::min<qsizetype>(kLineChunk, static_cast<qsizetype>(limit + 1) - from);
        read.resize(from + room);
        const qsizetype got = ReadUpTo(fd, read.data() + from, room);
        if (got < 0) return ReadResult::Failed;
        read.truncate(from + got);
        // A line that ends beyond the limit is not whole within it.
        if (scan.Scan(read, from, std::min<qsizetype>(read.size(), limit))) {
            read.truncate(scan.lastEnd);
            break;
        }
        if (got < room) break;  // the end of the file
        if (read.size() > limit) {
            over = true;
            read.truncate(scan.lastEnd);
            break;
        }
    }
    if (over && read.isEmpty()) return ReadResult::TooLarge;
    bytes = read;
    cut = over;
    return ReadResult::Read;
}

template <typename Reader>
ReadResult ReadPath(const QString& path, Reader reader) {
    // Without waiting, a named pipe opens at once, to be refused for what it is.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    const ReadResult result = reader(fd);
    ::close(fd);
    return result;
}

}  // namespace

ReadResult ReadRegularFile(const QString& path, std::int64_t limit, QByteArray& bytes) {
    return ReadPath(path, [&](int fd) { return ReadOpen(fd, limit, bytes); });
}

ReadResult ReadRegularFileLines(const QString& path, int lines, std::int64_t limit,
                                QByteArray& bytes, bool& cut) {
    return ReadPath(path, [&](int fd) { return ReadOpenLines(fd, lines, limit, bytes, cut); });
}

}  // namespace platform::files
