// The datalog dialog's range and rate lists and its end-time and end-count entry rule.

#include "logger/ui/DataLogLists.h"
#include "logger/core/DataDefine.h"
#include "logger/core/DataLogHead.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

// Each case pairs a function keyword and range family with the list DataLogRangeEntries must give
// and the index DataLogDefaultRange picks. ACV and family 2 give an empty list, while
// DataLogDefaultRange answers by keyword alone, 1 for DCV.
TEST(DataLogLists, RangesFollowTheFunctionAndTheRangeFamily) {
    struct Case {
        const char* keyword;
        std::int16_t rangeSet;
        QStringList ranges;
        int chosen;
    };
    const Case cases[] = {
        {"DCV", 0, {"200mV", "2V", "20V", "200V", "1000V"}, 1},
        {"DCV", 1, {"400mV", "4V", "40V", "400V", "1000V"}, 1},
        {"DCI", 1, {"2mA", "20mA", "200mA", "1A", "10A"}, 2},
        {"2WR", 0, {"200ohm", "2Kohm", "20Kohm", "200Kohm", "1Mohm", "10Mohm", "100Mohm"}, 0},
        {"4WR", 1, {"400ohm", "4Kohm", "40Kohm", "400Kohm", "4Mohm", "100Mohm"}, 0},
        {"ACV", 0, {}, 0},
        {"DCV", 2, {}, 1},
    };
    for (const Case& c : cases) {
        const QString keyword = QString::fromLatin1(c.keyword);
        EXPECT_EQ(DataLogRangeEntries(keyword, c.rangeSet), c.ranges) << c.keyword << c.rangeSet;
        EXPECT_EQ(DataLogDefaultRange(keyword), c.chosen) << c.keyword;
    }
    EXPECT_EQ(DataLogFunctionEntries(), (QStringList{"DCV", "DCI", "2WR", "4WR"}));
    // With four functions listed, DataLogFunctionEntry maps Func4WR to row 3 and FuncACV, which is
    // not listed, to -1.
    EXPECT_EQ(DataLogFunctionEntry(Func4WR), 3);
    EXPECT_EQ(DataLogFunctionEntry(FuncACV), -1);
}

TEST(DataLogLists, TheRatesFromOneThousandASecondOnRunOnlyToAnEnd) {
    // The border for RateAllowsInfinite lies between indexes 8 and 9.
    EXPECT_TRUE(RateAllowsInfinite(8));
    EXPECT_FALSE(RateAllowsInfinite(9));
}

TEST(DataLogLists, TypedValuesAreHeldWithinOneAndTheLimitAndRoundedHalfToEven) {
    using Notice = EntryResult::Notice;
    struct Case {
        const char* text;
        std::int32_t limit;
        std::int32_t value;
        Notice notice;
    };
    // 12.5 rounds to 12 and 13.5 to 14. 0.5 rounds to 0, below the minimum, so it becomes 1 with
    // Min. 41.6 rounds to 42, over the limit 41, so it becomes 41 with Max, while 40.6 rounds to
    // 41 and passes. A minus sign is dropped, a leading space and a trailing s are skipped, 1e3
    // reads as 1000, and text with no number goes to 1 with Min, like empty text.
    const Case cases[] = {
        {"-25", 2097151, 25, Notice::None},
        {"12.5", 2097151, 12, Notice::None},
        {"13.5", 2097151, 14, Notice::None},
        {"0.3", 2097151, 1, Notice::Min},
        {"0.5", 2097151, 1, Notice::Min},
        {"", 2097151, 1, Notice::Min},
        {"abc", 41, 1, Notice::Min},
        {" 40s", 41, 40, Notice::None},
        {"3000000", 2097151, 2097151, Notice::Max},
        {"40.6", 41, 41, Notice::None},
        {"41.6", 41, 41, Notice::Max},
        {"1e3", 2097, 1000, Notice::None},
    };
    for (const Case& c : cases) {
        const EntryResult result = ApplyEntryRule(QString::fromLatin1(c.text), c.limit);
        EXPECT_EQ(result.Value, c.value) << c.text;
        EXPECT_EQ(result.Shown, c.notice) << c.text;
    }
}

// EntryNotice builds the box text from the notice kind and the limit: the third argument adds the
// s unit, and the fourth picks the language, 1 for English and 0 for Chinese. A Min notice names 1
// whatever limit is passed.
TEST(DataLogLists, NoticesNameTheLimitWithTheSecondsOnlyForTheEndTime) {
    const EntryResult max{2097, EntryResult::Notice::Max};
    const EntryResult min{1, EntryResult::Notice::Min};
    EXPECT_EQ(EntryNotice(max, 2097, true, 1), "Max is 2097s!");
    EXPECT_EQ(EntryNotice(max, 2097151, false, 1), "Max is 2097151!");
    EXPECT_EQ(EntryNotice(min, 41, true, 1), "Min is 1s!");
    EXPECT_EQ(EntryNotice(min, 41, false, 0), QStringLiteral("最小值为1!"));
    EXPECT_EQ(EntryNotice(max, 41, true, 0), QStringLiteral("最大值为41s!"));
}

// At the slow rates an end time must be a positive whole multiple of the reading interval: at rate
// 0 (1Sa/10min), 1200 s is two intervals and is accepted, while 1250 s is not. Zero is refused at
// every rate listed, and rates 4 and 12 accept 1 and 7.
TEST(DataLogLists, EndTimesMustBeWholeReadingIntervalsAtTheSlowRates) {
    struct Case {
        std::int32_t endTime;
        std::int16_t rate;
        bool accepted;
    };
    const Case cases[] = {{1200, 0, true}, {1250, 0, false}, {300, 1, true}, {330, 1, false},
                          {120, 2, true},  {90, 2, false},   {20, 3, true},  {25, 3, false},
                          {1, 4, true},    {7, 12, true},    {0, 4, false},  {0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsEndTimeAccepted(c.endTime, c.rate), c.accepted) << c.endTime << " " << c.rate;
}

}  // namespace
