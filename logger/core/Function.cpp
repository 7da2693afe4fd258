#include "logger/core/Function.h"

#include "platform/numbers/Rounding.h"
#include "platform/time/Clock.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace {

// The micro prefix. Capacitance readings come in microfarads and their limits are kept in farads.
constexpr double Micro = 0.000001;

using Labels = std::span<const char* const>;

constexpr const char* kMeasFunctionNames[] = {"DCV",    "ACV",   "DCI",   "ACI",   "2WR",
                                              "4WR",    "CONTI", "DIODE", "RATIO", "FREQ",
                                              "PERIOD", "CAP",   "SENSOR"};

constexpr const char* kSampleRateNames[] = {"1Sa/10min", "1Sa/5min", "1Sa/min", "1Sa/10s", "1Sa/s",
                                            "10Sa/s",    "50Sa/s",   "100Sa/s", "833Sa/s", "1kSa/s",
                                            "5kSa/s",    "10kSa/s",  "50kSa/s"};

// Range labels after AUTO, by range family.
constexpr const char* kDcv0[] = {"DCV200mV", "DCV2V", "DCV20V", "DCV200V", "DCV1000V"};
constexpr const char* kDcv1[] = {"DCV400mV", "DCV4V", "DCV40V", "DCV400V", "DCV1000V"};
constexpr const char* kAcv[] = {"ACV200mV", "ACV2V", "ACV20V", "ACV200V", "ACV750V"};
constexpr const char* kDci[] = {"DCI2mA", "DCI20mA", "DCI200mA", "DCI1A", "DCI10A"};
constexpr const char* kAci[] = {"ACI20mA", "ACI200mA", "ACI1A", "ACI10A"};
constexpr const char* kRes0[] = {"Resistance200ohm",  "Resistance2Kohm", "Resistance20Kohm",
                                 "Resistance200Kohm", "Resistance1Mohm", "Resistance10Mohm",
                                 "Resistance100Mohm"};
// The second family has one resistance range fewer; its last position repeats 100 Mohm.
constexpr const char* kRes1[] = {"Resistance400ohm",  "Resistance4Kohm", "Resistance40Kohm",
                                 "Resistance400Kohm", "Resistance4Mohm", "Resistance100Mohm",
                                 "Resistance100Mohm"};
constexpr const char* kCap0[] = {"CAP2nF", "CAP20nF", "CAP200nF", "CAP2uF", "CAP20uF", "CAP200uF"};
constexpr const char* kCap1[] = {"CAP4nF", "CAP40nF", "CAP400nF", "CAP4uF", "CAP40uF", "CAP200uF"};

// Functions that measure without a range choice.
bool IsAutoOnly(std::int16_t function) {
    return function == FuncCONTI || function == FuncDIODE || function == FuncRATIO ||
           function == FuncSENSOR;
}

Labels RangeLabels(std::int16_t function, int family) {
    switch (function) {
        case FuncDCV:
            return family == 0 ? Labels(kDcv0) : Labels(kDcv1);
        case FuncACV:
        case FuncFREQ:
        case FuncPERIOD:
            return kAcv;
        case FuncDCI:
            return kDci;
        case FuncACI:
            return kAci;
        case Func2WR:
        case Func4WR:
            return family == 0 ? Labels(kRes0) : Labels(kRes1);
        case FuncCAP:
            return family == 0 ? Labels(kCap0) : Labels(kCap1);
        default:
            return {};
    }
}

constexpr const char* kDigits4[] = {"4 1/2", "5 1/2", "6 1/2"};
constexpr const char* kDigits3[] = {"3 1/2", "4 1/2", "5 1/2"};
constexpr const char* kDigits34[] = {"3 3/4", "4 3/4", "5 3/4"};

Labels ResolutionLabels(std::int16_t function, int family) {
    switch (function) {
        case FuncDCV:
        case Func2WR:
        case Func4WR:
        case FuncDIODE:
        case FuncCAP:
        case FuncSENSOR:
            return family == 0 ? Labels(kDigits4) : Labels(kDigits34);
        case FuncDCI:
            return family == 0 ? Labels(kDigits4) : Labels(kDigits3);
        case FuncACV:
        case FuncACI:
            return kDigits3;
        default:
            return {};
    }
}

QString LabelAt(Labels labels, int index) {
    if (index < 0 || index >= static_cast<int>(labels.size())) return {};
    return QString::fromLatin1(labels[index]);
}

