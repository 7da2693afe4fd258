// The acquisition poll against a meter whose replies each test writes: datalog counts and blocks,
// the start detection, the end by missing counts, scan buffers in chunks, and what the text list
// shows.

#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/RunClock.h"
#include "logger/core/SampleRing.h"
#include "logger/core/ScanBuffers.h"
#include "logger/core/USBFunc.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using platform::meter::VendorSetup;
using runfixtures::CellTable;
using runfixtures::Indexes;
using runfixtures::Lengths;

namespace {

constexpr std::uint32_t kOverload = 0x40000000u;

// Identity constants for DCV on range 1, so words convert.
void ConvertibleDatalog() {
    DataLogConfig.MeasFunc = FuncDCV;
    DataLogConfig.Range = 1;
    DataLogConfig.RateIndex = 5;
    const std::size_t record = CalibrationRecordIndex(0, 1);
    CalibrationTable[record + GainMidField] = 1;
    CalibrationTable[record + GainHighField] = 1;
    CalibrationTable[UpperThresholdIndex(0, 1)] = 1e9;
    CalibrationTable[GainCorrectionIndex(0, 1) + 1] = 1;
}

// What the conversion makes of a word, for comparing the records stored.
float Converted(std::uint32_t word) {
    const SampleRecord saved = CurrentSample;
    EXPECT_TRUE(ConvertRawSampleSilently(word));
    const float value = CurrentSample.Value;
    CurrentSample = saved;
    return value;
}

std::uint32_t WordOf(std::int64_t k) {
    return static_cast<std::uint32_t>(1000 + 37 * k) & 0xFFFFFF;
}

class DatalogPollTest : public runfixtures::RunStateTest {
protected:
    void SetUp() override {
        RunStateTest::SetUp();
        meter = runfixtures::ScriptedMeter();
        ConvertibleDatalog();
        EnsureSampleRingStorage();
        // Counts come from the script, one a request, then 0.
        meter->onVendorIn(14, [this](const VendorSetup&, std::span<std::uint8_t> buffer) {
            if (counts.empty()) {
                runfixtures::PutU32(buffer, 0, 0);
                return 4;
            }
            const auto reply = counts.front();
            counts.pop_front();
            if (!reply) return 0;
            runfixtures::PutU32(buffer, 0, static_cast<std::uint32_t>(*reply));
            return 4;
        });
        meter->onVendorIn(12, [this](const VendorSetup&, std::span<std::uint8_t> buffer) {
            buffer[0] = ended ? 1 : 0;
            return 1;
        });
        meter->onVendorIn(16, [this](const VendorSetup&, std::span<std::uint8_t> buffer) {
            std::int64_t n = std::min<std::int64_t>(buffer.size() / 4, waiting);
            for (std::int64_t i = 0; i < n; ++i)
                runfixtures::PutU32(buffer, 4 * i, word(sent + i));
            sent += n;
            waiting -= n;
            if (cutBlock) meter->cutNextReply(*std::exchange(cutBlock, {}));
            return static_cast<int>(4 * n);
        });
    }

    // The meter holds n readings and says so once.
    void Holding(std::int32_t n) {
        waiting = n;
        counts.push_back(n);
    }

