/*
 * Checks the datalog dialog's rules for rate, end time and stop mode, with RecordedBoxes standing
 * in for the dialog's boxes. The rules read and write DataLogConfigEdit only. The boxes start as
 * "stale" and "untouched", so each check can see which box a rule wrote.
 */
#include "logger/core/DataLogHead.h"

#include "logger/core/DataDefine.h"
#include "tests/logger/core/CoreFixtures.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// What the datalog dialog's two boxes would show.
struct RecordedBoxes final : DataLogStopBoxes {
    // Non-empty at the start, so the checks show FillEndTimeCombo clears the list before adding.
    QStringList endTimeItems{"stale"};
    QString endTimeText{"untouched"};
    QString endCountText{"untouched"};

    void ClearEndTimeList() override { endTimeItems.clear(); }
    void AddEndTimeItem(const QString& text) override { endTimeItems << text; }
    void SetEndTimeText(const QString& text) override { endTimeText = text; }
    void SetEndCountText(const QString& text) override { endCountText = text; }
};

class DataLogHeadTest : public testing::Test {
protected:
    void SetUp() override { ResetGlobalState(); }
};

TEST_F(DataLogHeadTest, ModeNames) {
    EXPECT_EQ(StartModeToString(StartAuto), "Auto");
    EXPECT_EQ(StartModeToString(StartExt), "Ext");
    EXPECT_EQ(StartModeToString(StartTimer), "Timer");
    EXPECT_EQ(StartModeToString(3), "");
    EXPECT_EQ(StopModeToString(StopTime), "Time");
    EXPECT_EQ(StopModeToString(StopCount), "Count");
    EXPECT_EQ(StopModeToString(StopInfinite), "Infinite");
    EXPECT_EQ(StopModeToString(255), "");
}

// Rate 4 is the last allowed for 2WR ranges 5 and 6 in family 0 and for 4WR ranges 4 and 5 in
// family 1; the range just below and other functions allow rates up to 12.
TEST_F(DataLogHeadTest, OnlyTheHighResistanceRangesAreHeldToTheSlowRates) {
    struct Case {
        std::int16_t function, range, rangeSet;
        int lastRate;
    };
    const Case cases[] = {
        {Func2WR, 5, 0, 4},  {Func2WR, 6, 0, 4},  {Func4WR, 4, 1, 4},  {Func4WR, 5, 1, 4},
        {Func2WR, 4, 0, 12}, {Func2WR, 3, 1, 12}, {FuncDCV, 5, 0, 12}, {FuncDCI, 4, 1, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LastAllowedRate(c.function, c.range, c.rangeSet), c.lastRate)
            << c.function << " " << c.range << " " << c.rangeSet;
}

// Each faster rate lowers the longest end time, and the preset list keeps only entries at or below
// it; rates 0 and 4 share one cap. The text shows the current EndTime unchanged, and the maximum
// count is the same at every rate.
TEST_F(DataLogHeadTest, LongestEndTimeAndPresetsByRate) {
    struct Case {
        std::int16_t rate;
        std::int32_t maxEndTime;
        QStringList presets;
    } const cases[] = {
        {0,
         2097151,
         {"10", "40", "200", "400", "2000", "4000", "20000", "40000", "200000", "2000000"}},
        {4,
         2097151,
         {"10", "40", "200", "400", "2000", "4000", "20000", "40000", "200000", "2000000"}},
        {5, 209715, {"10", "40", "200", "400", "2000", "4000", "20000", "40000", "200000"}},
        {6, 41943, {"10", "40", "200", "400", "2000", "4000", "20000", "40000"}},
        {7, 20971, {"10", "40", "200", "400", "2000", "4000", "20000"}},
        {8, 2517, {"10", "40", "200", "400", "2000"}},
        {9, 2097, {"10", "40", "200", "400", "2000"}},
        {10, 419, {"10", "40", "200", "400"}},
        {11, 209, {"10", "40", "200"}},
        {12, 41, {"10", "40"}},
    };
    for (const Case& c : cases) {
        DataLogConfigEdit.RateIndex = c.rate;
        // Reset before each fill so the text check is the same for every rate.
        DataLogConfigEdit.EndTime = 30;
        RecordedBoxes boxes;
        FillEndTimeCombo(boxes);
        EXPECT_EQ(GetDatalogMaxEndTime(), c.maxEndTime) << c.rate;
        EXPECT_EQ(boxes.endTimeItems, c.presets) << c.rate;
        EXPECT_EQ(boxes.endTimeText, "30");
        for (const QString& preset : c.presets)
            EXPECT_LE(preset.toInt(), c.maxEndTime);
    }
    EXPECT_EQ(GetDatalogMaxCount(), 2097151);
}

// An end time above the rate's maximum is clamped and its box rewritten, even 2,097,152 at rate 4.
// A count is clamped to 2,097,151 without touching a box. Infinite becomes that maximum count,
// with its box set, at rate 9 and faster, but stays at rate 8. An unknown mode changes nothing.
TEST_F(DataLogHeadTest, RateChangeKeepsTheStopSettingWithinTheRate) {
    struct Case {
        const char* what;
        std::int16_t rate;
        std::uint8_t stopMode;
        std::int32_t endTime;
        std::int32_t endCount;
        std::uint8_t stopModeAfter;
        std::int32_t endTimeAfter;
        std::int32_t endCountAfter;
        const char* endTimeText;
        const char* endCountText;
    } const cases[] = {
        {"time beyond 50kSa/s", 12, StopTime, 100, 7, StopTime, 41, 7, "41", "untouched"},
        {"time within the rate", 12, StopTime, 41, 7, StopTime, 41, 7, "untouched", "untouched"},
        {"time at a slow rate", 4, StopTime, 2097152, 7, StopTime, 2097151, 7, "2097151",
         "untouched"},
        {"count above the store", 3, StopCount, 100, 5000000, StopCount, 100, 2097151, "untouched",
         "untouched"},
        {"infinite at 10kSa/s", 11, StopInfinite, 100, 5, StopCount, 100, 2097151, "untouched",
         "2097151"},
        {"infinite at 1kSa/s", 9, StopInfinite, 100, 5, StopCount, 100, 2097151, "untouched",
         "2097151"},
        {"infinite at 833Sa/s", 8, StopInfinite, 100, 5, StopInfinite, 100, 5, "untouched",
         "untouched"},
        {"unknown stop mode", 12, 3, 100, 5000000, 3, 100, 5000000, "untouched", "untouched"},
    };
    for (const Case& c : cases) {
        DataLogConfigEdit.RateIndex = c.rate;
        DataLogConfigEdit.StopMode = c.stopMode;
        DataLogConfigEdit.EndTime = c.endTime;
        DataLogConfigEdit.EndCount = c.endCount;
        RecordedBoxes boxes;
        AdjustDatalogStopSetting(boxes);
        EXPECT_EQ(DataLogConfigEdit.StopMode, c.stopModeAfter) << c.what;
        EXPECT_EQ(DataLogConfigEdit.EndTime, c.endTimeAfter) << c.what;
        EXPECT_EQ(DataLogConfigEdit.EndCount, c.endCountAfter) << c.what;
        EXPECT_EQ(boxes.endTimeText, c.endTimeText) << c.what;
        EXPECT_EQ(boxes.endCountText, c.endCountText) << c.what;
    }
    // The rules work on the working copy only.
    EXPECT_EQ(DataLogConfig, DataLogConfigRecord{});
}

}  // namespace
