// The computer's clock as a run's looks saw it: which epoch a moment of the run takes.

#include "logger/core/RunClock.h"

#include <gtest/gtest.h>

namespace {

using Millis = RunClock::Millis;

constexpr Millis kEpoch = 1761350400000;

TEST(RunClockTest, AMomentTakesTheEpochOfTheFirstLookNotBeforeIt) {
    RunClock clock;
    clock.Look(0, kEpoch);
    // Reading the clock and the steady count a moment apart, or a time service's slewing.
    clock.Look(1000, kEpoch + 20);
    clock.Look(2000, kEpoch - 30);
    // Stepped back an hour between the looks at 2 s and 3 s, forward 2.5 s between 5 s and 6 s.
    clock.Look(3000, kEpoch - 3600000);
    clock.Look(4000, kEpoch - 3600000);
    clock.Look(5000, kEpoch - 3600000);
    clock.Look(6000, kEpoch - 3597500);
    struct Case {
        Millis tick;
        Millis epoch;
        Millis through;
    };
    const Case cases[] = {{-500, kEpoch, 2000},
                          {0, kEpoch, 2000},
                          {2000, kEpoch, 2000},
                          // The step fell somewhere in the second after 2 s: not known where.
                          {2001, kEpoch - 3600000, 5000},
                          {5000, kEpoch - 3600000, 5000},
                          {5001, kEpoch - 3597500, RunClock::Onwards},
                          {9000, kEpoch - 3597500, RunClock::Onwards}};
    for (const Case& c : cases) {
        const RunClock::Stood stood = clock.At(c.tick);
        EXPECT_EQ(stood.epoch, c.epoch) << c.tick;
        EXPECT_EQ(stood.through, c.through) << c.tick;
    }
}

}  // namespace