std::function<void()>& AlarmBeep() {
    static std::function<void()> beep = [] {
        if (qApp) QApplication::beep();
    };
    return beep;
}

// A scan task's kind and row from its item code.
void ScanItemSlot(std::int16_t itemCode, int& kind, int& row) {
    if (itemCode >= 500) {
        kind = KindTimer;
        row = itemCode - 500;
    } else if (itemCode >= 400) {
        kind = KindExt;
        row = itemCode - 400;
    } else if (itemCode >= 300) {
        kind = KindManual;
        row = itemCode - 300;
    } else {
        kind = KindAuto;
        row = itemCode - 200;
    }
}

bool IsTaskRow(int row) {
    return row >= 0 && row < MaxTaskCount;
}

}  // namespace

QString ChannelKey(std::int16_t channel) {
    return QStringLiteral("CH") + QString::number(channel + 800);
}

QString GroupKey(std::int16_t group) {
    return QStringLiteral("Gp") + QString::number(group + 700);
}

QString MeasFunctionName(std::int16_t function) {
    return LabelAt(kMeasFunctionNames, function);
}

std::uint8_t DataLogMeasIndexToFunction(std::int16_t index) {
    switch (index) {
        case 1:
            return FuncDCI;
        case 2:
            return Func2WR;
        case 3:
            return Func4WR;
        default:
            return FuncDCV;
    }
}

QString RangeName(std::int16_t function, std::int16_t range) {
    if (function < 0 || function >= MeasFunctionCount) return {};
    if (RangeSet != 0 && RangeSet != 1) return {};
    const bool datalog = ProjectType == ProjectModeDatalog;
    const int position = datalog ? range + 1 : range;
    if (IsAutoOnly(function) || position == 0) return QStringLiteral("AUTO");
    // Naming a range never changes the settings that hold it: the tree, the lists and the graphs
    // all call this while they draw.
    return LabelAt(RangeLabels(function, RangeSet), position - 1);
}

QString ResolutionName(std::int16_t resolution, std::int16_t function) {
    if (RangeSet != 0 && RangeSet != 1) return {};
    return LabelAt(ResolutionLabels(function, RangeSet), resolution);
}

QString SampleRateName(std::int16_t rateIndex) {
    return LabelAt(kSampleRateNames, rateIndex);
}

QString TaskKindName(std::int16_t kind) {
    static constexpr const char* names[] = {"AUTO", "MANUAL", "EXT_TRIGGER", "TIMER"};
    return LabelAt(names, kind);
}

QString TaskStateName(std::uint8_t state) {
    static constexpr const char* names[] = {"Waiting", "Running", "Over", "Idle"};
    return LabelAt(names, state);
}

QString TaskKindText(std::int16_t kind) {
    // The kinds as the task list's tabs name them.
    static constexpr const char* chinese[] = {"自动", "手动", "外触发", "定时"};
    if (LanguageIndex != 0) return TaskKindName(kind);
    return kind >= 0 && kind < 4 ? QString::fromUtf8(chinese[kind]) : QString();
}

QString TaskStateText(std::uint8_t state) {
    static constexpr const char* chinese[] = {"等待", "运行", "结束", "空闲"};
    if (LanguageIndex != 0) return TaskStateName(state);
    return state < 4 ? QString::fromUtf8(chinese[state]) : QString();
}

int MaxRangePosition(std::int16_t function) {
    if (function < 0 || function >= MeasFunctionCount || IsAutoOnly(function)) return 0;
    return static_cast<int>(
        std::max(RangeLabels(function, 0).size(), RangeLabels(function, 1).size()));
}

std::optional<float> ApplyUnitPrefix(float value, const QString& unit) {
    qsizetype first = 0;
    while (first < unit.size() && unit[first] == QLatin1Char(' '))
        ++first;
    double factor = 1;
    if (first < unit.size()) {
        switch (unit[first].unicode()) {
            case 'p':
                factor = 1e-12;
                break;
            case 'n':
                factor = 1e-9;
                break;
            case 'u':
                factor = Micro;
                break;
            case 'm':
                factor = 0.001;
                break;
            case 'k':
            case 'K':
                factor = 1000;
                break;
            case 'M':
                factor = 1e6;
                break;
            default:
                break;
        }
    }
    const float product = static_cast<float>(static_cast<double>(value) * factor);
    if (std::isfinite(value) && !std::isfinite(product)) return std::nullopt;
    return product;
}

