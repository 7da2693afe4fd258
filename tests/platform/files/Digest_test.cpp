// The digest a run keeps of what it appended is taken in the pieces the appends hand over, and the
// sweep takes it again in blocks of its own: it must not depend on how the bytes were split.

#include "platform/files/Digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

using platform::files::Digest;
using platform::files::DigestOf;

std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(Digest, TheSameBytesGiveTheSameDigestHoweverTheyAreSplit) {
    const std::string bytes = Bytes(5000);
    const std::uint64_t whole = DigestOf(bytes.data(), bytes.size());
    for (const std::size_t step : {1u, 3u, 7u, 31u, 32u, 33u, 512u, 4095u}) {
        SCOPED_TRACE(step);
        Digest digest;
        for (std::size_t at = 0; at < bytes.size(); at += step)
            digest.add(bytes.data() + at, std::min(step, bytes.size() - at));
        EXPECT_EQ(digest.value(), whole);
    }
    // Taken in the middle, the digest goes on as if it had not been.
    Digest digest;
    digest.add(bytes.data(), 100);
    EXPECT_EQ(digest.value(), DigestOf(bytes.data(), 100));
    digest.add(bytes.data() + 100, bytes.size() - 100);
    EXPECT_EQ(digest.value(), whole);
}

// Every byte changed, zeros added or taken away, or the bytes of a piece moved, gives another
// digest.
TEST(Digest, AnyOtherBytesGiveAnotherDigest) {
    const std::string bytes = Bytes(1500);
    std::set<std::uint64_t> seen = {DigestOf(bytes.data(), bytes.size())};
    std::size_t made = 1;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string other = bytes;
        other[at] = static_cast<char>(other[at] ^ 1);
        seen.insert(DigestOf(other.data(), other.size()));
        ++made;
    }
    for (const std::size_t zeros : {1u, 8u, 32u}) {
        const std::string longer = bytes + std::string(zeros, '\0');
        const std::string shorter = bytes.substr(0, bytes.size() - zeros);
        seen.insert(DigestOf(longer.data(), longer.size()));
        seen.insert(DigestOf(shorter.data(), shorter.size()));
        made += 2;
    }
    const std::string swapped = bytes.substr(512, 512) + bytes.substr(0, 512) + bytes.substr(1024);
    seen.insert(DigestOf(swapped.data(), swapped.size()));
    ++made;
    for (std::size_t size = 0; size <= 64; ++size) {
        seen.insert(DigestOf(std::string(size, '\0').data(), size));
        ++made;
    }
    EXPECT_EQ(seen.size(), made);
}

}  // namespace
