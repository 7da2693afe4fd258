#include "platform/files/SaveJournal.h"

#include "platform/files/FileBytes.h"
#include "platform/files/Folders.h"
#include "platform/files/LeftoverNames.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace platform::files {

namespace {

// A replacing save's entry: the header, "device <number>\n" and the path, ended by a zero byte.
constexpr std::string_view Header = "talvo unfinished save\n";
constexpr std::string_view DeviceLine = "device ";
// An entry's name, and the name it has while it is written, before it is locked and whole.
constexpr std::string_view EntryPrefix = "entry-";
constexpr std::string_view WritingPrefix = ".entry-";
// A replacing save's entry is a path; anything much longer is no entry of ours.
constexpr std::size_t MaxEntryBytes = 16384;
constexpr std::size_t RandomLetters = 16;
constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789";
// A sweep may take an entry that is being written before its save has locked it; the save then
// writes it again under another name.
constexpr int AddAttempts = 8;
constexpr mode_t PrivateFolderMode = 0700;
constexpr mode_t PrivateFileMode = 0600;

std::mutex journalMutex;
QString chosenFolder;
// The entries of this process's saves that are still running. Their locks already tell, but a
// lock emulated by a network file system as a POSIX lock belongs to the whole process, which
// must not take its own saves for ended ones.
std::set<std::string> ownEntries;

std::string DefaultFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return QFile::encodeName(state).toStdString() + "/talvo/unfinished-saves";
}

std::string Folder() {
    const std::lock_guard lock(journalMutex);
    return chosenFolder.isEmpty() ? DefaultFolder() : QFile::encodeName(chosenFolder).toStdString();
}

bool IsOwn(const std::string& name) {
    const std::lock_guard lock(journalMutex);
    return ownEntries.count(name) > 0;
}

void SetOwn(const std::string& name, bool own) {
    const std::lock_guard lock(journalMutex);
    if (own)
        ownEntries.insert(name);
    else
        ownEntries.erase(name);
}

// The journal's folder, made private where it is new; a new folder is synced into its parent, so
// that the entries synced into it are not lost with it.
bool MakeFolder(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    ::chmod(folder.c_str(), PrivateFolderMode);
    return SyncFolder(FolderOf(folder));
}

// Drawn from the system each time: a process made by fork must not draw its parent's names.
std::string RandomName() {
    std::string name(EntryPrefix);
    for (std::size_t k = 0; k < RandomLetters; ++k)
        name += Letters[QRandomGenerator::system()->bounded(static_cast<int>(Letters.size()))];
    return name;
}

// Gives the written entry its name, never in place of another's: false with EEXIST when the name
// is taken.
bool NameEntry(const std::string& writing, const std::string& file) {
    if (::renameat2(AT_FDCWD, writing.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot rename without replacing (NFS): a link never replaces.
    return ::link(writing.c_str(), file.c_str()) == 0 && ::unlink(writing.c_str()) == 0;
}

bool WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// An entry as far as one of ours can reach, and a byte beyond.
std::string ReadAll(int fd) {
    std::string bytes;
    if (!ReadAt(fd, 0, bytes, MaxRunRecordBytes + 1)) bytes.clear();
    return bytes;
}

struct Entry {
    bool whole = false;  // of our form, with a path
    bool run = false;
    bool hasDevice = false;
    dev_t device = 0;  // of the folder the save wrote into
    std::string path;
    UnfinishedAppend append;  // of a run
};

Entry ParseEntry(const std::string& text) {
    Entry entry;
    if (IsRunRecord(text)) {
        if (std::optional<RunRecord> record = ParseRunRecord(text)) {
            entry.run = true;
            entry.hasDevice = true;
            entry.device = record->device;
            entry.path = std::move(record->path);
            entry.append = std::move(record->append);
            entry.whole = entry.path.starts_with('/');
        }
        return entry;
    }
    if (text.size() > MaxEntryBytes || !text.starts_with(Header) || text.back() != '\0')
        return entry;
    std::string_view rest(text.data() + Header.size(), text.size() - Header.size() - 1);
    if (rest.starts_with(DeviceLine)) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) return entry;
        unsigned long long device = 0;
        const auto [at, error] =
            std::from_chars(rest.data() + DeviceLine.size(), rest.data() + end, device);
        entry.hasDevice = error == std::errc() && at == rest.data() + end;
        entry.device = static_cast<dev_t>(device);
        rest.remove_prefix(end + 1);
    }
    entry.path = std::string(rest);
    entry.whole = entry.path.starts_with('/') && entry.path.find('\0') == std::string::npos;
    return entry;
}

