#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

// What the process does to make its files last, caught on the way to the C library: every sync
// of a file or folder and every rename, in order, while a SyncLog lives. The paths are whole,
// with the folders' links resolved.
class SyncLog {
public:
    struct Event {
        enum Kind { Sync, Rename } kind;
        std::string path;  // the file synced, or the name renamed
        std::string to;    // the new name of a rename
    };

    SyncLog();
    ~SyncLog();
    SyncLog(const SyncLog&) = delete;
    SyncLog& operator=(const SyncLog&) = delete;

    std::vector<Event> events() const;
    // Whether a file took target's name by a rename after it was synced, and target's folder was
    // synced after that rename.
    testing::AssertionResult DurablyReplaced(const QString& target) const;
    // Whether the file at path was synced.
    testing::AssertionResult Synced(const QString& path) const;
};
