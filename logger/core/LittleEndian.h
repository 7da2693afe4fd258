/*
 * Writes and reads 8-, 16- and 32-bit values at byte offsets in a span, least significant byte
 * first. Signed values pass through their unsigned counterparts by cast, and floats through their
 * 32-bit pattern by bit_cast, so each Get returns exactly what the matching Put stored. The caller
 * keeps offset plus the field's width inside the span.
 */
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

// Fixed-offset little-endian fields of the project file, the transfer images and the meter's
// payloads. Every layout is written field by field, so the bytes never depend on how the compiler
// arranges a struct.
namespace le {

inline void PutU8(std::span<std::uint8_t> bytes, std::size_t offset, std::uint8_t value) {
    bytes[offset] = value;
}

inline void PutU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    // The low byte goes first: 0x1234 is stored as 0x34, then 0x12.
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutI16(std::span<std::uint8_t> bytes, std::size_t offset, std::int16_t value) {
    PutU16(bytes, offset, static_cast<std::uint16_t>(value));
}

inline void PutI32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value) {
    PutU32(bytes, offset, static_cast<std::uint32_t>(value));
}

inline void PutF32(std::span<std::uint8_t> bytes, std::size_t offset, float value) {
    PutU32(bytes, offset, std::bit_cast<std::uint32_t>(value));
}

inline std::uint8_t GetU8(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return bytes[offset];
}

inline std::uint16_t GetU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Both bytes are promoted to int before the shift, so the high byte is not lost: 0x34, 0x12
    // reads as 0x1234.
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

inline std::int16_t GetI16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Bytes 0xFF, 0xFF read as 65535 and become -1.
    return static_cast<std::int16_t>(GetU16(bytes, offset));
}

inline std::int32_t GetI32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::int32_t>(GetU32(bytes, offset));
}

inline float GetF32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::bit_cast<float>(GetU32(bytes, offset));
}

}  // namespace le