void ScaleForDisplay(float value, const QString& keyword) {
    const double v = value;
    auto set = [](std::uint8_t prefix, double shown) {
        DisplayPrefix = prefix;
        DisplayValue = static_cast<float>(shown);
    };
    if (keyword == QLatin1String("DCV") || keyword == QLatin1String("ACV") ||
        keyword == QLatin1String("DCI") || keyword == QLatin1String("ACI")) {
        if (value < 1.0f)
            set(0, v * 1000);
        else
            set(1, v);
    } else if (keyword == QLatin1String("FREQ") || keyword == QLatin1String("2WR") ||
               keyword == QLatin1String("4WR")) {
        if (value < 1000.0f)
            set(0, v);
        else if (value < 1e6f)
            set(1, v / 1000);
        else
            set(2, v / 1e6);
    } else if (keyword == QLatin1String("PERIOD")) {
        if (value < 0.001f)
            set(0, v * 1e6);
        else if (value < 1.0f)
            set(1, v * 1000);
        else
            set(2, v);
    } else if (keyword == QLatin1String("CAP")) {
        if (value < 1e-9f)
            set(0, std::nearbyint(v * 1e12 * 1000) / 1000);
        else if (value < 1e-6f)
            set(1, v * 1e9);
        else if (value < 1.0f)
            set(2, v * 1e6);
        else
            set(3, v);
    }
}

float FiniteReading(float reading) {
    return std::isfinite(reading) ? reading : PlusOverloadValue;
}

QString LimitVerdict(float reading, const TaskParams& p) {
    reading = FiniteReading(reading);
    if (p.UpLimitOn == 0 && p.DnLimitOn == 0) return {};

    QString verdict;
    if (p.UpLimitOn == 1 && (reading > p.UpLimit || reading == PlusOverloadValue))
        verdict = QStringLiteral("+OVLD");
    else if (p.DnLimitOn == 1 && ((reading < p.DnLimit && reading != PlusOverloadValue) ||
                                  reading == MinusOverloadValue))
        verdict = QStringLiteral("-OVLD");
    else
        verdict = QStringLiteral("PASS");

    if (verdict != QLatin1String("PASS") && BeepOnAlarm == FlagTrue && AlarmBeep()) AlarmBeep()();
    return verdict;
}

QString LimitCheck(float reading, std::int16_t itemCode) {
    int kind = 0;
    int row = 0;
    ScanItemSlot(itemCode, kind, row);
    if (itemCode < ScanItemBase || !IsTaskRow(row)) return {};
    return LimitVerdict(reading, Tasks[kind][row].Params);
}

QString ScanLimitVerdict(float reading, const TaskParams& limits, bool capacitance) {
    reading = FiniteReading(reading);
    // Scaled as the task editor scales a limit typed in uF, and narrowed once, so that a reading
    // at its limit meets it.
    if (capacitance && reading >= OverRangeThreshold)
        reading = static_cast<float>(static_cast<double>(reading) * Micro);
    return LimitVerdict(reading, limits);
}

QString ScanLimitCheck(float reading, std::int16_t itemCode, bool capacitance) {
    return ScanLimitVerdict(reading, GetTaskRecord(itemCode).Params, capacitance);
}

QString ReadingUnit(std::int16_t function) {
    switch (function) {
        case FuncDCV:
        case FuncACV:
        case FuncDIODE:
            return QStringLiteral("V");
        case FuncDCI:
        case FuncACI:
            return QStringLiteral("A");
        case Func2WR:
        case Func4WR:
        case FuncCONTI:
            return QStringLiteral("ohm");
        case FuncRATIO:
        case FuncSENSOR:
            return QStringLiteral(" ");
        case FuncFREQ:
            return QStringLiteral("Hz");
        case FuncPERIOD:
            return QStringLiteral("s");
        case FuncCAP:
            return QStringLiteral("uF");
        default:
            return {};
    }
}

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t PowersOfTen[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL,
                                         1000000000000000000ULL,
                                         10000000000000000000ULL};

constexpr int ReadingDecimals = 7;
// Singles below 2^-25 have a shortest decimal below 5e-8, which is zero at seven places. From
// 2^23 on they are whole numbers, written whole.
constexpr int SmallestExactExponent = 102;
constexpr int FirstWholeExponent = 150;
constexpr int LastWholeExponent = FirstWholeExponent + 39;
// 4 * 2^24 * 10^k stays within 64 bits up to here.
constexpr int NarrowDecimals = 11;

