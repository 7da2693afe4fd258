// An hour of an endless datalog at 833 readings a second on the virtual clock. The meter stores at
// most 2,097,151 readings of a run, one fewer than the ring holds, so the run ends by itself after
// 2,517 s with the ring one short of full: its storage stays the one allocation it started with,
// and what the logger holds matches what the meter took, reading for reading.

#include "logger/core/DataDefine.h"
#include "logger/core/DataLogHead.h"
#include "logger/core/SampleRing.h"
#include "tests/logger/run/RunFixtures.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int16_t kRate833 = 8;
constexpr std::int64_t kHourMs = 3600 * 1000;

class DatalogSoak : public runfixtures::RunWindowTest {};

TEST_F(DatalogSoak, AnHourAt833ReadingsASecondKeepsEveryReadingTheRingHolds) {
    Datalog(kRate833, StopInfinite, 0);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    const SampleRecord* const storage = SampleRing.data();
    const std::size_t capacity = SampleRing.capacity();

    const platform::time::Millis end = testenv::Clock().now() + kHourMs;
    while (testenv::Clock().now() < end) {
        Tick();
        ASSERT_EQ(SampleRing.data(), storage);
        ASSERT_EQ(SampleRing.capacity(), capacity);
    }
    EXPECT_FALSE(AcquisitionRunning);

    platform::meter::SimDatalog& datalog = runs->datalog();
    EXPECT_EQ(datalog.taken(), DatalogMaxCount);
    EXPECT_EQ(datalog.unread(), 0);
    ASSERT_EQ(SampleRingCount, DatalogMaxCount);
    for (std::int32_t k = 0; k < SampleRingCount; ++k)
        ASSERT_EQ(DatalogRecord(k).Value, DatalogValue(k)) << k;
}

}  // namespace
