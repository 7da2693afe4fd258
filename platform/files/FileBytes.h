#pragma once

// What the writers and the journal of unfinished saves read back of a file to tell whether it is
// still the one they left. Both are asked of the file system now, never of what the system keeps
// of the file: a FUSE driver may hand another file over under the same inode.

#include <sys/types.h>

#include <cstddef>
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

// Whether the file open at fd holds bytes at offset at.
Found HoldsAt(int fd, off_t at, std::string_view bytes);

// Whether the file open at fd is length bytes long and ends with last.
Found EndsWith(int fd, off_t length, std::string_view last);

}  // namespace platform::files
