/*
 * Reads the meter's identity and calibration image, unpacks it into CalibrationTable in the full
 * image's index order, and converts raw datalog words into values in CurrentSample.
 * ReadCalibrationData comes first: it picks one of three layouts from the identity reply, reads
 * the image by vendor request, sets CalibrationLayoutFlag only for the full layout and bounds the
 * parallel resistance. ConvertRawSampleSilently then scales a word's count by the gain tables,
 * calibrates it with ApplyCalibrationV1 or ApplyCalibrationV2 as that flag says, applies the gain
 * and offset pair, corrects the 100 Mohm range and checks full scale. The steps share
 * CalibrationTable, DataLogConfig, RangeSet, IdnReply and CurrentSample.
 */
#include "logger/core/CalculateHead.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/LittleEndian.h"
#include "logger/core/USBFunc.h"
#include "platform/ui/Ui.h"

#include <QStringView>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Ranges per row (DCV, DCI, 2WR, 4WR); ValidRange and the unpack loop bound every range by these.
constexpr std::array<int, 4> RangesOfRow = {5, 5, 7, 7};
constexpr double FullCount = 8388607.0;
constexpr std::uint32_t SignBit = 0x80000000u;
constexpr std::uint32_t OverloadBit = 0x40000000u;
constexpr std::uint32_t CountMask = 0xFFFFFFu;
// The value the parallel resistance takes when the table's value lies outside 9 to 11 Mohm.
constexpr double ParallelDefault = 10e6;

// Where a layout keeps its constants, in bytes, by row DCV, DCI, 2WR, 4WR.
struct LayoutOffsets {
    // The bytes an image of the layout must deliver; a shorter read fails.
    std::size_t size;
    // Stride between the records of consecutive ranges; only the first 24 bytes of each record are
    // read.
    std::size_t recordBytes;
    // Byte offset of each row's first record, first T1 double and first correction pair. T1
    // doubles lie 8 bytes apart and pairs 16 apart.
    std::array<std::size_t, 4> records;
    std::array<std::size_t, 4> upper;
    // Start of two doubles copied to FullSpare and FullSpare + 1.
    std::size_t spare;
    std::array<std::size_t, 4> corrections;
    // Offset of the one double that becomes the parallel resistance.
    std::size_t parallel;
};

// With a 24-byte stride, DCI range 2's record starts at 120 + 2 * 24 = 168.
constexpr LayoutOffsets ShortOffsets = {
    1176, 24, {0, 120, 240, 408}, {576, 616, 656, 712}, 768, {784, 864, 944, 1056}, 1168};
constexpr LayoutOffsets MediumOffsets = {
    1560, 40, {0, 200, 400, 680}, {960, 1000, 1040, 1096}, 1152, {1168, 1248, 1328, 1440}, 1552};
constexpr std::size_t FullSize = CalibrationTableDoubles * 8;

// The full image, in doubles.
constexpr std::size_t RecordDoubles = 7;
// DCV's five records of 7 doubles fill 0 to 34, so DCI starts at 35, 2WR at 70 and 4WR at 119; 119
// + 7 * 7 = 168, where T1 begins.
constexpr std::array<std::size_t, 4> FullRecords = {0, 35, 70, 119};
// 168 + 5 + 5 + 7 + 7 = 192, where the spare pair starts.
constexpr std::array<std::size_t, 4> FullUpper = {168, 173, 178, 185};
constexpr std::size_t FullSpare = 192;
// T2 follows the spare pair at 194 and ends at 217. After 20 spare doubles the pairs start at 238,
// and 272 + 2 * 7 = 286 is ParallelResistanceIndex.
constexpr std::array<std::size_t, 4> FullLower = {194, 199, 204, 211};
constexpr std::array<std::size_t, 4> FullCorrections = {238, 248, 258, 272};

// Nominal full scale by range family, function row (DCV, DCI, resistance) and range.
using ScaleTable = std::array<std::array<double, 7>, 3>;
// Rows are DCV, DCI and resistance. A zero marks a range without a nominal scale, for which
// GetRangeFullScale gives 0.
constexpr ScaleTable NominalScale0 = {{{0.2, 2, 20, 200, 1000, 0, 0},
                                       {0.002, 0.02, 0.2, 1, 10, 0, 0},
                                       {200, 2000, 20000, 200000, 1e6, 1e7, 1e8}}};
constexpr ScaleTable NominalScale1 = {{{0.4, 4, 40, 400, 1000, 0, 0},
                                       {0.002, 0.02, 0.2, 1, 10, 0, 0},
                                       {400, 4000, 40000, 400000, 4e6, 1e8, 0}}};
