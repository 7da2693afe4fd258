#include "sensor/link/TickTimer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A tick that runs its own procedure again, as a timer tick would from inside a message box.
TEST(TickTimer, ATickNeverRunsInsideAnotherAndHoldsItsTimer) {
    int runs = 0;
    bool runningInside = true;
    TickTimer* timer = nullptr;
    std::function<void()> procedure;
    procedure = [&] {
        TickGuard tick(*timer);
        if (!tick) return;
        ++runs;
        runningInside = timer->Running();
        procedure();
    };
    TickTimer t(nullptr, 1000, [&] { procedure(); });
    timer = &t;
    t.SetEnabled(true);
    ASSERT_TRUE(t.Running());
    procedure();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(runningInside);
    EXPECT_TRUE(t.Running());
}

TEST(TickTimer, ATickMayReenableOrStopItsTimer) {
    TickTimer t(nullptr, 1000, [] {});
    t.SetEnabled(true);
    t.SetInterval(250);
    EXPECT_EQ(t.Interval(), 250);
    EXPECT_TRUE(t.Running());
    {
        TickGuard tick(t);
        t.SetEnabled(false);
        t.SetEnabled(true);
        EXPECT_FALSE(t.Running());  // held until the tick ends
    }
    EXPECT_TRUE(t.Running());
    {
        TickGuard tick(t);
        t.SetEnabled(false);
    }
    EXPECT_FALSE(t.Enabled());
    EXPECT_FALSE(t.Running());
}

}  // namespace
