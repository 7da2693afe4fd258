/*
 * Implements the real clock over clock_gettime and Qt's local-time conversion, a virtual clock
 * that moves only when told, a process-wide switch between them, and proleptic Gregorian day
 * arithmetic. RealClock::civilOf turns Qt's local date and time into civil milliseconds with
 * CivilMs and caches the resulting offset for one whole second. clock() returns an installed
 * clock, else the real one; virtualClock() only hands out the shared instance, and setClock must
 * be called to put it in force.
 */
#include "platform/time/Clock.h"

#include "platform/numbers/Rounding.h"

#include <QDateTime>
#include <QThread>

#include <time.h>

namespace platform::time {

namespace {

Millis Read(clockid_t id) {
    timespec t{};
    ::clock_gettime(id, &t);
    // Nanoseconds are truncated to whole milliseconds: 5 s and 999,999,999 ns gives 5999.
    return static_cast<Millis>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

Millis RealClock::utc() {
    return Read(CLOCK_REALTIME);
}

Millis RealClock::civilOf(Millis utc) {
    const Millis second = numbers::FloorDiv(utc, 1000);
    if (second != cachedSecond_) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(second, Qt::LocalTime);
        const QDate d = local.date();
        const QTime t = local.time();
        // The offset is the local civil reading minus UTC for that second: a zone at UTC+2 gives
        // 7,200,000.
        cachedOffset_ =
            CivilMs(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()) - second * 1000;
        cachedSecond_ = second;
    }
    return utc + cachedOffset_;
}

Millis RealClock::ticks() {
    // The boot-time count goes on while the computer is suspended, as the meter measures on.
    return Read(CLOCK_BOOTTIME);
}

Millis RealClock::ticksEpoch() {
    // Read between two looks at the count, so that a moment taken from the processor in between
    // cannot set the two readings apart.
    Millis best = 0;
    // A spread of -1 marks that no look has been taken yet.
    Millis spread = -1;
    for (int look = 0; look < 5; ++look) {
        const Millis before = ticks();
        const Millis wall = utc();
        const Millis after = ticks();
        if (spread < 0 || after - before < spread) {
            spread = after - before;
            // The midpoint of before and after estimates ticks() at the wall reading, and the look
            // with the narrowest spread wins: before 1000, after 1002, wall 5000 gives 3999.
            best = wall - (before + after) / 2;
        }
        if (spread == 0) break;
    }
    return best;
}

void RealClock::sleep(Millis ms) {
    // Zero or negative durations return at once.
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void VirtualClock::advance(Millis ms) {
    if (ms <= 0) return;
    utc_ += ms;
    ticks_ += ms;
}

void VirtualClock::setNow(Millis civilMs) {
    // Only UTC shifts, by the gap between the wanted and the present civil reading: present 10:00,
    // wanted 10:30 adds 1,800,000.
    utc_ += civilMs - now();
}

void VirtualClock::reset() {
    utc_ = kDefaultStart;
    ticks_ = 0;
    // With no zone, civil time equals UTC.
    zone_ = nullptr;
}

namespace {
RealClock realClock;
// Not owned; null selects realClock.
Clock* current = nullptr;
}  // namespace

Clock& clock() {
    return current ? *current : realClock;
}

void setClock(Clock* c) {
    current = c;
}

VirtualClock& virtualClock() {
    static VirtualClock clock;
    return clock;
}

// Era-based civil-date arithmetic: 400-year eras of 146,097 days, years starting in March.
std::int64_t DaysFromCivil(int year, int month, int day) {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // Negative years are biased so the division floors: y = -1 gives era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Months are renumbered from March: March is 0 and February is 11.
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080; 4*146097 + 135080 = 719468,
    // so the result is 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp below 10 is March to December; 10 and 11 are January and February of the next year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

Millis CivilMs(int year, int month, int day, int hour, int minute, int second) {
    return ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000LL +
           static_cast<Millis>(second) * 1000;
}

}  // namespace platform::time
