#pragma once

// What the writers and the journal of unfinished saves read back of a file to tell whether it is
// still the one they left. Both are asked of the file system now, never of what the system keeps
// of the file: a FUSE driver may hand another file over under the same inode.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::files {

enum class Found {
    Same,    // the file holds what was asked
    Other,   // it holds something else
    Unread,  // it could not be read (a stick pulled out)
};

// Reads up to size bytes at offset at into bytes, fewer where the file ends; false on a failure.
bool ReadAt(int fd, off_t at, std::string& bytes, std::size_t size);

// The length of the file open at fd, or -1 when it cannot be told.
off_t FreshLength(int fd);
// The length the system takes the file open at fd to have, not asked of its file system (a FUSE
// driver): where a write made to the file's end (O_APPEND) goes. -1 when it cannot be told.
off_t KeptLength(int fd);

// Which file a descriptor or a path leads to, whether it is a regular file, and its length. Its
// times are never asked: a file whose times were asked has its next change stamped to the
// nanosecond, and any file changed after it no earlier, so that every write of a run's record
// would change the record's times, and where the file system keeps no journal its sync would
// then write the record's inode too.
struct FileFacts {
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;
    off_t length = 0;
};
// Of the file open at fd; nothing when the system cannot tell.
std::optional<FileFacts> FactsOf(int fd);
// Of the file path names, its links followed; nothing when there is none or it cannot be told.
std::optional<FileFacts> FactsOf(const std::string& path);

// Whether the file open at fd holds bytes at offset at.
Found HoldsAt(int fd, off_t at, std::string_view bytes);

}  // namespace platform::files
