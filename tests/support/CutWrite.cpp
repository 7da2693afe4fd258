#include "tests/support/CutWrite.h"

#include <QFile>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

constexpr off_t SectorBytes = 512;

std::atomic<bool> armed{false};
std::atomic<bool> done{false};
std::mutex stateMutex;
std::string folderPrefix;
std::atomic<std::size_t> cutAfter{0};
std::function<void(int)> afterCut;
// Of an UnstoredWrite: what the file system stores of the bytes handed to it.
std::function<QByteArray(off_t, const QByteArray&)> storedAs;
// Of a RefusedWrite: the error the write fails with.
std::atomic<int> refusedError{0};
// What then does (run a program, say) writes too, uncut.
thread_local bool inCall = false;

// Of a RacedRead: the folder, how it answers, and how many reads are still to be answered so.
std::string racedPrefix;
std::atomic<off_t> racedFrom{0};
RacedRead::Answer racedAnswer = RacedRead::Answer::EndOfFile;
std::atomic<int> racedLeft{0};
std::atomic<int> racedCount{0};

// Of a BeforeWrite or an AfterClose: the folder, how many more of the writer's calls pass before
// the one then comes at, and then.
struct Moment {
    std::atomic<bool> armed{false};
    std::atomic<bool> done{false};
    std::atomic<int> left{0};
    std::string prefix;
    std::function<void()> then;

    void arm(const QString& folder, int count, std::function<void()> call);
    void disarm();
    // Whether the writer's call on fd is one of those counted: on a file in the folder, and for
    // a close, open for writing. Not while then runs.
    bool counts(int fd, bool closing) const;
    // Calls then at the counted call.
    void reached();
};

Moment beforeWrite;
Moment beforeRead;
Moment afterClose;
Moment afterLengthAsked;

bool Under(int fd, const std::string& prefix) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    const std::lock_guard lock(stateMutex);
    return length > 0 &&
           std::string_view(path, static_cast<std::size_t>(length)).starts_with(prefix);
}

bool InFolder(int fd) {
    return Under(fd, folderPrefix);
}

// Answers a read of size bytes at offset at into data as a raced one, where one is still to be:
// true then, with answered set to what the read gives back.
bool RacedAnswer(int fd, void* data, std::size_t size, off_t at, ssize_t& answered) {
    if (racedLeft <= 0 || at < racedFrom || !Under(fd, racedPrefix)) return false;
    if (racedLeft.fetch_sub(1) <= 0) return false;
    ++racedCount;
    if (racedAnswer == RacedRead::Answer::EndOfFile) {
        answered = 0;
    } else {
        std::memset(data, 0, size);
        answered = static_cast<ssize_t>(size);
    }
    return true;
}

// Makes the next write of more than after bytes into folder the one cut or stored otherwise.
void Arm(const QString& folder, std::size_t after, std::function<void(int)> then,
         std::function<QByteArray(off_t, const QByteArray&)> stored) {
    {
        const std::lock_guard lock(stateMutex);
        folderPrefix = QFile::encodeName(folder).toStdString() + '/';
        cutAfter = after;
        afterCut = std::move(then);
        storedAs = std::move(stored);
    }
    done = false;
    armed = true;
}

void Disarm() {
    armed = false;
    const std::lock_guard lock(stateMutex);
    afterCut = nullptr;
    storedAs = nullptr;
}

void Moment::arm(const QString& folder, int count, std::function<void()> call) {
    {
        const std::lock_guard lock(stateMutex);
        prefix = QFile::encodeName(folder).toStdString() + '/';
        then = std::move(call);
    }
    left = count;
    done = false;
    armed = true;
}

void Moment::disarm() {
    armed = false;
    const std::lock_guard lock(stateMutex);
    then = nullptr;
}

