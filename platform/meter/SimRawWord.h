#pragma once

#include "platform/meter/SimMeter.h"

#include <array>
#include <cstdint>

namespace platform::meter {

// A datalog reading leaves the meter as a raw converter word: bit 31 the sign, bit 30 overload,
// bits 0 to 23 the count. The logger turns the count into a value with gain tables, the range
// family, and the calibration constants and firmware version the meter reported. The meter picks
// each word so that this conversion gives back the value it measured, to within one count.

// Constants of one function and range as the logger reads them from the calibration image.
struct ConversionPoint {
    double offset = 0;
    double gainLow = 0;
    double gainMid = 0;
    double gainHigh = 0;
    double upper = 0;  // threshold between GainMid and GainHigh
    double lower = 0;  // threshold below which GainLow applies (full image only)
    double corrOffset = 0;
    double corrGain = 0;
};

// Everything the logger knows about a meter for the conversion.
struct ConversionConstants {
    int rangeSet = 0;
    bool fullImage = false;        // three-segment calibration
    bool doubleTopRanges = false;  // firmware 3.07 and later with the full image
    bool firmwareReadable =
        true;  // a full image with an unreadable firmware field converts nothing
    // Rows DCV, DCI, 2WR, 4WR by range 0 to 6.
    std::array<std::array<ConversionPoint, 7>, 4> points{};
    double parallelResistance = 10e6;
};

// What the meter tells the logger: the range family from its type reply, the calibration layout
// from its identity reply, and the image that request 36 hands out in that layout.
ConversionConstants ConversionConstantsOf(const SimMeter& meter);

inline constexpr std::uint32_t kWordSign = 0x80000000u;
inline constexpr std::uint32_t kWordOverload = 0x40000000u;
inline constexpr std::uint32_t kWordCount = 0x00FFFFFFu;
// What the logger stores for an overloaded or beyond-full-scale word.
inline constexpr double kDatalogOverRange = -8888.888;

class RawWordCodec {
public:
    // function is a datalog function code (DCV 0, DCI 2, 2WR 4, 4WR 5); range counts from 0.
    RawWordCodec(const ConversionConstants& constants, int function, int range);

    // The value the logger's conversion gives for a word: kDatalogOverRange for an overload or a
    // value beyond the range's full scale, NaN where the conversion fails (a function without
    // gain tables, a range beyond them, a parallel resistance equal to the value).
    double decode(std::uint32_t word) const;
    // The word whose conversion comes nearest to value; the overload word when no word converts
    // to a reading within the range.
    std::uint32_t encode(double value) const;

private:
    double calibrate(double x) const;
    // The constant of the middle segment of the three-segment calibration.
    double middleOffset() const;
    // Firmware 3.07 and later doubles the top ranges of DCV and DCI after the full calibration.
    bool doubled() const;
    const ConversionPoint& point() const;
    bool convertible() const;

    ConversionConstants constants_;
    int function_;
    int range_;
    int row_;  // calibration row, or -1
    double scale_ = 0;
    double adcGain_ = 0;
    double fullScale_ = 0;
    double nominal_ = 0;
};

}  // namespace platform::meter
