/*
 * Reproduces the logger's conversion of raw datalog words so that a simulated meter can pick the
 * word that converts back to the value it measured. ConversionConstantsOf reads the meter's
 * identity to choose an image layout and transfer length, fetches the image through the meter's
 * handler for vendor-in request 36, and unpacks offsets, gains, thresholds and corrections into
 * ConversionConstants. RawWordCodec combines those constants with a function code and a range, and
 * takes scale, converter gain and full scale from the gain tables. decode applies scaling, segment
 * calibration, correction and the parallel-resistance step; encode inverts each segment and checks
 * candidate counts through decode, so both directions share one conversion.
 */
#include "platform/meter/SimRawWord.h"

#include "platform/meter/SimBytes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace platform::meter {

namespace {

// Datalog function codes. Any other code makes gainRow and calibrationRow return -1, and the codec
// then converts nothing.
constexpr int kDcv = 0;
constexpr int kDci = 2;
constexpr int k2Wr = 4;
constexpr int k4Wr = 5;

// decode divides by this count and encode multiplies by it, so the two stay exact inverses. The
// margin lets a reading reach 1.2 times the nominal range before decode reports over-range.
constexpr double kFullCount = 8388607.0;
constexpr double kFullScaleMargin = 1.2;

constexpr float kDciLow = static_cast<float>(1.0 / 11.025);
constexpr float kDciMid = static_cast<float>(1.0 / 1.025);

using GainTable = std::array<std::array<float, 7>, 3>;  // rows DCV, DCI, resistance

// Indexed [range family][gain row][range]. A zero converter gain makes convertible() false for
// that range. For example, family 0, DCV range 2 gives scale 10, converter gain 2 and full scale
// 1.2 × 20 = 24.
constexpr GainTable kScaleGain[2] = {
    {{{1, 1, 10, 100, 1000, 0, 0},
      {kDciLow, kDciLow, kDciMid, 40, 40, 0, 0},
      {1000, 1000, 10000, 100000, 500000, 5000000, 5000000}}},
    {{{1, 10, 100, 1000, 1000, 0, 0},
      {kDciLow, kDciLow, kDciMid, 40, 40, 0, 0},
      {1000, 10000, 100000, 500000, 5000000, 5000000, 0}}},
};
constexpr GainTable kAdcGain[2] = {
    {{{16, 2, 2, 2, 4, 0, 0}, {64, 8, 16, 64, 16, 0, 0}, {16, 2, 2, 2, 2, 2, 2}}},
    {{{2, 2, 2, 4, 4, 0, 0}, {64, 8, 16, 64, 16, 0, 0}, {2, 2, 2, 2, 2, 2, 0}}},
};

using ScaleTable = std::array<std::array<double, 7>, 3>;
// Full scale comes from the family's own row. nominal_ always comes from family 0, and only
// middleOffset() uses it.
constexpr ScaleTable kNominal[2] = {
    {{{0.2, 2, 20, 200, 1000, 0, 0},
      {0.002, 0.02, 0.2, 1, 10, 0, 0},
      {200, 2000, 20000, 200000, 1e6, 1e7, 1e8}}},
    {{{0.4, 4, 40, 400, 1000, 0, 0},
      {0.002, 0.02, 0.2, 1, 10, 0, 0},
      {400, 4000, 40000, 400000, 4e6, 1e8, 0}}},
};

// The gain tables have one resistance row, so 2WR and 4WR share it. calibrationRow keeps them
// apart as image rows 2 and 3.
int gainRow(int function) {
    switch (function) {
        case kDcv:
            return 0;
        case kDci:
            return 1;
        case k2Wr:
        case k4Wr:
            return 2;
        default:
            return -1;
    }
}

int calibrationRow(int function) {
    switch (function) {
        case kDcv:
            return 0;
        case kDci:
            return 1;
        case k2Wr:
            return 2;
        case k4Wr:
            return 3;
        default:
            return -1;
    }
}

bool isResistance(int function) {
    return function == k2Wr || function == k4Wr;
}

// Where the constants stand in an image, in bytes; the record stride and the place of GainLow in a
// record differ by layout.
struct ImageMap {
    // Fields: stride is the distance between the records of successive ranges, and records is the
    // start of each row's records. The threshold arrays hold 8 bytes per range, and corrections
    // holds 16 bytes per range (offset, then gain). parallel is the offset of the parallel
    // resistance, and full marks the three-segment layout.
    std::size_t stride;
    std::array<std::size_t, 4> records;
    std::array<std::size_t, 4> upper;
    std::array<std::size_t, 4> lower;
    std::array<std::size_t, 4> corrections;
    std::size_t parallel;
    bool full;
};

// The short and medium maps leave lower empty and full false, so unpack reads neither GainLow nor
// the lower thresholds for them.
constexpr ImageMap kShortMap = {
    24, {0, 120, 240, 408}, {576, 616, 656, 712}, {}, {784, 864, 944, 1056}, 1168, false};
constexpr ImageMap kMediumMap = {
    40, {0, 200, 400, 680}, {960, 1000, 1040, 1096}, {}, {1168, 1248, 1328, 1440}, 1552, false};
constexpr ImageMap kFullMap = {56,
                               {0, 280, 560, 952},
                               {1344, 1384, 1424, 1480},
                               {1552, 1592, 1632, 1688},
                               {1904, 1984, 2064, 2176},
                               2288,
                               true};
// GainLow sits at this byte of each full-layout record, after offset, GainMid and GainHigh.
constexpr std::size_t kGainLowInRecord = 40;
// unpack reads this many ranges per row. Points past them keep their zero defaults.
constexpr std::array<int, 4> kRowRanges = {5, 5, 7, 7};

// The long transfer is used unless the identity reply runs 15 or more characters past 40.
constexpr std::uint16_t kLongTransfer = 30000;
constexpr std::uint16_t kShortTransfer = 3000;

// The leading number of a text, 0 when there is none, as the logger reads version fields.
long leadingNumber(const std::string& text) {
    // Only spaces are skipped. strtol gives 0 when no digits follow, so "07" reads as 7 and a
    // non-numeric field reads as 0.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return std::strtol(text.c_str() + i, nullptr, 10);
}

// A field that must be a whole number; false when it is not.
bool wholeNumber(const std::string& text, int& value) {
    // Surrounding spaces are trimmed. An empty or all-blank text, or any non-digit left inside,
    // fails: "07" gives 7, while "7a" gives false.
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string::npos) return false;
    const std::string digits = text.substr(first, last - first + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    value = std::atoi(digits.c_str());
    return true;
}

std::string field(const std::string& text, std::size_t from, std::size_t count) {
    // A start past the end gives an empty text, and substr clips a count that runs past the end.
    return from < text.size() ? text.substr(from, count) : std::string();
}

int rangeSetOf(const std::string& typeReply) {
    // Only a 6- or 7-character reply with '5' at index 4 selects family 1. For example, "QT7758"
    // gives 1 and "QT7764" gives 0.
    if (typeReply.size() == 6 || typeReply.size() == 7) {
        if (typeReply[4] == '5') return 1;
    }
    return 0;
}

// The record of row and range r starts at records[row] + r × stride. For example, medium DCI range
// 1 starts at 200 + 40 = 240, with offset, GainMid and GainHigh 8 bytes apart.
void unpack(const std::vector<std::uint8_t>& image, const ImageMap& map, ConversionConstants& c) {
    const std::span<const std::uint8_t> bytes(image);
    for (std::size_t row = 0; row < 4; ++row) {
        for (int range = 0; range < kRowRanges[row]; ++range) {
            const std::size_t r = static_cast<std::size_t>(range);
            const std::size_t record = map.records[row] + r * map.stride;
            ConversionPoint& p = c.points[row][r];
            p.offset = bytes::GetF64(bytes, record);
            p.gainMid = bytes::GetF64(bytes, record + 8);
            p.gainHigh = bytes::GetF64(bytes, record + 16);
            p.upper = bytes::GetF64(bytes, map.upper[row] + 8 * r);
            p.corrOffset = bytes::GetF64(bytes, map.corrections[row] + 16 * r);
            p.corrGain = bytes::GetF64(bytes, map.corrections[row] + 16 * r + 8);
            if (map.full) {
                p.gainLow = bytes::GetF64(bytes, record + kGainLowInRecord);
                p.lower = bytes::GetF64(bytes, map.lower[row] + 8 * r);
            }
        }
    }
    c.parallelResistance = bytes::GetF64(bytes, map.parallel);
}

}  // namespace