// The entry at file opened and locked, or -1 while its save runs, or when whether it runs cannot
// be told (the lock cannot be tried). Locked, it is still the entry of that name.
int LockEnded(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::lstat(file.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino)
        return fd;
    ::close(fd);
    return -1;
}

// Whether the folder of the entry's file is on the file system the save wrote to: only there does
// a name missing from it say that the file is gone. With the stick pulled out, its mount point
// may be a bare folder of another one.
bool FolderOnItsFileSystem(const Entry& entry) {
    struct stat folder {};
    return entry.hasDevice && ::stat(FolderOf(entry.path).c_str(), &folder) == 0 &&
           folder.st_dev == entry.device;
}

// Removes the file a killed save left; true when nothing of it is left on the file system the save
// wrote to, false when that cannot be told now.
bool RemoveLeftFile(const Entry& entry) {
    struct stat status {};
    if (::lstat(entry.path.c_str(), &status) != 0)
        return errno == ENOENT && FolderOnItsFileSystem(entry);
    // Only a regular file was made there; anything else came later and is not ours.
    if (!S_ISREG(status.st_mode)) return true;
    return ::unlink(entry.path.c_str()) == 0 || errno == ENOENT;
}

// Cuts away what an unfinished append left of itself: Unreached while the file cannot be reached,
// Changed where it is gone or no regular file.
Mended MendAppend(const Entry& entry) {
    struct stat status {};
    if (::lstat(entry.path.c_str(), &status) != 0)
        return errno == ENOENT && FolderOnItsFileSystem(entry) ? Mended::Changed
                                                               : Mended::Unreached;
    // Only a regular file was appended to; anything else came later and is not ours.
    if (!S_ISREG(status.st_mode)) return Mended::Changed;
    const int fd = ::open(entry.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Mended::Unreached;
    const Mended mended = CutUnfinishedAppend(fd, entry.append);
    ::close(fd);
    return mended;
}

// Acts on the entry of a save that has ended: removes its file, where that file lies in folder
// (any folder when empty) and belongs to no save still running, then the entry. A run's file
// left as another program made it goes into grown.
void SweepEnded(const std::string& journal, const std::string& name, const std::string& folder,
                const std::set<std::string>& running, std::vector<std::string>& grown) {
    const std::string file = journal + '/' + name;
    const int fd = LockEnded(file);
    if (fd < 0) return;
    const Entry entry = ParseEntry(ReadAll(fd));
    bool done = !entry.whole;
    if (entry.whole && (folder.empty() || FolderOf(entry.path) == folder) &&
        !running.count(entry.path)) {
        // A replacing save's entry only ever names a temporary file; one naming anything else is
        // not acted on.
        if (entry.run) {
            const Mended mended = entry.append.pieces.empty() ? Mended::Whole : MendAppend(entry);
            done = mended != Mended::Unreached;
            if (mended == Mended::Grown) grown.push_back(entry.path);
        } else {
            done = !IsLeftoverName(std::filesystem::path(entry.path).filename().string()) ||
                   RemoveLeftFile(entry);
        }
    }
    if (done) ::unlink(file.c_str());
    ::close(fd);
}

// The absolute path, and the file system its folder is on; empty when the folder cannot be
// reached.
std::string AbsoluteOnDevice(const std::string& path, dev_t& device) {
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    struct stat folder {};
    if (error || ::stat(FolderOf(absolute).c_str(), &folder) != 0) return {};
    device = folder.st_dev;
    return absolute;
}

}  // namespace

void SetJournalFolder(const QString& folder) {
    const std::lock_guard lock(journalMutex);
    chosenFolder = folder;
}