// A single is m * 2^-shift with 2^23 <= m < 2^24; the decimals that read back as it lie less than
// half a step of 2^-shift on either side of it (a quarter below a power of two), or just that far
// when m is even. Places of 10^-k narrower than the narrowest span surely hold such a decimal:
// the search for the fewest places begins there.
constexpr auto SureDecimals = [] {
    std::array<int, FirstWholeExponent - SmallestExactExponent + 1> sure{};
    for (std::size_t shift = 1; shift < sure.size(); ++shift) {
        int k = 0;
        while (Wide{3} * PowersOfTen[k] <= Wide{4} << shift)
            ++k;
        sure[shift] = k;
    }
    return sure;
}();

struct Single {
    std::uint64_t mantissa;
    int shift;
    std::uint64_t below;  // 2, or 1 at a power of two: the span below, in quarter steps
    bool boundsIn;
};

// The fewest places, from k down, that hold a decimal reading back as the single, and the one
// of them nearest it as a count of 10^-k; false when k places hold none. The single and its span
// are scaled by 4 * 2^shift * 10^k to be whole numbers.
template <typename Int>
bool Shortest(const Single& single, int& k, std::uint64_t& digits) {
    const int scaleBits = single.shift + 2;
    const Int power = PowersOfTen[k];
    const Int value = Int{single.mantissa * 4} * power;
    const Int outside = single.boundsIn ? 0 : 1;
    // In counts of 10^-k: the last below the span, and the last within it.
    std::uint64_t low =
        static_cast<std::uint64_t>((value - single.below * power + outside - 1) >> scaleBits);
    std::uint64_t high = static_cast<std::uint64_t>((value + 2 * power - outside) >> scaleBits);
    if (high <= low) return false;
    const std::uint64_t under = static_cast<std::uint64_t>(value >> scaleBits);
    const Int rest = value & ((Int{1} << scaleBits) - 1);
    // A place fewer holds one as long as a multiple of ten lies in the span. Each digit dropped
    // rounds to the nearest; of two equally near, the even one.
    if (high / 100 > low / 100) {
        // Two places fewer or more: rare enough to go digit by digit.
        std::uint64_t nearest = under;
        int dropped = 0;
        while (high / 10 > low / 10) {
            high /= 10;
            low /= 10;
            nearest /= 10;
            ++dropped;
        }
        k -= dropped;
        const std::uint64_t cut = under - nearest * PowersOfTen[dropped];
        const std::uint64_t half = PowersOfTen[dropped] / 2;
        const bool up = cut > half || (cut == half && (rest != 0 || (nearest & 1) != 0));
        digits = nearest + (up ? 1 : 0);
        return true;
    }
    // None or one: both are worked out and one taken, which costs less than guessing which.
    const Int half = Int{1} << (scaleBits - 1);
    const auto bit = [](bool b) { return static_cast<std::uint64_t>(b); };
    const std::uint64_t kept = under + (bit(rest > half) | (bit(rest == half) & (under & 1)));
    const std::uint64_t tens = under / 10;
    const std::uint64_t last = under - tens * 10;
    const std::uint64_t dropped =
        tens + (bit(last > 5) | (bit(last == 5) & (bit(rest != 0) | (tens & 1))));
    const bool one = high / 10 > low / 10;
    digits = one ? dropped : kept;
    k -= one ? 1 : 0;
    return true;
}

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* WritePair(std::uint32_t pair, char* out) {
    std::memcpy(out, DigitPairs + 2 * pair, 2);
    return out + 2;
}

char* WriteFixed(bool negative, std::uint64_t whole, std::uint32_t decimals, char* out) {
    if (negative) *out++ = '-';
    if (whole < 10)
        *out++ = static_cast<char>('0' + whole);
    else if (whole < 100)
        out = WritePair(static_cast<std::uint32_t>(whole), out);
    else
        out = std::to_chars(out, out + 24, whole).ptr;
    *out++ = '.';
    const std::uint32_t high = decimals / 10000;
    const std::uint32_t low = decimals % 10000;
    *out++ = static_cast<char>('0' + high / 100);
    out = WritePair(high % 100, out);
    out = WritePair(low / 100, out);
    return WritePair(low % 100, out);
}

