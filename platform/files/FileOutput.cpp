#include "platform/files/FileOutput.h"

#include "platform/files/Folders.h"
#include "platform/files/HeldFiles.h"
#include "platform/files/LeftoverNames.h"
#include "platform/files/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform::files {

namespace {

constexpr mode_t NewFileMode = 0666;
constexpr mode_t PrivateMode = 0600;
constexpr mode_t ModeBits = 07777;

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

// How linkat fails where a file system has no hard links: vfat and exFAT say EPERM, FUSE file
// systems without them ENOSYS or EOPNOTSUPP; a file with as many links as it may have, EMLINK.
bool LinksRefused(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EMLINK;
}

// Copies the whole of the file open at from into the one at to.
bool CopyAll(int from, int to) {
    char block[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, block + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
        at += got;
    }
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
            fail(written < 0 ? errno : ENOSPC);
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return !failed_;
}

bool FileOutput::fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    return false;
}

void FileOutput::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The target's path is made absolute, so that the journal names the temporary file wherever the
// sweep that reads it runs.
ReplacingFile::ReplacingFile(const QString& path, bool named)
    : target_(AbsolutePath(LinkTarget(NativePath(path)))), named_(named) {}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::open() {
    // A path whose links go round in a circle, or further than the system follows, names no file.
    struct stat old {};
    if (::lstat(target_.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) return fail(errno = ELOOP);
    // A run appends to that file from what it has appended so far.
    if (IsHeld(target_)) return fail(errno = EBUSY);
    replacing_ = ::stat(target_.c_str(), &old) == 0;
    if (!replacing_ && errno != ENOENT) return fail(errno);
    if (replacing_ && !S_ISREG(old.st_mode))
        return fail(errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    if (replacing_ && ::access(target_.c_str(), W_OK) != 0) return fail(errno);
    mode_ = old.st_mode & ModeBits;
    folder_ = FolderOf(target_);
    SweepJournal(folder_);
    folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return fail(errno);
    // Until it is complete, the new file is readable by no one the old one keeps out; a new
    // target is made with the mode files are made with.
    const mode_t mode = replacing_ ? PrivateMode : NewFileMode;
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // Without /proc an unnamed file could never be linked in.
    if (fd_ >= 0 && !LinkableByProcName(fd_)) close();
    // Any other failure (no room, no right to write) would stop a named file as well.
    else if (fd_ < 0 && !NoUnnamedFiles(errno))
        return fail(errno);
    // A writer that opens the file by name gets it named at once; where it cannot be linked in
    // (no links on this file system), it is made by name.
    if (fd_ >= 0 && named_ && linkUnder() != 0) close();
    const int error = fd_ >= 0 ? 0 : createNamed(mode);
    if (error == 0 && takeMode()) return true;
    fail(error != 0 ? error : errno);
    discard();
    return false;
}

// Gives the temporary file a name beside the target that nothing carries yet, by make(path), the
// journal naming it first. 0, or the error make failed with (EEXIST when no name was free).
int ReplacingFile::nameTemporary(const std::function<int(const std::string& path)>& make) {
    for (int attempt = 0; attempt < LeftoverNameAttempts; ++attempt) {
        const std::string path = FreeLeftoverPath(folder_, target_);
        if (path.empty()) break;
        entry_.add(path);
        const int error = make(path);
        if (error == 0) {
            temporary_ = path;
            return 0;
        }
        entry_.release();
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

int ReplacingFile::createNamed(mode_t mode) {
    return nameTemporary([&](const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd_ >= 0 ? 0 : errno;
    });
}

// The mode a new target is made with, as this folder makes files.
bool ReplacingFile::takeMode() {
    struct stat made {};
    if (::fstat(fd_, &made) != 0) return false;
    if (!replacing_) mode_ = made.st_mode & ModeBits;
    return true;
}

// Gives the unnamed file a temporary name beside the target.
int ReplacingFile::linkUnder() {
    const std::string source = ProcName(fd_);
    return nameTemporary([&](const std::string& path) {
        return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    });
}

bool ReplacingFile::commit() {
    bool synced = fd_ >= 0 && !failed_ && ::fsync(fd_) == 0;
    // The old file's mode goes on once the bytes are on the disk. A file system without modes (FAT)
    // refuses it or lets it drop, and the file then has the mode that file system gives every file.
    if (synced && ::fchmod(fd_, mode_) == 0) synced = ::fsync(fd_) == 0;
    if (!synced || !takePlace()) {
        fail(errno);
        discard();
        return false;
    }
    entry_.release();
    temporary_.clear();
    close();
    return SyncFolder(folder_) || fail(errno);
}

// A named file is renamed over the target. An unnamed one becomes a new target by its link alone;
// to replace a file it is linked under a temporary name first, since a link never replaces. Where
// it cannot be linked at all, its bytes go into a named file.
bool ReplacingFile::takePlace() {
    if (temporary_.empty()) {
        int error = EEXIST;
        if (!replacing_) {
            if (::linkat(AT_FDCWD, ProcName(fd_).c_str(), AT_FDCWD, target_.c_str(),
                         AT_SYMLINK_FOLLOW) == 0)
                return true;
            error = errno;
        }
        if (error == EEXIST) error = linkUnder();
        if (error != 0 && !(LinksRefused(error) && copyToNamed())) return false;
    }
    return ::rename(temporary_.c_str(), target_.c_str()) == 0;
}

bool ReplacingFile::copyToNamed() {
    const int unnamed = fd_;
    fd_ = -1;
    bool copied = createNamed(PrivateMode) == 0 && CopyAll(unnamed, fd_);
    if (copied) {
        ::fchmod(fd_, mode_);
        copied = ::fsync(fd_) == 0;
    }
    ::close(unnamed);
    return copied;
}

// The temporary file is removed through the folder it was made in: with a stick pulled out, its
// path may lead into a bare mount point, where the name is missing while the file is still on the
// stick. Its entry goes only once the file is gone from there.
void ReplacingFile::discard() {
    if (!temporary_.empty()) {
        const std::string name = std::filesystem::path(temporary_).filename().string();
        if (::unlinkat(folderFd_, name.c_str(), 0) == 0 || errno == ENOENT)
            entry_.release();
        else
            entry_.abandon();
    }
    temporary_.clear();
    close();
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
}

bool ReplaceFile(const QString& path, const char* data, std::size_t size, int* error) {
    ReplacingFile file(path);
    if (file.open() && file.write(data, size) && file.commit()) return true;
    if (error) *error = file.error();
    return false;
}

std::vector<std::string> RemoveLeftovers() {
    return SweepJournal();
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform::files
