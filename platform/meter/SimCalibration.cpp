#include "platform/meter/SimCalibration.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace platform::meter {

namespace {

// Where each group of constants starts in an image, counted in doubles. A record holds Offset,
// GainMid and GainHigh first; in the full image GainLow is its sixth double.
struct LayoutMap {
    std::size_t doubles;
    std::size_t recordStride;
    std::array<std::size_t, 4> records;
    std::array<std::size_t, 4> upper;
    std::array<std::size_t, 4> lower;  // full image only
    std::array<std::size_t, 4> corrections;
    std::size_t parallel;
};

constexpr std::size_t kNone = 0;
constexpr std::size_t kGainLowInRecord = 5;

constexpr LayoutMap kShort = {
    147, 3, {0, 15, 30, 51}, {72, 77, 82, 89}, {kNone, kNone, kNone, kNone}, {98, 108, 118, 132},
    146};
constexpr LayoutMap kMedium = {195,
                               5,
                               {0, 25, 50, 85},
                               {120, 125, 130, 137},
                               {kNone, kNone, kNone, kNone},
                               {146, 156, 166, 180},
                               194};
constexpr LayoutMap kFull = {
    287, 7, {0, 35, 70, 119}, {168, 173, 178, 185}, {194, 199, 204, 211}, {238, 248, 258, 272},
    286};

const LayoutMap& mapOf(CalibrationLayout layout) {
    switch (layout) {
        case CalibrationLayout::Short:
            return kShort;
        case CalibrationLayout::Medium:
            return kMedium;
        case CalibrationLayout::Full:
            break;
    }
    return kFull;
}

void putDouble(std::vector<std::uint8_t>& image, std::size_t index, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < 8; ++i)
        image[index * 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The meter's firmware tells its calibration layout through its identity reply: firmware older
// than 03.03.33.20 sends the short image, later firmware the medium one. Meters with a longer
// identity reply (15 or more characters beyond 40) carry a generation number in the first two of
// its last five characters: generation 0 sends the medium image, 1 and above the full one.
constexpr std::size_t kShortReplyLimit = 52;
constexpr std::size_t kGenerationReply = 55;

bool firmwareFor(CalibrationLayout layout, std::size_t prefixLength, std::string& firmware) {
    switch (layout) {
        case CalibrationLayout::Short:
            firmware = "03.03.33.10";
            return prefixLength + firmware.size() < kShortReplyLimit;
        case CalibrationLayout::Medium:
            firmware = "03.03.33.20";
            if (prefixLength + firmware.size() >= kGenerationReply) firmware += ".00.00";
            return true;
        case CalibrationLayout::Full:
            // Firmware 3.01 and above of the full image; below 3.07 it does not double the top
            // ranges, so identity constants still pass readings through unchanged.
            firmware = "03.03.33.03.01.00";
            while (prefixLength + firmware.size() < kGenerationReply)
                firmware += ".01.00";
            return true;
    }
    return false;
}

}  // namespace

std::size_t CalibrationImageSize(CalibrationLayout layout) {
    return mapOf(layout).doubles * 8;
}

std::vector<std::uint8_t> CalibrationImage(const SimCalibration& calibration,
                                           CalibrationLayout layout) {
    const LayoutMap& map = mapOf(layout);
    std::vector<std::uint8_t> image(map.doubles * 8);
    for (std::size_t i = 0; i < map.doubles; ++i)
        putDouble(image, i, kUnusedCalibrationValue);

    const bool full = layout == CalibrationLayout::Full;
    for (std::size_t row = 0; row < 4; ++row) {
        for (int range = 0; range < kCalibrationRanges[row]; ++range) {
            const CalibrationPoint& p = calibration.points[row][range];
            const std::size_t r = static_cast<std::size_t>(range);
            const std::size_t record = map.records[row] + r * map.recordStride;
            putDouble(image, record, p.offset);
            putDouble(image, record + 1, p.gainMid);
            putDouble(image, record + 2, p.gainHigh);
            putDouble(image, map.upper[row] + r, p.upperThreshold);
            putDouble(image, map.corrections[row] + 2 * r, p.correctionOffset);
            putDouble(image, map.corrections[row] + 2 * r + 1, p.correctionGain);
            if (full) {
                putDouble(image, record + kGainLowInRecord, p.gainLow);
                putDouble(image, map.lower[row] + r, p.lowerThreshold);
            }
        }
    }
    putDouble(image, map.parallel, calibration.parallelResistance);
    return image;
}

bool SetCalibration(SimMeter& meter, CalibrationLayout layout, const SimCalibration& calibration) {
    std::string& idn = meter.identity().idnReply;
    const std::size_t comma = idn.rfind(',');
    const std::string prefix = comma == std::string::npos ? idn + "," : idn.substr(0, comma + 1);
    std::string firmware;
    if (!firmwareFor(layout, prefix.size(), firmware)) return false;
    idn = prefix + firmware;

    meter.onVendorIn(36, [image = CalibrationImage(calibration, layout)](
                             const VendorSetup&, std::span<std::uint8_t> buffer) {
        const std::size_t n = std::min(image.size(), buffer.size());
        std::memcpy(buffer.data(), image.data(), n);
        return static_cast<int>(n);
    });
    return true;
}

}  // namespace platform::meter
