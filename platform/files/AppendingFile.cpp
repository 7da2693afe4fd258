#include "platform/files/AppendingFile.h"

#include "platform/files/FileBytes.h"
#include "platform/files/Paths.h"
#include "platform/time/Clock.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::files {

namespace {

// How much of what a run appended is kept to tell its file as the run left it: more than a line,
// a few KiB at most, read back at each append.
constexpr std::size_t RunBytesKept = 4096;
// How much of the run's bytes right before a part is read back with the part's last piece.
constexpr auto RunBytesChecked = static_cast<std::size_t>(PieceBytes);
// An append goes to the file in parts of about this much, so that what it holds in memory and
// what its record in the journal lists stay small however much it appends.
constexpr std::size_t PartBytes = 4 << 20;
// The pauses before a look at the file that disagreed is asked again.
constexpr platform::time::Millis ReadBackPausesMs[] = {5, 10, 20, 40, 80};

// What a look at the file found: as it should be, otherwise for good, or otherwise for now.
enum class Look { Yes, No, NotYet };

// Looks at the file, and again after each pause while the look finds it otherwise for now: NotYet
// where the last look still does. A reader that fusefat answers short (one that opened the file
// before the last append) leaves the system taking an earlier end for the file, and zeros after
// it, until the file is opened anew; a stick that stored other bytes, or a file another program
// changed, keeps giving them back.
template <typename Looking>
Look LookAgain(const Looking& look) {
    for (std::size_t asked = 0;; ++asked) {
        const Look found = look();
        if (found != Look::NotYet || asked == std::size(ReadBackPausesMs)) return found;
        platform::time::SleepMs(ReadBackPausesMs[asked]);
    }
}

// Why the file could not be opened by the run's path: gone from there (ESTALE: the path names
// another file), or not to be opened or read.
AppendFault NotOpened(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ESTALE:
        case ENOTCONN:
        case ENODEV:
        case ENXIO:
            return AppendFault::Gone;
        default:
            return AppendFault::Unreadable;
    }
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

// Opens a path that must name a regular file without waiting, and tells the file's facts: a named
// pipe would otherwise hold the open until another program opened its other end. A descriptor
// that writes waits for its writes to be taken again; one that only reads a regular file never
// waits.
int OpenRegular(const std::string& path, int flags, FileFacts& facts) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    const std::optional<FileFacts> found = FactsOf(fd);
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    if (!found || !found->regular || (writes && ::fcntl(fd, F_SETFL, flags) != 0)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    facts = *found;
    return fd;
}

// Lets go of the system's pages of the file open at fd, so that a read of it asks the file system:
// ext4, exfat-fuse and ntfs-3g would otherwise answer from the pages the append's own write left.
// The system lets a page go only with the whole folio it lies in, and a write's folio can begin
// well before the write's last piece (ext4 on Linux 6 keeps a write in folios of up to its size),
// so every page of the file is let go: once the sync has returned they are clean, and only those
// read or written since the last append are still held. Pages that another program maps, or has
// written and not yet synced, stay.
void DropCachedPages(int fd) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

// How an append opens the file: to write at its end (O_APPEND), which the system finds under the
// same lock as another program's write or cut, so that an append never goes over another
// program's line and where it went tells whether one came first.
constexpr int AppendFlags = O_RDWR | O_APPEND;

// Whether the system keeps the length of the file open at fd itself, as it does for every file
// system but a FUSE driver's. A FUSE driver's answers can set the system's idea of the length
// back: fusefat answers each reader only as far as the file reached when that reader opened it,
// and the kernel's FUSE layer takes a short read for the file's end, so that a reader that opened
// the file before the last append (cat, cp, tail -f) would make the next append go over it. There
// the file's length is asked of the driver right before each write, which sets the system's idea
// of it afresh.
bool KeepsLength(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type != FUSE_SUPER_MAGIC;
}

// Whether a file now length long, open at fd, is as the run left it: as long as the run made it,
// and ending with the run's last bytes.
Found AsLeft(int fd, off_t now, off_t length, std::string_view last) {
    if (now != length) return Found::Other;
    return HoldsAt(fd, length - static_cast<off_t>(last.size()), last);
}

}  // namespace