    std::shared_ptr<runfixtures::SimMeter> meter;
    std::deque<std::optional<std::int32_t>> counts;  // nullopt: an empty reply
    std::int64_t waiting = 0;
    std::int64_t sent = 0;
    // On its way, the next block loses all but so many bytes.
    std::optional<std::size_t> cutBlock;
    bool ended = false;
    std::function<std::uint32_t(std::int64_t)> word = WordOf;
    PollReport report;
};

TEST_F(DatalogPollTest, WaitingReadingsAreReadInBlocksOfFiveThousand) {
    struct Case {
        std::int32_t count;
        std::vector<int> lengths;
    };
    const Case cases[] = {
        {12345, {20000, 20000, 9380}},
        {10000, {20000, 20000}},
        {4999, {19996}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        meter->clearLog();
        EmptySampleRing();
        sent = 0;
        DatalogStarted = FlagTrue;
        Holding(c.count);
        PollDatalogData(nullptr, report);
        EXPECT_EQ(Lengths(*meter, 16), c.lengths);
        ASSERT_EQ(SampleRingCount, c.count);
        for (std::int32_t k : {0, c.count / 2, c.count - 1})
            EXPECT_EQ(DatalogRecord(k).Value, Converted(WordOf(k))) << k;
        EXPECT_EQ(DatalogRecord(0).ItemCode, 101);
    }
    EXPECT_EQ(report.notConverted, 0);
}

// A block that comes short: the meter sent it whole and counts it read, and the rest was cut on its
// way, or its count was too high and it had no more. Which, only later counts can tell: the rest
// may not have been received, and the poll reads on.
TEST_F(DatalogPollTest, ABlockThatComesShortStoresWhatArrivedAndLeavesTheRestInDoubt) {
    DatalogStarted = FlagTrue;
    DatalogRunTimes.Begin(1000.0 / 833, testenv::Clock().ticks());
    testenv::Clock().advance(20000);
    Holding(12000);
    cutBlock = 4 * 3001 + 2;
    PollDatalogData(nullptr, report);
    // The block, then two counts at once.
    EXPECT_EQ(Lengths(*meter, 16), (std::vector<int>{20000}));
    EXPECT_EQ(Lengths(*meter, 14).size(), 3u);
    EXPECT_EQ(SampleRingCount, 3001);
    // Nothing beyond the delivered words, which would be stale bytes, is stored.
    EXPECT_EQ(DatalogRecord(3000).Value, Converted(WordOf(3000)));
    EXPECT_EQ(report.notReceived, 0);
    EXPECT_EQ(report.countInDoubt, 1999);
    EXPECT_EQ(DatalogReadingsUnsure(), 1999);

    // What the meter still holds comes on the next tick.
    counts.push_back(7000);
    PollDatalogData(nullptr, report);
    EXPECT_EQ(SampleRingCount, 10001);
    EXPECT_EQ(DatalogRecord(3001).Value, Converted(WordOf(5000)));
    EXPECT_EQ(DatalogRecord(10000).Value, Converted(WordOf(11999)));
}

// A block whose transfer failed may have reached the meter, which then counts its readings as
// sent, or not: the two counts at once tell which, or, where one of them brings no answer, the
// next tick's with the other, for no one count tells alone. Readings the meter sent are lost,
// counted as not received, and those after them keep their places; readings it kept come on the
// next tick.
TEST_F(DatalogPollTest, TheCountsAfterAFailedBlockTellWhetherItsReadingsWereLost) {
    const runfixtures::SimMeter::VendorInHandler whole = meter->vendorInHandler(16);
    for (const auto& [sent, bothAnswered] :
         {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
        SCOPED_TRACE(testing::Message() << (sent ? "sent, then lost" : "never reached the meter")
                                        << (bothAnswered ? "" : ", a count at once unanswered"));
        EmptySampleRing();
        report = {};
        DatalogStarted = FlagTrue;
        DataLogConfig.RateIndex = 4;  // one a second
        const platform::time::Millis begun = testenv::Clock().now();
        DatalogRunTimes.Begin(1000, testenv::Clock().ticks());
        for (int second = 1; second <= 20; ++second) {
            testenv::Clock().advance(1000);
            Holding(1);
            PollDatalogData(nullptr, report);
        }
        ASSERT_EQ(SampleRingCount, 20);
        // 20 s later the block of the 20 readings waiting fails.
        testenv::Clock().advance(20000);
        Holding(20);
        meter->onVendorIn(16, [this, sent = sent](const VendorSetup&, std::span<std::uint8_t>) {
            if (sent) waiting = 0;
            return static_cast<int>(VI_ERROR_TMO);
        });
        counts.push_back(sent ? 0 : 20);
        counts.push_back(bothAnswered ? counts.back() : std::nullopt);
        PollDatalogData(nullptr, report);
        meter->onVendorIn(16, whole);
        EXPECT_EQ(SampleRingCount, 20);
        EXPECT_EQ(report.notReceived, bothAnswered && sent ? 20 : 0);
        EXPECT_EQ(DatalogReadingsUnsure(), bothAnswered ? 0 : 20);
        // The next reading keeps its own time: the 41st of the run, 41 s after it began.
        testenv::Clock().advance(1000);
        Holding(sent ? 1 : 21);
        PollDatalogData(nullptr, report);
        EXPECT_EQ(report.notReceived, sent ? 20 : 0);
        EXPECT_EQ(DatalogReadingsUnsure(), 0);
        ASSERT_EQ(SampleRingCount, sent ? 21 : 41);
        EXPECT_EQ(DatalogRecord(0).Time, DateValueAt(begun + 1000));
        EXPECT_EQ(DatalogRecord(SampleRingCount - 1).Time, DateValueAt(begun + 41000));
    }
}

// The meter takes a run's readings one interval apart: the newest reading a count finds was taken
// by the count's answer, each earlier one an interval before the next, and the bound holds for
// the whole run, so a run that ended while the poll stood still keeps its readings' times.
TEST_F(DatalogPollTest, ReadingsAreStampedWithWhenTheMeterTookThem) {
    using platform::time::Millis;
    DatalogStarted = FlagTrue;
    DataLogConfig.RateIndex = 4;  // one a second
    DatalogRunTimes.Begin(1000, testenv::Clock().ticks());
    // The first count comes 30 s late.
    testenv::Clock().advance(30500);
    Holding(31);
    PollDatalogData(nullptr, report);
    Millis poll = testenv::Clock().now();
    ASSERT_EQ(SampleRingCount, 31);
    for (std::int32_t k = 0; k < 31; ++k)
        EXPECT_EQ(DatalogRecord(k).Time, DateValueAt(poll - (30 - k) * 1000)) << k;

    testenv::Clock().advance(1500);
    Holding(2);
    PollDatalogData(nullptr, report);
    poll = testenv::Clock().now();
    EXPECT_EQ(DatalogRecord(31).Time, DateValueAt(poll - 1000));
    EXPECT_EQ(DatalogRecord(32).Time, DateValueAt(poll));

    // The run ended after 10 more readings while the poll was 60 s behind: they keep their
    // seconds after the last count, not the poll's.
    const Millis last = poll;
    testenv::Clock().advance(60000);
    Holding(10);
    PollDatalogData(nullptr, report);
    for (std::int32_t k = 0; k < 10; ++k)
        EXPECT_EQ(DatalogRecord(33 + k).Time, DateValueAt(last + (k + 1) * 1000)) << k;

    // Words lost on their way keep their places: those after them were taken later. As at the
    // first count of a run, the meter's own count is all there is to go by.
    EmptySampleRing();
    DataLogConfig.RateIndex = 8;  // 833 a second
    DatalogRunTimes.Begin(1000.0 / 833, testenv::Clock().ticks());
    testenv::Clock().advance(20000);
    Holding(12000);
    cutBlock = 4 * 3001;
    PollDatalogData(nullptr, report);
    poll = testenv::Clock().now();
    ASSERT_EQ(SampleRingCount, 3001);
    const auto at = [&](std::int32_t place) {
        return DateValueAt(poll + static_cast<Millis>(std::floor(-(11999 - place) * 1000.0 / 833)));
    };
    EXPECT_EQ(DatalogRecord(0).Time, at(0));
    EXPECT_EQ(DatalogRecord(3000).Time, at(3000));
    counts.push_back(7000);
    PollDatalogData(nullptr, report);
    EXPECT_EQ(DatalogRecord(3001).Time, at(5000));
    EXPECT_EQ(DatalogRecord(10000).Time, at(11999));
}

TEST_F(DatalogPollTest, ACountRequestWithoutACountIsAMissAndTheTwentyFirstEndsTheRun) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"empty reply", [&] { counts.push_back(std::nullopt); }},
        {"part of a count",
         [&] {
             counts.push_back(5);
             meter->cutNextReply(3);
         }},
        {"count below zero", [&] { counts.push_back(-5); }},
        {"count beyond what the meter stores", [&] { counts.push_back(2097152); }},
        {"garbled count",
         [&] {
             counts.push_back(5);
             meter->garbleNextReply();
         }},
        {"failed transfer", [&] { meter->failNextOperations(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DatalogStarted = FlagTrue;
        DatalogMissCount = 0;
        DatalogStatusBytes[0] = 0;
        meter->clearLog();
        c.arrange();
        PollDatalogData(nullptr, report);
        EXPECT_EQ(DatalogMissCount, 1);
        EXPECT_TRUE(Lengths(*meter, 16).empty());
    }

    DatalogMissCount = 0;
    for (int i = 0; i < 20; ++i) {
        counts.push_back(std::nullopt);
        PollDatalogData(nullptr, report);
    }
    EXPECT_EQ(DatalogMissCount, 20);
    EXPECT_EQ(DatalogStatusBytes[0], 0);
    EXPECT_FALSE(report.gaveUp);
    counts.push_back(std::nullopt);
    PollDatalogData(nullptr, report);
    EXPECT_EQ(DatalogMissCount, 0);
    EXPECT_EQ(DatalogStatusBytes[0], 1);
    EXPECT_TRUE(report.gaveUp);
}

TEST_F(DatalogPollTest, ACountOfZeroAsksForTheStatusAndClearsTheMisses) {
    DatalogStarted = FlagTrue;
    DatalogMissCount = 7;
    ended = true;
    counts.push_back(0);
    PollDatalogData(nullptr, report);
    EXPECT_EQ(DatalogMissCount, 0);
    EXPECT_EQ(DatalogStatusBytes[0], 1);
}

TEST_F(DatalogPollTest, TheStartIsTheFirstCountAboveZero) {
    DataLogConfig.RateIndex = 5;
    DatalogRunTimes.Begin(100, testenv::Clock().ticks());
    SampleRingCount = 9;
    counts = {0, -3};
    for (int i = 0; i < 2; ++i) {
        meter->clearLog();
        PollDatalogData(nullptr, report);
        EXPECT_FALSE(DatalogStarted);
        EXPECT_FALSE(DatalogActive);
        // No start: the status is asked instead.
        EXPECT_EQ(Lengths(*meter, 12).size(), 1u);
    }
    EXPECT_EQ(SampleRingCount, 9);

    testenv::Clock().advance(5000);
    meter->clearLog();
    waiting = 7;
    counts = {7, 7};
    PollDatalogData(nullptr, report);
    EXPECT_TRUE(DatalogStarted);
    EXPECT_TRUE(DatalogActive);
    EXPECT_EQ(Lengths(*meter, 14).size(), 2u);
    EXPECT_EQ(SampleRingCount, 7);
    // Ten readings a second: the newest was taken now, the first 0.6 s before.
    EXPECT_EQ(DatalogRecord(6).Time, CurrentDateValue());
    EXPECT_EQ(DatalogRecord(0).Time, DateValueAt(testenv::Clock().now() - 600));
}

TEST_F(DatalogPollTest, AStatusReadWithoutAnAnswerReadsAsNoLongerRunning) {
    EXPECT_TRUE(QueryDatalogStatus());
    EXPECT_EQ(DatalogStatusBytes[0], 0);  // the meter says its datalog runs
    const std::function<void()> failures[] = {[&] { meter->failNextOperations(1); },
                                              [&] { meter->cutNextReply(0); },
                                              [&] { meter->garbleNextReply(); }};
    for (const auto& fail : failures) {
        DatalogStatusBytes[0] = 0;
        fail();
        EXPECT_FALSE(QueryDatalogStatus());
        EXPECT_NE(DatalogStatusBytes[0], 0);
    }
}

// A status byte that is neither 0 nor 1 may be garbled: it is the meter's word (no datalog runs,
// the scan has stopped) only where the meter gives it again when asked once more.
TEST_F(DatalogPollTest, AStatusOtherThanZeroAndOneIsAnAnswerOnlyWhereItComesAgain) {
    // The same replies to the datalog status (0 runs, 1 does not) and to the scan state (1 runs,
    // 0 has stopped).
    struct Case {
        std::vector<std::uint8_t> replies;
        std::optional<bool> datalogRuns;  // none: no answer
        ScanState scan;
    };
    const Case cases[] = {
        {{0}, true, ScanState::Stopped},     {{1}, false, ScanState::Running},
        {{2, 2}, false, ScanState::Stopped}, {{255, 255}, false, ScanState::Stopped},
        {{2, 0}, {}, ScanState::NoAnswer},   {{2, 3}, {}, ScanState::NoAnswer},
        {{255, 1}, {}, ScanState::NoAnswer}};
    std::deque<std::uint8_t> replies;
    const auto reply = [&replies](const VendorSetup&, std::span<std::uint8_t> buffer) {
        buffer[0] = replies.front();
        replies.pop_front();
        return 1;
    };
    meter->onVendorIn(12, reply);
    meter->onVendorIn(32, reply);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.replies));
        meter->clearLog();
        replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(QueryDatalogStatus(), c.datalogRuns.has_value());
        EXPECT_EQ(DatalogStatusBytes[0] == 0, c.datalogRuns.value_or(false));
        EXPECT_TRUE(replies.empty());
        replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(ReadScanState(), c.scan);
        EXPECT_TRUE(replies.empty());
    }
}