// A result above 1.2 times nominal is over range. In family 0, DCV range 1 (nominal 2) accepts up
// to 2.4.
constexpr double FullScaleMargin = 1.2;

// The middle segment of the resistance ranges of 1 and 10 Mohm starts from these values instead
// of a quarter of the range.
constexpr double MidStart1M = 189989.37;
constexpr double MidStart10M = 1899885.2;

// Every layout but Short maps to MediumOffsets; callers deal with Full before calling.
const LayoutOffsets& OffsetsOf(CalLayout layout) {
    return layout == CalLayout::Short ? ShortOffsets : MediumOffsets;
}

// A little-endian double read as two 32-bit halves, low first, whose combined bits are
// reinterpreted.
double GetF64(std::span<const std::uint8_t> bytes, std::size_t offset) {
    const std::uint64_t low = le::GetU32(bytes, offset);
    const std::uint64_t high = le::GetU32(bytes, offset + 4);
    return std::bit_cast<double>(low | high << 32);
}

// The number at the start of a text, as the firmware fields are read: blanks skipped, an optional
// sign, digits and an optional fraction; 0 when there is none.
double LeadingDecimalNumber(QStringView text) {
    // Only spaces are skipped. Reading stops at the first character that fits no step, so "3a"
    // gives 3 and "ab" gives 0.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    double sign = 1;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        sign = text[i++] == QLatin1Char('-') ? -1 : 1;
    double value = 0;
    while (i < text.size() && text[i].isDigit())
        value = value * 10 + text[i++].digitValue();
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        // Each fraction digit weighs a tenth of the one before: "12.5" gives 12 + 0.5.
        double scale = 0.1;
        for (++i; i < text.size() && text[i].isDigit(); ++i, scale /= 10)
            value += scale * text[i].digitValue();
    }
    return sign * value;
}

// A whole number in a text of its own: blanks around it and a sign are allowed, nothing else.
std::optional<int> WholeNumber(QStringView text) {
    // A lone sign gives nothing; " 07 " gives 7, while "3." gives nothing because '.' is no digit.
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+') ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (!text[i].isDigit()) return std::nullopt;
        value = value * 10 + text[i].digitValue();
    }
    return text[0] == QLatin1Char('-') ? -value : value;
}

QStringView FirmwareField() {
    const QStringView idn(IdnReply);
    // The text after the reply's last comma. Without a comma, lastIndexOf gives -1 and the whole
    // reply is taken.
    return idn.mid(idn.lastIndexOf(QLatin1Char(',')) + 1);
}

// Whether the firmware doubles the top DCV and DCI ranges; nothing when its field is not numeric.
std::optional<bool> FirmwareDoubles() {
    const QStringView field = FirmwareField();
    // Two-character fields at offsets 9, 12 and 15. A field past the end of the text is empty,
    // which WholeNumber rejects.
    const auto a = WholeNumber(field.mid(9, 2));
    const auto b = WholeNumber(field.mid(12, 2));
    const auto c = WholeNumber(field.mid(15, 2));
    if (!a || !b || !c) return std::nullopt;
    // 3 and 7 double, 3 and 6 do not, and any first field above 3 does.
    return *a > 3 || (*a == 3 && *b >= 7);
}

bool ValidRange(int row, int range) {
    return row >= 0 && row < 4 && range >= 0 && range < RangesOfRow[row];
}

// The gain row of a function: DCV 0, DCI 1, both resistance functions 2; -1 for the others.
int GainRow(std::int16_t function) {
    // Both resistance functions share gain row 2, since the gain and scale tables hold three rows.
    const int row = CalibrationRow(function);
    return row == 3 ? 2 : row;
}

bool IsResistance(std::int16_t function) {
    return function == Func2WR || function == Func4WR;
}

double Table(std::size_t index) {
    return CalibrationTable[index];
}

}  // namespace

void ShowCalibrationReadError() {
    platform::ui::MsgBox(LanguageText(QStringLiteral("读取校准数据失败！"),
                                      QStringLiteral("Read calibration data failed!")),
                         platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
                         LanguageText(QStringLiteral("错误"), QStringLiteral("Error")));
}

namespace {

// Reads the image into an area of the full transfer length and unpacks it when it holds the whole
// layout; false for a failed or short read.
bool ReadCalibrationImage(const CalibrationReadPlan& plan) {
    // The area is the plan's transfer length, which can exceed the layout. Only the received bytes
    // are unpacked, and fewer than the layout's size count as a failure.
    std::vector<std::uint8_t> area(plan.transferLength);
    std::uint16_t received = 0;
    VendorIn(VendorRequest::ReadCalibration, 0, area, &received);
    if (LastVisaStatus < 0 || received < CalibrationLayoutSize(plan.layout)) return false;
    UnpackCalibrationImage(plan.layout, std::span(area).first(received));
    return true;
}

}  // namespace

