#include "platform/files/RunRecord.h"

#include "platform/files/Digest.h"
#include "platform/files/FileBytes.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace platform::files {

namespace {

// After the header's "bytes" and "sum", the body: the lines "device" (of the folder the file is
// in), "length" (where the run's bytes end), "digest" (of them) and "size" (of the append under
// way, 0 for none), each with a number, the path ended by a zero byte, then the digest of each
// piece of the append, 8 bytes each, least significant first.
constexpr std::string_view RunHeader = "talvo run append\n";
constexpr std::string_view BytesLine = "bytes ";
constexpr std::string_view SumLine = "sum ";
constexpr std::string_view DeviceLine = "device ";
constexpr std::string_view LengthLine = "length ";
constexpr std::string_view DigestLine = "digest ";
constexpr std::string_view SizeLine = "size ";
constexpr std::size_t DigestBytes = 8;
// How much of a file is read at once to take the digest of the run's bytes.
constexpr std::size_t ReadBlock = 1 << 20;

std::string NumberLine(std::string_view key, unsigned long long number) {
    return std::string(key) + std::to_string(number) + '\n';
}

// Takes "<key><number>\n" from the front of rest.
bool TakeNumber(std::string_view& rest, std::string_view key, unsigned long long& number) {
    const std::size_t end = rest.find('\n');
    if (!rest.starts_with(key) || end == std::string_view::npos) return false;
    const auto [at, error] = std::from_chars(rest.data() + key.size(), rest.data() + end, number);
    if (error != std::errc() || at != rest.data() + end) return false;
    rest.remove_prefix(end + 1);
    return true;
}

// How many pieces size bytes that go into a file at offset at make.
off_t PieceCount(off_t at, off_t size) {
    return size == 0 ? 0 : (at + size - 1) / PieceBytes - at / PieceBytes + 1;
}

// The ends of the pieces of size bytes that go into a file at offset at.
std::vector<off_t> PieceEnds(off_t at, off_t size) {
    std::vector<off_t> ends;
    for (off_t end = at; end < at + size;) {
        end = std::min((end / PieceBytes + 1) * PieceBytes, at + size);
        ends.push_back(end);
    }
    return ends;
}

void PutDigest(std::string& out, std::uint64_t digest) {
    for (std::size_t k = 0; k < DigestBytes; ++k)
        out += static_cast<char>((digest >> (8 * k)) & 0xFF);
}

std::uint64_t TakeDigest(std::string_view bytes) {
    std::uint64_t digest = 0;
    for (std::size_t k = DigestBytes; k-- > 0;)
        digest = (digest << 8) | static_cast<unsigned char>(bytes[k]);
    return digest;
}

// Whether the file open at fd begins with length bytes of the given digest.
Found BeginsWithDigest(int fd, off_t length, std::uint64_t digest) {
    Digest read;
    std::string block;
    for (off_t at = 0; at < length;) {
        const auto size = static_cast<std::size_t>(std::min<off_t>(length - at, ReadBlock));
        if (!ReadAt(fd, at, block, size)) return Found::Unread;
        if (block.empty()) return Found::Other;
        read.add(block.data(), block.size());
        at += static_cast<off_t>(block.size());
    }
    return read.value() == digest ? Found::Same : Found::Other;
}

// Whether bytes, read at offset at, are the append's own bytes at hand there.
bool Known(const UnfinishedAppend& append, off_t at, std::string_view bytes) {
    if (at < append.knownAt) return false;
    const auto from = static_cast<std::size_t>(at - append.knownAt);
    return from <= append.known.size() && append.known.substr(from).starts_with(bytes);
}

bool AllZero(std::string_view bytes) {
    return bytes.find_first_not_of('\0') == std::string_view::npos;
}

}  // namespace

void UnfinishedAppend::add(const char* data, std::size_t size) {
    off_t at = end();
    for (const off_t pieceEnd : PieceEnds(at, static_cast<off_t>(size))) {
        pieces.push_back({pieceEnd, DigestOf(data, static_cast<std::size_t>(pieceEnd - at))});
        data += pieceEnd - at;
        at = pieceEnd;
    }
}

std::string RunRecordText(dev_t device, const std::string& path, const UnfinishedAppend& append) {
    const off_t size = append.end() - append.committed;
    std::string body = NumberLine(DeviceLine, static_cast<unsigned long long>(device));
    body += NumberLine(LengthLine, static_cast<unsigned long long>(append.committed));
    body += NumberLine(DigestLine, append.committedDigest);
    body += NumberLine(SizeLine, static_cast<unsigned long long>(size));
    body += path;
    body += '\0';
    for (const AppendPiece& piece : append.pieces)
        PutDigest(body, piece.digest);
    std::string text(RunHeader);
    text += NumberLine(BytesLine, body.size());
    text += NumberLine(SumLine, DigestOf(body.data(), body.size()));
    return text + body;
}

