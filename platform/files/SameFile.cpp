#include "platform/files/SameFile.h"

#include <QFile>
#include <QString>

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace platform::files {

namespace {

namespace fs = std::filesystem;

bool EqualButForCapitals(const std::string& a, const std::string& b) {
    return QFile::decodeName(a.c_str()).compare(QFile::decodeName(b.c_str()),
                                                Qt::CaseInsensitive) == 0;
}

// The spelling under which the folder lists the entry that name reaches: name itself where the
// folder lists it or nothing is there, else the one listed entry equal to it but for capitals.
std::string ListedName(const fs::path& folder, const std::string& name) {
    struct stat status {};
    if (::lstat((folder / name).c_str(), &status) != 0) return name;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return name;
    std::string listed;
    int alike = 0;
    bool exact = false;
    while (const dirent* item = ::readdir(dir)) {
        if (name == item->d_name) {
            exact = true;
            break;
        }
        if (EqualButForCapitals(name, item->d_name)) {
            listed = item->d_name;
            ++alike;
        }
    }
    ::closedir(dir);
    return exact || alike != 1 ? name : listed;
}

// The path with its links followed and each of its names as its folder lists it.
std::string ListedPath(const fs::path& resolved) {
    fs::path listed = resolved.root_path();
    for (const fs::path& part : resolved.relative_path())
        listed /= ListedName(listed, part.string());
    return listed.string();
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    const bool firstThere = ::stat(a.c_str(), &first) == 0;
    const bool secondThere = ::stat(b.c_str(), &second) == 0;
    if (firstThere && secondThere && first.st_dev == second.st_dev && first.st_ino == second.st_ino)
        return true;
    if (firstThere != secondThere) return false;
    std::error_code firstError;
    std::error_code secondError;
    const fs::path firstResolved = fs::weakly_canonical(a, firstError);
    const fs::path secondResolved = fs::weakly_canonical(b, secondError);
    if (firstError || secondError) return false;
    if (firstResolved == secondResolved) return true;
    // Only paths equal but for capitals can be one file under two spellings.
    return EqualButForCapitals(firstResolved.string(), secondResolved.string()) &&
           ListedPath(firstResolved) == ListedPath(secondResolved);
}

}  // namespace platform::files
