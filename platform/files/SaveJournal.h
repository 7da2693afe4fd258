#pragma once

// The journal of unfinished saves. A save writes what it is about to leave half made into an
// entry of its own here, on the disk, before it starts, and takes the entry away once it has
// ended. A save holds a lock on its entry for as long as it runs: an entry whose lock can be
// taken is what a killed save (or one cut off by a stick pulled out) left, and the next save into
// that folder or the next start acts on it, and then takes the entry away. There are two kinds:
// - a replacing save names its temporary file before that name exists in the target's folder;
//   the file, if still there, is removed;
// - a run that appends whole lines to one file keeps one record from its start to its end
//   (RunRecord.h), which says before each part of an append what the part may leave; what an
//   unfinished append left of itself is cut away where the record proves it the append's.
//
// The journal lives in the user's local state folder, because nothing in the target's folder can
// tell a killed save's file from a user's: a USB stick or a network share may refuse or drop
// modes, locks and links, and a user's file may carry any name, mode or link count. A file is
// only ever removed under the exact name an entry gave it before it was made, and only ever cut
// where it holds what its entry proves was written by the append and never finished. Only the
// lock tells whether a save still runs: it holds for a save in another PID namespace (a
// sandboxed copy of the program, a container) or on another machine sharing the home folder,
// where a process number or a boot says nothing. An entry whose lock cannot be tried at all is
// left as it is.

#include "platform/files/RunRecord.h"

#include <QString>

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::files {

// Where entries are kept from now on; empty gives the default, $XDG_STATE_HOME (or
// ~/.local/state) "/talvo/unfinished-saves".
void SetJournalFolder(const QString& folder);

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
    // A run's record of the file at path, which it appends to: written once, durably, saying that
    // no append is under way, and held locked until released or abandoned. False when no record
    // could be written: the run may go on, but a kill would then leave part of an append behind.
    bool addRun(const std::string& path);
    // Writes in place of a run's record that the append described is under way, and syncs it:
    // false when it is not on the disk.
    bool markAppend(const UnfinishedAppend& append);
    // Writes in place of a run's record that no append is under way. Not synced: come back after a
    // power cut, the record names an append that ended whole, which no sweep cuts.
    void markIdle();
    // Takes the entry away: its file has been renamed or removed, or its run has ended with no
    // append left unfinished.
    bool release();
    // Leaves the entry for a later sweep: its file is there, or cannot be told gone.
    void abandon();

private:
    bool write(const std::string& text);
    bool rewrite(const std::string& text, bool sync);

    std::string name_;
    int lock_ = -1;
    // Of a run's record: the path and its folder's file system.
    std::string runPath_;
    dev_t device_ = 0;
};

// Acts on what killed saves left in folder (the folder's path as the saves named it), or
// everywhere when folder is empty, and takes their entries away. A save still running, in this
// process or another, is left alone. So is an entry whose file cannot be told gone from, or
// reached on, the file system the save wrote to: its folder cannot be reached now, or another
// file system is mounted there (a stick pulled out); it waits until that file system is back.
// Returns the files of runs whose unfinished append stays because another program added to the
// file after it: they are left as that program made them.
std::vector<std::string> SweepJournal(const std::string& folder = {});

}  // namespace platform::files