AppendTarget::~AppendTarget() {
    end();
}

bool AppendTarget::start(const QString& path, int* error) {
    end();
    const std::string native = AbsolutePath(NativePath(path));
    if (!ReplaceFile(path, nullptr, 0, error)) return false;
    // Held open for writing, so that an append's own descriptor is never the file's last writer
    // when it closes: ext4 then lets go of the room it set aside for the file to grow into, and
    // every append would cost one more write of the file system's own records.
    FileFacts facts;
    const int fd = OpenRegular(native, O_RDWR, facts);
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    held_ = {native, facts.device, facts.inode};
    keepsLength_ = KeepsLength(fd);
    file_ = AbsolutePath(LinkTarget(native));
    length_ = facts.length;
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
    fd_ = fd;
    Hold(held_);
    return true;
}

void AppendTarget::end() {
    if (fd_ >= 0) {
        LetGo(held_);
        ::close(fd_);
    }
    fd_ = -1;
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
        // The notices of a watched file carry no name: a read with room left for one more took
        // every notice waiting.
        if (static_cast<std::size_t>(got) + sizeof(inotify_event) <= sizeof events) break;
    }
    return written;
}

bool AppendTarget::writtenByAnother() {
    if (takeNotices()) anotherWrote_ = true;
    return anotherWrote_;
}

bool AppendTarget::holds(const std::string& path) const {
    return fd_ >= 0 && held_.reachedBy(path);
}

// The held file opened anew by its path, with its facts; -1 where it cannot be, with ESTALE where
// the path names another file now.
int AppendTarget::openHeld(int flags, FileFacts& facts) const {
    const int fd = OpenRegular(held_.path, flags, facts);
    if (fd < 0 || held_.is(facts)) return fd;
    ::close(fd);
    errno = ESTALE;
    return -1;
}

bool IsAppendTarget(const QString& path) {
    return IsHeld(AbsolutePath(NativePath(path)));
}

AppendingFile::AppendingFile(AppendTarget& target) : target_(target) {}

AppendingFile::~AppendingFile() {
    takeBack();
}

// Keeps fault, with the system's error, as why the append failed, unless an earlier fault was
// kept: the first tells the user what went wrong, the later ones follow from it.
bool AppendingFile::failed(AppendFault fault) {
    failed_ = true;
    fail(errno);
    if (failure_.fault == AppendFault::None) {
        failure_.fault = fault;
        failure_.error = errno;
    }
    return false;
}

