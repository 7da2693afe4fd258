/*
 * Turns the paths the writers are given into what the system takes: native bytes, a path from the
 * root, the file reached after following up to forty links, and the name under which the process
 * reaches an open descriptor.
 */
#include "platform/files/Paths.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace platform::files {

namespace {

// Links followed from the path to the file, as many as the system itself follows.
constexpr int MaxLinkHops = 40;

}  // namespace

std::string NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

std::string LinkTarget(const std::string& path) {
    std::filesystem::path file(path);
    std::error_code error;
    // Ends at a path that is no link (or cannot be looked at), at a link that cannot be read, or
    // after forty hops.
    for (int hop = 0; hop < MaxLinkHops && std::filesystem::is_symlink(file, error); ++hop) {
        const std::filesystem::path next = std::filesystem::read_symlink(file, error);
        if (error) break;
        // A relative link is taken from the link's own folder: "/a/b" pointing to "c" gives
        // "/a/c".
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file.string();
}

std::string ProcName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace platform::files