char* ReadingNumberGeneral(float reading, char* buffer) {
    constexpr int Decimals = 7;
    // The shortest decimal that reads back as the reading is the reading's own value; it is cut
    // to seven decimals as a decimal, rounding half away from zero, never through a double.
    char* end = std::to_chars(buffer, buffer + ReadingNumberSize, reading == 0 ? 0.0f : reading,
                              std::chars_format::fixed)
                    .ptr;
    char* point = buffer;
    while (point < end && *point != '.')
        ++point;
    if (point == end) *end++ = '.';
    const auto fractionDigits = static_cast<int>(end - point - 1);
    if (fractionDigits <= Decimals) {
        for (int i = fractionDigits; i < Decimals; ++i)
            *end++ = '0';
        return end;
    }
    char* out = point + 1 + Decimals;
    if (*out < '5') return out;
    // Carry the rounding up through the digits, past the point.
    for (auto i = out - buffer - 1; i >= 0 && buffer[i] != '-'; --i) {
        if (buffer[i] == '.') continue;
        if (buffer[i] != '9') {
            ++buffer[i];
            return out;
        }
        buffer[i] = '0';
    }
    // Every digit was a 9: one more digit in front of them.
    char* first = buffer[0] == '-' ? buffer + 1 : buffer;
    std::copy_backward(first, out, out + 1);
    *first = '1';
    return out + 1;
}

}  // namespace

char* ReadingNumber(float reading, char* buffer) {
    // Most readings take the way below: the fewest decimals that read back as the single are
    // found in whole numbers, without writing out and rereading its shortest text.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &reading, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (exponent < SmallestExactExponent)
        return WriteFixed(negative && (exponent != 0 || fraction != 0), 0, 0, buffer);
    const std::uint64_t mantissa = fraction | 0x800000;
    if (exponent >= FirstWholeExponent) {
        if (exponent > LastWholeExponent) return ReadingNumberGeneral(reading, buffer);
        return WriteFixed(negative, mantissa << (exponent - FirstWholeExponent), 0, buffer);
    }

    const int shift = FirstWholeExponent - exponent;
    const Single single{mantissa, shift, fraction == 0 ? 1u : 2u, (mantissa & 1) == 0};
    int k = SureDecimals[static_cast<std::size_t>(shift)];
    std::uint64_t digits = 0;
    const bool found = k <= NarrowDecimals ? Shortest<std::uint64_t>(single, k, digits)
                                           : Shortest<Wide>(single, k, digits);
    if (!found) return ReadingNumberGeneral(reading, buffer);

    std::uint64_t tenMillionths = 0;
    if (k <= ReadingDecimals) {
        tenMillionths = digits * PowersOfTen[ReadingDecimals - k];
    } else {
        // Cut to seven places, half away from zero, as the decimal text would be.
        const std::uint64_t cut = PowersOfTen[k - ReadingDecimals];
        tenMillionths = digits / cut + (digits % cut >= cut / 2 ? 1 : 0);
    }
    return WriteFixed(negative, tenMillionths / PowersOfTen[ReadingDecimals],
                      static_cast<std::uint32_t>(tenMillionths % PowersOfTen[ReadingDecimals]),
                      buffer);
}

QString ReadingText(float reading, std::int16_t function) {
    reading = FiniteReading(reading);
    if (reading < OverRangeThreshold)
        return function == FuncCONTI || function == FuncDIODE ? QStringLiteral("OPEN")
                                                              : QStringLiteral("Over Range");
    char buffer[ReadingNumberSize];
    const char* end = ReadingNumber(reading, buffer);
    QString text = QString::fromLatin1(buffer, end - buffer);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text + ReadingUnit(function);
}

TaskRecord GetTaskRecord(std::int16_t itemCode) {
    if (itemCode < ScanItemBase) return {};
    int kind = 0;
    int row = 0;
    ScanItemSlot(itemCode, kind, row);
    if (!IsTaskRow(row)) return {};
    return Tasks[kind][row];
}

void SetAlarmBeep(std::function<void()> beep) {
    AlarmBeep() = std::move(beep);
}

// ---------------------------------------------------------------------------------------------

