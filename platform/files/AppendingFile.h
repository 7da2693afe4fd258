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
    // file system, asked past the system's pages of the file, gives back other bytes than were
    // written at the end of the append or of one of its parts, or before it, again when asked
    // again a moment later (EIO), with the append taken back, or when another program wrote into
    // the file or cut it since the open (ESTALE, the file left as it is, the other program's bytes
    // and whatever of the append went after them). Another program's line never goes under the
    // append, on a FUSE driver's file too, though fusefat, which writes the append into the
    // file's last cluster as the open found it, leaves zeros in place of a line added since.
    // There a reader that the driver answers short in the moment between the append's last look
    // at the file's length and its write can make the append go over the run's last bytes: the
    // append then fails as for another program's write. Only a write in place made during the
    // append's own write that leaves the file's length and the bytes read back as the run's goes
    // untold.
    bool commit();

private:
    bool writePart(std::size_t size, bool last);
    bool lastLook();
    bool anotherWrote();
    bool partStored();
    bool lastPieceStored() const;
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
};

}  // namespace platform::files