TEST_F(DatalogPollTest, TheFastStartDetectionRunsOnlyUntilACountHasCome) {
    counts = {0, 250};
    CheckDatalogStarted(report);
    EXPECT_FALSE(DatalogStarted);
    const double before = CurrentDateValue();
    CheckDatalogStarted(report);
    EXPECT_TRUE(DatalogStarted);
    EXPECT_EQ(CurrentSample.Time, before);
    EXPECT_EQ(DatalogCountReply[0], 250);
    meter->clearLog();
    CheckDatalogStarted(report);
    // Only the status: the readings wait in the meter for the read-out.
    EXPECT_TRUE(Lengths(*meter, 14).empty());
    EXPECT_EQ(Lengths(*meter, 12), (std::vector<int>{300}));
}

TEST_F(DatalogPollTest, WordsThatDoNotConvertAreLeftOutAndCountedNotStoredAgain) {
    // A function without gains converts only overloaded words.
    DataLogConfig.MeasFunc = FuncACV;
    word = [](std::int64_t k) { return k % 3 == 1 ? 500u : kOverload | 500u; };
    DatalogStarted = FlagTrue;
    Holding(9);
    CellTable list;
    list.AddRow("Item 101");
    PollDatalogData(&list, report);
    EXPECT_EQ(report.notConverted, 3);
    EXPECT_EQ(SampleRingCount, 6);
    for (std::int32_t k = 0; k < SampleRingCount; ++k)
        EXPECT_EQ(DatalogRecord(k).Value, OverRangeSentinel);
    EXPECT_EQ(list.Cell(1, DatalogValueColumn), "Over Range");
}

TEST_F(DatalogPollTest, TheDatalogRowShowsTheNewestReadingOfEachBlock) {
    DatalogStarted = FlagTrue;
    CurrentSample.Time = 0;
    Holding(6000);
    CellTable list;
    list.AddRow("Item 101");
    PollDatalogData(&list, report);
    EXPECT_EQ(list.writes, 4);  // two cells for each of the two blocks
    EXPECT_EQ(list.Cell(1, DatalogTimeColumn), DateTimeText(CurrentDateValue()));
    EXPECT_EQ(list.Cell(1, DatalogValueColumn), DatalogValueText(Converted(WordOf(5999))));
}

