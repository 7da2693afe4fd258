#pragma once

// Writing files so that nothing is lost. A file is replaced whole or not at all, an append goes
// on only onto the file as the run left it and never leaves part of a line behind once the file
// can be reached, and a write the caller is told went well is on the disk. Every write goes
// straight to the system and is checked there: no failure can wait in a buffer until after the
// new file has taken the old one's place. A symbolic link is written through to the file it
// names, which keeps its mode.

#include "platform/files/Digest.h"
#include "platform/files/SaveJournal.h"

#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform::files {

// An open file that takes every byte handed to it, or says it did not.
class FileOutput {
public:
    FileOutput() = default;
    virtual ~FileOutput();
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    // Writes all size bytes at data: false when any of them failed (a full disk), and from then on.
    virtual bool write(const char* data, std::size_t size);
    // The open file, for hints to the system about the bytes written.
    int handle() const { return fd_; }

protected:
    void close();

    int fd_ = -1;
    bool failed_ = false;
};

// A new file that takes the place of the one at path only when commit() has it whole and on the
// disk. It is made in the target's own folder, so that its naming cannot be cut in two:
// - where the file system makes unnamed files (open with O_TMPFILE), it has no name until the
//   commit links it in, so a save killed midway leaves nothing behind;
// - elsewhere (FAT, exFAT, network shares), for a writer that opens it by name itself, and for
//   the moment between its link and its rename, it is named "<target name>.<letters>.talvo-save"
//   (IsLeftoverName), and the save's entry in the journal of unfinished saves (SaveJournal.h)
//   names it before it exists. A save killed then, or cut off by a stick pulled out, leaves that
//   file, which the next save into the folder or the next start removes (RemoveLeftovers), once
//   the file system it is on is back; no file of the user's is ever taken for it.
// Nothing here needs the file system to keep a mode, a lock or a link: where it refuses or drops
// them, the save is made all the same. A file that a run is appending to (AppendTarget) is never
// replaced.
class ReplacingFile : public FileOutput {
public:
    // named: the writer opens the temporary file by its path (temporaryPath) itself.
    explicit ReplacingFile(const QString& path, bool named = false);
    // An uncommitted file is thrown away.
    ~ReplacingFile() override;

    // Clears away what unfinished saves left in the target's folder (SweepJournal) and makes the
    // temporary file. False when the target is no regular file or may not be written (links that
    // go round in a circle name none), is the file of an AppendTarget (EBUSY), or the folder takes
    // no new file.
    bool open();
    // The temporary file's path, for a writer that asked for a named one.
    const std::string& temporaryPath() const { return temporary_; }
    // Gives the file the old one's mode (a new one the mode files are made with) where the file
    // system keeps modes, syncs it, puts it in the target's place and syncs the folder. False when
    // any step failed; the target is then as it was unless only the folder's sync failed. A
    // folder that may not be read cannot be synced, and that is no failure.
    bool commit();

private:
    int nameTemporary(const std::function<int(const std::string& path)>& make);
    int createNamed(mode_t mode);
    bool takeMode();
    int linkUnder();
    bool takePlace();
    bool copyToNamed();
    void discard();

    std::string target_;
    std::string folder_;
    // The folder the temporary file is made in, which stays reachable through this even when its
    // path no longer leads there (a stick pulled out).
    int folderFd_ = -1;
    std::string temporary_;
    JournalEntry entry_;
    bool named_ = false;
    bool replacing_ = false;
    mode_t mode_ = 0;
};

// Writes size bytes at data as the file at path, through a ReplacingFile.
bool ReplaceFile(const QString& path, const char* data, std::size_t size);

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
// journal of unfinished saves from start to end (SaveJournal.h).
class AppendTarget {
public:
    AppendTarget() = default;
    ~AppendTarget();
    AppendTarget(const AppendTarget&) = delete;
    AppendTarget& operator=(const AppendTarget&) = delete;

    // Makes the file at path empty, replacing a file there whole, and holds it. False when it
    // could not be made; nothing is held then.
    bool start(const QString& path);
    // Lets the file go: the run has ended, or appending to it failed. An append whose take-back
    // could not reach the file leaves the run's record for the sweeps.
    void end();
    bool held() const { return fd_ >= 0; }
    // Whether path (a native one) names the file held now: once it is deleted, or deleted and
    // made anew by another program, no name does.
    bool holds(const std::string& path) const;

private:
    friend class AppendingFile;

    bool namesHeld(const std::string& path) const;
    int openHeld(int flags) const;
    // Whether the system told of a write into the file since the notices were last let go, now
    // or at an earlier call: once another program wrote into it, the file is no longer the run's.
    bool writtenByAnother();
    // Takes in the notices waiting; whether any told of a write.
    bool takeNotices();

    std::string path_;
    // The file the path names, its links followed: what the journal of unfinished saves names.
    std::string file_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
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
// the file in parts of a few MiB, each ending with a line; before a part's first byte, the run's
// record in the journal of unfinished saves says what the part may leave, so that what a kill, or
// a stick pulled out before the take-back could reach it, leaves of it is cut away by the next
// save into the folder or the next start, once the file can be reached.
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
    // Writes what is left and syncs what was appended; false when it is not on the disk, with the
    // append taken back, or when another writer changed the file's length meanwhile (ESTALE, the
    // file left as it is).
    bool commit();

private:
    bool writePart(std::size_t size, bool last);
    void takeBack();

    AppendTarget& target_;
    // Handed over and not yet written.
    std::string pending_;
    // What the append has written after the run's length (the target's, until the commit): its
    // pieces, and with the run's bytes, their digest and last bytes.
    UnfinishedAppend written_;
    Digest digest_;
    std::string tail_;
};
// Whether a file name is one a ReplacingFile gives its named temporary files.
bool IsLeftoverName(std::string_view name);
// Removes the temporary files that saves which never finished left, and cuts away what appends
// that never finished left of themselves, wherever they are (at a program's start). A file that a
// save is still writing, in this process or another, is left alone.
void RemoveLeftovers();

}  // namespace platform::files
