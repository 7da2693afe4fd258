/*
 * Overrides fsync, fdatasync, rename, renameat2 and linkat, and while a SyncLog lives records each
 * sync and each successful rename or link as device and inode, in call order. DurablyReplaced
 * checks that the last file to take the target's name was synced before and its folder synced
 * after; Synced checks for any sync of a path. An AfterSync arms one call, run after the first
 * successful sync of a file under its folder. linkat is also refused as OpenHooks models it.
 */
#include "tests/support/SyncLog.h"

#include "tests/support/OpenHooks.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>

namespace {

std::atomic<bool> recording{false};
std::mutex eventsMutex;
// Events keep device and inode rather than paths, so a file is still matched after a rename.
std::vector<SyncLog::Event> recorded;

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Record(SyncLog::Event::Kind kind, const struct stat& status) {
    const std::lock_guard lock(eventsMutex);
    recorded.push_back({kind, status.st_dev, status.st_ino});
}

void RecordSync(int fd) {
    struct stat status {};
    // The file is identified before the real sync is made.
    if (recording && fstat(fd, &status) == 0) Record(SyncLog::Event::Sync, status);
}

// Of an AfterSync: the folder and what is called after the sync of a file in it.
std::atomic<bool> afterArmed{false};
std::atomic<bool> afterDone{false};
std::mutex afterMutex;
std::string afterPrefix;
std::function<void(int)> afterThen;

// Calls an armed AfterSync's then, where fd is a file in its folder and the sync succeeded.
int AfterSynced(int fd, int result) {
    if (result != 0 || !afterArmed) return result;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    std::function<void(int)> then;
    {
        const std::lock_guard lock(afterMutex);
        // The prefix ends in a slash, so files in "/a/bc" do not match a folder "/a/b".
        if (length <= 0 ||
            !std::string_view(path, static_cast<std::size_t>(length)).starts_with(afterPrefix))
            return result;
        then = afterThen;
    }
    // The exchange lets only one sync run then, even when two finish together.
    if (!afterArmed.exchange(false)) return result;
    // errno is kept so what then calls does not change what the caller of the sync sees.
    const int error = errno;
    if (then) then(fd);
    afterDone = true;
    errno = error;
    return result;
}

bool StatusOf(const QString& path, struct stat& status) {
    return stat(QFile::encodeName(path).constData(), &status) == 0;
}

bool Same(const SyncLog::Event& event, SyncLog::Event::Kind kind, const struct stat& status) {
    return event.kind == kind && event.device == status.st_dev && event.inode == status.st_ino;
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    RecordSync(fd);
    return AfterSynced(fd, next(fd));
}

extern "C" int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    RecordSync(fd);
    return AfterSynced(fd, next(fd));
}

extern "C" int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    struct stat status {};
    // lstat after success records what now stands at the new name, not what a symbolic link points
    // to.
    if (recording && result == 0 && lstat(to, &status) == 0) Record(SyncLog::Event::Rename, status);
    return result;
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) {
    static const auto next =
        Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int result = next(fromDir, from, toDir, to, flags);
    struct stat status {};
    if (recording && result == 0 && fstatat(toDir, to, &status, AT_SYMLINK_NOFOLLOW) == 0)
        Record(SyncLog::Event::Rename, status);
    return result;
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    // A refused link returns -1 with errno as LinkRefused set it, without linking.
    if (LinkRefused()) return -1;
    const int result = next(fromDir, from, toDir, to, flags);
    struct stat status {};
    if (recording && result == 0 && fstatat(toDir, to, &status, AT_SYMLINK_NOFOLLOW) == 0)
        Record(SyncLog::Event::Rename, status);
    return result;
}

SyncLog::SyncLog() {
    {
        const std::lock_guard lock(eventsMutex);
        recorded.clear();
    }
    recording = true;
}

SyncLog::~SyncLog() {
    recording = false;
}

std::vector<SyncLog::Event> SyncLog::events() const {
    const std::lock_guard lock(eventsMutex);
    return recorded;
}

testing::AssertionResult SyncLog::DurablyReplaced(const QString& target) const {
    struct stat file {};
    struct stat folder {};
    if (!StatusOf(target, file) || !StatusOf(QFileInfo(target).absolutePath(), folder))
        return testing::AssertionFailure() << target.toStdString() << " is missing";
    const std::vector<Event> all = events();
    // The last rename of the target's inode is taken, so a file renamed twice is judged by its
    // final rename.
    auto rename = all.end();
    for (auto e = all.begin(); e != all.end(); ++e)
        if (Same(*e, Event::Rename, file)) rename = e;
    if (rename == all.end())
        return testing::AssertionFailure() << "no file took its name by a rename or a link";
    bool fileSynced = false;
    // Events Sync(file), Rename(file), Sync(folder) succeed; Rename(file), Sync(file),
    // Sync(folder) fail as renamed unsynced.
    for (auto e = all.begin(); e != rename; ++e)
        fileSynced = fileSynced || Same(*e, Event::Sync, file);
    bool folderSynced = false;
    for (auto e = rename + 1; e != all.end(); ++e)
        folderSynced = folderSynced || Same(*e, Event::Sync, folder);
    if (!fileSynced) return testing::AssertionFailure() << "the file was renamed unsynced";
    if (!folderSynced) return testing::AssertionFailure() << "its folder was not synced after";
    return testing::AssertionSuccess();
}

testing::AssertionResult SyncLog::Synced(const QString& path) const {
    struct stat status {};
    if (!StatusOf(path, status))
        return testing::AssertionFailure() << path.toStdString() << " is missing";
    for (const Event& e : events())
        if (Same(e, Event::Sync, status)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << path.toStdString() << " was not synced";
}

AfterSync::AfterSync(const QString& folder, std::function<void(int fd)> then) {
    {
        const std::lock_guard lock(afterMutex);
        afterPrefix = QFile::encodeName(folder).toStdString() + '/';
        afterThen = std::move(then);
    }
    // Cleared before arming, so synced() reports only this AfterSync.
    afterDone = false;
    afterArmed = true;
}

AfterSync::~AfterSync() {
    // Disarmed before the call is cleared; AfterSynced copies the call under the lock, so it never
    // runs a cleared one midway.
    afterArmed = false;
    const std::lock_guard lock(afterMutex);
    afterThen = nullptr;
}

bool AfterSync::synced() const {
    return afterDone;
}
