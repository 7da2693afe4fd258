/*
 * Overrides the C library's open, chmod, flock, link and inotify calls in the test program, each
 * passing to the next definition unless a refusal is set. The errno each kind of call fails with
 * is held in atomics, while the folder that takes no new files, the list of files made and the
 * after-made call are held under stateMutex. Nothing is refused or listed unless active, which the
 * OpenHooks constructor sets after resetting everything and the destructor clears first. model
 * sets four refusals at once from a FileSystemKind; the other setters change one or two.
 */
#include "tests/support/OpenHooks.h"

#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// Every hook passes straight through while this is false.
std::atomic<bool> active{false};
std::atomic<int> unnamedError{0};
std::atomic<int> modeError{0};
std::atomic<int> lockError{0};
std::atomic<int> linkError{0};
std::atomic<int> journalLockError{0};
std::atomic<int> newFileError{0};
std::atomic<int> instanceError{0};
std::atomic<int> watchError{0};
std::mutex stateMutex;
std::string newFileFolder;
std::vector<std::string> madeFiles;
std::function<void(const std::string&)> afterMade;
// Set while afterMade runs on this thread, so the files it opens are neither listed nor passed to
// it again.
thread_local bool inCall = false;

template <typename Function>
Function Next(const char* name) {
    // RTLD_NEXT finds the definition after this one in lookup order, so a hook does not call
    // itself.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool Refused(int flags) {
    const int error = unnamedError;
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared; a plain O_DIRECTORY
    // open is let through.
    if (!active || error == 0 || (flags & O_TMPFILE) != O_TMPFILE) return false;
    errno = error;
    return true;
}

// An open that would make a new file in the folder that takes none.
bool RefusedNew(const char* path, int flags) {
    const int error = newFileError;
    // Only absolute paths are judged; a path relative to an openat folder always passes.
    if (!active || error == 0 || path[0] != '/') return false;
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if (!unnamed && !(flags & O_CREAT)) return false;
    std::string_view folder(path);
    // A named file's folder is the path before its last slash ("/a/b.txt" gives "/a", "/b.txt"
    // gives "/"); with O_TMPFILE the path is the folder itself.
    if (!unnamed) {
        const std::size_t slash = folder.rfind('/');
        folder = folder.substr(0, slash == 0 ? 1 : slash);
    }
    // Trailing slashes go as refuseNewFiles drops them, so "/a/" and "/a" compare equal.
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    {
        const std::lock_guard lock(stateMutex);
        if (folder != newFileFolder) return false;
    }
    // A file that already exists is opened, not made, so it passes.
    if (!unnamed && ::access(path, F_OK) == 0) return false;
    errno = error;
    return true;
}

void Made(int fd, const char* path, int flags) {
    // Any successful open with O_CREAT is listed, including one that found the file already there.
    if (!active || fd < 0 || !(flags & O_CREAT) || inCall) return;
    std::function<void(const std::string&)> call;
    {
        const std::lock_guard lock(stateMutex);
        madeFiles.emplace_back(path);
        // The call is copied under the lock and run outside it, so it may itself call onMade or
        // made without locking stateMutex twice.
        call = afterMade;
    }
    if (!call) return;
    // errno is kept so the caller of open sees it as the real open left it.
    const int saved = errno;
    inCall = true;
    call(path);
    inCall = false;
    errno = saved;
}