void ShowConvertError() {
    platform::ui::MsgBox(LanguageText(QStringLiteral("ADC数值转换错误！"),
                                      QStringLiteral("ADC value convert error!")),
                         platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
                         LanguageText(QStringLiteral("错误"), QStringLiteral("Error")));
}

CalibrationReadPlan ChooseCalibrationLayout(const QString& idnReply) {
    constexpr std::uint16_t LongTransfer = 30000;
    constexpr std::uint16_t ShortTransfer = 3000;
    const QStringView idn(idnReply);
    // f is the reply's last 11 characters; e is how far the reply runs beyond 40 characters.
    const QStringView f = idn.right(11);
    const qsizetype e = idn.size() - 40;

    if (f != QLatin1String("03.03.33.06") && f != QLatin1String("03.03.33.JP") && e < 12) {
        // Four two-character numbers at offsets 0, 3, 6 and 9 of f, compared in order by
        // std::array's operator<. For example, 3, 3, 33, 19 is below 3, 3, 33, 20 and gives Short,
        // while 3, 3, 34, 0 gives Medium. A field that is no number reads as 0.
        const std::array<double, 4> version = {
            LeadingDecimalNumber(f.mid(0, 2)), LeadingDecimalNumber(f.mid(3, 2)),
            LeadingDecimalNumber(f.mid(6, 2)), LeadingDecimalNumber(f.mid(9, 2))};
        constexpr std::array<double, 4> FirstMedium = {3, 3, 33, 20};
        const CalLayout layout = version < FirstMedium ? CalLayout::Short : CalLayout::Medium;
        return {layout, LongTransfer};
    }
    // Reached by the two fixed endings or an e of 12 or more. At 15 or more, the two characters 5
    // from the end choose Medium below 1 and Full otherwise, both at the short length.
    if (e >= 15) {
        const double generation = LeadingDecimalNumber(idn.right(5).left(2));
        return {generation < 1 ? CalLayout::Medium : CalLayout::Full, ShortTransfer};
    }
    // What remains (an e of 12 to 14, or a fixed ending with an e below 12) is Medium at the long
    // length.
    return {CalLayout::Medium, LongTransfer};
}

std::size_t CalibrationLayoutSize(CalLayout layout) {
    return layout == CalLayout::Full ? FullSize : OffsetsOf(layout).size;
}

int CalibrationRow(std::int16_t function) {
    switch (function) {
        case FuncDCV:
            return 0;
        case FuncDCI:
            return 1;
        case Func2WR:
            return 2;
        case Func4WR:
            return 3;
        default:
            return -1;
    }
}

std::size_t CalibrationRecordIndex(int row, int range) {
    // For example, 2WR range 3 starts at 70 + 7 * 3 = 91.
    return FullRecords[row] + RecordDoubles * static_cast<std::size_t>(range);
}

std::size_t UpperThresholdIndex(int row, int range) {
    return FullUpper[row] + static_cast<std::size_t>(range);
}

std::size_t LowerThresholdIndex(int row, int range) {
    return FullLower[row] + static_cast<std::size_t>(range);
}

std::size_t GainCorrectionIndex(int row, int range) {
    // Each pair holds c at the index and k after it; ApplyGainOffsetCorrection computes k * x + c.
    return FullCorrections[row] + 2 * static_cast<std::size_t>(range);
}

void UnpackCalibrationImage(CalLayout layout, std::span<const std::uint8_t> image) {
    if (layout == CalLayout::Full) {
        // The full image is copied double by double, so it must hold FullSize bytes.
        for (std::size_t i = 0; i < CalibrationTableDoubles; ++i)
            CalibrationTable[i] = GetF64(image, 8 * i);
        return;
    }
    const LayoutOffsets& at = OffsetsOf(layout);
    for (int row = 0; row < 4; ++row) {
        for (int range = 0; range < RangesOfRow[row]; ++range) {
            const std::size_t r = static_cast<std::size_t>(range);
            const std::size_t record = at.records[row] + at.recordBytes * r;
            const std::size_t target = CalibrationRecordIndex(row, range);
            CalibrationTable[target] = GetF64(image, record);
            CalibrationTable[target + GainMidField] = GetF64(image, record + 8);
            CalibrationTable[target + GainHighField] = GetF64(image, record + 16);
            // GainLow and T2 are not written for these layouts; only ApplyCalibrationV2, used for
            // the full layout, reads them.
            CalibrationTable[target + 3] = 0;
            CalibrationTable[target + 4] = 0;
            CalibrationTable[UpperThresholdIndex(row, range)] =
                GetF64(image, at.upper[row] + 8 * r);
            const std::size_t pair = at.corrections[row] + 16 * r;
            CalibrationTable[GainCorrectionIndex(row, range)] = GetF64(image, pair);
            CalibrationTable[GainCorrectionIndex(row, range) + 1] = GetF64(image, pair + 8);
        }
    }
    CalibrationTable[FullSpare] = GetF64(image, at.spare);
    CalibrationTable[FullSpare + 1] = GetF64(image, at.spare + 8);
    CalibrationTable[ParallelResistanceIndex] = GetF64(image, at.parallel);
}

