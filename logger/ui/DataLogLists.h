#pragma once

// The rules behind the datalog settings dialog's dependent lists and entry boxes, free of
// widgets: which ranges a function offers in each range family, how a typed end time or end count
// is brought within its limits, and which end times OK accepts. The rates a range allows are the
// core's (DataLogHead.h), since the project reader holds a stored datalog to them too.

#include <QString>
#include <QStringList>

#include <cstdint>

// The entries of the dialog's function list and their measurement codes, in list order.
QStringList DataLogFunctionEntries();
// The list entry of a function code; -1 for a function the dialog does not offer.
int DataLogFunctionEntry(std::int16_t function);

// The ranges of a function keyword ("DCV", "DCI", "2WR", "4WR") in a range family (0 or 1), and
// the entry chosen when the list is built. An unknown keyword or family gives no ranges.
QStringList DataLogRangeEntries(const QString& keyword, std::int16_t rangeSet);
int DataLogDefaultRange(const QString& keyword);

// The leading decimal number of a trimmed text (sign, digits, a fraction, an exponent); 0 when the
// text does not start with one.
double LeadingDecimalNumber(const QString& text);

// What the entry rule made of a typed end time or end count.
struct EntryResult {
    enum class Notice { None, Max, Min };
    std::int32_t Value = 1;
    Notice Shown = Notice::None;
};
// The absolute value of the leading number, held within 1..limit and rounded.
EntryResult ApplyEntryRule(const QString& text, std::int32_t limit);
// "Max is 41s!" and the like, in the chosen language (0 Chinese, 1 English).
QString EntryNotice(const EntryResult& result, std::int32_t limit, bool seconds,
                    std::uint8_t language);

// OK's test of an end time when the run stops after a time: not 0 and, at the rates slower than
// one a second, a whole number of reading intervals.
bool IsEndTimeAccepted(std::int32_t endTime, std::int16_t rateIndex);

// The longest trigger delay OK accepts, in seconds.
constexpr std::int32_t MaxTriggerDelay = 3600;

// Seconds in the hours, minutes and seconds of the wheels, and back.
struct HmsParts {
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;

    bool operator==(const HmsParts&) const = default;
};
HmsParts SplitSeconds(std::int32_t seconds);