namespace {

using platform::numbers::FloorDiv;

constexpr std::int64_t kSecondsPerDay = 86400;
// Day 0 of the date values, 1899-12-30, counted from 1970-01-01.
constexpr std::int64_t kDateValueEpochDays = -25569;

// Date values keep the day in the whole part and the time of day in the fraction, also for days
// before day 0 (the fraction is then subtracted).
double MakeDateValue(std::int64_t day, std::int64_t secondOfDay) {
    const double fraction = static_cast<double>(secondOfDay) / kSecondsPerDay;
    return day >= 0 ? day + fraction : day - fraction;
}

// The day and the second of the day of a date value, to the nearest second.
void SplitDateValue(double date, std::int64_t& day, std::int64_t& secondOfDay) {
    day = static_cast<std::int64_t>(std::trunc(date));
    secondOfDay = std::llround(std::fabs(date - static_cast<double>(day)) * kSecondsPerDay);
    if (secondOfDay >= kSecondsPerDay) {
        ++day;
        secondOfDay -= kSecondsPerDay;
    }
}

bool IsValidDate(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    if (hour > 23 || minute > 59 || second > 59) return false;
    const int nextYear = month == 12 ? year + 1 : year;
    const int nextMonth = month == 12 ? 1 : month + 1;
    const std::int64_t monthDays = platform::time::DaysFromCivil(nextYear, nextMonth, 1) -
                                   platform::time::DaysFromCivil(year, month, 1);
    return day <= monthDays;
}

}  // namespace

CivilDateTime ToCivil(double date) {
    std::int64_t day = 0;
    std::int64_t secondOfDay = 0;
    SplitDateValue(date, day, secondOfDay);
    CivilDateTime c;
    platform::time::CivilFromDays(day + kDateValueEpochDays, c.year, c.month, c.day);
    c.hour = static_cast<int>(secondOfDay / 3600);
    c.minute = static_cast<int>(secondOfDay / 60 % 60);
    c.second = static_cast<int>(secondOfDay % 60);
    return c;
}

double DateTimeToSeconds(double date, double hours, double minutes, double seconds) {
    const double days = std::trunc(date) - DateValue1980;
    return days * kSecondsPerDay + hours * 3600 + minutes * 60 + seconds;
}

std::int32_t HmsToSeconds(double hours, double minutes, double seconds) {
    const double total = std::nearbyint(hours * 3600 + minutes * 60 + seconds);
    if (!(total >= std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (total > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(total);
}

double SecondsToDate(std::int32_t seconds) {
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    return MakeDateValue(static_cast<std::int64_t>(DateValue1980) + days,
                         seconds - days * kSecondsPerDay);
}

double PartsToDate(std::int16_t& year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                   std::uint8_t minute, std::uint8_t second) {
    if (year < 256) year = static_cast<std::int16_t>(year + 2000);
    if (!IsValidDate(year, month, day, hour, minute, second)) return 0;
    const std::int64_t dayNumber =
        platform::time::DaysFromCivil(year, month, day) - kDateValueEpochDays;
    return MakeDateValue(dayNumber, hour * 3600 + minute * 60 + second);
}

void DateToTimeRecord(double date) {
    const CivilDateTime c = ToCivil(date);
    InstrumentTime.Year = static_cast<std::int16_t>(c.year);
    InstrumentTime.Month = static_cast<std::uint8_t>(c.month);
    InstrumentTime.Day = static_cast<std::uint8_t>(c.day);
    InstrumentTime.Hour = static_cast<std::uint8_t>(c.hour);
    InstrumentTime.Minute = static_cast<std::uint8_t>(c.minute);
    InstrumentTime.Second = static_cast<std::uint8_t>(c.second);
}

QString DateTimeText(double date) {
    const CivilDateTime c = ToCivil(date);
    const QDate civilDate(c.year, c.month, c.day);
    const QTime civilTime(c.hour, c.minute, c.second);

    // Date values carry no time zone, so the zone that a long time format may name is left out.
    const QLocale locale;
    QString timeFormat;
    bool quoted = false;
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) timeFormat += c;
    }
    return locale.toString(civilDate, QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(civilTime, timeFormat.simplified());
}

double CurrentDateValue() {
    return DateValueAt(platform::time::Now());
}

double DateValueAt(std::int64_t civilMs) {
    const std::int64_t seconds = FloorDiv(civilMs, 1000);
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    return MakeDateValue(days - kDateValueEpochDays, seconds - days * kSecondsPerDay);
}

std::int32_t PresentSeconds() {
    const std::int64_t seconds = FloorDiv(platform::time::Now(), 1000);
    const std::int64_t since1980 =
        seconds - platform::time::DaysFromCivil(1980, 1, 1) * kSecondsPerDay;
    return static_cast<std::int32_t>(since1980);
}
