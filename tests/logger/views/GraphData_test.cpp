// The display reduction, the reading of a scan item's samples, the time-bar arithmetic and the
// vertical scale of a trend graph, without any window.

#include "logger/views/GraphData.h"
#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "logger/views/GraphDraw.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// 2024-01-01 10:00:00 in graph seconds.
const GraphSeconds kTen = SecondsOfDate(45292.0) + 10 * 3600;

class GraphDataTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        SampleRingSize = 4096;
        SampleRing.assign(static_cast<std::size_t>(SampleRingSize), SampleRecord{});
        EmptySampleRing();
    }

    static void Datalog(const std::vector<SampleRecord>& records) {
        ProjectType = ProjectModeDatalog;
        AppendDatalogRecords(records);
    }

    static SampleRecord At(GraphSeconds t, float value, std::int16_t item = 101) {
        return SampleRecord(item, DateOfSeconds(t), value);
    }
};

TEST_F(GraphDataTest, ABucketReducesToAtMostThreeHundredPointsAtTheListedEdges) {
    struct Case {
        int records;
        int points;
    };
    for (const Case c : {Case{200, 200},
                         {201, 201},
                         {250, 250},
                         {299, 299},
                         {300, 200},
                         {399, 266},
                         {1000, 200},
                         {1099, 220}}) {
        EmptySampleRing();
        std::vector<SampleRecord> records;
        for (int i = 0; i < c.records; ++i)
            records.push_back(At(kTen, static_cast<float>((i * 37) % 101)));
        Datalog(records);
        EXPECT_EQ(LogCommonData_CompressData(BucketPointLimit, c.records, 5, 0), 5 + c.points)
            << c.records << " records";
    }
}

TEST_F(GraphDataTest, AGroupKeepsItsFirstExtremesInTimeOrderAndAnOverRangeReadingSurvives) {
    // 400 records in groups of 4: group 0 is all equal, group 1 has its minimum before its
    // maximum, group 2 holds an over-range reading.
    std::vector<SampleRecord> records;
    for (int i = 0; i < 400; ++i)
        records.push_back(At(kTen + i, 5.0f));
    records[5].Value = 1.0f;
    records[6].Value = 9.0f;
    records[7].Value = 9.0f;
    records[9].Value = PlusOverloadValue;
    Datalog(records);

    ASSERT_EQ(LogCommonData_CompressData(BucketPointLimit, 400, 0, 0), 200);
    EXPECT_EQ(DisplaySamples[1], records[0]);
    EXPECT_EQ(DisplaySamples[2], records[0]);
    EXPECT_EQ(DisplaySamples[3], records[5]);
    EXPECT_EQ(DisplaySamples[4], records[6]);
    EXPECT_EQ(DisplaySamples[5], records[8]);
    EXPECT_EQ(DisplaySamples[6], records[9]);
}

// Groups of 130 records, read in blocks smaller than a group, in a ring that wraps inside the last
// group: each group still gives the first record of its largest and of its smallest value, where
// that value comes again later in the group, in a later block, or as a zero of the other sign.
TEST_F(GraphDataTest, LongGroupsKeepTheirFirstExtremesAcrossTheirWholeLength) {
    constexpr int kGroup = 130;
    constexpr int kCount = 100 * kGroup;
    SampleRingSize = kCount;
    SampleRing.assign(static_cast<std::size_t>(kCount), SampleRecord{});
    std::vector<float> values;
    for (int g = 0; g < 100; ++g) {
        for (int i = 0; i < kGroup; ++i)
            values.push_back(static_cast<float>((i * 37 + g) % 11));
        float* group = values.data() + g * kGroup;
        const int first = g % kGroup;
        const int again = (first + 1 + g * 7) % kGroup;
        switch (g % 3) {
            case 0:  // the largest twice
                group[first] = group[again] = 20.0f;
                break;
            case 1:  // the smallest twice
                group[first] = group[again] = -5.0f;
                break;
            default:  // the smallest a zero of either sign
                for (int i = 0; i < kGroup; ++i)
                    group[i] += 1.0f;
                group[first] = -0.0f;
                group[again] = 0.0f;
                break;
        }
    }
    // 37 records more than the ring holds, in two blocks: the oldest 37 are overwritten and the
    // ring's end falls inside the last group.
    std::vector<SampleRecord> records(37, At(kTen, 99.0f));
    for (const float v : values)
        records.push_back(At(kTen, v));
    Datalog(std::vector<SampleRecord>(records.begin(), records.begin() + 1000));
    Datalog(std::vector<SampleRecord>(records.begin() + 1000, records.end()));
    ASSERT_EQ(SampleRingStart, 37);

    ASSERT_EQ(LogCommonData_CompressData(BucketPointLimit, kCount, 0, 0), 200);
    for (int g = 0; g < 100; ++g) {
        const float* group = values.data() + g * kGroup;
        const auto largest = std::max_element(group, group + kGroup) - group;
        const auto smallest = std::min_element(group, group + kGroup) - group;
        const auto earlier = static_cast<std::int32_t>(g * kGroup + std::min(largest, smallest));
        const auto later = static_cast<std::int32_t>(g * kGroup + std::max(largest, smallest));
        EXPECT_EQ(DisplaySamplePositions[static_cast<std::size_t>(2 * g + 1)], earlier) << g;
        EXPECT_EQ(DisplaySamplePositions[static_cast<std::size_t>(2 * g + 2)], later) << g;
    }
}

