#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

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

// A write the file system says it took whole while it stored other bytes, or fewer, as fusefat
// does on a full stick. While an UnstoredWrite lives, the first write of more than after bytes to a
// file in folder (or below it) hands the system, in place of the bytes, what stored gives for them
// and the offset they go to, and says every byte was written. Only one lives at a time, and not
// beside a CutWrite.
class UnstoredWrite {
public:
    UnstoredWrite(const QString& folder, std::size_t after,
                  std::function<QByteArray(off_t at, const QByteArray& bytes)> stored);
    ~UnstoredWrite();
    UnstoredWrite(const UnstoredWrite&) = delete;
    UnstoredWrite& operator=(const UnstoredWrite&) = delete;

    // Whether a write was stored otherwise.
    bool unstored() const;
};

// A write the file system refuses, as fusefat now and then refuses one with "Operation not
// permitted": while a RefusedWrite lives, the first write of more than after bytes to a file in
// folder (or below it) fails with error, nothing of it written. Only one lives at a time, and not
// beside a CutWrite or an UnstoredWrite.
class RefusedWrite {
public:
    RefusedWrite(const QString& folder, std::size_t after, int error);
    ~RefusedWrite();
    RefusedWrite(const RefusedWrite&) = delete;
    RefusedWrite& operator=(const RefusedWrite&) = delete;

    // Whether a write was refused.
    bool refused() const;
};

// A read that raced another program's open of the file, as fusefat answers a descriptor opened
// while it takes in the close of the one that appended: it tells the file's old length for a
// moment (end of file), or zeros in place of the new bytes. While a RacedRead lives, a pread of a
// file in folder (or below it) from offset from on is answered so, whatever the file holds
// there, as many times as reads says; later ones as the file holds them. Only one lives at a
// time.
class RacedRead {
public:
    enum class Answer { EndOfFile, Zeros };
    RacedRead(const QString& folder, off_t from, Answer answer, int reads);
    ~RacedRead();
    RacedRead(const RacedRead&) = delete;
    RacedRead& operator=(const RacedRead&) = delete;

    // How many reads were answered so.
    int raced() const;
};

// Another program's write at a given moment of a writer's own, as a program appending a line
// with >> or cutting the file may come at any moment. While a BeforeWrite lives, the count-th
// write (from 1) to a file in folder (or below it), at the descriptor's place or at one it names
// (pwrite), calls then before it goes to the system, which then takes it as it was handed over.
// While a BeforeRead lives, the count-th read of a file in folder at a place it names (pread)
// does the same. While an AfterClose lives, the count-th close of a descriptor open for writing a
// file in folder calls then once it is closed. Only one of each lives at a time; what then does
// is never caught itself.
class BeforeWrite {
public:
    BeforeWrite(const QString& folder, int count, std::function<void()> then);
    ~BeforeWrite();
    BeforeWrite(const BeforeWrite&) = delete;
    BeforeWrite& operator=(const BeforeWrite&) = delete;

    // Whether then was called.
    bool called() const;
};

class BeforeRead {
public:
    BeforeRead(const QString& folder, int count, std::function<void()> then);
    ~BeforeRead();
    BeforeRead(const BeforeRead&) = delete;
    BeforeRead& operator=(const BeforeRead&) = delete;

    bool called() const;
};

class AfterClose {
public:
    AfterClose(const QString& folder, int count, std::function<void()> then);
    ~AfterClose();
    AfterClose(const AfterClose&) = delete;
    AfterClose& operator=(const AfterClose&) = delete;

    bool called() const;
};

// Another program's read in the moment right after the file system told a writer the length of
// the file it holds open, as a reader's answer can come in while the writer asks. While an
// AfterLengthAsked lives, the count-th time a descriptor open on a file in folder asks the file's
// facts of its file system (statx forced to ask it), then is called once the answer is in. Only
// one lives at a time.
class AfterLengthAsked {
public:
    AfterLengthAsked(const QString& folder, int count, std::function<void()> then);
    ~AfterLengthAsked();
    AfterLengthAsked(const AfterLengthAsked&) = delete;
    AfterLengthAsked& operator=(const AfterLengthAsked&) = delete;

    bool called() const;
};
