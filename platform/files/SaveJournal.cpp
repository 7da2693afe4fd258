#include "platform/files/SaveJournal.h"

#include "platform/files/FileOutput.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

constexpr std::string_view Header = "talvo unfinished save\nboot ";
// An entry is a few hundred bytes; anything much longer is no entry of ours.
constexpr std::size_t MaxEntryBytes = 8192;
constexpr std::size_t RandomLetters = 12;
constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr mode_t PrivateFolderMode = 0700;
constexpr mode_t PrivateFileMode = 0600;

std::mutex journalMutex;
QString chosenFolder;
// The entries of this process's saves that are still running.
std::set<std::string> ownEntries;

std::string ReadSmallFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return bytes;
    char block[1024];
    ssize_t got = 0;
    while (bytes.size() <= MaxEntryBytes &&
           ((got = ::read(fd, block, sizeof block)) > 0 || (got < 0 && errno == EINTR)))
        if (got > 0) bytes.append(block, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    std::string host(name);
    for (char& c : host)
        if (c == '/') c = '_';
    return host;
}

// The folder for this machine: a home folder shared between machines has one for each, since
// whether a save still runs can only be told on the machine that runs it.
std::string DefaultFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return QFile::encodeName(state).toStdString() + "/talvo/unfinished-saves/" + HostName();
}

std::string Folder() {
    const std::lock_guard lock(journalMutex);
    return chosenFolder.isEmpty() ? DefaultFolder() : QFile::encodeName(chosenFolder).toStdString();
}

// When a process started, in clock ticks after the boot: with its number it names the process
// for as long as the machine runs. 0 where /proc cannot tell.
unsigned long long StartTime(const std::string& pid) {
    const std::string stat = ReadSmallFile("/proc/" + pid + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // The fields after the command's name start with the state, field 3; the start time is 22.
    std::size_t at = close + 1;
    for (int field = 3; field < 22 && at != std::string::npos; ++field)
        at = stat.find(' ', at + 1);
    if (at == std::string::npos) return 0;
    unsigned long long start = 0;
    std::from_chars(stat.data() + at + 1, stat.data() + stat.size(), start);
    return start;
}

// Read each time: a process made by fork starts at its own time.
unsigned long long OwnStart() {
    return StartTime("self");
}

const std::string& BootId() {
    static const std::string id = [] {
        std::string text = ReadSmallFile("/proc/sys/kernel/random/boot_id");
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }();
    return id;
}

struct Owner {
    long pid = 0;
    unsigned long long start = 0;
};

// "<process number>-<start time>-<random letters>".
std::optional<Owner> OwnerOf(std::string_view name) {
    Owner owner;
    const char* end = name.data() + name.size();
    auto [afterPid, pidError] = std::from_chars(name.data(), end, owner.pid);
    if (pidError != std::errc() || afterPid == end || *afterPid != '-' || owner.pid <= 0)
        return std::nullopt;
    auto [afterStart, startError] = std::from_chars(afterPid + 1, end, owner.start);
    if (startError != std::errc() || afterStart == end || *afterStart != '-') return std::nullopt;
    return owner;
}

bool StillRuns(const std::string& name, const Owner& owner) {
    if (owner.pid == ::getpid()) return ownEntries.count(name) > 0;
    const unsigned long long start = StartTime(std::to_string(owner.pid));
    if (start != 0) return owner.start == 0 || start == owner.start;
    // Without /proc the process number alone has to do; a number taken again keeps the entry
    // until that process ends too.
    if (OwnStart() == 0) return ::kill(static_cast<pid_t>(owner.pid), 0) == 0 || errno == EPERM;
    return false;
}

struct Entry {
    std::string name;
    bool running = false;
    bool whole = false;        // the entry was written to its end
    bool earlierBoot = false;  // by a process of an earlier boot, which has ended
    std::string path;
};

// The path an entry names. An entry cut short was cut while it was written, before its file was
// made.
Entry ReadEntry(const std::string& folder, const std::string& name) {
    Entry entry;
    entry.name = name;
    const std::string text = ReadSmallFile(folder + '/' + name);
    if (!text.starts_with(Header) || text.size() > MaxEntryBytes || text.back() != '\0')
        return entry;
    const std::size_t lineEnd = text.find('\n', Header.size());
    if (lineEnd == std::string::npos) return entry;
    entry.path = text.substr(lineEnd + 1, text.size() - lineEnd - 2);
    entry.whole = !entry.path.empty() && entry.path.find('\0') == std::string::npos;
    entry.earlierBoot =
        entry.whole && text.compare(Header.size(), lineEnd - Header.size(), BootId()) != 0;
    return entry;
}

std::string FolderOfPath(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Removes the file a killed save left at path; true when nothing of it is there any more, false
// when it must wait (its folder cannot be reached, or the file not removed).
bool RemoveLeftFile(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
        // Only a regular file was made there; anything else came later and is not ours.
        if (!S_ISREG(status.st_mode)) return true;
        return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    }
    return errno == ENOENT && IsFolder(FolderOfPath(path));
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
    const std::string folder = Folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ::chmod(folder.c_str(), PrivateFolderMode);

    std::string name = std::to_string(::getpid()) + '-' + std::to_string(OwnStart()) + '-';
    for (std::size_t k = 0; k < RandomLetters; ++k)
        name += Letters[QRandomGenerator::global()->bounded(static_cast<int>(Letters.size()))];
    std::string text(Header);
    text += BootId();
    text += '\n';
    text += path;
    text += '\0';
    if (text.size() > MaxEntryBytes) return false;

    {
        const std::lock_guard lock(journalMutex);
        ownEntries.insert(name);
    }
    const std::string file = folder + '/' + name;
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PrivateFileMode);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    if (!written) {
        if (fd >= 0) ::unlink(file.c_str());
        const std::lock_guard lock(journalMutex);
        ownEntries.erase(name);
        return false;
    }
    name_ = name;
    return true;
}

