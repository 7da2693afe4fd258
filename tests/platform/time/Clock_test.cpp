#include "platform/time/Clock.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTimeZone>

#include <time.h>
#include <cstdlib>

using namespace platform::time;

TEST(VirtualClock, SleepMovesWallClockAndTicksTogether) {
    const Millis start = Now();
    const Millis startTicks = Ticks();
    SleepMs(1500);
    testenv::Clock().advance(500);
    EXPECT_EQ(Now() - start, 2000);
    EXPECT_EQ(Ticks() - startTicks, 2000);
    testenv::Clock().advance(-10);  // time never goes back
    EXPECT_EQ(Now() - start, 2000);
}

TEST(VirtualClock, HarnessResetsToTheStartingPoint) {
    EXPECT_EQ(Now(), VirtualClock::kDefaultStart);
    EXPECT_EQ(Now(), CivilMs(2024, 1, 1));
}

TEST(CivilDates, RoundTripAcrossMonthEndsLeapDaysAndCenturies) {
    struct Case {
        int y, m, d;
        std::int64_t days;
    };
    const Case cases[] = {
        {1970, 1, 1, 0},     {1980, 1, 1, 3652},    {2000, 2, 29, 11016},
        {2000, 3, 1, 11017}, {1900, 3, 1, -25508},  {2100, 2, 28, 47540},
        {2100, 3, 1, 47541}, {2024, 12, 31, 20088}, {1899, 12, 30, -25569},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DaysFromCivil(c.y, c.m, c.d), c.days) << c.y << '-' << c.m << '-' << c.d;
        int y, m, d;
        CivilFromDays(c.days, y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
}

TEST(RealClock, FollowsTheLocalCalendar) {
    RealClock real;
    const Millis a = real.ticks();
    real.sleep(5);
    EXPECT_GE(real.ticks() - a, 5);
    EXPECT_GT(real.now(), CivilMs(2020, 1, 1));
}

// A person or a time service sets the computer's clock, or its zone changes the offset: the civil
// time follows, the steady count does not move, and the instant the count started moves with the
// clock only.
TEST(VirtualClock, TheComputersClockAndItsZoneMoveButNotTheSteadyCount) {
    VirtualClock& clock = testenv::Clock();
    const Millis ticks = clock.ticks();
    const Millis epoch = clock.ticksEpoch();
    clock.step(-3600000);
    EXPECT_EQ(clock.now(), VirtualClock::kDefaultStart - 3600000);
    EXPECT_EQ(clock.ticks(), ticks);
    EXPECT_EQ(clock.ticksEpoch(), epoch - 3600000);

    clock.setZone([](Millis utc) { return utc < VirtualClock::kDefaultStart ? 7200000 : 3600000; });
    EXPECT_EQ(clock.now(), VirtualClock::kDefaultStart + 3600000);
    clock.advance(3600000);
    EXPECT_EQ(clock.now(), VirtualClock::kDefaultStart + 3600000);
    EXPECT_EQ(clock.ticksEpoch(), epoch - 3600000);

    clock.setNow(CivilMs(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(clock.now(), CivilMs(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(clock.ticks(), ticks + 3600000);
}

TEST(RealClock, TheSteadyCountAndTheComputersClockAreReadTogether) {
    RealClock real;
    const Millis epoch = real.ticksEpoch();
    EXPECT_LE(std::abs(epoch - (real.utc() - real.ticks())), 5);
    EXPECT_LE(std::abs(real.ticksEpoch() - epoch), 5);
}

// Local time is the zone's for each instant, also on either side of a change of its offset.
TEST(RealClock, CivilTimeIsTheZonesForEachInstant) {
    if (!QTimeZone("Europe/Berlin").isValid()) GTEST_SKIP() << "no time zone data";
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    RealClock real;
    // 2025-10-26 01:00:00 UTC: summer time ends in Berlin, 03:00 CEST becomes 02:00 CET.
    const Millis change = 1761440400000;
    EXPECT_EQ(real.civilOf(change - 1000), CivilMs(2025, 10, 26, 2, 59, 59));
    EXPECT_EQ(real.civilOf(change - 1), CivilMs(2025, 10, 26, 2, 59, 59) + 999);
    EXPECT_EQ(real.civilOf(change), CivilMs(2025, 10, 26, 2, 0, 0));
    EXPECT_EQ(real.civilOf(change + 1500), CivilMs(2025, 10, 26, 2, 0, 1) + 500);
    // 2025-03-30 01:00:00 UTC: 02:00 CET becomes 03:00 CEST.
    const Millis spring = 1743296400000;
    EXPECT_EQ(real.civilOf(spring - 1), CivilMs(2025, 3, 30, 1, 59, 59) + 999);
    EXPECT_EQ(real.civilOf(spring), CivilMs(2025, 3, 30, 3, 0, 0));
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    ::tzset();
}
