// The scan run configuration's loop count and its date and time pickers.

#include "logger/ui/ScanRunRules.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanRunRules, TheLoopCountIsHeldWithinOneAndAHundred) {
    // The text is read as a number and rounded: 2.5 gives 2, 3.5 gives 4, and 0.4 gives 0, which
    // is raised to 1. The minus sign of "-5" is dropped, trailing letters are ignored, and text
    // with no number gives 1. 150 is held to 100.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"", 1},    {"many", 1}, {"0.4", 1},    {"-5", 5},    {"150", 100},
        {"2.5", 2}, {"3.5", 4},  {"12abc", 12}, {" 50 ", 50}, {"100.4", 100},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(NormaliseLoopCount(QString::fromLatin1(text)), count) << text;
}

TEST(ScanRunRules, PickersShowTheDayAndTimeOfAStoredTimeAndGiveItBack) {
    // 2026-12-14 21:05:09 is 17,149 days after 1980-01-01.
    const std::int32_t stored = 17149 * 86400 + 21 * 3600 + 5 * 60 + 9;
    EXPECT_EQ(PickerDate(stored), QDate(2026, 12, 14));
    EXPECT_EQ(PickerTime(stored), QTime(21, 5, 9));
    EXPECT_EQ(PickedSeconds(QDate(2026, 12, 14), QTime(21, 5, 9)), stored);
    EXPECT_EQ(PickedSeconds(FirstPickerDate(), QTime(0, 0, 0)), 0);
    // The picker's last moment still gives a positive count, so the whole picker range fits the
    // signed 32-bit value.
    EXPECT_GT(PickedSeconds(LastPickerDate(), QTime(23, 59, 59)), 0);
}

}  // namespace