void JournalEntry::release() {
    if (name_.empty()) return;
    ::unlink((Folder() + '/' + name_).c_str());
    abandon();
}

void JournalEntry::abandon() {
    if (name_.empty()) return;
    const std::lock_guard lock(journalMutex);
    ownEntries.erase(name_);
    name_.clear();
}

void SweepJournal(const std::string& folder) {
    const std::string journal = Folder();
    std::vector<Entry> entries;
    {
        DIR* dir = ::opendir(journal.c_str());
        if (!dir) return;
        while (const dirent* item = ::readdir(dir)) {
            const std::string name = item->d_name;
            const std::optional<Owner> owner = OwnerOf(name);
            if (!owner) continue;
            Entry entry = ReadEntry(journal, name);
            {
                const std::lock_guard lock(journalMutex);
                // Whatever a process number names now, one of an earlier boot has ended.
                entry.running = !entry.earlierBoot && StillRuns(name, *owner);
            }
            entries.push_back(std::move(entry));
        }
        ::closedir(dir);
    }
    // Two saves that drew the same name: the file belongs to the one still running.
    std::set<std::string> running;
    for (const Entry& entry : entries)
        if (entry.running && entry.whole) running.insert(entry.path);

    for (const Entry& entry : entries) {
        if (entry.running) continue;
        const std::string file = journal + '/' + entry.name;
        if (!entry.whole) {
            ::unlink(file.c_str());
            continue;
        }
        if (!folder.empty() && FolderOfPath(entry.path) != folder) continue;
        if (running.count(entry.path)) continue;
        // An entry only ever names a temporary file; one naming anything else is not acted on.
        const bool ours = IsLeftoverName(std::filesystem::path(entry.path).filename().string());
        if (!ours || RemoveLeftFile(entry.path)) ::unlink(file.c_str());
    }
}

}  // namespace platform::files
