#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <sys/types.h>

#include <functional>
#include <vector>

// What the process does to make its files last, caught on the way to the C library: every sync
// of a file or folder and every rename or link that names a file, in order, while a SyncLog
// lives. Files are told apart by their inodes, which a file keeps through its renames.
class SyncLog {
public:
    struct Event {
        enum Kind { Sync, Rename } kind;  // Rename: a rename or a link named the file
        dev_t device;
        ino_t inode;  // of the file synced or named
    };

    SyncLog();
    ~SyncLog();
    SyncLog(const SyncLog&) = delete;
    SyncLog& operator=(const SyncLog&) = delete;

    std::vector<Event> events() const;
    // Whether the file at target took its name by a rename or a link after it was synced, and
    // target's folder was synced after that.
    testing::AssertionResult DurablyReplaced(const QString& target) const;
    // Whether the file or folder at path was synced.
    testing::AssertionResult Synced(const QString& path) const;
};

// A sync the disk acknowledged while it stored otherwise underneath: while an AfterSync lives, the
// first fsync or fdatasync of a file in folder (or below it) that succeeds calls then with the
// file's descriptor before it returns to its caller. Only one lives at a time.
class AfterSync {
public:
    AfterSync(const QString& folder, std::function<void(int fd)> then);
    ~AfterSync();
    AfterSync(const AfterSync&) = delete;
    AfterSync& operator=(const AfterSync&) = delete;

    // Whether then was called.
    bool synced() const;
};
