#pragma once

// How the writers name the files they write: in the system's own encoding, from the root, through
// the links a path goes by, and through a descriptor the process holds.

#include <QString>

#include <string>

namespace platform::files {

// The path in the encoding the system takes file names in.
std::string NativePath(const QString& path);

// The path from the root; the path as it is where the working folder cannot be told.
std::string AbsolutePath(const std::string& path);

// The file a path names once its links are followed; a link to nothing names the file that
// writing through it makes.
std::string LinkTarget(const std::string& path);

// The name under which the process reaches a file it holds open. Linking an unnamed file by it
// (linkat with AT_SYMLINK_FOLLOW) needs no privilege, where linking it by its descriptor
// (AT_EMPTY_PATH) needs CAP_DAC_READ_SEARCH, which a user lacks.
std::string ProcName(int fd);

}  // namespace platform::files