TEST(DatalogValueTextTest, SixDecimalsOrOverRange) {
    EXPECT_EQ(DatalogValueText(1.5f), "1.500000");
    EXPECT_EQ(DatalogValueText(-0.25f), "-0.250000");
    EXPECT_EQ(DatalogValueText(0.0f), "0.000000");
    EXPECT_EQ(DatalogValueText(1234.1f), "1234.100000");
    EXPECT_EQ(DatalogValueText(-3999.0f), "-3999.000000");
    EXPECT_EQ(DatalogValueText(-4000.5f), "Over Range");
    EXPECT_EQ(DatalogValueText(OverRangeSentinel), "Over Range");
}

TEST_F(DatalogPollTest, AReadOutFastRunGetsOneSecondPerGroupAfterTheFirst) {
    EnsureSampleRingStorage();
    EmptySampleRing();
    std::vector<SampleRecord> records(2500, SampleRecord(101, 0, 1));
    AppendDatalogRecords(records);
    const platform::time::Millis first = platform::time::CivilMs(2024, 3, 31, 0, 59, 59) / 1000;
    const double t = DateValueAt(first * 1000);
    // The run's first reading at tick 250 of a clock that stood at the second first then.
    const platform::time::Millis firstTick = 250;
    DatalogTimes times;
    times.Begin(1, firstTick);
    RunClock runClock;
    runClock.Look(0, first * 1000 - firstTick);
    StampFastDatalogTimes(1000, 300, times, runClock);
    const auto at = [&](int seconds) { return t + seconds / 86400.0; };
    for (const auto& [k, seconds] : std::vector<std::pair<int, int>>{
             {0, 0}, {299, 0}, {300, 1}, {1299, 1}, {1300, 2}, {2299, 2}, {2300, 3}, {2499, 3}})
        EXPECT_NEAR(DatalogRecord(k).Time, at(seconds), 1e-9) << k;
    EXPECT_NEAR(CurrentSample.Time, at(3), 1e-9);

    // Readings a block that came short lost push those after them on.
    const ReadoutGap gaps[] = {{300, 700}};
    StampFastDatalogTimes(1000, 300, times, runClock, gaps);
    for (const auto& [k, seconds] : std::vector<std::pair<int, int>>{
             {299, 0}, {300, 1}, {599, 1}, {600, 2}, {1599, 2}, {1600, 3}, {2499, 3}})
        EXPECT_NEAR(DatalogRecord(k).Time, at(seconds), 1e-9) << k;

    // Summer time begins a second into the run: from there the local time is an hour on.
    testenv::Clock().setZone(
        [first](platform::time::Millis utc) { return utc < (first + 1) * 1000 ? 0 : 3600000; });
    StampFastDatalogTimes(1000, 300, times, runClock);
    EXPECT_NEAR(DatalogRecord(299).Time, at(0), 1e-9);
    EXPECT_NEAR(DatalogRecord(300).Time, at(3601), 1e-9);
    EXPECT_NEAR(DatalogRecord(2499).Time, at(3603), 1e-9);
    testenv::Clock().setZone(nullptr);

    // The clock is stepped back 5 s between the looks 1.5 s and 2 s into the run: the readings
    // taken up to the look before the step keep the clock as it stood, those after it take the
    // new one, each in its group's second.
    runClock.Look(firstTick + 1500, first * 1000 - firstTick);
    runClock.Look(firstTick + 2000, first * 1000 - firstTick - 5000);
    StampFastDatalogTimes(1000, 300, times, runClock);
    for (const auto& [k, seconds] : std::vector<std::pair<int, int>>{
             {299, 0}, {300, 1}, {1300, 2}, {1500, 2}, {1501, -3}, {2300, -2}, {2499, -2}})
        EXPECT_NEAR(DatalogRecord(k).Time, at(seconds), 1e-9) << k;

    EXPECT_EQ(FastRatePerSecond(9), 1000);
    EXPECT_EQ(FastRatePerSecond(12), 50000);
    EXPECT_EQ(FastRatePerSecond(8), 0);
}

// ---------------------------------------------------------------------------------------------
// Scan
// ---------------------------------------------------------------------------------------------

struct ScanResultSpec {
    std::uint8_t task;
    float value;
};

