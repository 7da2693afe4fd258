#pragma once

#include <cstdint>

namespace platform::time {

// Milliseconds. Wall-clock readings count from 1970-01-01 00:00:00 of the local civil calendar,
// read as if there were no time zone: the programs stamp samples with the local date and time and
// never shift them for zones or daylight saving.
using Millis = std::int64_t;

class Clock {
public:
    virtual ~Clock() = default;
    // Local civil date and time, in milliseconds.
    virtual Millis now() = 0;
    // A steady count for measuring intervals; never goes back.
    virtual Millis ticks() = 0;
    // Blocks the caller (the real clock) or moves time on (the virtual clock).
    virtual void sleep(Millis ms) = 0;
};

class RealClock final : public Clock {
public:
    Millis now() override;
    Millis ticks() override;
    void sleep(Millis ms) override;
};

// Time that moves only when told to, or when somebody sleeps. Shared by the programs' code and the
// simulated meter, so a test runs an hour of acquisition in moments.
class VirtualClock final : public Clock {
public:
    // 2024-01-01 00:00:00, a fixed and ordinary starting point.
    static constexpr Millis kDefaultStart = 1704067200000;

    Millis now() override { return now_; }
    Millis ticks() override { return ticks_; }
    void sleep(Millis ms) override { advance(ms); }

    void advance(Millis ms);
    void setNow(Millis civilMs) { now_ = civilMs; }
    void reset();

private:
    Millis now_ = kDefaultStart;
    Millis ticks_ = 0;
};

// The clock in force; the real clock unless one was installed.
Clock& clock();
// Installs a clock (not owned); nullptr goes back to the real clock.
void setClock(Clock* c);
// The process-wide virtual clock that tests install.
VirtualClock& virtualClock();

inline Millis Now() {
    return clock().now();
}
inline Millis Ticks() {
    return clock().ticks();
}
inline void SleepMs(Millis ms) {
    clock().sleep(ms);
}

// Civil calendar helpers: days since 1970-01-01 for a proleptic Gregorian date and back.
std::int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);
Millis CivilMs(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace platform::time
