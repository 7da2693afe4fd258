#pragma once

// Reading a file the user chose, whole, without the ways a chosen path can hang the program or
// fill its memory: a named pipe waits for a writer that never comes, and a device such as
// /dev/zero never ends.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform::files {

enum class ReadResult {
    Read,
    Failed,      // missing, or not readable
    NotRegular,  // a folder, a named pipe, a device or a socket
    TooLarge,    // more than the caller's limit of bytes
};

// Reads the regular file at path into bytes, when it holds at most limit bytes.
ReadResult ReadRegularFile(const QString& path, std::int64_t limit, QByteArray& bytes);

}  // namespace platform::files