class ScanPollTest : public runfixtures::RunStateTest {
protected:
    void SetUp() override {
        RunStateTest::SetUp();
        ProjectType = ProjectModeScan;
        meter = runfixtures::ScriptedMeter();
        EnsureSampleRingStorage();
        // Per buffer, four bytes the logger does not use (head), and the results waiting.
        meter->onVendorIn(9, [this](const VendorSetup&, std::span<std::uint8_t> buffer) {
            for (std::size_t b = 0; b < 4; ++b) {
                auto waiting = static_cast<std::int32_t>(buffers[b].size());
                if (statusOverride[b]) waiting = *std::exchange(statusOverride[b], std::nullopt);
                runfixtures::PutU32(buffer, 8 * b, head(waiting));
                runfixtures::PutU32(buffer, 8 * b + 4, static_cast<std::uint32_t>(waiting));
            }
            return 32;
        });
        // A select that timed out was not taken: the meter keeps the buffer it had selected.
        meter->onVendorOut(10, [this](const VendorSetup& setup, std::span<const std::uint8_t>) {
            selectHeld = ++selects != failingSelect;
            if (!selectHeld) return VI_ERROR_TMO;
            selected = setup.index;
            return VI_SUCCESS;
        });
        // As the meter does: wIndex records, or a chunk of 100 into a length that holds it; no
        // more than the length holds; a zero record closes the reply when there is room. What it
        // sends counts as read, whether or not it arrives.
        meter->onVendorIn(11, [this](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
            if (!selectHeld) ++readsUnselected;
            selectHeld = false;
            if (std::exchange(failsBeforeSending, false)) return static_cast<int>(VI_ERROR_TMO);
            std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
            auto& waiting = buffers[selected];
            const std::size_t capacity = buffer.size() / 16;
            const std::size_t requested = setup.index > 0 ? setup.index : capacity >= 100 ? 100 : 0;
            std::size_t count = std::min({requested, capacity, waiting.size()});
            if (deliverAtMost) count = std::min(count, *std::exchange(deliverAtMost, {}));
            for (std::size_t i = 0; i < count; ++i) {
                auto record = buffer.subspan(16 * i, 16);
                record[0] = 1;
                record[1] = waiting[i].task;
                record[2] = 24;
                record[3] = 3;
                record[4] = 15;
                record[5] = 10;
                record[6] = 20;
                record[7] = static_cast<std::uint8_t>(i % 60);
                std::uint32_t bits = 0;
                std::memcpy(&bits, &waiting[i].value, 4);
                runfixtures::PutU32(record, 8, bits);
            }
            waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(count));
            if (lostAfterSending) {
                lostAfterSending = false;
                return static_cast<int>(VI_ERROR_TMO);
            }
            if (arriveAtMost)
                return static_cast<int>(16 * std::min(count, *std::exchange(arriveAtMost, {})));
            return static_cast<int>(16 * (count < capacity ? count + 1 : count));
        });
    }

    void Waiting(int b, int n, float value = 1.5f) {
        for (int i = 0; i < n; ++i)
            buffers[b].push_back({0, value + i});
    }

    // The values stored under an item code, in order.
    static std::vector<float> Stored(std::int16_t itemCode) {
        std::vector<float> values;
        for (std::int32_t i = 0; i < SampleRingCount; ++i)
            if (SampleRing[i].ItemCode == itemCode) values.push_back(SampleRing[i].Value);
        return values;
    }
    static std::vector<float> Values(int n, float first) {
        std::vector<float> values;
        for (int i = 0; i < n; ++i)
            values.push_back(first + static_cast<float>(i));
        return values;
    }

    std::shared_ptr<runfixtures::SimMeter> meter;
    std::array<std::deque<ScanResultSpec>, 4> buffers;
    std::function<std::uint32_t(std::int32_t waiting)> head = [](std::int32_t) { return 0u; };
    // The next status gives this waiting count for the buffer.
    std::array<std::optional<std::int32_t>, 4> statusOverride;
    std::uint16_t selected = 0;
    int selects = 0;
    int failingSelect = 0;  // the number of the select (from 1) the meter does not take
    // Whether the meter is on the buffer its last select named, for the next read; a read made
    // without it is counted.
    bool selectHeld = false;
    int readsUnselected = 0;
    std::optional<std::size_t> deliverAtMost;
    // The next read fails before the meter takes it; or the meter sends what it was asked for,
    // but only arriveAtMost records arrive, or none (the transfer fails after it sent them).
    bool failsBeforeSending = false;
    std::optional<std::size_t> arriveAtMost;
    bool lostAfterSending = false;
    PollReport report;
};

// Each poll also tells what the whole status counted waiting in all four buffers, the meter's
// word on what it took; a status without all four counts tells none.
TEST_F(ScanPollTest, OneBufferIsReadATickInTheOrderAutoManualExtTimer) {
    const auto poll = [this] {
        report = {};
        return PollScanBuffers(nullptr, report, true);
    };
    Waiting(1, 3);
    Waiting(3, 2);
    EXPECT_EQ(poll(), BufferPoll::Read);
    EXPECT_EQ(report.waiting, 5);
    EXPECT_EQ(Indexes(*meter, 10), (std::vector<int>{1}));
    EXPECT_EQ(SampleRingCount, 3);
    EXPECT_EQ(SampleRing[0].ItemCode, 300);

    meter->clearLog();
    EXPECT_EQ(poll(), BufferPoll::Read);
    EXPECT_EQ(report.waiting, 2);
    EXPECT_EQ(Indexes(*meter, 10), (std::vector<int>{3}));
    EXPECT_EQ(SampleRing[3].ItemCode, 500);
    EXPECT_EQ(poll(), BufferPoll::Empty);
    EXPECT_EQ(report.waiting, 0);

    // A status that failed, or came short of the buffers it leaves unseen, is no answer.
    meter->failNextOperations(1);
    Waiting(1, 1);
    EXPECT_EQ(poll(), BufferPoll::NoAnswer);
    EXPECT_EQ(report.waiting, -1);
    meter->cutNextReply(16);
    EXPECT_EQ(poll(), BufferPoll::Read);
    EXPECT_EQ(report.waiting, -1);
    Waiting(2, 1);
    meter->cutNextReply(16);
    EXPECT_EQ(poll(), BufferPoll::NoAnswer);
    EXPECT_EQ(SampleRingCount, 6);
}

// The meter wants 500 ms after the final chunk's buffer is selected and after that chunk is read.
// No tick waits them out: a later tick goes on with the read. A buffer that has results again is
// read again only after the others with results, in turn.
TEST_F(ScanPollTest, ATickWaitsForNothingAndTheBuffersAreReadInTurn) {
    meter->onVendorIn(32, [](const VendorSetup&, std::span<std::uint8_t> buffer) {
        buffer[0] = 1;
        return 1;
    });
    const auto tick = [this] {
        report = {};
        const platform::time::Millis before = testenv::Clock().ticks();
        EXPECT_FALSE(PollScan(nullptr, report));
        EXPECT_EQ(testenv::Clock().ticks(), before);
        testenv::Clock().advance(100);
    };
    const auto pause = [&] {
        meter->clearLog();
        for (int k = 0; k < 4; ++k) {
            tick();
            EXPECT_TRUE(report.readOnly);
        }
        EXPECT_TRUE(meter->vendorRequests().empty());
    };
    Waiting(0, 150);
    Waiting(2, 3);
    tick();  // the status, Auto's full chunk and the select of its final chunk
    EXPECT_EQ(report.waiting, 153);
    EXPECT_EQ(Lengths(*meter, 11), (std::vector<int>{30000}));
    EXPECT_EQ(SampleRingCount, 100);
    pause();
    tick();  // the final chunk
    EXPECT_EQ(Lengths(*meter, 11), (std::vector<int>{1028}));
    EXPECT_EQ(SampleRingCount, 150);

    Waiting(0, 5);
    pause();
    tick();
    EXPECT_EQ(Indexes(*meter, 10), (std::vector<int>{2}));
    pause();
    tick();
    EXPECT_EQ(SampleRingCount, 153);
    EXPECT_EQ(SampleRing[152].ItemCode, 400);
    pause();
    tick();
    EXPECT_EQ(Indexes(*meter, 10), (std::vector<int>{0}));
}