JournalEntry::~JournalEntry() {
    abandon();
}

bool JournalEntry::add(const std::string& path) {
    release();
    dev_t device = 0;
    const std::string absolute = AbsoluteOnDevice(path, device);
    if (absolute.empty()) return false;
    return write(std::string(Header) + std::string(DeviceLine) + std::to_string(device) + '\n' +
                 absolute + '\0');
}

bool JournalEntry::addRun(const std::string& path) {
    release();
    dev_t device = 0;
    const std::string absolute = AbsoluteOnDevice(path, device);
    if (absolute.empty() || !write(RunRecordText(device, absolute, {}))) return false;
    runPath_ = absolute;
    device_ = device;
    return true;
}

bool JournalEntry::markAppend(const UnfinishedAppend& append) {
    return rewrite(RunRecordText(device_, runPath_, append), true);
}

void JournalEntry::markIdle() {
    rewrite(RunRecordText(device_, runPath_, {}), false);
}

bool JournalEntry::rewrite(const std::string& text, bool sync) {
    if (lock_ < 0 || runPath_.empty() || text.size() > MaxRunRecordBytes) return false;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put =
            ::pwrite(lock_, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return !sync || ::fdatasync(lock_) == 0;
}

bool JournalEntry::write(const std::string& text) {
    const std::string journal = Folder();
    if (text.size() > MaxRunRecordBytes || !MakeFolder(journal)) return false;
    for (int attempt = 0; attempt < AddAttempts; ++attempt) {
        const std::string name = RandomName();
        const std::string writing = journal + "/." + name;
        const std::string file = journal + '/' + name;
        const int fd = ::open(writing.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              PrivateFileMode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        // Where the lock cannot be tried (ENOLCK) the entry is written all the same: a sweep
        // leaves it, and the save itself takes it away.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        SetOwn(name, true);
        if (WriteAll(fd, text) && ::fsync(fd) == 0 && NameEntry(writing, file)) {
            if (SyncFolder(journal)) {
                name_ = name;
                lock_ = fd;
                return true;
            }
            ::unlink(file.c_str());
            ::close(fd);
            SetOwn(name, false);
            return false;
        }
        const int failure = errno;
        ::unlink(writing.c_str());
        ::close(fd);
        SetOwn(name, false);
        // A sweep took the entry before it was locked, or another entry has the name.
        if (failure != ENOENT && failure != EEXIST) return false;
    }
    return false;
}

bool JournalEntry::release() {
    if (name_.empty()) return true;
    const bool gone = ::unlink((Folder() + '/' + name_).c_str()) == 0 || errno == ENOENT;
    abandon();
    return gone;
}

void JournalEntry::abandon() {
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
    if (!name_.empty()) SetOwn(name_, false);
    name_.clear();
    runPath_.clear();
    device_ = 0;
}

std::vector<std::string> SweepJournal(const std::string& folder) {
    const std::string journal = Folder();
    // The files of saves still running, which an ended save that drew the same name must leave,
    // and the entries of ended saves.
    std::set<std::string> running;
    std::vector<std::string> ended;
    std::vector<std::string> grown;
    DIR* dir = ::opendir(journal.c_str());
    if (!dir) return grown;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        const bool writing = name.starts_with(WritingPrefix);
        if (!writing && !name.starts_with(EntryPrefix)) continue;
        if (IsOwn(writing ? name.substr(1) : name)) continue;
        const std::string file = journal + '/' + name;
        const int fd = LockEnded(file);
        if (fd >= 0) {
            // An entry being written names no file yet; unlocked, its save was killed.
            if (writing)
                ::unlink(file.c_str());
            else
                ended.push_back(name);
            ::close(fd);
            continue;
        }
        if (writing) continue;
        const int reader = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (reader < 0) continue;
        const Entry entry = ParseEntry(ReadAll(reader));
        if (entry.whole) running.insert(entry.path);
        ::close(reader);
    }
    ::closedir(dir);
    for (const std::string& name : ended)
        SweepEnded(journal, name, folder, running, grown);
    return grown;
}

}  // namespace platform::files
