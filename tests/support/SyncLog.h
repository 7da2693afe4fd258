#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <sys/types.h>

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
