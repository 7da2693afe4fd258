#include "platform/files/LeftoverNames.h"

#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace platform::files {

namespace {

constexpr std::string_view LeftoverEnding = ".talvo-save";
constexpr std::size_t RandomLetters = 6;
constexpr std::string_view Letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// What a temporary name adds to the target's: a dot, the letters and the ending.
constexpr std::size_t NameMarks = 1 + RandomLetters + LeftoverEnding.size();
// The longest name file systems take, in bytes (ext4, XFS, Btrfs) or UTF-16 units (FAT, exFAT);
// a name in UTF-8 never has more units than bytes.
constexpr long LongestName = 255;
// At most this much of the target's name is kept in the temporary one.
constexpr std::size_t KeptNameBytes = 200;
// A character of UTF-8 has at most three bytes after its first.
constexpr std::size_t MaxFollowingBytes = 3;

// How much of name a temporary name in folder keeps: within the longest name the folder's file
// system takes, and never a character of UTF-8 cut in two, which exFAT refuses (EILSEQ).
std::size_t KeptBytes(const std::string& folder, const std::string& name) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const auto room =
        static_cast<std::size_t>(longest > 0 ? std::min(longest, LongestName) : LongestName);
    std::size_t kept =
        std::min({name.size(), KeptNameBytes, room > NameMarks ? room - NameMarks : 0});
    const auto following = [&](std::size_t at) {
        return (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80;
    };
    for (std::size_t back = 0;
         back < MaxFollowingBytes && kept > 0 && kept < name.size() && following(kept); ++back)
        --kept;
    return kept;
}

std::string LeftoverName(const std::string& target, std::size_t kept) {
    std::string name = std::filesystem::path(target).filename().string();
    name.resize(std::min(name.size(), kept));
    name += '.';
    // Drawn from the system each time, so that a process made by fork draws names of its own.
    for (std::size_t k = 0; k < RandomLetters; ++k)
        name += Letters[QRandomGenerator::system()->bounded(static_cast<int>(Letters.size()))];
    name += LeftoverEnding;
    return name;
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

}  // namespace

std::string FreeLeftoverPath(const std::string& folder, const std::string& target) {
    const std::size_t kept = KeptBytes(folder, std::filesystem::path(target).filename().string());
    for (int attempt = 0; attempt < LeftoverNameAttempts; ++attempt) {
        std::string path = InFolder(folder, LeftoverName(target, kept));
        struct stat taken {};
        if (::lstat(path.c_str(), &taken) != 0 && errno == ENOENT) return path;
    }
    return {};
}

bool IsLeftoverName(std::string_view name) {
    if (name.size() <= NameMarks || !name.ends_with(LeftoverEnding)) return false;
    const std::string_view random = name.substr(name.size() - NameMarks + 1, RandomLetters);
    return name[name.size() - NameMarks] == '.' &&
           std::all_of(random.begin(), random.end(),
                       [](char c) { return Letters.find(c) != std::string_view::npos; });
}

}  // namespace platform::files