bool IsRunRecord(std::string_view text) {
    return text.starts_with(RunHeader);
}

std::optional<RunRecord> ParseRunRecord(std::string_view text) {
    if (!IsRunRecord(text) || text.size() > MaxRunRecordBytes) return std::nullopt;
    std::string_view rest = text.substr(RunHeader.size());
    unsigned long long bytes = 0;
    unsigned long long sum = 0;
    if (!TakeNumber(rest, BytesLine, bytes) || !TakeNumber(rest, SumLine, sum) ||
        bytes > rest.size())
        return std::nullopt;
    std::string_view body = rest.substr(0, bytes);
    if (DigestOf(body.data(), body.size()) != sum) return std::nullopt;
    unsigned long long device = 0;
    unsigned long long length = 0;
    unsigned long long digest = 0;
    unsigned long long size = 0;
    constexpr auto Largest = static_cast<unsigned long long>(std::numeric_limits<off_t>::max());
    if (!TakeNumber(body, DeviceLine, device) || !TakeNumber(body, LengthLine, length) ||
        !TakeNumber(body, DigestLine, digest) || !TakeNumber(body, SizeLine, size) ||
        length > Largest || size > Largest - length)
        return std::nullopt;
    const std::size_t end = body.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    RunRecord record;
    record.path = std::string(body.substr(0, end));
    body.remove_prefix(end + 1);
    // Counted before they are listed: a size no record of ours can give lists none.
    if (static_cast<unsigned long long>(PieceCount(
            static_cast<off_t>(length), static_cast<off_t>(size))) != body.size() / DigestBytes ||
        body.size() % DigestBytes != 0)
        return std::nullopt;
    const std::vector<off_t> ends = PieceEnds(static_cast<off_t>(length), static_cast<off_t>(size));
    record.device = static_cast<dev_t>(device);
    record.append.committed = static_cast<off_t>(length);
    record.append.committedDigest = digest;
    for (std::size_t k = 0; k < ends.size(); ++k)
        record.append.pieces.push_back({ends[k], TakeDigest(body.substr(k * DigestBytes))});
    return record;
}

Mended CutUnfinishedAppend(int fd, const UnfinishedAppend& append) {
    const off_t length = FreshLength(fd);
    if (length < 0) return Mended::Unreached;
    if (length == append.committed) return Mended::Whole;
    if (length < append.committed || length > append.end()) return Mended::Changed;
    // Every piece there is the append's own or zeros; where the file ends inside a piece, that
    // part of it must be zeros, or the append's bytes where they are at hand: part of a piece
    // cannot be told from another's bytes by its digest.
    bool zeros = false;
    off_t at = append.committed;
    std::string bytes;
    for (const AppendPiece& piece : append.pieces) {
        if (at >= length) break;
        const off_t to = std::min(piece.end, length);
        if (!ReadAt(fd, at, bytes, static_cast<std::size_t>(to - at))) return Mended::Unreached;
        // A FUSE driver ended in the middle of a write may leave a length that says more than
        // the file holds: what is not there is nobody's.
        const bool whole = to == piece.end && bytes.size() == static_cast<std::size_t>(to - at);
        if (AllZero(bytes)) {
            zeros = true;
        } else if (!(whole ? DigestOf(bytes.data(), bytes.size()) == piece.digest
                           : Known(append, at, bytes))) {
            return Mended::Changed;
        }
        if (!whole) break;
        at = to;
    }
    // The whole append, as it was written, is a save that ended, whoever completed it.
    if (length == append.end() && !zeros) return Mended::Changed;
    const Found runs = BeginsWithDigest(fd, append.committed, append.committedDigest);
    if (runs != Found::Same) return runs == Found::Unread ? Mended::Unreached : Mended::Changed;
    // Reading the run back takes a while (half a second for 10 MB on a stick): a line another
    // program added meanwhile lies beyond the length found first, and the cut would take it too.
    const off_t now = FreshLength(fd);
    if (now < 0) return Mended::Unreached;
    if (now != length) return now > length ? Mended::Grown : Mended::Changed;
    // The last look, right before the cut, is at the length the system keeps itself: a FUSE
    // driver's answer above takes a round trip to it, during which a line can come. A line written
    // between this look and the cut is still cut away with the append: the moment between one
    // system call's return and the next's entry, microseconds, longer where the machine takes the
    // processor away in between. Linux has no cut made only at a given length, and another
    // program's write takes no lock this one could hold (advisory locks bind nobody, and Linux
    // has no mandatory ones any more), so that moment cannot be closed.
    const off_t kept = KeptLength(fd);
    if (kept != length)
        return kept < 0 ? Mended::Unreached : kept > length ? Mended::Grown : Mended::Changed;
    return ::ftruncate(fd, append.committed) == 0 && ::fsync(fd) == 0 ? Mended::Whole
                                                                      : Mended::Unreached;
}

}  // namespace platform::files
