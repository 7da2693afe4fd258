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
#include <system_error>

namespace platform::files {

namespace {

// A temporary file is "<target name>.<random letters>.talvo-save".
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

void RemoveLeftoversIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int at = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsLeftoverName(entry->d_name)) continue;
        const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        // A save still writing its file holds the lock.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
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

ReplacingFile::ReplacingFile(const QString& path) : target_(LinkTarget(NativePath(path))) {}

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
    for (int attempt = 0; attempt < NameAttempts && fd_ < 0; ++attempt) {
        const std::string name = folder + '/' + LeftoverName(target_);
        // Until it is complete, the new file is readable by no one the old one keeps out.
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     replacing_ ? PrivateMode : NewFileMode);
        if (fd_ >= 0)
            temporary_ = name;
        else if (errno != EEXIST)
            return false;
    }
    if (fd_ < 0) return false;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        discard();
        return false;
    }
    return true;
}

bool ReplacingFile::commit() {
    const bool synced =
        fd_ >= 0 && !failed_ && (!replacing_ || ::fchmod(fd_, mode_) == 0) && ::fsync(fd_) == 0;
    if (!synced || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    close();
    return SyncFolder(FolderOf(target_));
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
