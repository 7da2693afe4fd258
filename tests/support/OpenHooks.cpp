#include "tests/support/OpenHooks.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <mutex>

namespace {

std::atomic<bool> active{false};
std::atomic<int> unnamedError{0};
std::mutex stateMutex;
std::vector<std::string> madeFiles;
std::function<void(const std::string&)> afterMade;
thread_local bool inCall = false;

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool Refused(int flags) {
    const int error = unnamedError;
    if (!active || error == 0 || (flags & O_TMPFILE) != O_TMPFILE) return false;
    errno = error;
    return true;
}

void Made(int fd, const char* path, int flags) {
    if (!active || fd < 0 || !(flags & O_CREAT) || inCall) return;
    std::function<void(const std::string&)> call;
    {
        const std::lock_guard lock(stateMutex);
        madeFiles.emplace_back(path);
        call = afterMade;
    }
    if (!call) return;
    const int saved = errno;
    inCall = true;
    call(path);
    inCall = false;
    errno = saved;
}

mode_t ModeArgument(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

template <typename Open>
int OpenVia(Open next, const char* path, int flags, mode_t mode) {
    if (Refused(flags)) return -1;
    const int fd = next(path, flags, mode);
    Made(fd, path, flags);
    return fd;
}

template <typename OpenAt>
int OpenAtVia(OpenAt next, int dir, const char* path, int flags, mode_t mode) {
    if (Refused(flags)) return -1;
    const int fd = next(dir, path, flags, mode);
    Made(fd, path, flags);
    return fd;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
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

OpenHooks::OpenHooks() {
    {
        const std::lock_guard lock(stateMutex);
        madeFiles.clear();
        afterMade = nullptr;
    }
    unnamedError = 0;
    active = true;
}

OpenHooks::~OpenHooks() {
    active = false;
    unnamedError = 0;
    const std::lock_guard lock(stateMutex);
    afterMade = nullptr;
}

void OpenHooks::refuseUnnamed(int error) {
    unnamedError = error;
}

void OpenHooks::onMade(std::function<void(const std::string&)> call) {
    const std::lock_guard lock(stateMutex);
    afterMade = std::move(call);
}

std::vector<std::string> OpenHooks::made() const {
    const std::lock_guard lock(stateMutex);
    return madeFiles;
}