// The file is asked of its file system now, through the run's path: a pulled stick's answers no
// more, or only from what the system keeps of it. Nothing is cut or written before the file is
// known to be as the run left it. A file that looks otherwise is asked again as a read-back is:
// another program's read can leave the system taking fusefat's file for a shorter one. The
// system's notice of a write is never asked again.
bool AppendingFile::open() {
    if (!target_.held()) return failed(AppendFault::Gone);
    AppendFault fault = AppendFault::None;
    const Look asLeft = LookAgain([&] {
        close();
        if (target_.writtenByAnother()) {
            fault = AppendFault::AnotherWrote;
            errno = ESTALE;
            return Look::No;
        }
        FileFacts facts;
        fd_ = target_.openHeld(AppendFlags, facts);
        if (fd_ < 0) {
            fault = NotOpened(errno);
            return Look::No;
        }
        const Found found = AsLeft(fd_, facts.length, target_.length_, target_.tail_);
        fault = found == Found::Unread            ? AppendFault::Unreadable
                : facts.length != target_.length_ ? AppendFault::LengthDiffers
                                                  : AppendFault::BytesDiffer;
        return found == Found::Same ? Look::Yes : found == Found::Other ? Look::NotYet : Look::No;
    });
    if (asLeft != Look::Yes) {
        if (asLeft == Look::NotYet) errno = ESTALE;
        close();
        return failed(fault);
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
// last is synced before the next one's record, which counts it among the run's bytes, and goes on
// through the file opened anew by the run's path.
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
    if (!lastLook(part.committed)) return false;
    partAt_ = part.committed;
    before_.assign(tail_, tail_.size() - std::min(tail_.size(), RunBytesChecked));
    written_.pieces.insert(written_.pieces.end(), part.pieces.begin(), part.pieces.end());
    if (!put(pending_.data(), size)) return false;
    if (!last && ::fdatasync(fd_) != 0) return failed(AppendFault::Refused);
    digest_.add(pending_.data(), size);
    KeepLast(tail_, pending_.data(), size);
    // A part's bytes stay at hand until it is found stored: the last part's until the commit.
    if (last) return true;
    if (!stored(false)) return false;
    FileFacts facts;
    fd_ = target_.openHeld(AppendFlags, facts);
    if (fd_ < 0) return failed(NotOpened(errno));
    written_.known = {};
    pending_.erase(0, size);
    return true;
}

// Writes the part to the file's end. Where it went tells of another program's line or cut in the
// moment before; the system's notices of the part's own write are taken as soon as it returns,
// and from then on every notice is another program's. The system may take a write only in part
// (a signal, a FUSE driver): the rest goes where that part ended, never after another program's
// line, which would split a line of readings around it. Where the file no longer ends there, the
// append stops, and nothing of it is taken back, as what it wrote lies under that program's line.
bool AppendingFile::put(const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const off_t at = partAt_ + static_cast<off_t>(done);
        if (done > 0 && !restMayGoAt(at)) return false;
        const ssize_t written =
            done == 0 ? ::write(fd_, data, size) : ::pwrite(fd_, data + done, size - done, at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return failed(AppendFault::Refused);
        }
        target_.takeNotices();
        if (!wentTo(at, static_cast<std::size_t>(written), std::string_view(data, done)))
            return anotherWrote(AppendFault::AnotherWrote);
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The last look before the rest of a write goes to at, where the part before it ended. From then
// on the rest is written there, not to the file's end, which a descriptor that appends writes to
// whatever place it is given.
bool AppendingFile::restMayGoAt(off_t at) {
    if (!lastLook(at)) return false;
    if (KeptLength(fd_) != at) return anotherWrote(AppendFault::AnotherWrote);
    return ::fcntl(fd_, F_SETFL, AppendFlags & ~O_APPEND) == 0 || failed(AppendFault::Refused);
}

// Whether the size bytes just written went to at alone, after the part's bytes before them there:
// the first write, to the file's end, as where the descriptor then stands tells; the rest, as the
// file then ends with it and the part still ends with its bytes before it. A line another
// program added in the moment since the rest's last look lies partly under the rest, its end
// after it; a cut leaves zeros under the part's end. A line no longer than the rest lies wholly
// under it and goes untold.
bool AppendingFile::wentTo(off_t at, std::size_t size, std::string_view before) const {
    const off_t end = at + static_cast<off_t>(size);
    if (before.empty()) return ::lseek(fd_, 0, SEEK_CUR) == end;
    before.remove_prefix(before.size() - std::min(before.size(), RunBytesChecked));
    return KeptLength(fd_) == end &&
           HoldsAt(fd_, at - static_cast<off_t>(before.size()), before) == Found::Same;
}

// The last look before bytes go out to end, the file's end as the run and the append left it, as
// close to the write as it can come. They go to the file's end: where they went tells of another
// program's line or cut in the moment between this look and the write, and the system's notices
// tell of writes before it. On a FUSE driver's file the system's idea of the file's end can lag
// behind (a reader's short answer sets it back), so the driver is asked the length first, which
// sets that idea afresh, the notices next, as a line the driver does not count yet can go under
// its answer while the system has told of it, and the system's idea last: where a reader's short
// answer came in while the driver was asked, the system kept its own, and the bytes would go over
// the run's last append. A reader answered short in the moment between that last question and the
// write can still set it back: the bytes then end before the run's end, over the run's last bytes,
// and fail as for another program's write. A length beyond the run's, the driver's or the
// system's, is another program's write; one shorter is asked again as the open's look is.
bool AppendingFile::lastLook(off_t end) {
    if (target_.keepsLength_)
        return !target_.writtenByAnother() || anotherWrote(AppendFault::AnotherWrote);
    bool unread = false;
    const Look look = LookAgain([&] {
        const off_t length = FreshLength(fd_);
        unread = length < 0;
        if (unread || length > end) return Look::No;
        if (length == end) {
            if (target_.writtenByAnother()) return Look::No;
            const off_t kept = KeptLength(fd_);
            if (kept == end) return Look::Yes;
            if (kept > end) return Look::No;
        }
        return Look::NotYet;
    });
    if (look == Look::Yes) return true;
    if (unread) return failed(AppendFault::Unreadable);
    return anotherWrote(target_.writtenByAnother() ? AppendFault::AnotherWrote
                                                   : AppendFault::LengthDiffers);
}

// Another program wrote into the file or cut it, or the file is otherwise than the run left it:
// nothing more of the append is written, and nothing of the file is cut, neither that program's
// bytes nor the append's among them.
bool AppendingFile::anotherWrote(AppendFault fault) {
    target_.anotherWrote_ = true;
    target_.record_.markIdle();
    written_.pieces.clear();
    errno = ESTALE;
    return failed(fault);
}

// After a part's sync, or the append's: the notices since its write, its last piece read back,
// and the file's length. One stored short or otherwise is taken back with the append while its
// bytes are at hand; once another part went after it, what is left of it could no longer be told
// the append's. own: read through the append's own descriptor, or through one opened anew once
// that is closed.
bool AppendingFile::stored(bool own) {
    if (!own) close();
    if (target_.writtenByAnother()) return anotherWrote(AppendFault::AnotherWrote);
    off_t length = -1;
    if (!lastPieceStored(own, length)) return false;
    return length == written_.end() || anotherWrote(AppendFault::LengthDiffers);
}

// Whether the file gives back the append's last piece as it was written, and the run's bytes
// right before the part that piece ends, asked past the system's pages of the file; length: the
// file's length then. fusefat records where a file's new bytes lie only when the descriptor that
// wrote them closes, and answers a descriptor from what it knew when that was opened: there the
// file is read through a descriptor opened anew once the append's own is closed. Where the system
// keeps the file's length itself (own), the append's own descriptor reads the file system as
// well, and the run's path is asked whether it still names the file. A FUSE driver may say it
// took a write whole and synced it while it stored only part of it, or other bytes (fusefat on a
// full stick), and a stick may do the same under any file system. Zeros in place of the run's
// bytes are those of a cut that the part's write went past. A read-back that disagrees is asked
// again a few times before it fails, with EIO; one that cannot be made fails at once.
bool AppendingFile::lastPieceStored(bool own, off_t& length) {
    if (own) {
        const std::optional<FileFacts> facts = FactsOf(target_.held_.path);
        if (facts && !target_.held_.is(*facts)) errno = ESTALE;
        if (!facts || !target_.held_.is(*facts)) return failed(NotOpened(errno));
        length = facts->length;
    }
    const off_t start = lastPieceAt();
    const auto size = static_cast<std::size_t>(written_.end() - start);
    const std::string_view piece = std::string_view(tail_).substr(tail_.size() - size);
    const off_t beforeAt = partAt_ - static_cast<off_t>(before_.size());
    AppendFault fault = AppendFault::NotStored;
    const Look look = LookAgain([&] {
        int fd = fd_;
        if (!own) {
            FileFacts facts;
            fd = target_.openHeld(O_RDONLY, facts);
            if (fd < 0) {
                fault = NotOpened(errno);
                return Look::No;
            }
            length = facts.length;
        }
        Found found = Found::Same;
        if (!written_.pieces.empty()) {
            askFileSystem(fd);
            found = HoldsAt(fd, start, piece);
            if (found == Found::Same) found = HoldsAt(fd, beforeAt, before_);
        }
        if (!own) ::close(fd);
        if (found == Found::Unread) fault = AppendFault::Unreadable;
        return found == Found::Same ? Look::Yes : found == Found::Other ? Look::NotYet : Look::No;
    });
    if (look == Look::Yes) return true;
    return look == Look::NotYet ? notStored(length) : failed(fault);
}

// A read-back that kept giving back other bytes, or fewer, names the medium only where no other
// program wrote into the file or cut it while it read: the system's notices and the file's length,
// asked again, tell of that program first.
bool AppendingFile::notStored(off_t length) {
    if (target_.writtenByAnother()) return anotherWrote(AppendFault::AnotherWrote);
    const std::optional<FileFacts> now = FactsOf(target_.held_.path);
    if (now && target_.held_.is(*now) && now->length != length)
        return anotherWrote(AppendFault::LengthDiffers);
    errno = EIO;
    return failed(AppendFault::NotStored);
}

// Where the append's last piece begins: at a multiple of PieceBytes, or where the append does.
off_t AppendingFile::lastPieceAt() const {
    const std::size_t count = written_.pieces.size();
    return count > 1 ? written_.pieces[count - 2].end : written_.committed;
}

// Lets go of the system's pages of the file, so that the read-back of the append's last piece and
// of the run's bytes before the part asks the file system, and has both read in at once rather
// than one after the other: the last piece with the rest of the run's last bytes, which the next
// append's look at the file reads.
void AppendingFile::askFileSystem(int fd) const {
    DropCachedPages(fd);
    const off_t end = written_.end();
    const off_t last = std::max<off_t>(0, end - static_cast<off_t>(RunBytesKept));
    // A short append's bytes before the part lie among the run's last bytes: asked with them.
    const off_t beforeAt = partAt_ - static_cast<off_t>(before_.size());
    if (beforeAt < last)
        ::posix_fadvise(fd, beforeAt, static_cast<off_t>(before_.size()), POSIX_FADV_WILLNEED);
    ::posix_fadvise(fd, last, end - last, POSIX_FADV_WILLNEED);
}

// After the sync the notices since the append's write are taken, the append's last piece and the
// run's bytes before it are read back from the file system, and the length and the path are asked
// again: another program's write or cut since the last look fails the append with the file left
// as it is, and a piece the file system did not store as written fails it as a failed sync does.
// A write in the moment of the read-back is told by the next append.
bool AppendingFile::commit() {
    bool done =
        fd_ >= 0 && !failed_ &&
        (pending_.empty() ? !target_.writtenByAnother() || anotherWrote(AppendFault::AnotherWrote)
                          : writePart(pending_.size(), true));
    // The read-back comes after the sync returned: until then the disk may hold the bytes only in
    // a cache it loses at the sync, and what was read from it proves nothing of what it kept.
    if (done && ::fsync(fd_) != 0) done = failed(AppendFault::Refused);
    if (done && stored(target_.keepsLength_)) {
        close();
        target_.record_.markIdle();
        target_.length_ = written_.end();
        target_.digest_ = digest_;
        target_.tail_ = std::move(tail_);
        written_ = {};
        pending_.clear();
        return true;
    }
    takeBack();
    if (failure_.fault != AppendFault::None) errno = failure_.error;
    return false;
}

// Only what this append wrote is cut away, where the file still holds nothing but the run's bytes
// and pieces of it; where the file cannot be reached, the record is left to the sweeps. Where
// another program added to the file while it was read back for the cut, the file is left as that
// program made it, and is the run's no longer.
void AppendingFile::takeBack() {
    close();
    if (!written_.pieces.empty()) {
        FileFacts facts;
        const int fd = target_.openHeld(O_RDWR, facts);
        const Mended mended = fd < 0 ? (errno == ESTALE ? Mended::Changed : Mended::Unreached)
                                     : CutUnfinishedAppend(fd, written_);
        if (fd >= 0) ::close(fd);
        // The notices of the cut.
        target_.takeNotices();
        target_.unfinished_ = mended == Mended::Unreached;
        if (!target_.unfinished_) target_.record_.markIdle();
        if (mended == Mended::Grown) {
            target_.anotherWrote_ = true;
            failure_.leftToAnother = true;
        }
    }
    written_ = {};
    pending_.clear();
}

}  // namespace platform::files
