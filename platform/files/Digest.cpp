/*
 * Hashes a byte stream in 32-byte stripes spread over four 64-bit lanes, keeping an unfinished
 * stripe in pending_ so that any split of the same bytes over calls to add() gives the same value.
 * value() folds the lanes, the byte count and the held bytes into one number without touching the
 * state, so adding may go on after it.
 */
#include "platform/files/Digest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::files {

namespace {

// Odd constants with well mixed bits; each lane takes every fourth word of a stripe.
constexpr std::uint64_t Multiplier = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t Adder = 0xc2b2ae3d27d4eb4fULL;
constexpr int LaneTurn = 29;

// Eight bytes as a number, the first the least significant, on every machine.
std::uint64_t Word(const unsigned char* bytes) {
    std::uint64_t word = 0;
    // Little-endian machines already hold the bytes in this order, and memcpy avoids an unaligned
    // read; elsewhere the word is built from byte 7 down.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (int k = 7; k >= 0; --k)
            word = (word << 8) | bytes[k];
    }
    return word;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
    lane += word * Adder;
    lane = std::rotl(lane, LaneTurn);
    return lane * Multiplier;
}

// Spreads every bit of the input over the whole output.
std::uint64_t Finish(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return h;
}

}  // namespace

// Lane k takes bytes 8k to 8k+7 of each stripe.
void Digest::addStripe(const unsigned char* stripe) {
    for (int lane = 0; lane < 4; ++lane)
        lanes_[lane] = Round(lanes_[lane], Word(stripe + 8 * lane));
}

void Digest::add(const char* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    total_ += size;
    // A partial stripe is filled first: with 20 bytes held and 30 added, 12 complete it and 18 go
    // on.
    if (held_ > 0) {
        const std::size_t taken = std::min(size, StripeBytes - held_);
        std::memcpy(pending_ + held_, bytes, taken);
        held_ += taken;
        bytes += taken;
        size -= taken;
        if (held_ < StripeBytes) return;
        addStripe(pending_);
        held_ = 0;
    }
    for (; size >= StripeBytes; bytes += StripeBytes, size -= StripeBytes)
        addStripe(bytes);
    // Fewer than 32 bytes remain; they wait for a later add or for value().
    std::memcpy(pending_, bytes, size);
    held_ = size;
}

std::uint64_t Digest::value() const {
    // Seeding with the length keeps apart inputs that differ only by trailing zero bytes, since
    // the last word is padded with zeros.
    std::uint64_t h = total_;
    for (int lane = 0; lane < 4; ++lane)
        h = Round(h ^ std::rotl(lanes_[lane], 7 * lane + 1), lane);
    std::size_t at = 0;
    for (; at + 8 <= held_; at += 8)
        h = Round(h, Word(pending_ + at));
    // The last zero to seven bytes are padded to a word and their count mixed in: five left give
    // Word(five bytes, three zeros) ^ 5.
    unsigned char last[8] = {};
    std::memcpy(last, pending_ + at, held_ - at);
    h = Round(h, Word(last) ^ (held_ - at));
    return Finish(h);
}

std::uint64_t DigestOf(const char* data, std::size_t size) {
    Digest digest;
    digest.add(data, size);
    return digest.value();
}

}  // namespace platform::files
