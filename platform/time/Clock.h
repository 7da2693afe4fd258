#pragma once

#include <cstdint>
#include <functional>

namespace platform::time {

// Milliseconds. Civil readings count from 1970-01-01 00:00:00 of the local civil calendar, read as
// if there were no time zone: the programs stamp samples with the local date and time as the
// zone gives it for the instant, and never shift them afterwards. UTC readings count from the
// same moment in UTC, as the computer's clock stands.
using Millis = std::int64_t;

class Clock {
public:
    virtual ~Clock() = default;
    // The computer's clock: the present instant in UTC. It jumps where the clock is set or
    // stepped (by a person or a time service).
    virtual Millis utc() = 0;
    // The local civil time the zone gives an instant (daylight saving included).
    virtual Millis civilOf(Millis utc) = 0;
    // A steady count for measuring intervals: never goes back, never jumps with the computer's
    // clock, and goes on counting while the computer is suspended.
    virtual Millis ticks() = 0;
    // The instant at which ticks() stood at zero, as the computer's clock stands now: utc() less
    // ticks(), read together. It moves only where the computer's clock is stepped.
    virtual Millis ticksEpoch() = 0;
    // Blocks the caller (the real clock) or moves time on (the virtual clock).
    virtual void sleep(Millis ms) = 0;

    // Local civil date and time now.
    Millis now() { return civilOf(utc()); }
};

class RealClock final : public Clock {
public:
    Millis utc() override;
    Millis civilOf(Millis utc) override;
    Millis ticks() override;
    Millis ticksEpoch() override;
    void sleep(Millis ms) override;

private:
    // The zone's offset changes on whole seconds: one look a second serves every reading in it.
    Millis cachedSecond_ = -1;
    Millis cachedOffset_ = 0;
};

// Time that moves only when told to, or when somebody sleeps. Shared by the programs' code and the
// simulated meter, so a test runs an hour of acquisition in moments. Its zone is UTC unless a test
// gives it one.
class VirtualClock final : public Clock {
public:
    // 2024-01-01 00:00:00, a fixed and ordinary starting point.
    static constexpr Millis kDefaultStart = 1704067200000;
    // The offset of local civil time from UTC at an instant.
    using Zone = std::function<Millis(Millis utc)>;

    Millis utc() override { return utc_; }
    Millis civilOf(Millis utc) override { return zone_ ? utc + zone_(utc) : utc; }
    Millis ticks() override { return ticks_; }
    Millis ticksEpoch() override { return utc_ - ticks_; }
    void sleep(Millis ms) override { advance(ms); }

    // Time passes: the computer's clock and the steady count move on together.
    void advance(Millis ms);
    // The computer's clock is set so that its local time reads civilMs; the steady count does not
    // move.
    void setNow(Millis civilMs);
    // The computer's clock is stepped by ms (back where negative); the steady count does not move.
    void step(Millis ms) { utc_ += ms; }
    void setZone(Zone zone) { zone_ = std::move(zone); }
    void reset();

private:
    Millis utc_ = kDefaultStart;
    Millis ticks_ = 0;
    Zone zone_;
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