bool Moment::counts(int fd, bool closing) const {
    return armed && !inCall && Under(fd, prefix) &&
           (!closing || (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY);
}

void Moment::reached() {
    if (left.fetch_sub(1) != 1 || !armed.exchange(false)) return;
    std::function<void()> call;
    {
        const std::lock_guard lock(stateMutex);
        call = then;
    }
    const int error = errno;
    inCall = true;
    if (call) call();
    inCall = false;
    done = true;
    errno = error;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto next =
        reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    if (beforeWrite.counts(fd, false)) beforeWrite.reached();
    if (!armed || inCall || size <= cutAfter || !InFolder(fd) || !armed.exchange(false))
        return next(fd, data, size);
    if (refusedError != 0) {
        done = true;
        errno = refusedError;
        return -1;
    }
    inCall = true;
    // A write goes where the descriptor stands, or to the file's end where it appends.
    struct stat status {};
    const off_t at = (::fcntl(fd, F_GETFL) & O_APPEND) == 0 ? ::lseek(fd, 0, SEEK_CUR)
                     : ::fstat(fd, &status) == 0            ? status.st_size
                                                            : 0;
    std::function<void(int)> then;
    std::function<QByteArray(off_t, const QByteArray&)> stored;
    {
        const std::lock_guard lock(stateMutex);
        then = afterCut;
        stored = storedAs;
    }
    ssize_t put = 0;
    if (stored) {
        const QByteArray bytes =
            stored(at, QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
        put = next(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) < 0
                  ? -1
                  : static_cast<ssize_t>(size);
        // The system, told every byte was taken, moves the descriptor past them all.
        if (put >= 0) ::lseek(fd, at + static_cast<off_t>(size), SEEK_SET);
    } else {
        const off_t sectorEnd =
            (at + static_cast<off_t>(cutAfter) + SectorBytes - 1) / SectorBytes * SectorBytes;
        const std::size_t cut = std::min(static_cast<std::size_t>(sectorEnd - at), size - 1);
        put = next(fd, data, cut);
        if (then) then(fd);
    }
    done = true;
    inCall = false;
    return put;
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    static const auto next =
        reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pwrite"));
    if (beforeWrite.counts(fd, false)) beforeWrite.reached();
    return next(fd, data, size, at);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    static const auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(
        dlsym(RTLD_NEXT, "pwrite64"));
    if (beforeWrite.counts(fd, false)) beforeWrite.reached();
    return next(fd, data, size, at);
}

extern "C" int close(int fd) {
    static const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
    // Told before it is closed: once it is, nothing tells which file it was.
    const bool counted = afterClose.counts(fd, true);
    const int closed = next(fd);
    if (counted) afterClose.reached();
    return closed;
}

extern "C" int statx(int dir, const char* path, int flags, unsigned mask,
                     struct statx* status) noexcept {
    static const auto next =
        reinterpret_cast<int (*)(int, const char*, int, unsigned, struct statx*)>(
            dlsym(RTLD_NEXT, "statx"));
    const int asked = next(dir, path, flags, mask, status);
    const int descriptor = AT_EMPTY_PATH | AT_STATX_FORCE_SYNC;
    if ((flags & descriptor) == descriptor && afterLengthAsked.counts(dir, false))
        afterLengthAsked.reached();
    return asked;
}

extern "C" ssize_t pread(int fd, void* data, size_t size, off_t at) {
    static const auto next =
        reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pread"));
    if (beforeRead.counts(fd, false)) beforeRead.reached();
    ssize_t answered = 0;
    return RacedAnswer(fd, data, size, at, answered) ? answered : next(fd, data, size, at);
}

extern "C" ssize_t pread64(int fd, void* data, size_t size, off64_t at) {
    static const auto next =
        reinterpret_cast<ssize_t (*)(int, void*, size_t, off64_t)>(dlsym(RTLD_NEXT, "pread64"));
    if (beforeRead.counts(fd, false)) beforeRead.reached();
    ssize_t answered = 0;
    return RacedAnswer(fd, data, size, at, answered) ? answered : next(fd, data, size, at);
}

CutWrite::CutWrite(const QString& folder, std::size_t after, std::function<void(int fd)> then) {
    Arm(folder, after, std::move(then), nullptr);
}

CutWrite::~CutWrite() {
    Disarm();
}

bool CutWrite::cut() const {
    return done;
}

UnstoredWrite::UnstoredWrite(const QString& folder, std::size_t after,
                             std::function<QByteArray(off_t at, const QByteArray& bytes)> stored) {
    Arm(folder, after, nullptr, std::move(stored));
}

UnstoredWrite::~UnstoredWrite() {
    Disarm();
}

bool UnstoredWrite::unstored() const {
    return done;
}

RefusedWrite::RefusedWrite(const QString& folder, std::size_t after, int error) {
    refusedError = error;
    Arm(folder, after, nullptr, nullptr);
}

RefusedWrite::~RefusedWrite() {
    Disarm();
    refusedError = 0;
}

bool RefusedWrite::refused() const {
    return done;
}

RacedRead::RacedRead(const QString& folder, off_t from, Answer answer, int reads) {
    {
        const std::lock_guard lock(stateMutex);
        racedPrefix = QFile::encodeName(folder).toStdString() + '/';
    }
    racedFrom = from;
    racedAnswer = answer;
    racedCount = 0;
    racedLeft = reads;
}

RacedRead::~RacedRead() {
    racedLeft = 0;
}

int RacedRead::raced() const {
    return racedCount;
}

BeforeWrite::BeforeWrite(const QString& folder, int count, std::function<void()> then) {
    beforeWrite.arm(folder, count, std::move(then));
}

BeforeWrite::~BeforeWrite() {
    beforeWrite.disarm();
}

bool BeforeWrite::called() const {
    return beforeWrite.done;
}

BeforeRead::BeforeRead(const QString& folder, int count, std::function<void()> then) {
    beforeRead.arm(folder, count, std::move(then));
}

BeforeRead::~BeforeRead() {
    beforeRead.disarm();
}

bool BeforeRead::called() const {
    return beforeRead.done;
}

AfterClose::AfterClose(const QString& folder, int count, std::function<void()> then) {
    afterClose.arm(folder, count, std::move(then));
}

AfterClose::~AfterClose() {
    afterClose.disarm();
}

bool AfterClose::called() const {
    return afterClose.done;
}

AfterLengthAsked::AfterLengthAsked(const QString& folder, int count, std::function<void()> then) {
    afterLengthAsked.arm(folder, count, std::move(then));
}

AfterLengthAsked::~AfterLengthAsked() {
    afterLengthAsked.disarm();
}

bool AfterLengthAsked::called() const {
    return afterLengthAsked.done;
}
