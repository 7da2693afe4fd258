#pragma once

// The appending run of timed saving: one file made empty at the run's start, to which each append
// adds whole lines, going on only onto the file as the run left it and never leaving part of a
// line behind once the file can be reached.

#include "platform/files/Digest.h"
#include "platform/files/FileBytes.h"
#include "platform/files/FileOutput.h"
#include "platform/files/HeldFiles.h"
#include "platform/files/SaveJournal.h"

#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::files {

// The file a run appends to from its start to its end. It is made once, empty, and held open
// until the run ends, so that every append can tell whether the path still names it. Between two
// appends of the run no other program may write into it: the system tells the run of every write
// made through it (not of writes through a memory mapping, nor of those another machine makes
// into a network share), and every append fails after one. What the system cannot tell, an
// append sees by the file's length, which must be what the run appended, and by its last few KiB,
// which must be the run's. A file system's identity alone can lie: a file is written over in
// place under its inode, and a case-blind FUSE driver hands another file over under the held
// inode number. A stick pulled out, or the file deleted, renamed, replaced, written or cut short,
// fails the append before anything is cut or written, and the file is never made again in
// between. While it is held, no ReplacingFile takes its place. The run keeps its record in the
// journal of unfinished saves from start to end (RunRecord.h).
class AppendTarget {
public:
    AppendTarget() = default;
    ~AppendTarget();
    AppendTarget(const AppendTarget&) = delete;
    AppendTarget& operator=(const AppendTarget&) = delete;

    // Makes the file at path empty, replacing a file there whole, and holds it. False when it
    // could not be made, with error (when given) saying why; nothing is held then.
    bool start(const QString& path, int* error = nullptr);
    // Lets the file go: the run has ended, or appending to it failed. An append whose take-back
    // could not reach the file leaves the run's record for the sweeps.
    void end();
    bool held() const { return fd_ >= 0; }
    // Whether the system tells the run of other programs' writes into the file: not where the
    // user's inotify instances or watches are used up. Without its notices, a write into the
    // middle of the file that leaves its length and last few KiB as the run's goes untold.
    bool watches() const { return notices_ >= 0; }
    // Whether path (a native one) names the file held now: once it is deleted, or deleted and
    // made anew by another program, no name does.
    bool holds(const std::string& path) const;

private:
    friend class AppendingFile;

    int openHeld(int flags, FileFacts& facts) const;
    // Whether the system told of a write into the file since the notices were last let go, now
    // or at an earlier call: once another program wrote into it, the file is no longer the run's.
    bool writtenByAnother();
    // Takes in the notices waiting; whether any told of a write.
    bool takeNotices();

    // The run's path, and the file it named at the start.
    HeldFile held_;
    // The file the path names, its links followed: what the journal of unfinished saves names.
    std::string file_;
    int fd_ = -1;
    // Whether the system keeps the file's length itself: every file system but a FUSE driver's,
    // whose answers can set the system's idea of the length back (fusefat), so that an append
    // asks the driver the length right before its write.
    bool keepsLength_ = false;
    // The system's notices of writes into the held file; -1 where it gives none.
    int notices_ = -1;
    bool anotherWrote_ = false;
    // What the run has appended so far, its digest and its last bytes.
    off_t length_ = 0;
    Digest digest_;
    std::string tail_;
    JournalEntry record_;
    // An append was cut off where its take-back could not reach the file.
    bool unfinished_ = false;
};

// Why an append failed, as the user can act on it.
enum class AppendFault {
    None,
    Gone,           // the run's path no longer names its file: deleted, renamed, replaced, or the
                    // stick pulled out
    Unreadable,     // the file could not be opened or read, nor its length asked
    AnotherWrote,   // another program wrote into the file or cut it, as the system told or as
                    // the place the append's own bytes went to tells
    LengthDiffers,  // the file's length is not what the run wrote, and no other program's write
                    // was told
    BytesDiffer,    // the run's last bytes are not as the run wrote them, and no other program's
                    // write was told
    Refused,        // the system refused a write or a sync; error says why
    NotStored,      // read back past the system's pages, the file gave other bytes than were
                    // written, or fewer
};

