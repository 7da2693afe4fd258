#pragma once

#include "platform/meter/SimMeter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::meter {

// The three forms in which meters of different firmware hand out their calibration constants
// (vendor request 36): doubles, little-endian, 1,176, 1,560 and 2,296 bytes. The short and medium
// images carry Offset, GainMid and GainHigh of each range, the upper thresholds, the gain
// corrections and the parallel resistance; the full image adds GainLow and the lower thresholds.
enum class CalibrationLayout { Short, Medium, Full };

std::size_t CalibrationImageSize(CalibrationLayout layout);

// The constants of one function and range. The defaults pass a reading through unchanged.
struct CalibrationPoint {
    double offset = 0;
    double gainLow = 1;
    double gainMid = 1;
    double gainHigh = 1;
    double upperThreshold = 0;
    double lowerThreshold = 0;
    double correctionOffset = 0;
    double correctionGain = 1;
};

// Calibration rows: DCV and DCI have ranges 0 to 4, the two resistance functions 0 to 6.
enum CalibrationRow { CalDcv = 0, CalDci = 1, Cal2Wr = 2, Cal4Wr = 3 };
inline constexpr std::array<int, 4> kCalibrationRanges = {5, 5, 7, 7};

struct SimCalibration {
    std::array<std::array<CalibrationPoint, 7>, 4> points;
    double parallelResistance = 10e6;
};

// Doubles the meter sends in places the programs do not read.
inline constexpr double kUnusedCalibrationValue = 99.0;

// The bytes the meter sends for request 36 in a layout.
std::vector<std::uint8_t> CalibrationImage(const SimCalibration& calibration,
                                           CalibrationLayout layout);

// Gives the meter firmware of the layout: the firmware field of its identity reply (the text after
// the last comma) announces it, and request 36 answers with the image, cut to the requested length.
// The announcement depends on the length of the whole identity reply; the short layout needs one
// under 52 characters, so it is refused (false, nothing changed) for a longer one.
bool SetCalibration(SimMeter& meter, CalibrationLayout layout,
                    const SimCalibration& calibration = {});

}  // namespace platform::meter
