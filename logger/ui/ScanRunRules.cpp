/*
 * Converts between the dialog's widgets and stored values using Qt value types only. Loop counts
 * are clamped and rounded, and stored times are split into days and a time of day from a fixed
 * epoch using floor division.
 */
#include "logger/ui/ScanRunRules.h"

#include "logger/ui/DataLogLists.h"
#include "platform/numbers/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;

// Seconds always count from here, whatever day a picker shows.
QDate Epoch() {
    return QDate(1980, 1, 1);
}

}  // namespace

std::int32_t NormaliseLoopCount(const QString& text) {
    // "-7" gives 7, "2.5" gives 2, "3.5" gives 4, "0.4" gives 1 and "250" gives 100.
    const double x = std::fabs(LeadingDecimalNumber(text));
    if (x < MinLoopCount) return MinLoopCount;
    if (x > MaxLoopCount) return MaxLoopCount;
    return static_cast<std::int32_t>(platform::numbers::RoundHalfEven(x));
}

QDate FirstPickerDate() {
    return Epoch();
}

QDate LastPickerDate() {
    return QDate(2045, 1, 1);
}

QDate PickerDate(std::int32_t seconds) {
    // FloorDiv rounds toward minus infinity, so -1 gives 1979-12-31, and PickerTime gives 23:59:59
    // rather than a negative time.
    return Epoch().addDays(platform::numbers::FloorDiv(seconds, kSecondsPerDay));
}

QTime PickerTime(std::int32_t seconds) {
    const auto ofDay = static_cast<std::int32_t>(
        seconds - platform::numbers::FloorDiv(seconds, kSecondsPerDay) * kSecondsPerDay);
    return QTime(ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
}

std::int32_t PickedSeconds(const QDate& date, const QTime& time) {
    const qint64 days = Epoch().daysTo(date);
    const qint64 total =
        days * kSecondsPerDay + time.hour() * 3600 + time.minute() * 60 + time.second();
    // 1980-01-02 01:00:00 gives 86400 + 3600 = 90000; earlier dates give 0.
    return static_cast<std::int32_t>(std::clamp<qint64>(total, 0, INT32_MAX));
}
