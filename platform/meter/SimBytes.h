/*
 * Decodes fields from a span of payload bytes, assembling each value lowest byte first, and
 * encodes 32-bit values back. Signed and floating values are the unsigned bit pattern
 * reinterpreted.
 */
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian fields of the meter's request payloads, read and written at fixed offsets. A read
// beyond the bytes that arrived gives 0, so a payload cut short never reads past its end.
namespace platform::meter::bytes {

// Width must be 1 to 4 so the shift fits in 32 bits. Bytes 0x34 0x12 at the offset give 0x1234; if
// only the first of them arrived, the result is 0x34.
inline std::uint32_t GetU(std::span<const std::uint8_t> data, std::size_t offset,
                          std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        if (offset + i < data.size()) value |= std::uint32_t{data[offset + i]} << (8 * i);
    return value;
}

inline std::uint8_t GetU8(std::span<const std::uint8_t> data, std::size_t offset) {
    return static_cast<std::uint8_t>(GetU(data, offset, 1));
}

inline std::int16_t GetI16(std::span<const std::uint8_t> data, std::size_t offset) {
    // The cast reinterprets the top bit, so bytes 0xFF 0xFF read as -1.
    return static_cast<std::int16_t>(GetU(data, offset, 2));
}

inline std::int32_t GetI32(std::span<const std::uint8_t> data, std::size_t offset) {
    return static_cast<std::int32_t>(GetU(data, offset, 4));
}

inline double GetF64(std::span<const std::uint8_t> data, std::size_t offset) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        if (offset + i < data.size()) bits |= std::uint64_t{data[offset + i]} << (8 * i);
    return std::bit_cast<double>(bits);
}

// Unlike the reads, writes do not clip: the span must hold offset + 4 bytes.
inline void PutU32(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutI32(std::span<std::uint8_t> data, std::size_t offset, std::int32_t value) {
    PutU32(data, offset, static_cast<std::uint32_t>(value));
}

inline void PutF32(std::span<std::uint8_t> data, std::size_t offset, float value) {
    PutU32(data, offset, std::bit_cast<std::uint32_t>(value));
}

}  // namespace platform::meter::bytes