TEST_F(ScanPollTest, ABufferIsReadInFullChunksAndAFinalChunkThatHoldsItsRecords) {
    struct Case {
        int waiting;
        std::vector<int> lengths, indexes;
    };
    const Case cases[] = {
        {250, {30000, 30000, 1028}, {0, 0, 50}},
        {100, {30000, 1028}, {0, 0}},
        {64, {1028}, {64}},
        {99, {1588}, {99}},
        {199, {30000, 1588}, {0, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        meter->clearLog();
        SampleRingCount = 0;
        Waiting(2, c.waiting);
        const auto before = testenv::Clock().ticks();
        EXPECT_EQ(PollScanBuffers(nullptr, report, true), BufferPoll::Read);
        EXPECT_EQ(Lengths(*meter, 11), c.lengths);
        EXPECT_EQ(Indexes(*meter, 11), c.indexes);
        EXPECT_EQ(Indexes(*meter, 10).size(), c.lengths.size());
        EXPECT_EQ(SampleRingCount, c.waiting);
        EXPECT_TRUE(buffers[2].empty());
        EXPECT_GE(testenv::Clock().ticks() - before, 1000);
        for (int i = 0; i < c.waiting; ++i)
            ASSERT_EQ(SampleRing[i].Value, 1.5f + i) << i;
    }
}

TEST_F(ScanPollTest, OnlyDeliveredRecordsAreDecodedAndTheOthersWaitForALaterTick) {
    Waiting(0, 250);
    deliverAtMost = 40;
    PollScanBuffers(nullptr, report, true);
    // The short chunk ends the full chunks; the final chunk still takes its 50.
    EXPECT_EQ(Lengths(*meter, 11), (std::vector<int>{30000, 1028}));
    EXPECT_EQ(SampleRingCount, 90);
    EXPECT_EQ(buffers[0].size(), 160u);

    while (PollScanBuffers(nullptr, report, true) == BufferPoll::Read) {
    }
    ASSERT_EQ(SampleRingCount, 250);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(SampleRing[i].Value, 1.5f + i) << i;
}

// A status says per buffer only how many results wait (bytes 4-7 of its entry): whatever the
// other four bytes hold, a tick reads what waits.
TEST_F(ScanPollTest, ATickReadsTheResultsTheStatusCountsWaitingWhateverItsOtherBytesHold) {
    meter->onVendorIn(32, [](const VendorSetup&, std::span<std::uint8_t> buffer) {
        buffer[0] = 1;
        return 1;
    });
    const std::pair<const char*, std::function<std::uint32_t(std::int32_t)>> heads[] = {
        {"zero", [](std::int32_t) { return 0u; }},
        {"all ones", [](std::int32_t) { return 0xFFFFFFFFu; }},
        {"the waiting count plus 1000",
         [](std::int32_t waiting) { return static_cast<std::uint32_t>(waiting + 1000); }}};
    for (const auto& [what, bytes] : heads) {
        SCOPED_TRACE(what);
        SampleRingCount = 0;
        head = bytes;
        Waiting(0, 150);
        int lost = 0;
        for (int k = 0; k < 12; ++k) {
            report = {};
            EXPECT_FALSE(PollScan(nullptr, report));
            EXPECT_FALSE(report.gaveUp);
            lost += report.notReceived;
            if (k == 0) {
                EXPECT_EQ(report.waiting, 150);
                EXPECT_EQ(SampleRingCount, 100);
            }
            testenv::Clock().advance(100);
        }
        EXPECT_EQ(Stored(200), Values(150, 1.5f));
        EXPECT_EQ(ScanMissCount, 0);
        EXPECT_EQ(lost, 0);
    }
}

// The meter counts a result as read once it has sent it, and its status gives only the results
// waiting. What a read asked for and did not bring, its reply cut short or its transfer failing,
// is in doubt: sent and lost on its way, or still waiting. The next status tells at least how
// many were lost: what the status before counted waiting, less what arrived since and what waits
// now. Once the scan has stopped that is all of them, and the rest still wait and are read; while
// it runs, results produced meanwhile hide as many, and those stay in doubt for good.
TEST_F(ScanPollTest, ResultsAReadDidNotBringAreLostAsFarAsTheNextStatusTellsAndTheRestInDoubt) {
    enum class Fault { Cut, LostAfterSending, FailedBeforeSending };
    struct Case {
        const char* what;
        int waiting;
        Fault fault;
        std::size_t arrived;  // of the faulty read
        bool stopped;
        int produced;  // Manual results produced after the faulty read, before the next status
        int lost, unsure;
    };
    using enum Fault;
    const Case cases[] = {
        {"a final chunk of 99 cut to 89 records", 99, Cut, 89, true, 0, 10, 0},
        {"a full chunk of 202 cut to 50 records", 202, Cut, 50, true, 0, 50, 0},
        {"a full chunk lost after it was sent", 150, LostAfterSending, 0, true, 0, 100, 0},
        {"a final chunk lost after it was sent", 30, LostAfterSending, 0, true, 0, 30, 0},
        {"a read failed before it was sent", 150, FailedBeforeSending, 0, true, 0, 0, 0},
        {"a final chunk cut, the scan running", 30, Cut, 20, false, 4, 6, 4},
        {"a final chunk lost, the scan running", 30, LostAfterSending, 0, false, 4, 26, 4},
        {"a read failed before it was sent, the scan running", 30, FailedBeforeSending, 0, false, 4,
         0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScanPoll();
        SampleRingCount = 0;
        Waiting(0, 7, -100.0f);
        Waiting(1, c.waiting);
        LastScanBuffer = 0;  // the Manual buffer is read first
        switch (c.fault) {
            case Cut:
                arriveAtMost = c.arrived;
                break;
            case LostAfterSending:
                lostAfterSending = true;
                break;
            case FailedBeforeSending:
                failsBeforeSending = true;
                break;
        }
        int lost = 0;
        for (int i = 0; i < 8; ++i) {
            report = {};
            const BufferPoll read = PollScanBuffers(nullptr, report, c.stopped);
            if (i == 0) Waiting(1, c.produced, 1000.0f);
            lost += report.notReceived;
            EXPECT_EQ(report.lostBeforeCount, report.notReceived);
            if (read == BufferPoll::Empty) break;
        }
        EXPECT_EQ(lost, c.lost);
        EXPECT_EQ(ScanResultsUnsure(), c.unsure);
        const int stored =
            c.waiting + c.produced - (c.fault == FailedBeforeSending ? 0 : c.lost + c.unsure);
        EXPECT_EQ(SampleRingCount, 7 + stored);
        EXPECT_EQ(Stored(200), Values(7, -100.0f));
        EXPECT_EQ(Stored(300).size(), static_cast<std::size_t>(stored));
        EXPECT_TRUE(buffers[1].empty());
    }
}

// A status is the meter's word until the next one: one that counts more or fewer waiting than
// there are, within what a buffer can hold, is taken as it stands and costs nothing. A read that
// asks for more than the meter holds gets its end mark after the last it has, and the next
// status counts again. A count no buffer can hold (below zero, beyond a run's store) is no count:
// such a reply is no answer, and nothing is read by it.
TEST_F(ScanPollTest, AStatusThatCountsWrongCostsNothingAndTheNextOneReplacesIt) {
    struct Case {
        const char* what;
        std::optional<std::int32_t> manual;  // the count the status gives of 10 waiting; none: junk
        BufferPoll poll;
        std::int32_t storedAtOnce;
    };
    const Case cases[] = {
        {"raised", 60, BufferPoll::Read, 10},
        {"raised beyond a full chunk", 250, BufferPoll::Read, 10},
        {"lowered", 4, BufferPoll::Read, 4},
        {"lowered to none", 0, BufferPoll::Empty, 0},
        {"below zero", -4, BufferPoll::NoAnswer, 0},
        {"beyond a run's store", SampleRingCapacity + 1, BufferPoll::NoAnswer, 0},
        {"junk", std::nullopt, BufferPoll::NoAnswer, 0},
    };
    const auto poll = [this] {
        report = {};
        return PollScanBuffers(nullptr, report, false);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScanPoll();
        SampleRingCount = 0;
        Waiting(1, 10);
        if (c.manual)
            statusOverride[1] = c.manual;
        else
            meter->garbleNextReply();
        meter->clearLog();
        EXPECT_EQ(poll(), c.poll);
        EXPECT_EQ(SampleRingCount, c.storedAtOnce);
        if (c.poll == BufferPoll::NoAnswer) {
            EXPECT_EQ(report.waiting, -1);
            EXPECT_TRUE(Lengths(*meter, 11).empty());
        }
        int lost = report.notReceived;
        for (int i = 0; i < 3; ++i) {
            poll();
            lost += report.notReceived;
        }
        EXPECT_EQ(Stored(300), Values(10, 1.5f));
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(ScanResultsUnsure(), 0);
    }
}

// A select the meter did not take leaves it on the buffer it had selected, whose results name only
// their task's place: a chunk read then would store them as this kind's. No chunk is read after
// such a select, and what it would have read waits in the meter for a later read.
TEST_F(ScanPollTest, AChunkIsReadOnlyAfterASelectTheMeterTook) {
    struct Case {
        const char* what;
        int waiting;  // in the Manual buffer
        int failing;  // the select of its read that the meter does not take
        BufferPoll read;
        int stored;
    };
    const Case cases[] = {
        {"the full chunk's select", 150, 1, BufferPoll::NoAnswer, 0},
        {"the second full chunk's select", 250, 2, BufferPoll::Read, 100},
        {"the final chunk's select", 30, 1, BufferPoll::NoAnswer, 0},
        {"the final chunk's select after a full chunk", 150, 2, BufferPoll::Read, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRingCount = 0;
        // The Auto buffer was read last, and the meter is still on it.
        LastScanBuffer = 0;
        selected = 0;
        Waiting(0, 20, -100.0f);
        Waiting(1, c.waiting);
        selects = 0;
        failingSelect = c.failing;
        report = {};
        EXPECT_EQ(PollScanBuffers(nullptr, report, true), c.read);
        EXPECT_EQ(report.waiting, 20 + c.waiting);
        EXPECT_EQ(SampleRingCount, c.stored);
        EXPECT_EQ(buffers[0].size(), 20u);
        // A read that took nothing leaves the Manual buffer the next in turn.
        if (c.stored == 0) {
            EXPECT_EQ(PollScanBuffers(nullptr, report, true), BufferPoll::Read);
            EXPECT_EQ(SampleRingCount, c.waiting);
        }
        for (int i = 0; i < 6 && PollScanBuffers(nullptr, report, true) != BufferPoll::Empty; ++i) {
        }
        EXPECT_EQ(readsUnselected, 0);
        EXPECT_EQ(Stored(200), Values(20, -100.0f));
        EXPECT_EQ(Stored(300), Values(c.waiting, 1.5f));
        readsUnselected = 0;
    }
}

// The meter wants a pause between the final chunk's select and its read, and the window answers
// meanwhile: a request sent then (a Single) may leave the meter on another buffer. The read goes
// out only when nothing else went to the meter since its select; otherwise the buffer is selected
// again and read after another pause. A read whose new select the meter does not take ends, and
// its results wait for a later read.
TEST_F(ScanPollTest, AFinalChunkIsReadOnlyWhenNothingElseWentToTheMeterSinceItsSelect) {
    meter->onVendorIn(32, [](const VendorSetup&, std::span<std::uint8_t> buffer) {
        buffer[0] = 1;
        return 1;
    });
    // This meter takes a trigger's results in the Auto buffer, and stays on it.
    meter->onVendorOut(7, [this](const VendorSetup&, std::span<const std::uint8_t>) {
        selected = 0;
        selectHeld = false;
        return VI_SUCCESS;
    });
    const auto tick = [this] {
        report = {};
        EXPECT_FALSE(PollScan(nullptr, report));
        testenv::Clock().advance(100);
    };
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "selected again" : "the new select not taken");
        SampleRingCount = 0;
        LastScanBuffer = 0;
        Waiting(0, 5, -100.0f);
        Waiting(1, 30);
        selects = 0;
        failingSelect = taken ? 0 : 2;
        tick();  // the status and the Manual buffer's select
        ASSERT_EQ(ScanRead.step, ScanReadStep::FinalSelected);
        VendorOut(VendorRequest::SingleTrigger);
        meter->clearLog();
        for (int k = 0; k < 5; ++k)
            tick();
        // Its pause has passed: it is selected again rather than read.
        EXPECT_EQ(Indexes(*meter, 10), (std::vector<int>{1}));
        EXPECT_TRUE(Lengths(*meter, 11).empty());
        if (taken) {
            for (int k = 0; k < 4; ++k)
                tick();
            EXPECT_TRUE(Lengths(*meter, 11).empty());
            tick();
            EXPECT_EQ(Lengths(*meter, 11), (std::vector<int>{1028}));
            EXPECT_EQ(SampleRingCount, 30);
        } else {
            EXPECT_EQ(ScanRead.step, ScanReadStep::None);
            EXPECT_EQ(SampleRingCount, 0);
        }
        for (int k = 0; k < 40; ++k)
            tick();
        EXPECT_EQ(readsUnselected, 0);
        EXPECT_EQ(Stored(200), Values(5, -100.0f));
        EXPECT_EQ(Stored(300), Values(30, 1.5f));
        readsUnselected = 0;
    }
}

TEST_F(ScanPollTest, RecordsAreDecodedUpToTheFirstEmptyOneAndResultsOfNoTaskAreLeftOut) {
    std::array<std::uint8_t, 5 * 16> chunk{};
    const auto put = [&](int j, std::uint8_t task, float value) {
        auto record = std::span(chunk).subspan(16 * j, 16);
        record[0] = 1;
        record[1] = task;
        record[2] = 24;
        record[3] = 2;
        record[4] = 29;
        record[5] = 23;
        record[6] = 59;
        record[7] = 58;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        runfixtures::PutU32(record, 8, bits);
    };
    put(0, 4, 2.5f);
    put(1, 100, 3.5f);  // beyond the table: it would read as task 0 of the next kind
    put(2, 99, -8888.0f);
    put(4, 1, 9.0f);  // after the empty record
    EXPECT_EQ(ProcessScanRecords(1, chunk, nullptr, report), 3);
    EXPECT_EQ(report.unknownTasks, 1);
    ASSERT_EQ(SampleRingCount, 2);
    std::int16_t year = 24;
    const double time = PartsToDate(year, 2, 29, 23, 59, 58);
    EXPECT_EQ(SampleRing[0], SampleRecord(304, time, 2.5f));
    EXPECT_EQ(SampleRing[1], SampleRecord(399, time, -8888.0f));
}

TEST_F(ScanPollTest, RowsShowTheLastResultOfTheirItemAndOnlyTheLatestRowRuns) {
    TaskCount = {1, 0, 0, 2, 0};
    TotalTaskCount = 3;
    Tasks[KindAuto][0] = {FlagTrue, 0, 1, FuncDCV, 0, 0, KindAuto, {}, 0};
    Tasks[KindTimer][1] = {FlagTrue, 1, 2, FuncCAP, 0, 0, KindTimer, {}, 0};
    Tasks[KindTimer][1].Params.UpLimitOn = 1;
    Tasks[KindTimer][1].Params.UpLimit = 0.0001f;
    CellTable list;
    list.AddRow("Item200", "DCV");
    list.AddRow("Item500", "DCV");
    list.AddRow("Item501", "CAP");

    buffers[0] = {{0, 1.25f}, {0, -4500.0f}};
    PollScanBuffers(&list, report, true);
    EXPECT_EQ(list.Cell(1, ScanTotalColumn), " 2");
    EXPECT_EQ(list.Cell(1, ScanValueColumn), "Over Range");
    EXPECT_EQ(list.Cell(1, ScanStatusColumn), "Running");
    EXPECT_EQ(list.Cell(2, ScanStatusColumn), "---");

    // 150 microfarads is checked as 0.00015 F against the upper limit of 0.0001.
    buffers[3] = {{1, 50.0f}, {1, 150.0f}};
    PollScanBuffers(&list, report, true);
    EXPECT_EQ(list.Cell(3, ScanTotalColumn), " 2");
    EXPECT_EQ(list.Cell(3, ScanValueColumn), ReadingText(150.0f, FuncCAP));
    EXPECT_EQ(list.Cell(3, ScanLimitColumn), "+OVLD");
    std::int16_t year = 24;
    EXPECT_EQ(list.Cell(3, ScanTimeColumn), DateTimeText(PartsToDate(year, 3, 15, 10, 20, 1)));
    EXPECT_EQ(list.Cell(1, ScanStatusColumn), "---");
    EXPECT_EQ(list.Cell(3, ScanStatusColumn), "Running");
    EXPECT_EQ(list.Cell(1, ScanTotalColumn), " 2");

    // A result for an item without a row leaves no row running.
    buffers[3] = {{7, 1.0f}};
    PollScanBuffers(&list, report, true);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(list.Cell(row, ScanStatusColumn), "---") << row;
    EXPECT_EQ(SampleRing[SampleRingCount - 1].ItemCode, 507);

    EndScanRows(list);
    EXPECT_EQ(list.Cell(3, ScanValueColumn), ReadingText(150.0f, FuncCAP));
}

TEST_F(ScanPollTest, AValueThatIsNoNumberIsAnOverRangeReadingAndUnlistedTasksAreCounted) {
    TaskCount = {2, 0, 0, 0, 0};
    TotalTaskCount = 2;
    Tasks[KindAuto][1] = {FlagTrue, 1, 1, FuncDCV, 0, 0, KindAuto, {}, 0};
    Tasks[KindAuto][1].Params.UpLimitOn = 1;
    Tasks[KindAuto][1].Params.UpLimit = 10;
    CellTable list;
    list.AddRow("Item200", "DCV");
    list.AddRow("Item201", "DCV");
    buffers[0] = {{0, std::numeric_limits<float>::infinity()},
                  {1, std::numeric_limits<float>::quiet_NaN()},
                  {5, 1.0f}};
    PollScanBuffers(&list, report, true);
    ASSERT_EQ(SampleRingCount, 3);
    EXPECT_EQ(SampleRing[0].Value, -8888.0f);
    EXPECT_EQ(SampleRing[1].Value, -8888.0f);
    EXPECT_EQ(list.Cell(2, ScanValueColumn), "Over Range");
    EXPECT_EQ(list.Cell(2, ScanLimitColumn), "+OVLD");
    // Task place 5 is kept, though no row shows it, and counted.
    EXPECT_EQ(SampleRing[2].ItemCode, 205);
    EXPECT_EQ(report.unlisted, 1);
}

TEST_F(ScanPollTest, ResultsBeyondAFullStoreAreCountedAndStillShown) {
    SampleRingSize = 3;
    EnsureSampleRingStorage();
    TaskCount = {1, 0, 0, 0, 0};
    TotalTaskCount = 1;
    CellTable list;
    list.AddRow("Item200", "DCV");
    Waiting(0, 5);
    PollScanBuffers(&list, report, true);
    EXPECT_EQ(SampleRingCount, 3);
    EXPECT_EQ(report.notStored, 2);
    EXPECT_EQ(list.Cell(1, ScanTotalColumn), " 5");
}

}  // namespace
