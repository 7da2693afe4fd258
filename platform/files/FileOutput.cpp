#include "platform/files/FileOutput.h"

#include "platform/files/FileBytes.h"
#include "platform/files/Folders.h"
#include "platform/files/SameFile.h"
#include "platform/files/SaveJournal.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace platform::files {

namespace {

// A named temporary file is "<target name>.<random letters>.talvo-save".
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
// Names already taken by chance before a free one is found.
constexpr int NameAttempts = 100;
// Links followed from the path to the file, as many as the system itself follows.
constexpr int MaxLinkHops = 40;
// How much of what a run appended is kept to tell its file as the run left it: more than a line,
// a few KiB at most, read back at each append.
constexpr std::size_t RunBytesKept = 4096;
// An append goes to the file in parts of about this much, so that what it holds in memory and
// what its record in the journal lists stay small however much it appends.
constexpr std::size_t PartBytes = 4 << 20;
constexpr mode_t NewFileMode = 0666;
constexpr mode_t PrivateMode = 0600;
constexpr mode_t ModeBits = 07777;

std::string NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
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

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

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

// Keeps the last RunBytesKept bytes of what kept and the size bytes at data make together.
void KeepLast(std::string& kept, const char* data, std::size_t size) {
    if (size >= RunBytesKept) {
        kept.assign(data + size - RunBytesKept, RunBytesKept);
        return;
    }
    kept.append(data, size);
    if (kept.size() > RunBytesKept) kept.erase(0, kept.size() - RunBytesKept);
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

// How linkat fails where a file system has no hard links: vfat and exFAT say EPERM, FUSE file
// systems without them ENOSYS or EOPNOTSUPP; a file with as many links as it may have, EMLINK.
bool LinksRefused(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EMLINK;
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

// A name for a temporary file beside target that nothing in the folder carries yet.
std::string FreeLeftoverPath(const std::string& folder, const std::string& target) {
    const std::size_t kept = KeptBytes(folder, std::filesystem::path(target).filename().string());
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string path = InFolder(folder, LeftoverName(target, kept));
        struct stat taken {};
        if (::lstat(path.c_str(), &taken) != 0 && errno == ENOENT) return path;
    }
    return {};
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

std::mutex heldMutex;
// The targets held now, each by the run appending to it.
std::vector<const AppendTarget*> heldTargets;

bool HeldByARun(const std::string& path) {
    const std::lock_guard lock(heldMutex);
    for (const AppendTarget* target : heldTargets)
        if (target->holds(path)) return true;
    return false;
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
    if (::lstat(target_.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) {
        errno = ELOOP;
        return false;
    }
    // A run appends to that file from what it has appended so far.
    if (HeldByARun(target_)) {
        errno = EBUSY;
        return false;
    }
    replacing_ = ::stat(target_.c_str(), &old) == 0;
    if (!replacing_ && errno != ENOENT) return false;
    if (replacing_ && (!S_ISREG(old.st_mode) || ::access(target_.c_str(), W_OK) != 0)) return false;
    mode_ = old.st_mode & ModeBits;
    folder_ = FolderOf(target_);
    SweepJournal(folder_);
    folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return false;
    // Until it is complete, the new file is readable by no one the old one keeps out; a new
    // target is made with the mode files are made with.
    const mode_t mode = replacing_ ? PrivateMode : NewFileMode;
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // Without /proc an unnamed file could never be linked in.
    if (fd_ >= 0 && !LinkableByProcName(fd_)) close();
    // Any other failure (no room, no right to write) would stop a named file as well.
    else if (fd_ < 0 && !NoUnnamedFiles(errno))
        return false;
    // A writer that opens the file by name gets it named at once; where it cannot be linked in
    // (no links on this file system), it is made by name.
    if (fd_ >= 0 && named_ && linkUnder() != 0) close();
    const bool made = (fd_ >= 0 || createNamed(mode) == 0) && takeMode();
    if (!made) discard();
    return made;
}

// Gives the temporary file a name beside the target that nothing carries yet, by make(path), the
// journal naming it first. 0, or the error make failed with (EEXIST when no name was free).
int ReplacingFile::nameTemporary(const std::function<int(const std::string& path)>& make) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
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
        discard();
        return false;
    }
    entry_.release();
    temporary_.clear();
    close();
    return SyncFolder(folder_);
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

bool ReplaceFile(const QString& path, const char* data, std::size_t size) {
    ReplacingFile file(path);
    return file.open() && file.write(data, size) && file.commit();
}

AppendTarget::~AppendTarget() {
    end();
}

bool AppendTarget::start(const QString& path) {
    end();
    const std::string native = AbsolutePath(NativePath(path));
    if (!ReplaceFile(path, nullptr, 0)) return false;
    const int fd = OpenRegular(native, O_RDONLY);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    path_ = native;
    file_ = AbsolutePath(LinkTarget(native));
    device_ = status.st_dev;
    inode_ = status.st_ino;
    length_ = status.st_size;
    digest_ = {};
    tail_.clear();
    unfinished_ = false;
    anotherWrote_ = false;
    // Watched by the descriptor, the file watched is the one held, whatever its path names now.
    notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notices_ >= 0 && ::inotify_add_watch(notices_, ProcName(fd).c_str(), IN_MODIFY) < 0) {
        ::close(notices_);
        notices_ = -1;
    }
    // Without a record the run goes on, as a save does: what a kill left of an append would stay.
    record_.addRun(file_);
    const std::lock_guard lock(heldMutex);
    fd_ = fd;
    heldTargets.push_back(this);
    return true;
}

void AppendTarget::end() {
    {
        const std::lock_guard lock(heldMutex);
        std::erase(heldTargets, this);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    if (notices_ >= 0) ::close(notices_);
    notices_ = -1;
    if (unfinished_)
        record_.abandon();
    else
        record_.release();
    unfinished_ = false;
}

bool AppendTarget::takeNotices() {
    if (notices_ < 0) return false;
    alignas(inotify_event) char events[4096];
    bool written = false;
    for (;;) {
        const ssize_t got = ::read(notices_, events, sizeof events);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Notices lost to a full queue were notices of writes too.
            if (event->mask & (IN_MODIFY | IN_Q_OVERFLOW)) written = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return written;
}

bool AppendTarget::writtenByAnother() {
    if (takeNotices()) anotherWrote_ = true;
    return anotherWrote_;
}

bool AppendTarget::namesHeld(const std::string& path) const {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && status.st_dev == device_ &&
           status.st_ino == inode_;
}

// Through FUSE each spelling of a name may get an inode number of its own: another spelling of
// the run's path names the held file only while the run's path itself does.
bool AppendTarget::holds(const std::string& path) const {
    return fd_ >= 0 && (namesHeld(path) || (namesHeld(path_) && SameFile(path, path_)));
}

// The held file opened anew by its path; -1 where it cannot be, with ESTALE where the path names
// another file now.
int AppendTarget::openHeld(int flags) const {
    const int fd = OpenRegular(path_, flags);
    if (fd < 0) return -1;
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    if (known && status.st_dev == device_ && status.st_ino == inode_) return fd;
    const int error = known ? ESTALE : errno;
    ::close(fd);
    errno = error;
    return -1;
}

bool IsAppendTarget(const QString& path) {
    return HeldByARun(AbsolutePath(NativePath(path)));
}

AppendingFile::AppendingFile(AppendTarget& target) : target_(target) {}

AppendingFile::~AppendingFile() {
    takeBack();
}

// The held file itself must still be there too: a pulled stick's file system answers no more, or
// only from what the system keeps of it. Nothing is cut or written before the file is known to be
// as the run left it.
bool AppendingFile::open() {
    struct stat held {};
    if (!target_.held() || ::fstat(target_.fd_, &held) != 0) return false;
    if (held.st_dev != target_.device_ || held.st_ino != target_.inode_ ||
        target_.writtenByAnother()) {
        errno = ESTALE;
        return false;
    }
    fd_ = target_.openHeld(O_RDWR | O_APPEND);
    if (fd_ < 0) return false;
    const Found asLeft = EndsWith(fd_, target_.length_, target_.tail_);
    if (asLeft != Found::Same) {
        close();
        if (asLeft == Found::Other) errno = ESTALE;
        return false;
    }
    written_ = {};
    written_.committed = target_.length_;
    written_.committedDigest = target_.digest_.value();
    digest_ = target_.digest_;
    tail_ = target_.tail_;
    return true;
}

// A part ends with a line, so that a part made durable before the next one never ends in a torn
// line.
bool AppendingFile::write(const char* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    pending_.append(data, size);
    if (pending_.size() < PartBytes) return true;
    const std::size_t line = pending_.rfind('\n');
    return line == std::string::npos || writePart(line + 1, false);
}

// The record says what the part may leave before its first byte goes out. A part that is not the
// last is synced before the next one's record, which counts it among the run's bytes.
bool AppendingFile::writePart(std::size_t size, bool last) {
    UnfinishedAppend part;
    part.committed = written_.end();
    part.committedDigest = digest_.value();
    part.add(pending_.data(), size);
    written_.knownAt = part.committed;
    written_.known = std::string_view(pending_).substr(0, size);
    // Without the record on the disk the part goes on, as a save does: what a kill left of it
    // would then stay.
    target_.record_.markAppend(part);
    written_.pieces.insert(written_.pieces.end(), part.pieces.begin(), part.pieces.end());
    if (!FileOutput::write(pending_.data(), size) || (!last && ::fdatasync(fd_) != 0)) {
        failed_ = true;
        return false;
    }
    digest_.add(pending_.data(), size);
    KeepLast(tail_, pending_.data(), size);
    written_.known = {};
    pending_.erase(0, size);
    return true;
}

// Only the length and the path are asked again after the sync, no bytes read: a write by another
// program meanwhile that leaves the length as the run's is told by the system before the next
// append.
bool AppendingFile::commit() {
    if (fd_ < 0 || failed_ || (!pending_.empty() && !writePart(pending_.size(), true)) ||
        ::fsync(fd_) != 0) {
        takeBack();
        return false;
    }
    const off_t length = FreshLength(fd_);
    close();
    // The notices of the append's own writes.
    target_.takeNotices();
    // Taken away lazily, a stick still takes what is written through the open file, but the run
    // can no longer reach the file by its path.
    if (length < 0 || !target_.namesHeld(target_.path_)) {
        takeBack();
        return false;
    }
    target_.record_.markIdle();
    const bool asWritten = length == written_.end();
    if (asWritten) {
        target_.length_ = written_.end();
        target_.digest_ = digest_;
        target_.tail_ = std::move(tail_);
    }
    written_.pieces.clear();
    if (!asWritten) {
        // Another writer changed the file meanwhile: it is no longer the run's alone, and nothing
        // of it is cut.
        errno = ESTALE;
        return false;
    }
    return true;
}

// Only what this append wrote is cut away, where the file still holds nothing but the run's bytes
// and pieces of it; where the file cannot be reached, the record is left to the sweeps.
void AppendingFile::takeBack() {
    close();
    if (!written_.pieces.empty()) {
        const int fd = target_.openHeld(O_RDWR);
        const Mended mended = fd < 0 ? (errno == ESTALE ? Mended::Changed : Mended::Unreached)
                                     : CutUnfinishedAppend(fd, written_);
        if (fd >= 0) ::close(fd);
        // The notices of the append's own writes and of the cut.
        target_.takeNotices();
        target_.unfinished_ = mended == Mended::Unreached;
        if (!target_.unfinished_) target_.record_.markIdle();
    }
    written_ = {};
    pending_.clear();
}

bool IsLeftoverName(std::string_view name) {
    const std::size_t marks = 1 + RandomLetters + LeftoverEnding.size();
    if (name.size() <= marks || !name.ends_with(LeftoverEnding)) return false;
    const std::string_view random = name.substr(name.size() - marks + 1, RandomLetters);
    return name[name.size() - marks] == '.' &&
           std::all_of(random.begin(), random.end(),
                       [](char c) { return Letters.find(c) != std::string_view::npos; });
}

void RemoveLeftovers() {
    SweepJournal();
}

}  // namespace platform::files
