#pragma once

// Reading a file the user chose, without the ways a chosen path can hang the program or fill its
// memory: a named pipe waits for a writer that never comes, and a device such as /dev/zero never
// ends.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform::files {

enum class ReadResult {
    Read,
    Failed,      // not readable
    NotRegular,  // a folder, a named pipe, a device or a socket
    TooLarge,    // more than the caller's limit of bytes
    Missing,     // no such file, or no such folder on its path
};

// Reads the regular file at path into bytes, when it holds at most limit bytes.
ReadResult ReadRegularFile(const QString& path, std::int64_t limit, QByteArray& bytes);

// Reads the regular file at path from its start through the end of its first `lines` lines (or
// to its end when it has fewer), so a long file costs no more than what is used of it. A line
// ends in LF, CR LF or a lone CR. When those lines run past limit bytes, only the whole lines
// within the limit are read and cut is set; TooLarge when not even the first line fits.
ReadResult ReadRegularFileLines(const QString& path, int lines, std::int64_t limit,
                                QByteArray& bytes, bool& cut);

}  // namespace platform::files
