/*
 * Reads bytes and facts of a file for the checks that tell whether it is still as it was left.
 * ReadAt loops over pread until it has the asked size or the file ends. Facts asks statx to sync
 * with the file system, while KeptLength takes only the length the system holds. HoldsAt compares
 * what ReadAt gets with the expected bytes.
 */
#include "platform/files/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform::files {

bool ReadAt(int fd, off_t at, std::string& bytes, std::size_t size) {
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, size - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        // The file ended: the string shrinks to what was read, so asking 10 bytes at 95 of a
        // 100-byte file gives 5 and true.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

namespace {

constexpr unsigned FactsAsked = STATX_TYPE | STATX_INO | STATX_SIZE;

std::optional<FileFacts> Facts(int dir, const char* path, int flags) {
    struct statx status {};
    // A file system may leave fields out; a missing type, inode or size counts as no answer, not
    // as zero.
    if (::statx(dir, path, flags | AT_STATX_FORCE_SYNC, FactsAsked, &status) != 0 ||
        (status.stx_mask & FactsAsked) != FactsAsked)
        return std::nullopt;
    return FileFacts{makedev(status.stx_dev_major, status.stx_dev_minor),
                     static_cast<ino_t>(status.stx_ino), S_ISREG(status.stx_mode),
                     static_cast<off_t>(status.stx_size)};
}

}  // namespace

off_t FreshLength(int fd) {
    const std::optional<FileFacts> facts = FactsOf(fd);
    return facts ? facts->length : -1;
}

off_t KeptLength(int fd) {
    struct statx status {};
    // AT_STATX_DONT_SYNC answers from what the system holds, without asking the file system.
    return ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_SIZE, &status) == 0 &&
                   (status.stx_mask & STATX_SIZE) != 0
               ? static_cast<off_t>(status.stx_size)
               : -1;
}

std::optional<FileFacts> FactsOf(int fd) {
    return Facts(fd, "", AT_EMPTY_PATH);
}

std::optional<FileFacts> FactsOf(const std::string& path) {
    return Facts(AT_FDCWD, path.c_str(), 0);
}

Found HoldsAt(int fd, off_t at, std::string_view bytes) {
    std::string read;
    // A negative offset is Other without a read.
    if (at < 0) return Found::Other;
    if (!ReadAt(fd, at, read, bytes.size())) return Found::Unread;
    // A read cut short by the file's end compares unequal, so it is Other.
    return read == bytes ? Found::Same : Found::Other;
}

}  // namespace platform::files
