#include "tests/support/SyncLog.h"

#include <QFile>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace {

std::atomic<bool> recording{false};
std::mutex eventsMutex;
std::vector<SyncLog::Event> recorded;

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A name with its folder's links resolved; the file itself may be gone or not there yet.
std::string Whole(const std::string& name) {
    const std::filesystem::path path(name);
    char folder[PATH_MAX];
    const std::string parent = path.parent_path().empty() ? "." : path.parent_path().string();
    if (!realpath(parent.c_str(), folder)) return name;
    return (std::filesystem::path(folder) / path.filename()).string();
}

std::string OpenFileName(int fd) {
    char name[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = readlink(link.c_str(), name, sizeof name - 1);
    return size > 0 ? std::string(name, static_cast<std::size_t>(size)) : std::string();
}

void Record(SyncLog::Event event) {
    const std::lock_guard lock(eventsMutex);
    recorded.push_back(std::move(event));
}

void RecordSync(int fd) {
    if (recording) Record({SyncLog::Event::Sync, OpenFileName(fd), {}});
}

std::string NativeWhole(const QString& path) {
    return Whole(QFile::encodeName(path).toStdString());
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    RecordSync(fd);
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    RecordSync(fd);
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    if (recording && result == 0) Record({SyncLog::Event::Rename, Whole(from), Whole(to)});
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
    const std::string file = NativeWhole(target);
    const std::string folder = std::filesystem::path(file).parent_path().string();
    const std::vector<Event> all = events();
    for (auto rename = all.rbegin(); rename != all.rend(); ++rename) {
        if (rename->kind != Event::Rename || rename->to != file) continue;
        const auto before = rename.base() - 1;
        bool fileSynced = false;
        for (auto e = all.begin(); e != before; ++e)
            fileSynced = fileSynced || (e->kind == Event::Sync && e->path == rename->path);
        bool folderSynced = false;
        for (auto e = before + 1; e != all.end(); ++e)
            folderSynced = folderSynced || (e->kind == Event::Sync && e->path == folder);
        if (!fileSynced) return testing::AssertionFailure() << rename->path << " renamed unsynced";
        if (!folderSynced) return testing::AssertionFailure() << folder << " not synced";
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "nothing was renamed to " << file;
}

testing::AssertionResult SyncLog::Synced(const QString& path) const {
    const std::string file = NativeWhole(path);
    for (const Event& e : events())
        if (e.kind == Event::Sync && e.path == file) return testing::AssertionSuccess();
    return testing::AssertionFailure() << file << " was not synced";
}
