#include "platform/time/Clock.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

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
