#pragma once

// The journal of unfinished saves. A save writes the name of its temporary file into an entry of
// its own here before that name exists in the target's folder, and takes the entry away once the
// name is gone again (renamed over the target or removed). An entry whose process has ended is
// what a killed save left: the file it names, if still there, is removed, and the entry with it.
//
// The journal lives in a folder of this user's on this machine, because nothing in the target's
// folder can tell a killed save's file from a user's: a USB stick or a network share may refuse or
// drop modes, locks and links, and a user's file may carry any name, mode or link count. A file
// is only ever removed under the exact name an entry gave it before it was made.

#include <QString>

#include <string>

namespace platform::files {

// Where entries are kept from now on; empty gives the default, a folder for this machine under
// $XDG_STATE_HOME (or ~/.local/state) "/talvo/unfinished-saves".
void SetJournalFolder(const QString& folder);

// One save's entry. It stays on the disk when the save is killed; a save that ends in any other
// way takes it away (release).
class JournalEntry {
public:
    JournalEntry() = default;
    ~JournalEntry();
    JournalEntry(const JournalEntry&) = delete;
    JournalEntry& operator=(const JournalEntry&) = delete;

    // Writes an entry naming path (absolute or relative to the working folder), which must not
    // exist yet. False when no entry could be written: the save may go on, but a kill would then
    // leave its file behind.
    bool add(const std::string& path);
    // Takes the entry away: its file has been renamed or removed.
    void release();
    // Leaves the entry for the next sweep: its file is there but could not be removed.
    void abandon();

private:
    std::string name_;
};

// Removes what killed saves left in folder (the folder's path as the saves named it), or
// everywhere when folder is empty, with their entries. A save still running, in this process or
// another, is left alone; so is an entry whose folder cannot be reached now (a stick pulled out).
void SweepJournal(const std::string& folder = {});

}  // namespace platform::files
