#pragma once

// Writing files so that nothing is lost. A file is replaced whole or not at all, an append never
// leaves part of a line behind, and a write the caller is told went well is on the disk. Every
// write goes straight to the system and is checked there: no failure can wait in a buffer until
// after the new file has taken the old one's place. A symbolic link is written through to the
// file it names, which keeps its mode.

#include <QString>

#include <sys/types.h>

#include <cstddef>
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
    bool write(const char* data, std::size_t size);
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
// - elsewhere, and for a writer that opens it by name itself, it is named
//   "<target name>.<letters>.talvo-save" (IsLeftoverName). It gets our mark (the mode owner read
//   and write with the sticky bit, which no file a user makes carries) only once its writer holds
//   a lock on it, and loses it just before the commit renames it, so a marked file that no one
//   holds is what a killed save left: RemoveLeftovers takes that, and never a live temporary file
//   or a user's file of the same name. Only a kill within the few calls before the mark or after
//   it leaves a file unmarked, which stays.
class ReplacingFile : public FileOutput {
public:
    // named: the writer opens the temporary file by its path (temporaryPath) itself.
    explicit ReplacingFile(const QString& path, bool named = false);
    // An uncommitted file is thrown away.
    ~ReplacingFile() override;

    // Removes the leftovers in the target's folder and makes the temporary file. False when the
    // target is no regular file or may not be written, or the folder takes no new file.
    bool open();
    // The temporary file's path, for a writer that asked for a named one.
    const std::string& temporaryPath() const { return temporary_; }
    // Gives the file the old one's mode (a new one the mode files are made with), syncs it, puts
    // it in the target's place and syncs the folder. False when any step failed; the target is
    // then as it was unless only the folder's sync failed.
    bool commit();

private:
    bool createNamed(const std::string& folder, mode_t mode);
    bool lockAndMark();
    bool linkUnder(const std::string& folder);
    bool takePlace();
    void discard();

    std::string target_;
    std::string temporary_;
    bool named_ = false;
    bool replacing_ = false;
    mode_t mode_ = 0;
};

// Writes size bytes at data as the file at path, through a ReplacingFile.
bool ReplaceFile(const QString& path, const char* data, std::size_t size);

// The file at path opened for appending whole lines, created when missing. Opening cuts the file
// back to its last whole line, so that a line an earlier append left torn (a kill) never stays.
class AppendingFile : public FileOutput {
public:
    explicit AppendingFile(const QString& path);
    // An uncommitted append is taken back.
    ~AppendingFile() override;

    // False when the path names no regular file or it cannot be read and written.
    bool open();
    // Syncs what was appended (and the folder of a file the append created); false, with the
    // append taken back, when it is not on the disk.
    bool commit();

private:
    void takeBack();

    std::string path_;
    off_t wholeLength_ = 0;
    bool created_ = false;
};

// Whether a file name is one a ReplacingFile gives its named temporary files.
bool IsLeftoverName(std::string_view name);
// Removes the named temporary files that saves which never finished left in folder: a regular
// file of this user with such a name, our mark and no other link. A file that a save is still
// writing, in this process or another, is left alone.
void RemoveLeftovers(const QString& folder);

}  // namespace platform::files