TEST_F(GraphDataTest, ADatalogRangeIsBucketedByDivisionAndTheNewestRecordClosesItsBucket) {
    // Ten-second divisions from 10:17:40; 500 readings in each of 10:17:40..49 and a last
    // bucket of 3 that ends the ring.
    std::vector<SampleRecord> records;
    for (int s = 0; s < 10; ++s)
        for (int i = 0; i < 50; ++i)
            records.push_back(At(kTen + 17 * 60 + 40 + s, static_cast<float>(i)));
    for (int i = 0; i < 3; ++i)
        records.push_back(At(kTen + 17 * 60 + 50, 1.0f));
    Datalog(records);

    GraphModel m;
    m.Caption = QStringLiteral("Item101");
    m.SetTimeBase(2);
    m.WindowStart = kTen + 17 * 60 + 42;  // aligns to 10:17:40
    m.WindowEnd = m.WindowStart + 100;
    m.F_Compress_CommonDataMemory();
    // The first bucket is closed by 10:17:50's first record (501 records: 201 points), the
    // rest (2 records) by the newest.
    EXPECT_EQ(DisplaySampleCount, 200 + 2);
    EXPECT_EQ(DisplaySamples[DisplaySampleCount], records.back());

    m.ReReadData();
    EXPECT_EQ(m.WaveFirstIndex, 1);
    EXPECT_EQ(m.WaveLastIndex, DisplaySampleCount);
}

TEST_F(GraphDataTest, AWrappedRingIsReadOldestFirst) {
    SampleRingSize = 300;
    SampleRing.assign(300, SampleRecord{});
    std::vector<SampleRecord> records;
    for (int i = 0; i < 450; ++i)
        records.push_back(At(kTen + i / 10, static_cast<float>(i)));
    Datalog(std::vector<SampleRecord>(records.begin(), records.begin() + 200));
    Datalog(std::vector<SampleRecord>(records.begin() + 200, records.end()));
    ASSERT_GT(SampleRingStart, 0);

    GraphModel m;
    m.Caption = QStringLiteral("Item101");
    m.SetTimeBase(7);
    m.WindowStart = kTen;
    m.WindowEnd = kTen + 36000;
    m.F_Compress_CommonDataMemory();
    // One bucket of the 300 records left: groups of 3.
    ASSERT_EQ(DisplaySampleCount, 200);
    EXPECT_EQ(DisplaySamples[1].Value, 150.0f);
    EXPECT_EQ(DisplaySamples[2].Value, 152.0f);
    EXPECT_EQ(DisplaySamples[200].Value, 449.0f);
}

TEST_F(GraphDataTest, AScanItemIsReadWithItsNeighboursOutsideTheRangeAndSameSecondsSpread) {
    ProjectType = ProjectModeScan;
    AppendScanRecords(std::vector<SampleRecord>{At(kTen - 5, 1.0f, 200), At(kTen - 4, 7.0f, 300),
                                                At(kTen + 2, 2.0f, 200), At(kTen + 2, 3.0f, 200),
                                                At(kTen + 2, 4.0f, 200), At(kTen + 2, 5.0f, 200),
                                                At(kTen + 3, 8.0f, 300), At(kTen + 20, 6.0f, 200)});

    GraphModel m;
    m.Caption = QStringLiteral("Item200");
    m.WindowStart = kTen;
    m.WindowEnd = kTen + 10;
    m.ReReadData();
    EXPECT_EQ(m.ItemCode, 200);
    ASSERT_EQ(m.WaveFirstIndex, 0);
    ASSERT_EQ(m.WaveLastIndex, 5);
    EXPECT_EQ(m.WaveValue[0], 1.0f);
    EXPECT_EQ(m.WaveValue[5], 6.0f);
    const std::vector<float> fractions(m.WaveFrac.begin() + 1, m.WaveFrac.begin() + 5);
    EXPECT_EQ(fractions, (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));

    // A range before every sample of the item: nothing before it, only the next one.
    m.WindowStart = kTen - 100;
    m.WindowEnd = kTen - 90;
    m.ReReadData();
    EXPECT_EQ(m.WaveFirstIndex, 1);
    EXPECT_EQ(m.WaveLastIndex, 1);
    EXPECT_EQ(m.WaveValue[1], 1.0f);
    EXPECT_EQ(m.WaveTime[0], 0);
}

