/*
 * Gives datalog tests one simulated meter of a chosen kind, with its run handlers installed and a
 * VISA session open on it. It also has little-endian helpers that build and read request payloads.
 * Each RunLink installs a back end holding only its own meter. Tests then drive that meter with
 * out, in and command, and move time with Advance.
 */
#pragma once

// A simulated meter with its run hooks, reached only through the VISA calls, and the request
// payloads of the logger's runs built by hand from their byte tables.

#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/meter/SimRuns.h"
#include "platform/time/Clock.h"
#include "platform/visa/visa.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace runtest {

using Bytes = std::vector<std::uint8_t>;

// The bmRequestType values for vendor requests as USB defines them: host to device for out, device
// to host for in.
constexpr ViInt16 kOut = 0x40;
constexpr ViInt16 kIn = static_cast<ViInt16>(0xC0);

// Moves the shared test clock, which the simulated meter's time and its runs follow.
inline void Advance(platform::time::Millis ms) {
    testenv::Clock().advance(ms);
}

// Writes the low width bytes of value, least significant first, and grows the buffer when the
// field runs past its end. For example, Put(b, 4, 0x0102, 2) sets b[4] = 0x02 and b[5] = 0x01.
inline void Put(Bytes& b, std::size_t offset, std::uint64_t value, std::size_t width) {
    if (b.size() < offset + width) b.resize(offset + width);
    for (std::size_t i = 0; i < width; ++i)
        b[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads width bytes least significant first. at() throws when the field runs past the buffer, so a
// short reply fails loudly instead of reading stray memory.
inline std::uint32_t Get(const Bytes& b, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint32_t{b.at(offset + i)} << (8 * i);
    return value;
}

inline std::int32_t GetI32(const Bytes& b, std::size_t offset) {
    return static_cast<std::int32_t>(Get(b, offset, 4));
}

// Copies the four bytes into a float as raw bits, with no numeric conversion.
inline float GetF32(const Bytes& b, std::size_t offset) {
    const std::uint32_t bits = Get(b, offset, 4);
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
}

// An 8-byte time record: year (2 bytes), month, day, hour, minute, second, 0.
inline void PutTime(Bytes& b, std::size_t offset, int year, int month, int day, int hour,
                    int minute, int second) {
    // The year is cut to 16 bits before it is written.
    Put(b, offset, static_cast<std::uint16_t>(year), 2);
    Put(b, offset + 2, month, 1);
    Put(b, offset + 3, day, 1);
    Put(b, offset + 4, hour, 1);
    Put(b, offset + 5, minute, 1);
    Put(b, offset + 6, second, 1);
    Put(b, offset + 7, 0, 1);
}

class RunLink {
public:
    // A meter of a named kind with fresh run state.
    explicit RunLink(const std::string& kind = "qt7700", bool scanner = true) {
        // The 1 is the number that ends the resource name, as in QT7700-SIM1.
        meter = platform::meter::MakeSimMeter(kind, 1);
        runs = platform::meter::InstallRunHandlers(*meter, scanner);
        platform::visa::InstallBackend(std::make_unique<platform::meter::SimBackend>(
            std::vector<std::shared_ptr<platform::meter::SimMeter>>{meter}));
        EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        EXPECT_EQ(viOpen(rm, meter->resourceName().c_str(), 0, 5000, &vi), VI_SUCCESS);
    }

    // Empty data goes out as a null pointer with length 0.
    ViStatus out(int request, const Bytes& data = {}, int index = 0) {
        return viUsbControlOut(vi, kOut, static_cast<ViInt16>(request), 0,
                               static_cast<ViUInt16>(index), static_cast<ViUInt16>(data.size()),
                               data.empty() ? nullptr : data.data());
    }

    // The bytes an in request delivered.
    Bytes in(int request, std::size_t length, int index = 0, ViStatus* status = nullptr) {
        // The buffer is prefilled with 0xEE and then cut to the count delivered, so bytes the
        // meter did not write never reach the caller. status, when given, receives the call's
        // result.
        Bytes buffer(length, 0xEE);
        ViUInt16 got = 0;
        const ViStatus st =
            viUsbControlIn(vi, kIn, static_cast<ViInt16>(request), 0, static_cast<ViUInt16>(index),
                           static_cast<ViUInt16>(length), buffer.data(), &got);
        if (status) *status = st;
        buffer.resize(got);
        return buffer;
    }

    // Writes one newline-ended line and reads nothing back, for commands that get no reply.
    void command(const std::string& line) {
        EXPECT_EQ(viVPrintf(vi, (line + "\n").c_str()), VI_SUCCESS);
    }

    // Held so that tests can inspect or steer the meter and its runs directly, besides going
    // through VISA.
    std::shared_ptr<platform::meter::SimMeter> meter;
    std::shared_ptr<platform::meter::SimRuns> runs;
    ViSession rm = VI_NULL;
    ViSession vi = VI_NULL;
};

}  // namespace runtest
