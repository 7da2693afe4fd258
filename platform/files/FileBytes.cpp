#include "platform/files/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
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
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

off_t FreshLength(int fd) {
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &status) != 0 ||
        !(status.stx_mask & STATX_SIZE))
        return -1;
    return static_cast<off_t>(status.stx_size);
}

Found HoldsAt(int fd, off_t at, std::string_view bytes) {
    std::string read;
    if (at < 0) return Found::Other;
    if (!ReadAt(fd, at, read, bytes.size())) return Found::Unread;
    return read == bytes ? Found::Same : Found::Other;
}

Found EndsWith(int fd, off_t length, std::string_view last) {
    const off_t now = FreshLength(fd);
    if (now < 0) return Found::Unread;
    if (now != length) return Found::Other;
    return HoldsAt(fd, length - static_cast<off_t>(last.size()), last);
}

}  // namespace platform::files