ConversionConstants ConversionConstantsOf(const SimMeter& meter) {
    ConversionConstants c;
    c.rangeSet = rangeSetOf(meter.identity().typeReply);

    // The layout follows the identity reply as the logger reads it: the firmware version in its
    // last 11 characters, and the length of the reply beyond 40.
    const std::string& idn = meter.identity().idnReply;
    // A reply shorter than 11 characters is compared whole.
    const std::string tail = idn.size() >= 11 ? idn.substr(idn.size() - 11) : idn;
    // Negative for replies shorter than 40 characters.
    const long beyond = static_cast<long>(idn.size()) - 40;
    const ImageMap* map = &kMediumMap;
    std::uint16_t length = kLongTransfer;
    if (tail != "03.03.33.06" && tail != "03.03.33.JP" && beyond < 12) {
        const std::array<long, 4> version = {
            leadingNumber(field(tail, 0, 2)), leadingNumber(field(tail, 3, 2)),
            leadingNumber(field(tail, 6, 2)), leadingNumber(field(tail, 9, 2))};
        // std::array compares element by element from the left, so {3,3,33,6} is less than
        // {3,3,33,20}.
        if (version < std::array<long, 4>{3, 3, 33, 20}) map = &kShortMap;
    } else if (beyond >= 15) {
        length = kShortTransfer;
        // The idn here has at least 55 characters, so the substring is in range. Two characters
        // starting 5 from the end that read as 1 or more select the full layout.
        if (leadingNumber(idn.substr(idn.size() - 5, 2)) >= 1) map = &kFullMap;
    }

    // Zero-filled, so without a request-36 handler, or with a short reply, every unpacked constant
    // not written stays 0.
    std::vector<std::uint8_t> image(length, 0);
    if (const auto handler = meter.vendorInHandler(36)) {
        VendorSetup setup;
        setup.requestType = 0xC0;
        setup.request = 36;
        setup.length = length;
        handler(setup, std::span<std::uint8_t>(image));
    }
    unpack(image, *map, c);
    c.fullImage = map->full;
    // Also catches NaN, because both comparisons are false for it.
    if (!(c.parallelResistance >= 9e6 && c.parallelResistance <= 11e6)) c.parallelResistance = 10e6;

    if (c.fullImage) {
        const std::size_t comma = idn.rfind(',');
        const std::string firmware = comma == std::string::npos ? idn : idn.substr(comma + 1);
        int a = 0, b = 0, spare = 0;
        // The && chain stops at the first unreadable field, leaving later numbers at 0. A firmware
        // field with "03" at positions 9–10 and "07" at 12–13 gives a = 3 and b = 7, which turns
        // doubling on.
        c.firmwareReadable = wholeNumber(field(firmware, 9, 2), a) &&
                             wholeNumber(field(firmware, 12, 2), b) &&
                             wholeNumber(field(firmware, 15, 2), spare);
        c.doubleTopRanges = a > 3 || (a == 3 && b >= 7);
    }
    return c;
}

