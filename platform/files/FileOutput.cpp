#include "platform/files/FileOutput.h"

#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::files {

namespace {

// A named temporary file is "<target name>.<random letters>.talvo-save".
constexpr std::string_view LeftoverEnding = ".talvo-save";
constexpr std::size_t RandomLetters = 6;
constexpr std::string_view Letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The target's name in the temporary one is cut so that the whole stays within a name's 255 bytes.
constexpr std::size_t KeptNameBytes = 200;
// Names already taken by chance before a free one is found.
constexpr int NameAttempts = 100;
// Links followed from the path to the file, as many as the system itself follows.
constexpr int MaxLinkHops = 40;
// The tail of a file read at a time while looking for its last whole line.
constexpr off_t TailBlock = 4096;
constexpr mode_t NewFileMode = 0666;
constexpr mode_t PrivateMode = 0600;
constexpr mode_t ModeBits = 07777;
// A named temporary file while its writer holds it: owner read and write and the sticky bit, which
// means nothing on a regular file, so no file a user makes carries it.
constexpr mode_t MarkMode = S_ISVTX | S_IRUSR | S_IWUSR;

std::string NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// The file a path names once its links are followed; a link to nothing names the file that
// writing through it makes.
std::string LinkTarget(const std::string& path) {
    std::filesystem::path file(path);
    std::error_code error;
    for (int hop = 0; hop < MaxLinkHops && std::filesystem::is_symlink(file, error); ++hop) {
        const std::filesystem::path next = std::filesystem::read_symlink(file, error);
        if (error) break;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file.string();
}

std::string LeftoverName(const std::string& target) {
    std::string name = std::filesystem::path(target).filename().string();
    name.resize(std::min(name.size(), KeptNameBytes));
    name += '.';
    for (std::size_t k = 0; k < RandomLetters; ++k)
        name += Letters[QRandomGenerator::global()->bounded(static_cast<int>(Letters.size()))];
    name += LeftoverEnding;
    return name;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems keep folders in a way that has nothing to sync.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

// The length of the file up to and with its last line end; 0 when it has none, -1 when it could
// not be read.
off_t LastWholeLineEnd(int fd, off_t size) {
    char tail[TailBlock];
    for (off_t end = size; end > 0;) {
        const off_t start = std::max<off_t>(0, end - TailBlock);
        const auto wanted = static_cast<std::size_t>(end - start);
        if (::pread(fd, tail, wanted, start) != static_cast<ssize_t>(wanted)) return -1;
        for (std::size_t k = wanted; k > 0; --k)
            if (tail[k - 1] == '\n') return start + static_cast<off_t>(k);
        end = start;
    }
    return 0;
}

// Opens a path that must name a regular file without waiting: a named pipe would otherwise hold
// the open until another program opened its other end.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The name under which the process reaches a file it holds open. Linking an unnamed file by it
// (linkat with AT_SYMLINK_FOLLOW) needs no privilege, where linking it by its descriptor
// (AT_EMPTY_PATH) needs CAP_DAC_READ_SEARCH, which a user lacks.
std::string ProcName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool LinkableByProcName(int fd) {
    struct stat viaName {};
    struct stat viaFd {};
    return ::stat(ProcName(fd).c_str(), &viaName) == 0 && ::fstat(fd, &viaFd) == 0 &&
           viaName.st_dev == viaFd.st_dev && viaName.st_ino == viaFd.st_ino;
}

// How open with O_TMPFILE fails where there are no unnamed files: a file system without them
// (EOPNOTSUPP) or a kernel before 3.11, which takes the flag for O_DIRECTORY (EISDIR, or ENOENT
// for a folder that is missing, where a named file fails too).
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == ENOENT;
}

// A named temporary file that its writer holds or a killed save left: only the lock tells them
// apart.
bool CarriesOurMark(const struct stat& status) {
    return S_ISREG(status.st_mode) && (status.st_mode & ModeBits) == MarkMode &&
           status.st_uid == ::geteuid() && status.st_nlink == 1;
}

void RemoveLeftoversIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int at = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsLeftoverName(entry->d_name)) continue;
        struct stat seen {};
        if (::fstatat(at, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !CarriesOurMark(seen))
            continue;
        const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A save still writing its file holds the lock; one that has just committed it has given
        // it the target's mode and name.
        struct stat locked {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
            CarriesOurMark(locked) && locked.st_dev == seen.st_dev && locked.st_ino == seen.st_ino)
            ::unlinkat(at, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

FileOutput::~FileOutput() {
    close();
}

bool FileOutput::write(const char* data, std::size_t size) {
    while (!failed_ && size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed_ = true;
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return !failed_;
}

void FileOutput::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

ReplacingFile::ReplacingFile(const QString& path, bool named)
    : target_(LinkTarget(NativePath(path))), named_(named) {}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::open() {
    struct stat old {};
    replacing_ = ::stat(target_.c_str(), &old) == 0;
    if (replacing_ && (!S_ISREG(old.st_mode) || ::access(target_.c_str(), W_OK) != 0)) return false;
    mode_ = old.st_mode & ModeBits;
    const std::string folder = FolderOf(target_);
    RemoveLeftoversIn(folder);
    // Until it is complete, the new file is readable by no one the old one keeps out; a new
    // target is made with the mode files are made with.
    const mode_t mode = replacing_ ? PrivateMode : NewFileMode;
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // Without /proc an unnamed file could never be linked in.
    if (fd_ >= 0 && !LinkableByProcName(fd_)) close();
    // Any other failure (no room, no right to write) would stop a named file as well.
    else if (fd_ < 0 && !NoUnnamedFiles(errno))
        return false;

    const bool made = fd_ >= 0 ? lockAndMark() && (!named_ || linkUnder(folder))
                               : createNamed(folder, mode) && lockAndMark();
    if (!made) discard();
    return made;
}

bool ReplacingFile::createNamed(const std::string& folder, mode_t mode) {
    for (int attempt = 0; attempt < NameAttempts && fd_ < 0; ++attempt) {
        const std::string name = folder + '/' + LeftoverName(target_);
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0)
            temporary_ = name;
        else if (errno != EEXIST)
            return false;
    }
    return fd_ >= 0;
}

// Takes the mode a new target gets, locks the file, and marks it as ours only then: a file that
// carries the mark unlocked is one a killed save left.
bool ReplacingFile::lockAndMark() {
    struct stat made {};
    if (::fstat(fd_, &made) != 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
    if (!replacing_) mode_ = made.st_mode & ModeBits;
    return ::fchmod(fd_, MarkMode) == 0;
}

// Gives the unnamed file a temporary name beside the target.
bool ReplacingFile::linkUnder(const std::string& folder) {
    const std::string source = ProcName(fd_);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::string name = folder + '/' + LeftoverName(target_);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool ReplacingFile::commit() {
    // The mark goes only once the bytes are on the disk, so that a save killed while they are
    // synced leaves a file the next sweep knows; the mode's own sync is short.
    const bool synced =
        fd_ >= 0 && !failed_ && ::fsync(fd_) == 0 && ::fchmod(fd_, mode_) == 0 && ::fsync(fd_) == 0;
    if (!synced || !takePlace()) {
        discard();
        return false;
    }
    temporary_.clear();
    close();
    return SyncFolder(FolderOf(target_));
}

// A named file is renamed over the target. An unnamed one becomes a new target by its link alone;
// to replace a file it is linked under a temporary name first, since a link never replaces.
bool ReplacingFile::takePlace() {
    if (temporary_.empty()) {
        if (!replacing_ && ::linkat(AT_FDCWD, ProcName(fd_).c_str(), AT_FDCWD, target_.c_str(),
                                    AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (!replacing_ && errno != EEXIST) return false;
        if (!linkUnder(FolderOf(target_))) return false;
    }
    return ::rename(temporary_.c_str(), target_.c_str()) == 0;
}

void ReplacingFile::discard() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    close();
}

bool ReplaceFile(const QString& path, const char* data, std::size_t size) {
    ReplacingFile file(path);
    return file.open() && file.write(data, size) && file.commit();
}

AppendingFile::AppendingFile(const QString& path) : path_(NativePath(path)) {}

AppendingFile::~AppendingFile() {
    takeBack();
}

bool AppendingFile::open() {
    constexpr int Flags = O_RDWR | O_APPEND;
    fd_ = OpenRegular(path_, Flags);
    if (fd_ < 0 && errno == ENOENT) {
        fd_ = OpenRegular(path_, Flags | O_CREAT | O_EXCL, NewFileMode);
        created_ = fd_ >= 0;
    }
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) return false;
    wholeLength_ = LastWholeLineEnd(fd_, status.st_size);
    if (wholeLength_ < 0 || ::ftruncate(fd_, wholeLength_) != 0) {
        close();
        return false;
    }
    return true;
}

bool AppendingFile::commit() {
    if (fd_ < 0 || failed_ || ::fsync(fd_) != 0 || (created_ && !SyncFolder(FolderOf(path_)))) {
        takeBack();
        return false;
    }
    close();
    return true;
}

void AppendingFile::takeBack() {
    if (fd_ >= 0 && ::ftruncate(fd_, wholeLength_) == 0) ::fsync(fd_);
    close();
}

bool IsLeftoverName(std::string_view name) {
    const std::size_t marks = 1 + RandomLetters + LeftoverEnding.size();
    if (name.size() <= marks || !name.ends_with(LeftoverEnding)) return false;
    const std::string_view random = name.substr(name.size() - marks + 1, RandomLetters);
    return name[name.size() - marks] == '.' &&
           std::all_of(random.begin(), random.end(),
                       [](char c) { return Letters.find(c) != std::string_view::npos; });
}

void RemoveLeftovers(const QString& folder) {
    RemoveLeftoversIn(NativePath(folder));
}

}  // namespace platform::files
