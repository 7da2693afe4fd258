#pragma once

// A run's record of its appends, as the journal of unfinished saves (SaveJournal.h) keeps it from
// the run's start to its end. Before each part of an append it says where the run's own bytes
// end, a digest of them, and a digest of each piece of what the part is about to append; between
// appends it says that no append is under way. What an unfinished append left of itself is cut
// away (CutUnfinishedAppend) only where the file is exactly the run's bytes followed by pieces of
// that append, or zeros where the append's data never arrived: no torn line stays behind, and no
// file the user made or completed at that name is ever cut.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::files {

// Appended bytes are told apart in pieces: one ends at every multiple of PieceBytes of the file,
// and where a part of an append ends. A write that a kill or a pulled stick cut off ends where a
// piece does: the system hands a write to the file a page at a time, and a stick keeps or loses
// it a sector at a time.
constexpr off_t PieceBytes = 512;

// A record holds a digest for every piece of one part of an append (the appending run writes at
// most a few MiB in one part), a few dozen KiB; nothing longer is a record of ours.
constexpr std::size_t MaxRunRecordBytes = 1 << 20;

struct AppendPiece {
    off_t end = 0;  // in the file
    std::uint64_t digest = 0;
};

// What an append under way may leave of itself: the run's own bytes up to committed, with their
// digest, then the append's pieces, from committed on.
struct UnfinishedAppend {
    off_t committed = 0;
    std::uint64_t committedDigest = 0;
    std::vector<AppendPiece> pieces;

    // Where the append's own bytes are still at hand, in the process that wrote them: those from
    // knownAt on. Part of a piece among them is told by them.
    off_t knownAt = 0;
    std::string_view known;

    off_t end() const { return pieces.empty() ? committed : pieces.back().end; }
    // Adds the pieces of the size bytes at data, which go into the file at end().
    void add(const char* data, std::size_t size);
};

struct RunRecord {
    dev_t device = 0;         // of the folder the run's file is in
    std::string path;         // of the run's file
    UnfinishedAppend append;  // no pieces: no append under way
};

// The record's text: a header, then "bytes <n>\n" and "sum <digest>\n" of the body that follows
// them, which a record written over in place and cut off by a power cut fails; bytes after the
// body are an earlier, longer record's.
std::string RunRecordText(dev_t device, const std::string& path, const UnfinishedAppend& append);
// Whether text is meant as a run's record, whole or not.
bool IsRunRecord(std::string_view text);
// The record text holds; none where it is not whole.
std::optional<RunRecord> ParseRunRecord(std::string_view text);

// What CutUnfinishedAppend found.
enum class Mended {
    Whole,      // the file ends where the append began: nothing of it was there, or it is cut away
    Changed,    // the file holds more or other than the append left (the whole append, another
                // program's bytes, the user's file), and is left as it is
    Grown,      // it was the run's bytes and pieces of the append, but grew while it was read
                // back for the cut: another program added to it, and it is left as that program
                // made it
    Unreached,  // it could not be read or cut now
};

// Cuts the file open at fd back to append.committed where it holds the run's own bytes up to
// there and, after them, nothing but pieces of the append, some of them zeros that the data never
// reached, and not the whole append as it was written. The file's length is asked again right
// before the cut: a line another program added while the file was read back is never cut away.
Mended CutUnfinishedAppend(int fd, const UnfinishedAppend& append);

}  // namespace platform::files
