#pragma once

#include <QString>

#include <cstddef>
#include <functional>

// A write cut off partway, as a stick pulled out in the middle of one leaves it: the system hands a
// write to the file a page at a time and the stick takes it a sector at a time, so the file then
// ends at a whole sector. While a CutWrite lives, the first write of more than after bytes to a
// file in folder (or below it) hands the system its bytes up to the first sector boundary of the
// file at least after bytes in (all but the last byte, where the write ends before that
// boundary), then calls then with the file's descriptor, and returns what the system took: the
// writer goes on with the rest as it goes on after any short write, and meets whatever then did.
// Only one lives at a time.
class CutWrite {
public:
    CutWrite(const QString& folder, std::size_t after, std::function<void(int fd)> then);
    ~CutWrite();
    CutWrite(const CutWrite&) = delete;
    CutWrite& operator=(const CutWrite&) = delete;

    // Whether a write was cut.
    bool cut() const;
};