RawWordCodec::RawWordCodec(const ConversionConstants& constants, int function, int range)
    : constants_(constants), function_(function), range_(range), row_(calibrationRow(function)) {
    // An unknown function or a range outside 0 to 6 leaves scale_ and adcGain_ at 0, so
    // convertible() is false and decode returns NaN.
    const int gain = gainRow(function);
    const int set = constants.rangeSet == 1 ? 1 : 0;
    if (gain >= 0 && range >= 0 && range < 7) {
        const auto r = static_cast<std::size_t>(range);
        const auto g = static_cast<std::size_t>(gain);
        scale_ = kScaleGain[set][g][r];
        adcGain_ = kAdcGain[set][g][r];
        fullScale_ = kFullScaleMargin * kNominal[set][g][r];
        nominal_ = kNominal[0][g][r];
    }
}

bool RawWordCodec::convertible() const {
    // Each conversion checks this first, which keeps point() from indexing with row -1.
    return row_ >= 0 && adcGain_ != 0 && constants_.firmwareReadable;
}

double RawWordCodec::middleOffset() const {
    // Two resistance ranges use fixed constants; every other range uses a quarter of the family-0
    // nominal, for example 20 / 4 = 5 for DCV range 2.
    if (!isResistance(function_)) return nominal_ / 4;
    if (nominal_ == 1e6) return 189989.37;
    if (nominal_ == 1e7) return 1899885.2;
    return nominal_ / 4;
}

bool RawWordCodec::doubled() const {
    if (!constants_.fullImage || !constants_.doubleTopRanges) return false;
    // DCV range 4 doubles in both families, and range 3 doubles only in family 1. For DCI, ranges
    // 2 and 4 double.
    if (function_ == kDcv) return range_ == 4 || (range_ == 3 && constants_.rangeSet == 1);
    if (function_ == kDci) return range_ == 2 || range_ == 4;
    return false;
}

const ConversionPoint& RawWordCodec::point() const {
    return constants_.points[static_cast<std::size_t>(row_)][static_cast<std::size_t>(range_)];
}

double RawWordCodec::calibrate(double x) const {
    const ConversionPoint& p = point();
    // In two-segment images both segments share one offset; x reaching the upper threshold
    // switches from GainMid to GainHigh.
    if (!constants_.fullImage) return (x < p.upper ? p.gainMid : p.gainHigh) * x + p.offset;

    double y = 0;
    // Resistance sends x equal to lower into the GainHigh branch, whereas other functions count it
    // as low. The middle segment is measured from lower and starts at middleOffset().
    const bool low = isResistance(function_) ? x < p.lower : x <= p.lower;
    const bool high = isResistance(function_) ? x == p.lower || x > p.upper : x > p.upper;
    if (low)
        y = p.gainLow * x + p.offset;
    else if (high)
        y = p.gainHigh * x + p.offset;
    else
        y = (x - p.lower) * p.gainMid + middleOffset();
    return doubled() ? 2 * y : y;
}