mode_t ModeArgument(int flags, va_list args) {
    // The mode argument is there only when the open may make a file; reading it otherwise would
    // read an argument never passed.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

template <typename Open>
int OpenVia(Open next, const char* path, int flags, mode_t mode) {
    // A refused open returns -1 with errno already set, without reaching the real call.
    if (Refused(flags) || RefusedNew(path, flags)) return -1;
    const int fd = next(path, flags, mode);
    Made(fd, path, flags);
    return fd;
}

template <typename OpenAt>
int OpenAtVia(OpenAt next, int dir, const char* path, int flags, mode_t mode) {
    if (Refused(flags) || RefusedNew(path, flags)) return -1;
    const int fd = next(dir, path, flags, mode);
    Made(fd, path, flags);
    return fd;
}

// A call that the modelled file system refuses, or (for modes) takes and forgets.
template <typename Call>
int Guarded(const std::atomic<int>& refusal, Call next) {
    // The refusal is read once; DropsModes returns success without making the call.
    const int error = refusal;
    if (!active || error == 0) return next();
    if (error == DropsModes) return 0;
    errno = error;
    return -1;
}

// The journal of unfinished saves is in the user's local state folder, whose file system has
// locks whatever the target's lacks.
bool InJournal(int fd) {
    // The descriptor's path is read through /proc/self/fd; readlink does not end it with a zero,
    // so its length is used.
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0) return false;
    // The trailing slash keeps a sibling folder whose name merely begins with the journal's from
    // matching.
    const QByteArray journal = QFile::encodeName(testenv::JournalFolder()) + '/';
    return std::string_view(path, static_cast<std::size_t>(length))
        .starts_with(std::string_view(journal.constData(), journal.size()));
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    // Each hook looks up the next definition once, on its first call.
    static const auto next = Next<OpenFunction>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenVia(next, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    static const auto next = Next<OpenFunction>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenVia(next, path, flags, mode);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
    static const auto next = Next<OpenAtFunction>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAtVia(next, dir, path, flags, mode);
}

extern "C" int openat64(int dir, const char* path, int flags, ...) {
    static const auto next = Next<OpenAtFunction>("openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAtVia(next, dir, path, flags, mode);
}

extern "C" int chmod(const char* path, mode_t mode) noexcept {
    static const auto next = Next<int (*)(const char*, mode_t)>("chmod");
    return Guarded(modeError, [&] { return next(path, mode); });
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    static const auto next = Next<int (*)(int, mode_t)>("fchmod");
    return Guarded(modeError, [&] { return next(fd, mode); });
}

extern "C" int fchmodat(int dir, const char* path, mode_t mode, int flags) noexcept {
    static const auto next = Next<int (*)(int, const char*, mode_t, int)>("fchmodat");
    return Guarded(modeError, [&] { return next(dir, path, mode, flags); });
}

extern "C" int flock(int fd, int operation) noexcept {
    static const auto next = Next<int (*)(int, int)>("flock");
    // Journal files are judged by journalLockError, which model never sets, so a modelled file
    // system without locks still lets the journal lock.
    return Guarded(InJournal(fd) ? journalLockError : lockError,
                   [&] { return next(fd, operation); });
}

extern "C" int link(const char* from, const char* to) noexcept {
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    return Guarded(linkError, [&] { return next(from, to); });
}

extern "C" int inotify_init1(int flags) noexcept {
    static const auto next = Next<int (*)(int)>("inotify_init1");
    return Guarded(instanceError, [&] { return next(flags); });
}

extern "C" int inotify_add_watch(int fd, const char* path, uint32_t mask) noexcept {
    static const auto next = Next<int (*)(int, const char*, uint32_t)>("inotify_add_watch");
    return Guarded(watchError, [&] { return next(fd, path, mask); });
}

bool LinkRefused() {
    // True only while active with linkError set, errno then holding that error; nothing is linked.
    return Guarded(linkError, [] { return 0; }) != 0;
}

// Each entry is a name, then the errno of an O_TMPFILE open, of mode changes, of flock and of
// link; 0 lets that call through.
const std::vector<FileSystemKind>& FileSystemKinds() {
    static const std::vector<FileSystemKind> kinds = {
        {"ext4, XFS, Btrfs, tmpfs", 0, 0, 0, 0},
        {"a kernel before 3.11", EISDIR, 0, 0, 0},
        {"vfat, exfat, exfat-fuse", EOPNOTSUPP, EPERM, 0, EPERM},
        {"fusefat", EOPNOTSUPP, ENOSYS, 0, EPERM},
        {"NFS without locks", EOPNOTSUPP, 0, ENOLCK, 0},
        {"SMB", EOPNOTSUPP, DropsModes, ENOLCK, EOPNOTSUPP},
        {"ntfs-3g", EOPNOTSUPP, DropsModes, 0, 0},
        {"FUSE with unnamed files and no links", 0, ENOSYS, ENOLCK, ENOSYS},
    };
    return kinds;
}

OpenHooks::OpenHooks() {
    {
        const std::lock_guard lock(stateMutex);
        madeFiles.clear();
        afterMade = nullptr;
    }
    unnamedError = 0;
    modeError = 0;
    lockError = 0;
    linkError = 0;
    journalLockError = 0;
    newFileError = 0;
    instanceError = 0;
    watchError = 0;
    // Set last, so no hook sees a refusal left by an earlier OpenHooks.
    active = true;
}

OpenHooks::~OpenHooks() {
    active = false;
    unnamedError = 0;
    modeError = 0;
    lockError = 0;
    linkError = 0;
    journalLockError = 0;
    newFileError = 0;
    instanceError = 0;
    watchError = 0;
    const std::lock_guard lock(stateMutex);
    afterMade = nullptr;
    // The list of files made stays readable after; only the next OpenHooks clears it.
    newFileFolder.clear();
}

void OpenHooks::refuseUnnamed(int error) {
    unnamedError = error;
}

void OpenHooks::refuseJournalLocks(int error) {
    journalLockError = error;
}

void OpenHooks::refuseNewFiles(const std::string& folder, int error) {
    {
        const std::lock_guard lock(stateMutex);
        newFileFolder = folder;
        while (newFileFolder.size() > 1 && newFileFolder.back() == '/')
            newFileFolder.pop_back();
    }
    // The folder is stored before the error, and RefusedNew reads the error first and stops at 0.
    newFileError = error;
}

void OpenHooks::refuseNotices(int instances, int watches) {
    instanceError = instances;
    watchError = watches;
}

// Journal locks, the new-file refusal and notices are left as they were.
void OpenHooks::model(const FileSystemKind& fs) {
    unnamedError = fs.unnamed;
    modeError = fs.modes;
    lockError = fs.locks;
    linkError = fs.links;
}

void OpenHooks::onMade(std::function<void(const std::string&)> call) {
    const std::lock_guard lock(stateMutex);
    afterMade = std::move(call);
}

std::vector<std::string> OpenHooks::made() const {
    const std::lock_guard lock(stateMutex);
    return madeFiles;
}