void ReadCalibrationData() {
    // Cleared before the read, so that a failed read leaves conversion on ApplyCalibrationV1.
    CalibrationLayoutFlag = FlagFalse;
    // Until the read succeeds the table holds another meter's constants, or none.
    CalibrationTableValid = false;
    VisaQuery(QStringLiteral("*IDN?"));
    // FirmwareDoubles later reads its firmware field from this reply.
    IdnReply = LastQueryReply;

    // Without an identity the layout is unknown, and reading one would misplace every constant.
    const CalibrationReadPlan plan = ChooseCalibrationLayout(IdnReply);
    if (!IdnReply.isEmpty() && ReadCalibrationImage(plan)) {
        if (plan.layout == CalLayout::Full) CalibrationLayoutFlag = FlagTrue;
        CalibrationTableValid = true;
    } else {
        ShowCalibrationReadError();
    }

    double& parallel = CalibrationTable[ParallelResistanceIndex];
    // The negated test also replaces NaN. It runs after a failed read too, so an out-of-range
    // value left in the table becomes the default.
    if (!(parallel >= 9e6 && parallel <= 11e6)) parallel = ParallelDefault;
}

bool ConvertRawSampleSilently(std::uint32_t word) {
    const std::int16_t function = DataLogConfig.MeasFunc;
    const std::int16_t range = DataLogConfig.Range;
    // With an unknown function or a range outside 0 to 6, adc stays 0, and every word but an
    // overload one then fails.
    const int row = GainRow(function);
    const bool family1 = RangeSet == 1;
    float scale = 0;
    float adc = 0;
    if (row >= 0 && range >= 0 && range < 7) {
        scale = (family1 ? ScaleGain1 : ScaleGain0)[row][range];
        adc = (family1 ? AdcGain1 : AdcGain0)[row][range];
    }

    double value = OverRangeSentinel;
    // An overload word skips all arithmetic and stores OverRangeSentinel, even without gains.
    if (!(word & OverloadBit)) {
        // Arithmetic the conversion cannot do stops it for this word: a function or range
        // without gains, a firmware field that is no number, a division by zero or a result
        // beyond the number ranges.
        if (adc == 0) return false;
        const int sign = (word & SignBit) ? -1 : 1;
        // Bit 31 gives the sign and the low 24 bits the count, times 5; a word with count 16 and
        // bit 31 set gives -80. Bits 24 to 29 are ignored.
        const std::int32_t count = sign * 5 * static_cast<std::int32_t>(word & CountMask);
        const double x = count * static_cast<double>(scale) / (adc * FullCount);

        double x1 = 0;
        if (CalibrationLayoutFlag == FlagTrue) {
            const std::optional<double> calibrated = ApplyCalibrationV2(x);
            if (!calibrated) return false;
            x1 = *calibrated;
        } else {
            x1 = ApplyCalibrationV1(x);
        }
        double x2 = ApplyGainOffsetCorrection(x1);

        if (IsResistance(function)) {
            // The 100 Mohm range is index 6 in family 0 and index 5 otherwise, the places of 1e8
            // in the two scale tables.
            if (range == (RangeSet == 0 ? 6 : 5)) {
                // The meter's input resistance lies parallel to the measured one on 100 Mohm.
                const double parallel = Table(ParallelResistanceIndex);
                if (parallel == x2) return false;
                // With a parallel resistance of 10e6, an x2 of 5e6 becomes 5e13 / 5e6 = 10e6. An
                // x2 equal to it would divide by zero, so it fails above.
                x2 = x2 * parallel / (parallel - x2);
            }
            x2 = std::fabs(x2);
        }
        // Checked before narrowing into the float CurrentSample.Value.
        if (!std::isfinite(x2) || std::fabs(x2) > std::numeric_limits<float>::max()) return false;
        // Where the full scale is 0, any positive x2 reads as over range.
        value = GetRangeFullScale(function, range) < x2 ? OverRangeSentinel : x2;
    }

    CurrentSample.ItemCode = static_cast<std::int16_t>(DataLogConfig.ItemNo + DatalogItemBase);
    CurrentSample.Value = static_cast<float>(value);
    // The time is when the meter took the reading, which only its caller knows: the poll by the
    // reading's place among those it reads, the read-out by its place in the run.
    return true;
}