double RawWordCodec::decode(std::uint32_t word) const {
    if (!convertible()) return std::numeric_limits<double>::quiet_NaN();
    // The overload bit wins over any count. Sign and count are then read separately, so the count
    // is magnitude only.
    if (word & kWordOverload) return kDatalogOverRange;
    const double sign = (word & kWordSign) ? -1 : 1;
    const double n = sign * 5 * static_cast<double>(word & kWordCount);
    // For example, DCV family 0 range 2 with count 0x100000 gives n = 5,242,880 and x = n × 10 /
    // (2 × 8,388,607) ≈ 3.125.
    const double x = n * scale_ / (adcGain_ * kFullCount);
    const ConversionPoint& p = point();
    // The correction is applied after the segment calibration, so encode undoes it first.
    double value = p.corrGain * calibrate(x) + p.corrOffset;
    if (isResistance(function_)) {
        // The hundred-meg range is index 5 in family 1 and 6 in family 0. The value is solved for
        // the resistance in parallel with p: v = 5e6 with p = 10e6 gives 10e6. Equal values return
        // NaN instead of dividing by zero.
        const int hundredMeg = constants_.rangeSet == 1 ? 5 : 6;
        if (range_ == hundredMeg) {
            const double parallel = constants_.parallelResistance;
            if (parallel == value) return std::numeric_limits<double>::quiet_NaN();
            value = value * parallel / (parallel - value);
        }
        value = std::fabs(value);
    }
    // NaN fails this comparison and falls through to the return.
    if (fullScale_ < value) return kDatalogOverRange;
    // Rounds to single precision before handing the value back as double.
    return static_cast<float>(value);
}

std::uint32_t RawWordCodec::encode(double value) const {
    if (!convertible()) return 0;
    const ConversionPoint& p = point();

    double target = value;
    const int hundredMeg = constants_.rangeSet == 1 ? 5 : 6;
    // This inverts decode's parallel step: 10e6 with p = 10e6 becomes 5e6.
    if (isResistance(function_) && range_ == hundredMeg) {
        const double parallel = constants_.parallelResistance;
        target = value * parallel / (parallel + value);
    }
    // A zero correction gain gives 0 here.
    const double calibrated = p.corrGain != 0 ? (target - p.corrOffset) / p.corrGain : 0;

    // The calibration is linear on each of its segments; invert every segment and keep the word
    // whose conversion lands nearest.
    struct Segment {
        double gain;
        double offset;
    };
    std::vector<Segment> segments;
    if (!constants_.fullImage) {
        segments = {{p.gainMid, p.offset}, {p.gainHigh, p.offset}};
    } else {
        // The middle segment is rewritten as gain × x + (middleOffset − gain × lower), so all
        // three segments invert with one formula.
        segments = {{p.gainLow, p.offset},
                    {p.gainHigh, p.offset},
                    {p.gainMid, middleOffset() - p.gainMid * p.lower}};
        if (doubled()) {
            for (Segment& segment : segments)
                segment = {2 * segment.gain, 2 * segment.offset};
        }
    }

    // Stays the overload word when no candidate decodes to a finite value within full scale.
    std::uint32_t best = kWordOverload;
    double bestError = std::numeric_limits<double>::infinity();
    for (const Segment& segment : segments) {
        if (segment.gain == 0) continue;
        const double x = (calibrated - segment.offset) / segment.gain;
        const double n = x * adcGain_ * kFullCount / scale_;
        if (!std::isfinite(n)) continue;
        // The count is the magnitude divided by decode's factor of 5, rounded, and capped at the
        // 24-bit count.
        const double count = std::min(std::round(std::fabs(n) / 5), double{kWordCount});
        const std::uint32_t sign = n < 0 ? kWordSign : 0;
        // Rounding to a count can step over a segment boundary; the neighbours settle it.
        for (int step = -1; step <= 1; ++step) {
            const double c = count + step;
            if (c < 0 || c > kWordCount) continue;
            const std::uint32_t word = sign | static_cast<std::uint32_t>(c);
            const double decoded = decode(word);
            if (!std::isfinite(decoded) || decoded == kDatalogOverRange) continue;
            const double error = std::fabs(decoded - value);
            if (error < bestError) {
                bestError = error;
                best = word;
            }
        }
    }
    return best;
}

}  // namespace platform::meter
