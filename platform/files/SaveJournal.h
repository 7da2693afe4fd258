#pragma once

// The journal of unfinished saves. A save writes the name of its temporary file into an entry of
// its own here, on the disk, before that name exists in the target's folder, and takes the entry
// away once the name is gone again (renamed over the target or removed). A save holds a lock on
// its entry for as long as it runs: an entry whose lock can be taken is what a killed save left,
// and the file it names, if still there, is removed, and the entry with it.
//
// The journal lives in the user's local state folder, because nothing in the target's folder can
// tell a killed save's file from a user's: a USB stick or a network share may refuse or drop
// modes, locks and links, and a user's file may carry any name, mode or link count. A file is
// only ever removed under the exact name an entry gave it before it was made. Only the lock tells
// whether a save still runs: it holds for a save in another PID namespace (a sandboxed copy of the
// program, a container) or on another machine sharing the home folder, where a process number or
// a boot says nothing. An entry whose lock cannot be tried at all is left as it is.

#include <QString>

#include <sys/types.h>

#include <string>

namespace platform::files {

// Where entries are kept from now on; empty gives the default, $XDG_STATE_HOME (or
// ~/.local/state) "/talvo/unfinished-saves".
void SetJournalFolder(const QString& folder);

// One save's entry. It stays on the disk when the save is killed; a save that ends in any other
// way takes it away (release).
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
    // Takes the entry away: its file has been renamed or removed.
    void release();
    // Leaves the entry for a later sweep: its file is there, or cannot be told gone.
    void abandon();

private:
    std::string name_;
    int lock_ = -1;
};

// Removes what killed saves left in folder (the folder's path as the saves named it), or
// everywhere when folder is empty, with their entries. A save still running, in this process or
// another, is left alone. So is an entry whose file cannot be told gone from the file system the
// save wrote to: its folder cannot be reached now, or another file system is mounted there (a
// stick pulled out); it waits until that file system is back.
void SweepJournal(const std::string& folder = {});

}  // namespace platform::files