bool ConvertRawSample(std::uint32_t word) {
    if (ConvertRawSampleSilently(word)) return true;
    ShowConvertError();
    return false;
}

double GetRangeFullScale(std::int16_t function, std::int16_t range) {
    const int row = GainRow(function);
    // Only families 0 and 1 have scales. DCV range 4 gives 1.2 * 1000 = 1200 in either family.
    if (row < 0 || range < 0 || range > 6 || (RangeSet != 0 && RangeSet != 1)) return 0;
    const ScaleTable& table = RangeSet == 0 ? NominalScale0 : NominalScale1;
    return FullScaleMargin * table[row][range];
}

double GetRangeNominal() {
    const int row = GainRow(DataLogConfig.MeasFunc);
    const std::int16_t range = DataLogConfig.Range;
    if (row < 0 || range < 0 || range > 6) return 0;
    // Always family 0, whatever RangeSet holds; ApplyCalibrationV2 starts its middle segment at a
    // quarter of this.
    return NominalScale0[row][range];
}

double ApplyCalibrationV1(double x) {
    const int row = CalibrationRow(DataLogConfig.MeasFunc);
    const int range = DataLogConfig.Range;
    if (!ValidRange(row, range)) return 0;
    const std::size_t record = CalibrationRecordIndex(row, range);
    // Below T1 GainMid applies, at or above it GainHigh. With T1 at 0.5, an x of 0.3 gives GainMid
    // * 0.3 + Offset.
    const double gain = x < Table(UpperThresholdIndex(row, range)) ? Table(record + GainMidField)
                                                                   : Table(record + GainHighField);
    return gain * x + Table(record);
}

std::optional<double> ApplyCalibrationV2(double x) {
    const std::optional<bool> doubles = FirmwareDoubles();
    if (!doubles) return std::nullopt;

    const std::int16_t function = DataLogConfig.MeasFunc;
    const std::int16_t range = DataLogConfig.Range;
    const int row = CalibrationRow(function);
    if (!ValidRange(row, range)) return 0.0;

    const std::size_t record = CalibrationRecordIndex(row, range);
    const double offset = Table(record);
    const double low = Table(record + GainLowField);
    const double mid = Table(record + GainMidField);
    const double high = Table(record + GainHighField);
    const double upper = Table(UpperThresholdIndex(row, range));
    const double lower = Table(LowerThresholdIndex(row, range));
    const double nominal = GetRangeNominal();

    double y = 0;
    if (!IsResistance(function)) {
        // Three segments: at or below T2 GainLow with the offset, above T1 GainHigh with the
        // offset, and in between a line starting from nominal / 4 at T2. On DCV range 1 (nominal
        // 2), an x just above T2 gives about 0.5.
        if (x <= lower)
            y = low * x + offset;
        else if (x > upper)
            y = high * x + offset;
        else
            y = (x - lower) * mid + nominal / 4;
        // Doubled ranges are DCV range 4, or range 3 in family 1, and DCI ranges 2 and 4. They are
        // multiplied only when the firmware field says so.
        const bool doubledRange = function == FuncDCV ? range == 4 || (range == 3 && RangeSet == 1)
                                                      : range == 2 || range == 4;
        if (*doubles && doubledRange) y *= 2;
    } else {
        // Unlike the other functions, an x equal to T2 takes GainHigh here, not GainLow.
        double start = nominal / 4;
        if (nominal == 1e6) start = MidStart1M;
        if (nominal == 1e7) start = MidStart10M;
        if (x < lower)
            y = low * x + offset;
        else if (x == lower || x > upper)
            y = high * x + offset;
        else
            y = (x - lower) * mid + start;
    }
    return y;
}

double ApplyGainOffsetCorrection(double x) {
    const int row = CalibrationRow(DataLogConfig.MeasFunc);
    const int range = DataLogConfig.Range;
    if (!ValidRange(row, range)) return 0;
    const std::size_t pair = GainCorrectionIndex(row, range);
    // The correction uses the pair of the datalog function and range: k * x + c.
    return Table(pair + 1) * x + Table(pair);
}
