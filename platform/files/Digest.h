#pragma once

// A 64-bit digest of a stream of bytes, for telling whether a file still holds what was written
// into it: the same bytes give the same value however they were handed in. It is no defence
// against a forger, only against chance, and fast enough to run over every byte a run appends.

#include <cstddef>
#include <cstdint>

namespace platform::files {

class Digest {
public:
    void add(const char* data, std::size_t size);
    // The digest of every byte added so far; more may be added after.
    std::uint64_t value() const;

private:
    static constexpr std::size_t StripeBytes = 32;

    void addStripe(const unsigned char* stripe);

    std::uint64_t lanes_[4] = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0xa4093822299f31d0ULL,
                               0x082efa98ec4e6c89ULL};
    unsigned char pending_[StripeBytes] = {};
    std::size_t held_ = 0;
    std::uint64_t total_ = 0;
};

// The digest of size bytes at data alone.
std::uint64_t DigestOf(const char* data, std::size_t size);

}  // namespace platform::files