// Twenty readings, the clock moved by `move` seconds between the tenth and the eleventh: where it
// went back, the graph's time line keeps them one a second in the order taken and reads the clock
// as it stood; where it went forward, the readings before the gap are drawn though the next one
// came after the range.
TEST_F(GraphDataTest, ReadingsAcrossAMoveOfTheClockAreShownInTheOrderTaken) {
    struct Case {
        const char* what;
        GraphSeconds move;
        bool scan;
        int level;
    } const cases[] = {
        {"set back an hour, datalog", -3600, false, 1},
        {"set back an hour, scan", -3600, true, 1},
        {"set back 5 s, datalog", -5, false, 1},
        {"set back 5 s, datalog, 10 s divisions", -5, false, 2},
        {"set back 5 s, scan", -5, true, 1},
        {"set forward an hour, datalog, 10 s divisions", 3600, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptySampleRing();
        const auto stamp = [&c](int k) { return kTen + k + (k >= 10 ? c.move : 0); };
        // On the line the first ten follow the clock set back, so that the newest read the clock.
        const auto line = [&c, &stamp](int k) {
            return stamp(k) + (c.move < 0 && k < 10 ? c.move : 0);
        };
        const auto clock = [&c, &line](GraphSeconds t) {
            return t - (c.move < 0 && t <= line(9) ? c.move : 0);
        };
        std::vector<SampleRecord> records;
        for (int k = 0; k < 20; ++k) {
            records.push_back(At(stamp(k), static_cast<float>(k), c.scan ? 200 : 101));
            // Another task's result in between, a second older.
            if (c.scan) records.push_back(At(stamp(k) - 1, -1.0f, 300));
        }
        if (c.scan) {
            ProjectType = ProjectModeScan;
            AppendScanRecords(records);
        } else {
            Datalog(records);
        }

        GraphModel m;
        m.Caption = QString::fromLatin1(c.scan ? "Item200" : "Item101");
        m.F_GetHScroll_Max(0);
        EXPECT_EQ(m.FirstSampleTime, line(0));
        EXPECT_EQ(m.LastSampleTime, line(19));

        m.SetTimeBase(c.level);
        m.WindowStart = line(5);
        m.WindowEnd = m.WindowStart;
        m.ShiftDivisions(m.WindowEnd, 10);
        m.F_Compress_CommonDataMemory();
        m.ReReadData();
        std::vector<std::pair<GraphSeconds, float>> shown;
        for (std::int32_t i = std::max(m.WaveFirstIndex, 0); i <= m.WaveLastIndex; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (m.WaveTime[at] >= m.WindowStart && m.WaveTime[at] < m.WindowEnd)
                shown.emplace_back(m.WaveTime[at], m.WaveValue[at]);
        }
        std::vector<std::pair<GraphSeconds, float>> taken;
        for (int k = 5; k < 20 && line(k) < m.WindowEnd; ++k)
            taken.emplace_back(line(k), static_cast<float>(k));
        EXPECT_EQ(shown, taken);
        if (c.scan) {
            EXPECT_EQ(m.WaveFirstIndex, 0);
            EXPECT_EQ(m.WaveValue[0], 4.0f);
        }
        EXPECT_EQ(m.ClockOf(m.WindowStart), stamp(5));
        EXPECT_EQ(m.ClockOf(m.WindowEnd), clock(m.WindowEnd));
    }
}

// What a time label of the level says of a clock reading: its second, minute or hour.
QString LabelOfClock(GraphSeconds clock, int level) {
    if (level <= 3) return QString::number(clock % 60) + QStringLiteral("s");
    if (level <= 6) return QString::number(clock / 60 % 60) + QStringLiteral("m");
    return QString::number(clock / 3600 % 24) + QStringLiteral("h");
}

// A live datalog of a reading a second whose clock is set back mid-run: in every range the graph
// follows, each grid line is labelled with the clock as it read in the stretch of readings that
// the line lies in, before the set-back or after it.
TEST_F(GraphDataTest, LiveTimeLabelsReadTheClockOfTheStretchTheirLineLiesIn) {
    struct Case {
        GraphSeconds back;
        int level;
    } const cases[] = {{5, 1}, {17, 1}, {30, 1}, {5, 2}, {30, 3}};
    constexpr int kSetBackAt = 45;  // the second of the run whose reading the clock stamps anew
    constexpr double kLeft = 80;
    constexpr double kPlotWidth = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set back " << c.back << " s at level " << c.level);
        EmptySampleRing();
        GraphModel m;
        m.Caption = QStringLiteral("Item101");
        m.SetTimeBase(c.level);
        int ranges = 0;
        int wrong = 0;
        for (int second = 0; second < 400; ++second) {
            const bool setBack = second >= kSetBackAt;
            const GraphSeconds now = kTen + second - (setBack ? c.back : 0);
            Datalog({At(now, static_cast<float>(second))});
            m.FollowNow(now);
            m.F_Compress_CommonDataMemory();
            m.ReReadData();
            const TimeGrid grid = ComputeTimeGrid(m, kLeft, kPlotWidth);
            int wrongHere = 0;
            for (std::size_t i = 0; i < grid.X.size(); ++i) {
                const GraphSeconds line =
                    m.WindowStart +
                    std::llround((grid.X[i] - kLeft) * 10 * m.SecondsPerDivision / kPlotWidth);
                // Once the clock went back, the readings before lie on the graph's line `back`
                // seconds before their stamps, up to the last of them.
                const bool before = setBack && line <= kTen + kSetBackAt - 1 - c.back;
                const QString wanted = LabelOfClock(line + (before ? c.back : 0), c.level);
                wrongHere += grid.Labels[i] == wanted ? 0 : 1;
            }
            ++ranges;
            wrong += wrongHere > 0 ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << "of " << ranges << " ranges";
    }
}

// Summer time ends: after 02:59 the clock reads 02:00 again. With a reading a minute from 22:00
// and an hour a division, the lines of the ten hours from the first reading read the hours the
// clock showed, so the hour after the change is labelled 2h once more.
TEST_F(GraphDataTest, AtAnHourADivisionTheHourAfterSummerTimeEndsIsLabelledAsTheClockRead) {
    const GraphSeconds tenPm = kTen + 12 * 3600;
    std::vector<SampleRecord> records;
    for (int minute = 0; minute < 9 * 60; ++minute) {
        const GraphSeconds summer = tenPm + minute * 60;
        records.push_back(At(minute < 5 * 60 ? summer : summer - 3600, static_cast<float>(minute)));
    }
    Datalog(records);

    GraphModel m;
    m.Caption = QStringLiteral("Item101");
    m.SetTimeBase(7);
    m.F_GetHScroll_Max(0);
    m.WindowStart = m.FirstSampleTime;
    m.WindowEnd = m.WindowStart;
    m.ShiftDivisions(m.WindowEnd, 10);
    m.F_Compress_CommonDataMemory();
    m.ReReadData();
    const TimeGrid grid = ComputeTimeGrid(m, 80, 1000);
    const QStringList labels(grid.Labels.begin(), grid.Labels.end());
    EXPECT_EQ(labels.join(u' ').toStdString(), "21h 22h 23h 0h 1h 2h 2h 3h 4h 5h 6h");
}

TEST_F(GraphDataTest, AnEmptyRingGivesNoSamplesAndAOneHourBarEndingNow) {
    ProjectType = ProjectModeScan;
    GraphModel m;
    m.Caption = QStringLiteral("Item200");
    m.WindowStart = kTen;
    m.WindowEnd = kTen + 10;
    m.ReReadData();
    EXPECT_EQ(m.WaveLastIndex, 0);
    m.F_GetHScroll_Max(kTen + 50);
    EXPECT_EQ(m.HBarMax, 1);
    EXPECT_EQ(m.FirstSampleTime, kTen + 40);
    EXPECT_EQ(m.LastSampleTime, kTen + 50);
}

TEST_F(GraphDataTest, HourBarCountsClockHoursAndTheInnerStepComesFromTheStart) {
    ProjectType = ProjectModeScan;
    AppendScanRecords(
        std::vector<SampleRecord>{At(kTen - 30, 1.0f, 200), At(kTen + 7200 + 10, 2.0f, 200)});
    GraphModel m;
    m.Caption = QStringLiteral("Item200");
    m.F_GetHScroll_Max(0);
    EXPECT_EQ(m.HBarMax, 4);  // 09:59:30 to 12:00:10 crosses three hour boundaries

    m.SetTimeBase(2);
    m.FirstSampleTime = kTen;
    m.WindowStart = kTen + 3600 + 30;
    m.F_GetWaveHScrollValueFromStartTime();
    EXPECT_EQ(m.HBarValue, 1);
    EXPECT_EQ(m.HInnerStep, 2);
    m.PicLeftRightLimit();
    EXPECT_EQ(m.WindowStart, kTen + 3600 + 20);
    EXPECT_EQ(m.WindowEnd, m.WindowStart + 100);
}

TEST_F(GraphDataTest, TimeZoomStopsAtItsEndsAndAlignsTheEndOnTheWayToMinutes) {
    GraphModel m;
    m.WindowStart = kTen;
    m.WindowEnd = kTen + 10;
    EXPECT_FALSE(m.ZoomInTime());
    m.FollowLive = true;
    m.SetTimeBase(3);
    m.WindowEnd = kTen + 345;
    m.TimeLabels[10] = QStringLiteral("45s");
    EXPECT_TRUE(m.ZoomOutTime());
    EXPECT_EQ(m.TimeBaseLevel, 4);
    EXPECT_EQ(m.WindowEnd, kTen + 300);
    EXPECT_EQ(m.WindowStart, kTen - 300);
    m.SetTimeBase(7);
    const GraphModel before = m;
    EXPECT_FALSE(m.ZoomOutTime());
    EXPECT_EQ(m.WindowEnd, before.WindowEnd);
}

TEST_F(GraphDataTest, RightStepAtTheLastHourJumpsBackToItsStart) {
    GraphModel m;
    m.FirstSampleTime = kTen;
    m.HBarMax = 2;
    m.HBarValue = 2;
    m.HInnerStep = 7;
    EXPECT_TRUE(m.StepRight());
    EXPECT_EQ(m.HInnerStep, 0);
    EXPECT_EQ(m.WindowStart, kTen + 7200);
}

struct FitCase {
    std::int16_t function;
    float low;
    float high;
    double bottom;
    double top;
    const char* unit;
};

GraphModel FittedTo(std::int16_t function, float low, float high) {
    GraphModel m;
    m.FuncCode = function;
    m.V_ValueInit(function);
    m.VZoomCiInit(function);
    m.ReDimWaveArrays(4);
    m.WaveFirstIndex = 1;
    m.WaveLastIndex = 3;
    m.WaveValue[1] = low;
    m.WaveValue[2] = MinusOverloadValue;
    m.WaveValue[3] = high;
    m.FitVRangeToData();
    return m;
}

TEST_F(GraphDataTest, FitQuantizesTheRangeAndChoosesTheResistanceUnit) {
    // The bottom is rounded down onto the step; where ten divisions of the step the spread asks
    // for would end below the highest sample, the next larger step is taken.
    for (const FitCase c : {FitCase{FuncDCV, -1.0f, 1.0f, -1.0, 4.0, "V"},
                            {Func2WR, 1500.0f, 2500.0f, 1.4, 3.4, "kOhm"},
                            {Func2WR, 15.0f, 25.0f, 14, 34, "Ohm"},
                            {Func4WR, 2.0e6f, 3.0e6f, 2.0, 3.0, "MOhm"},
                            {FuncDCV, 0.0f, 10.0f, 0, 10, "V"},
                            {FuncDCV, 0.37f, 1.3f, 0.3, 1.3, "V"},
                            // far beyond what a 16-bit bar position holds
                            {FuncFREQ, 99000.0f, 101000.0f, 99000, 101000, "Hz"}}) {
        const GraphModel m = FittedTo(c.function, c.low, c.high);
        EXPECT_NEAR(m.VBottom, c.bottom, 1e-5) << c.function << " " << c.low;
        EXPECT_NEAR(m.VTop, c.top, 1e-5) << c.function << " " << c.low;
        EXPECT_EQ(m.UnitText, c.unit);
        EXPECT_GE(m.VBarValue, m.VBarMin);
        EXPECT_LE(m.VBarValue, m.VBarMax);
    }
}

TEST_F(GraphDataTest, AFittedRangeHoldsEveryShownSample) {
    // Peaks of 9.6 V over a floor of -0.3 V once ended on an axis at 9.0.
    for (const auto& [low, high] : {std::pair{-0.3f, 9.6f},
                                    {-1.0f, 1.0f},
                                    {1.5f, 2.5f},
                                    {-0.37f, 0.81f},
                                    {2.05f, 2.95f},
                                    {0.0f, 0.05f},
                                    {-9.99f, 10.0f},
                                    {1.999f, 2.001f},
                                    {-1150.0f, 1190.0f},
                                    {12.5f, 9985.0f}}) {
        const GraphModel m = FittedTo(FuncDCV, low, high);
        EXPECT_LE(m.VBottom, low) << low << " to " << high;
        EXPECT_GE(m.VTop + 1e-3 * m.UnitsPerDivision, high) << low << " to " << high;
    }
}

// Readings that are all one value (a scan's one reading per task) once made that value the bottom
// edge, where it lay on the frame under the ticks.
TEST_F(GraphDataTest, ALoneValueAndEqualValuesAreFittedInsideTheRangeWithRoomAroundThem) {
    struct Case {
        std::int16_t function;
        float value;
        double shown;  // in the unit the fit chooses
    } const cases[] = {
        {FuncDCV, 0.0f, 0.0},      {FuncDCV, 5.0f, 5.0},       {FuncDCV, -3.2f, -3.2},
        {FuncDCV, 1.0f, 1.0},      {FuncDCI, 0.0004f, 0.0004}, {FuncACV, 230.0f, 230.0},
        {Func2WR, 1500.0f, 1.5},   {Func2WR, 0.0f, 0.0},       {FuncFREQ, 50000.0f, 50000.0},
        {FuncFREQ, 1.0e6f, 1.0e6}, {FuncFREQ, 2.5e7f, 2.5e7},  {FuncCAP, -0.002f, -0.002},
    };
    for (const Case& c : cases) {
        for (const int count : {1, 3}) {
            SCOPED_TRACE(testing::Message() << c.value << " x" << count);
            GraphModel m;
            m.FuncCode = c.function;
            m.V_ValueInit(c.function);
            m.VZoomCiInit(c.function);
            m.ReDimWaveArrays(count + 1);
            m.WaveFirstIndex = 1;
            m.WaveLastIndex = count + 1;
            for (int i = 1; i <= count; ++i)
                m.WaveValue[static_cast<std::size_t>(i)] = c.value;
            m.WaveValue[static_cast<std::size_t>(count + 1)] = PlusOverloadValue;
            m.FitVRangeToData();
            // At least one division of room on either side.
            EXPECT_LE(m.VBottom + m.UnitsPerDivision, c.shown);
            EXPECT_GE(m.VTop - m.UnitsPerDivision, c.shown);
            EXPECT_NEAR(m.VTop - m.VBottom, 10.0 * m.UnitsPerDivision, 1e-6 * m.UnitsPerDivision);
        }
    }
}

TEST_F(GraphDataTest, AllOverRangeKeepsTheRangeAndValueStepsMoveByDivisions) {
    GraphModel m;
    m.FuncCode = FuncDCV;
    m.V_ValueInit(FuncDCV);
    m.VZoomCiInit(FuncDCV);
    m.ReDimWaveArrays(2);
    m.WaveFirstIndex = 1;
    m.WaveLastIndex = 1;
    m.WaveValue[1] = PlusOverloadValue;
    m.FitVRangeToData();
    EXPECT_NEAR(m.VBottom, -1.0, 1e-6);
    EXPECT_NEAR(m.VTop, 1.0, 1e-6);

    // With steps of 2 a down step from the whole position moves the bar and goes to -1.
    m.VStepIndex = 10;
    m.F_ChangeVScrollProperty(10);
    m.VInnerStep = 0;
    const int bar = m.VBarValue;
    m.StepDown();
    EXPECT_EQ(m.VBarValue, bar + 1);
    EXPECT_EQ(m.VInnerStep, -1);
}

TEST_F(GraphDataTest, ValueLabelsKeepOneToThreeDecimals) {
    EXPECT_EQ(FormatValueLabel(-1), "-1.0");
    EXPECT_EQ(FormatValueLabel(-0.2 + 0.2), "0.0");
    EXPECT_EQ(FormatValueLabel(0.8), "0.8");
    EXPECT_EQ(FormatValueLabel(1.23456), "1.235");
    EXPECT_EQ(FormatValueLabel(12), "12.0");
}

}  // namespace
