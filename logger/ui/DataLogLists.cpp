/*
 * Holds the fixed tables and stateless helpers behind the datalog dialog: the measuring functions
 * in list order, the range lists per function keyword and range family, a parser for the number at
 * the start of typed text, the clamping rule for the end time and end count with its notice text,
 * the end-time check for slow rates and the split of seconds into hours, minutes and seconds.
 * Beyond the static tables nothing is kept, so the dialog can call these in any order.
 */
#include "logger/ui/DataLogLists.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "platform/numbers/Rounding.h"

#include <array>
#include <cmath>

namespace {

// The order here is the order of the function list; DataLogFunctionEntry maps a function code back
// to its position.
constexpr std::array<std::int16_t, 4> kFunctions = {FuncDCV, FuncDCI, Func2WR, Func4WR};

struct RangeList {
    const char* keyword;
    std::array<QStringList, 2> byRangeSet;
    int chosen;  // the entry selected when the list is built
};

const std::array<RangeList, 4>& RangeLists() {
    static const QStringList resistance0 = {"200ohm", "2Kohm",  "20Kohm", "200Kohm",
                                            "1Mohm",  "10Mohm", "100Mohm"};
    // The second family has one resistance range fewer.
    static const QStringList resistance1 = {"400ohm",  "4Kohm", "40Kohm",
                                            "400Kohm", "4Mohm", "100Mohm"};
    static const QStringList current = {"2mA", "20mA", "200mA", "1A", "10A"};
    // The defaults select 2V or 4V for DCV, 200mA for DCI and the first range for both resistance
    // functions.
    static const std::array<RangeList, 4> lists = {{
        {"DCV",
         {QStringList{"200mV", "2V", "20V", "200V", "1000V"},
          QStringList{"400mV", "4V", "40V", "400V", "1000V"}},
         1},
        {"DCI", {current, current}, 2},
        {"2WR", {resistance0, resistance1}, 0},
        {"4WR", {resistance0, resistance1}, 0},
    }};
    return lists;
}

// Matching is exact and case-sensitive; an unknown keyword gives null.
const RangeList* FindRangeList(const QString& keyword) {
    for (const RangeList& list : RangeLists())
        if (keyword == QLatin1String(list.keyword)) return &list;
    return nullptr;
}

// Reading intervals of the rates slower than one a second; the faster ones take any end time.
constexpr std::array<std::int32_t, 4> kSlowIntervals = {600, 300, 60, 10};

}  // namespace

QStringList DataLogFunctionEntries() {
    QStringList entries;
    for (std::int16_t function : kFunctions)
        entries << MeasFunctionName(function);
    return entries;
}

// Gives -1 for a function not in the table.
int DataLogFunctionEntry(std::int16_t function) {
    for (std::size_t i = 0; i < kFunctions.size(); ++i)
        if (kFunctions[i] == function) return static_cast<int>(i);
    return -1;
}

// An unknown keyword, or a range family other than 0 or 1, gives an empty list.
QStringList DataLogRangeEntries(const QString& keyword, std::int16_t rangeSet) {
    const RangeList* list = FindRangeList(keyword);
    if (!list || (rangeSet != 0 && rangeSet != 1)) return {};
    return list->byRangeSet[rangeSet];
}

int DataLogDefaultRange(const QString& keyword) {
    const RangeList* list = FindRangeList(keyword);
    return list ? list->chosen : 0;
}

// Reads the longest leading decimal number after trimming: optional sign, ASCII digits, an
// optional fraction, and an exponent only when it has digits. "12.5s" gives 12.5, "-3e2x" gives
// -300, "1e" gives 1 and ".5" gives 0.5; text with no digits such as "." or "abc" gives 0, and so
// does an overflow such as "1e999".
double LeadingDecimalNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    const auto digitsFrom = [&](qsizetype i) {
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            ++i;
        return i;
    };
    if (end < t.size() && (t[end] == QLatin1Char('+') || t[end] == QLatin1Char('-'))) ++end;
    const qsizetype intStart = end;
    end = digitsFrom(end);
    bool digits = end > intStart;
    if (end < t.size() && t[end] == QLatin1Char('.')) {
        const qsizetype fracEnd = digitsFrom(end + 1);
        digits = digits || fracEnd > end + 1;
        end = fracEnd;
    }
    if (!digits) return 0;
    if (end < t.size() && (t[end] == QLatin1Char('e') || t[end] == QLatin1Char('E'))) {
        qsizetype e = end + 1;
        if (e < t.size() && (t[e] == QLatin1Char('+') || t[e] == QLatin1Char('-'))) ++e;
        const qsizetype expEnd = digitsFrom(e);
        if (expEnd > e) end = expEnd;
    }
    const double value = t.left(end).toDouble();
    return std::isfinite(value) ? value : 0;
}

// The sign is dropped and the limit is tested before rounding half to even. With limit 1000,
// "1500" gives 1000 with the maximum notice, "0.4" rounds to 0 and gives 1 with the minimum
// notice, "2.5" gives 2 and "-7" gives 7 without a notice.
EntryResult ApplyEntryRule(const QString& text, std::int32_t limit) {
    const double value = std::fabs(LeadingDecimalNumber(text));
    if (value > limit) return {limit, EntryResult::Notice::Max};
    const double rounded = platform::numbers::RoundHalfEven(value);
    if (rounded < 1) return {1, EntryResult::Notice::Min};
    return {static_cast<std::int32_t>(rounded), EntryResult::Notice::None};
}

// Language 0 gives the Chinese text, any other the English; a Max result with limit 3600 in
// seconds reads "Max is 3600s!". No notice gives an empty string.
QString EntryNotice(const EntryResult& result, std::int32_t limit, bool seconds,
                    std::uint8_t language) {
    const bool english = language != 0;
    const QString unit = seconds ? QStringLiteral("s") : QString();
    switch (result.Shown) {
        case EntryResult::Notice::Max:
            return (english ? QStringLiteral("Max is ") : QStringLiteral("最大值为")) +
                   QString::number(limit) + unit + QLatin1Char('!');
        case EntryResult::Notice::Min:
            return (english ? QStringLiteral("Min is ") : QStringLiteral("最小值为")) +
                   QStringLiteral("1") + unit + QLatin1Char('!');
        case EntryResult::Notice::None:
            break;
    }
    return {};
}

// An end time of 0 is refused. Rate indices 0 to 3 need a multiple of their interval, so rate 2
// takes 120 but not 90; any other index takes every non-zero end time.
bool IsEndTimeAccepted(std::int32_t endTime, std::int16_t rateIndex) {
    if (endTime == 0) return false;
    if (rateIndex < 0 || rateIndex >= static_cast<int>(kSlowIntervals.size())) return true;
    return endTime % kSlowIntervals[rateIndex] == 0;
}

// Hours are not wrapped at 24: 3725 gives 1, 2, 5 and 90000 gives 25, 0, 0.
HmsParts SplitSeconds(std::int32_t seconds) {
    return {seconds / 3600, seconds / 60 % 60, seconds % 60};
}