struct AppendFailure {
    AppendFault fault = AppendFault::None;
    int error = 0;  // of a refused write or sync
    // Another program added to the file while the take-back of what the append wrote read it
    // back: the file was left as that program made it.
    bool leftToAnother = false;
};

// Whether path names a file a run appends to now: by this path or any other that names it, in
// other capitals on a file system that ignores them too.
bool IsAppendTarget(const QString& path);

// An append of whole lines to the file of a held AppendTarget. What is handed to write() goes to
// the file in parts of a few MiB, each ending with a line and read back after its sync; before a
// part's first byte, the run's record in the journal of unfinished saves says what the part may
// leave, so that what a kill, or a stick pulled out before the take-back could reach it, leaves of
// it is cut away by the next save into the folder or the next start, once the file can be reached.
class AppendingFile : public FileOutput {
public:
    explicit AppendingFile(AppendTarget& target);
    // An uncommitted append is taken back.
    ~AppendingFile() override;

    // False when the target is not held, or its path no longer names the file held, or the file is
    // not as the run left it (ESTALE, and the file is left as it is), or it cannot be read and
    // written.
    bool open();
    bool write(const char* data, std::size_t size) override;
    // Writes what is left and syncs what was appended; false when it is not on the disk, or the
    // file system, asked past the system's pages of the file once the sync has returned, gives
    // back other bytes than were written at the end of the append or of one of its parts, or
    // before it, again when asked again a moment later, while neither the system's notices nor
    // the file's length tell of another program (EIO), with the append taken back, or when another
    // program wrote into the file or cut it since the open (ESTALE, the file left as it is, the
    // other program's bytes and whatever of the append went after them). Another program's line
    // never goes under the append, on a FUSE driver's file too, though fusefat, which writes the
    // append into the file's last cluster as the open found it, leaves zeros in place of a line
    // added since. There a reader that the driver answers short in the moment between the
    // append's last look at the file's length and its write can make the append go over the run's
    // last bytes: the append then fails as for another program's write. Only a write in place
    // made during the append's own write that leaves the file's length and the bytes read back as
    // the run's goes untold. The rest of a write the system takes only in part goes where that
    // part ended, never after another program's bytes: another program's line or cut before the
    // last look at the file stops the append there, as another program's write does, and nothing
    // of it is taken back; one in the moment after that look lies under the rest, told but for a
    // line no longer than the rest. A take-back never cuts a line another program added while it
    // read the file back: it leaves the file as that program made it (failure().leftToAnother).
    bool commit();
    // Takes back an append that is not to be committed, as the destructor does.
    void abandon() { takeBack(); }
    // Why the append failed: its first fault, and what its take-back found.
    AppendFailure failure() const { return failure_; }

private:
    bool failed(AppendFault fault);
    bool writePart(std::size_t size, bool last);
    bool put(const char* data, std::size_t size);
    bool restMayGoAt(off_t at);
    bool wentTo(off_t at, std::size_t size, std::string_view before) const;
    bool lastLook(off_t end);
    bool anotherWrote(AppendFault fault);
    bool stored(bool own);
    bool lastPieceStored(bool own, off_t& length);
    bool notStored(off_t length);
    off_t lastPieceAt() const;
    void askFileSystem(int fd) const;
    void takeBack();

    AppendTarget& target_;
    // Handed over and not yet written.
    std::string pending_;
    // What the append has written after the run's length (the target's, until the commit): its
    // pieces, and with the run's bytes, their digest and last bytes.
    UnfinishedAppend written_;
    Digest digest_;
    std::string tail_;
    // Where the part under way, or the last one written, begins, and the run's last bytes before
    // it, read back with the part's last piece.
    off_t partAt_ = 0;
    std::string before_;
    AppendFailure failure_;
};

}  // namespace platform::files
