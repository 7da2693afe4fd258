#pragma once

// Writing files so that nothing is lost. A file is replaced whole or not at all, an append goes
// on only onto the file as the run left it and never leaves part of a line behind once the file
// can be reached (AppendingFile.h), and a write the caller is told went well is on the disk. Every
// write goes straight to the system and is checked there: no failure can wait in a buffer until
// after the new file has taken the old one's place. A symbolic link is written through to the file
// it names, which keeps its mode.

#include "platform/files/SaveJournal.h"

#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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
    // Why the first step that failed failed (an errno value), 0 while none has.
    int error() const { return error_; }

protected:
    void close();
    // Keeps error as the reason of the failure, unless an earlier one has been kept; false.
    bool fail(int error);

    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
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
// them, the save is made all the same. A file that a run is appending to (AppendingFile.h) is
// never replaced.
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

// Writes size bytes at data as the file at path, through a ReplacingFile; where it fails, error
// (when given) is why.
bool ReplaceFile(const QString& path, const char* data, std::size_t size, int* error = nullptr);

// Removes the temporary files that saves which never finished left, and cuts away what appends
// that never finished left of themselves, wherever they are (at a program's start). A file that a
// save is still writing, in this process or another, is left alone. Returns the files where an
// unfinished append stays because another program added to the file after it.
std::vector<std::string> RemoveLeftovers();

// Lets a write past the process's file-size limit (ulimit -f, a service's limit) fail with EFBIG,
// which every writer reports, where the system would otherwise end the program with SIGXFSZ: the
// window gone mid-run and every reading not yet saved lost, without a word. Called first thing by
// each program, as the limit holds for every file it writes.
void IgnoreFileSizeSignal();

}  // namespace platform::files
