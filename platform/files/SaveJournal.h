#pragma once

// The journal of unfinished saves. A save writes what it is about to leave half made into an
// entry of its own here, on the disk, before it starts, and takes the entry away once it has
// ended. A save holds a lock on its entry for as long as it runs: an entry whose lock can be
// taken is what a killed save (or one cut off by a stick pulled out) left, and the next save into
// that folder or the next start acts on it, and then takes the entry away. There are two kinds:
// - a replacing save names its temporary file before that name exists in the target's folder;
//   the file, if still there, is removed;
// - an append of whole lines names its file, the file's length before the append, the file's
//   last bytes before that length and the first bytes the append writes; what the append left of
//   itself is cut away (CutUnfinishedAppend), so that no torn line stays behind.
//
// The journal lives in the user's local state folder, because nothing in the target's folder can
// tell a killed save's file from a user's: a USB stick or a network share may refuse or drop
// modes, locks and links, and a user's file may carry any name, mode or link count. A file is
// only ever removed under the exact name an entry gave it before it was made, and only ever cut
// where it holds the bytes its entry recorded. Only the lock tells whether a save still runs: it
// holds for a save in another PID namespace (a sandboxed copy of the program, a container) or on
// another machine sharing the home folder, where a process number or a boot says nothing. An
// entry whose lock cannot be tried at all is left as it is.

#include <QString>

#include <sys/types.h>

#include <string>

namespace platform::files {

// Where entries are kept from now on; empty gives the default, $XDG_STATE_HOME (or
// ~/.local/state) "/talvo/unfinished-saves".
void SetJournalFolder(const QString& folder);

// Where an append of whole lines began: the file's length then, its last bytes before that
// length, and the first bytes the append wrote there.
struct AppendStart {
    off_t length = 0;
    std::string before;
    std::string head;
};

// One save's entry. It stays on the disk when the save is killed; a save that ends in any other
// way takes it away (release), or leaves it for a later sweep (abandon).
class JournalEntry {
public:
    JournalEntry() = default;
    ~JournalEntry();
    JournalEntry(const JournalEntry&) = delete;
    JournalEntry& operator=(const JournalEntry&) = delete;

    // Writes an entry naming path, which must not exist yet, and the file system its folder is on,
    // and syncs it and the journal's folder; it is held locked until released or abandoned. False
    // when no entry could be written: the save may go on, but a kill would then leave its file
    // behind.
    bool add(const std::string& path);
    // The same for an append to the file at path that begins as start says; a kill would then
    // leave part of the append behind.
    bool addAppend(const std::string& path, const AppendStart& start);
    // Takes the entry away: its file has been renamed or removed, or its append has ended whole
    // or been taken back. An append's entry is gone from the disk when this returns true: come
    // back after a power cut, it would cut away what the append saved.
    bool release();
    // Leaves the entry for a later sweep: its file is there, or cannot be told gone.
    void abandon();

private:
    bool write(const std::string& text);

    std::string name_;
    int lock_ = -1;
    bool durable_ = false;
};

// What CutUnfinishedAppend found.
enum class Mended {
    Whole,      // the file ends where the append began: nothing of it was there, or it is cut away
    Changed,    // the file is not the one the append was made to, and is left as it is
    Unreached,  // it could not be read or cut now
};

// Cuts the file open at fd back to start.length, where an append begun there may have left part of
// itself (a kill, a stick pulled out): only where the file still holds start.before right before
// that length, and what follows it begins with start.head, the append's own first bytes.
Mended CutUnfinishedAppend(int fd, const AppendStart& start);

// Acts on what killed saves left in folder (the folder's path as the saves named it), or
// everywhere when folder is empty, and takes their entries away. A save still running, in this
// process or another, is left alone. So is an entry whose file cannot be told gone from, or
// reached on, the file system the save wrote to: its folder cannot be reached now, or another
// file system is mounted there (a stick pulled out); it waits until that file system is back.
void SweepJournal(const std::string& folder = {});

}  // namespace platform::files
