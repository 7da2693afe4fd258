// The progress window: the job it runs, its bar, and the fast read-out in blocks of 1000.

#include "logger/recording/SaveProcessFrm.h"
#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using platform::meter::VendorSetup;

namespace {

constexpr std::uint32_t kOverload = 0x40000000u;

class SaveProcessFrmTest : public runfixtures::RunStateTest {
protected:
    void SetUp() override {
        RunStateTest::SetUp();
        meter = runfixtures::ScriptedMeter();
        // Only overloaded words convert without calibration constants: every reading is the
        // over-range mark, numbered by its item's place in the read-out through the time.
        DataLogConfig.MeasFunc = FuncDCV;
        DataLogConfig.Range = 1;
        DataLogConfig.RateIndex = 12;
        EnsureSampleRingStorage();
        EmptySampleRing();
        meter->onVendorIn(14, [this](const VendorSetup&, std::span<std::uint8_t> buffer) {
            runfixtures::PutU32(buffer, 0, static_cast<std::uint32_t>(held - sent));
            return 4;
        });
        meter->onVendorIn(16, [this](const VendorSetup&, std::span<std::uint8_t> buffer) {
            const std::int64_t n = std::min<std::int64_t>(buffer.size() / 4, held - sent);
            for (std::int64_t i = 0; i < n; ++i)
                runfixtures::PutU32(buffer, 4 * i, word);
            sent += n;
            return static_cast<int>(4 * n);
        });
    }

    // The k-th reply (from 1) to request goes as spoil makes it: a status of its own (nullopt:
    // the whole reply, after spoil has set up the meter's fault hooks).
    void Spoil(std::uint8_t request, int k, std::function<std::optional<int>()> spoil) {
        const auto whole = meter->vendorInHandler(request);
        auto replies = std::make_shared<int>(0);
        meter->onVendorIn(request, [=](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
            if (++*replies == k)
                if (const std::optional<int> status = spoil()) return *status;
            return whole(setup, buffer);
        });
    }

    // The replies to ReadDatalogSamples numbered in failing (from 1) fail with an I/O error; for
    // those also in sent the meter has counted their readings as sent, as a transfer that broke on
    // its way back would leave it.
    void FailBlocks(std::set<int> failing, std::set<int> sent = {}) {
        const auto whole = meter->vendorInHandler(16);
        auto replies = std::make_shared<int>(0);
        meter->onVendorIn(16, [=](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
            const int reply = ++*replies;
            if (!failing.contains(reply)) return whole(setup, buffer);
            if (sent.contains(reply)) whole(setup, buffer);
            return static_cast<int>(VI_ERROR_IO);
        });
    }

    // A fresh read-out of readings the meter holds, its replies to ReadDatalogSamples put back to
    // whole; the progress window made next runs it.
    void FreshReadOut(const auto& whole, std::int32_t readings) {
        EmptySampleRing();
        meter->clearLog();
        meter->onVendorIn(16, whole);
        held = readings;
        sent = 0;
        SaveProcessOperation = 1;
    }

    // Runs the read-out to its end, which says that reading failed.
    static void RunFailing(SaveProcessFrm& progress) {
        testenv::Ui().expectBox("Log read data error!");
        progress.Timer1_Timer();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    }

    std::shared_ptr<runfixtures::SimMeter> meter;
    std::int32_t held = 0;
    std::int32_t sent = 0;
    std::uint32_t word = kOverload;
};

TEST_F(SaveProcessFrmTest, TheJobNamesItselfAndPaintsItsBarInItsColour) {
    SaveProcessOperation = 1;
    SaveProcessFrm readOut;
    EXPECT_EQ(readOut.windowTitle(), "Save...");
    EXPECT_EQ(readOut.Caption_Label->text(), "Data Reading...");
    EXPECT_EQ(readOut.BarColour(), QColor(67, 98, 188));
    EXPECT_TRUE(readOut.Timer1->isActive());
    EXPECT_EQ(readOut.Timer1->interval(), 100);

    SaveProcessOperation = 0;
    LanguageIndex = 0;
    SaveProcessFrm save;
    EXPECT_EQ(save.Caption_Label->text(), "数据保存中...");
    EXPECT_EQ(save.BarColour(), QColor(130, 179, 77));
}

TEST_F(SaveProcessFrmTest, AJobItDoesNotKnowRunsNothingAndTheWindowClosesAfterOneTick) {
    SaveProcessOperation = 0;
    SaveFormatCode = 9;
    SaveProcessFrm progress;
    progress.Timer1_Timer();
    EXPECT_FALSE(progress.Timer1->isActive());
    EXPECT_EQ(progress.result(), QDialog::Accepted);
    EXPECT_TRUE(meter->vendorRequests().empty());
    progress.Timer1_Timer();
    EXPECT_TRUE(meter->vendorRequests().empty());
}

TEST_F(SaveProcessFrmTest, TheBarGrowsOnlyWhenItsWidthDoesAndNeverDrawsForNothing) {
    SaveProcessOperation = 0;
    SaveFormatCode = 9;
    SaveProcessFrm progress;
    // Before the job's tick there is no surface to draw on.
    EXPECT_FALSE(progress.F_Draw_ProcessPic(1, 2));
    progress.Timer1_Timer();
    // The window has gone; its drawing state with it.
    EXPECT_FALSE(progress.F_Draw_ProcessPic(1, 2));
    EXPECT_EQ(progress.BarDrawings(), 0);
}

TEST_F(SaveProcessFrmTest, TheReadOutTakesBlocksOfAThousandInTheMetersOrder) {
    struct Case {
        std::int32_t held;
        std::vector<int> lengths;
    };
    const Case cases[] = {
        {2500, {4000, 4000, 2000}}, {3000, {4000, 4000, 4000}}, {1000, {4000}}, {7, {28}}, {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        meter->clearLog();
        EmptySampleRing();
        held = c.held;
        sent = 0;
        CurrentSample.Time = 45000.25;
        SaveProcessOperation = 1;
        SaveProcessFrm progress;
        progress.Timer1_Timer();
        EXPECT_EQ(runfixtures::Lengths(*meter, 14), (std::vector<int>{300}));
        EXPECT_EQ(runfixtures::Lengths(*meter, 16), c.lengths);
        ASSERT_EQ(SampleRingCount, c.held);
        EXPECT_EQ(SampleRingStart, 0);
        if (c.held > 0) {
            EXPECT_EQ(SampleRingEnd, c.held - 1);
            EXPECT_EQ(DatalogRecord(c.held - 1), SampleRecord(101, 45000.25, OverRangeSentinel));
            // The bar ends at (N - 1) / N of its width, drawn once for each width it grows to.
            const int width = progress.ProcessPic->width();
            const int last = static_cast<int>(
                std::nearbyint(static_cast<double>(width) / c.held * (c.held - 1)));
            EXPECT_EQ(progress.FilledWidth(), last);
            EXPECT_LE(progress.BarDrawings(), std::min(last, c.held - 1));
            EXPECT_GT(progress.BarDrawings(), 0);
        }
        EXPECT_EQ(progress.result(), QDialog::Accepted);
    }
}

// A block that fails or comes short leaves the blocks behind it in the meter: the read-out goes
// on with them and counts what it missed.
TEST_F(SaveProcessFrmTest, ABlockThatFailsOrComesShortIsCountedAndTheReadOutGoesOn) {
    struct Case {
        const char* what;
        std::function<std::optional<int>()> spoil;  // the second block
        std::int32_t stored;
        const char* box;
    };
    const auto cut = [&](std::size_t bytes) {
        return [this, bytes]() -> std::optional<int> {
            meter->cutNextReply(bytes);
            return std::nullopt;
        };
    };
    // A failed transfer reaches no meter, which keeps the block's readings; they come after the
    // ones the later blocks brought.
    const Case cases[] = {
        {"failed", [] { return static_cast<int>(VI_ERROR_IO); }, 2500, "Log read data error!"},
        {"cut", cut(4 * 10 + 3), 1510, nullptr},
        {"empty", cut(0), 1500, nullptr},
    };
    const auto whole = meter->vendorInHandler(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshReadOut(whole, 2500);
        SaveProcessFrm progress;
        Spoil(16, 2, c.spoil);
        if (c.box) testenv::Ui().expectBox(c.box);
        progress.Timer1_Timer();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(runfixtures::Lengths(*meter, 16).size(), c.box ? 4u : 3u);
        EXPECT_EQ(SampleRingCount, c.stored);
        EXPECT_EQ(progress.ReadoutNotReceived(), 2500 - c.stored);
    }
}

// The blocks are planned from one count, so a failed one would leave the run's last readings in
// the meter: its count right after the block says it kept them, and after the planned blocks what
// it still holds is read.
TEST_F(SaveProcessFrmTest, WhatFailedBlocksLeftInTheMeterIsReadAfterThePlannedBlocks) {
    struct Case {
        const char* what;
        std::int32_t held;
        std::set<int> failing;
        std::vector<int> lengths;
        std::size_t counts;
    } const cases[] = {
        {"the first", 2500, {1}, {4000, 4000, 2000, 4000}, 3},
        {"a middle one", 2500, {2}, {4000, 4000, 2000, 4000}, 3},
        {"the last", 2300, {3}, {4000, 4000, 1200, 1200}, 3},
        {"two", 3300, {1, 3}, {4000, 4000, 4000, 1200, 4000, 4000}, 4},
        {"one, and again its reading", 2500, {2, 4}, {4000, 4000, 2000, 4000, 4000}, 5},
        {"only", 700, {1}, {2800, 2800}, 3},
    };
    const auto whole = meter->vendorInHandler(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshReadOut(whole, c.held);
        SaveProcessFrm progress;
        FailBlocks(c.failing);
        RunFailing(progress);
        EXPECT_EQ(runfixtures::Lengths(*meter, 16), c.lengths);
        EXPECT_EQ(runfixtures::Lengths(*meter, 14).size(), c.counts);
        EXPECT_EQ(SampleRingCount, c.held);
        EXPECT_EQ(sent, c.held);
        EXPECT_EQ(progress.ReadoutNotReceived(), 0);
        EXPECT_TRUE(progress.ReadoutGaps().empty());
        // The bar ends where a read-out without a failure ends it.
        const int width = progress.ProcessPic->width();
        EXPECT_EQ(
            progress.FilledWidth(),
            static_cast<int>(std::nearbyint(static_cast<double>(width) / c.held * (c.held - 1))));
    }
}

// Only what the meter no longer holds is lost: it counted those readings as sent, so the readings
// after them were taken that much later.
TEST_F(SaveProcessFrmTest, ReadingsAFailedBlockLeftNowhereAreCountedWhereTheyWereLost) {
    held = 3500;
    SaveProcessOperation = 1;
    SaveProcessFrm progress;
    FailBlocks({2, 3}, {2, 3});
    testenv::Ui().expectBox("Log read data error!");
    progress.Timer1_Timer();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    // One count after each failed block; nothing is left to count after the planned blocks.
    EXPECT_EQ(runfixtures::Lengths(*meter, 14).size(), 3u);
    EXPECT_EQ(SampleRingCount, 1500);
    EXPECT_EQ(sent, 3500);
    EXPECT_EQ(progress.ReadoutNotReceived(), 2000);
    ASSERT_EQ(progress.ReadoutGaps().size(), 2u);
    EXPECT_EQ(progress.ReadoutGaps()[0].index, 1000);
    EXPECT_EQ(progress.ReadoutGaps()[0].missing, 1000);
    EXPECT_EQ(progress.ReadoutGaps()[1].index, 1000);
    EXPECT_EQ(progress.ReadoutGaps()[1].missing, 1000);

    // One of two failed blocks kept, behind a block that came short: the gaps stay in ring order.
    EmptySampleRing();
    meter->clearLog();
    held = 3500;
    sent = 0;
    SaveProcessFrm again;
    FailBlocks({2, 4});
    Spoil(16, 3, [this]() -> std::optional<int> {
        meter->cutNextReply(4 * 100);
        return std::nullopt;
    });
    testenv::Ui().expectBox("Log read data error!");
    int countAsked = 0;
    const auto count = meter->vendorInHandler(14);
    meter->onVendorIn(14, [&](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
        // The count right after the first failed block: the meter counted its readings as sent.
        if (++countAsked == 2) sent += 1000;
        return count(setup, buffer);
    });
    again.Timer1_Timer();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(runfixtures::Lengths(*meter, 16), (std::vector<int>{4000, 4000, 4000, 2000, 2000}));
    EXPECT_EQ(SampleRingCount, 3500 - 1000 - 900);
    EXPECT_EQ(again.ReadoutNotReceived(), 1900);
    ASSERT_EQ(again.ReadoutGaps().size(), 2u);
    EXPECT_EQ(again.ReadoutGaps()[0].index, 1000);
    EXPECT_EQ(again.ReadoutGaps()[0].missing, 1000);
    EXPECT_EQ(again.ReadoutGaps()[1].index, 1100);
    EXPECT_EQ(again.ReadoutGaps()[1].missing, 900);
}

// Each failed block is placed by the meter's count right after it, whatever the failed blocks
// before it left in the meter.
TEST_F(SaveProcessFrmTest, ReadingsAFailedBlockLostAreCountedWhereThatBlockWas) {
    struct Case {
        const char* what;
        std::int32_t held;
        std::set<int> failing;
        std::set<int> sent;
        std::vector<std::pair<std::int32_t, std::int32_t>> gaps;  // index, missing
    } const cases[] = {
        {"kept, then lost", 4500, {2, 4}, {4}, {{2000, 1000}}},
        {"lost, then kept", 4500, {2, 4}, {2}, {{1000, 1000}}},
        {"the short last block lost behind a kept first", 2300, {1, 3}, {3}, {{1000, 300}}},
        {"lost twice around a kept one", 5500, {1, 3, 5}, {3, 5}, {{1000, 1000}, {2000, 1000}}},
    };
    const auto whole = meter->vendorInHandler(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshReadOut(whole, c.held);
        SaveProcessFrm progress;
        FailBlocks(c.failing, c.sent);
        RunFailing(progress);
        EXPECT_EQ(sent, c.held);
        std::int32_t lost = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> gaps;
        for (const ReadoutGap& gap : progress.ReadoutGaps()) {
            gaps.emplace_back(gap.index, gap.missing);
            lost += gap.missing;
        }
        EXPECT_EQ(gaps, c.gaps);
        EXPECT_EQ(progress.ReadoutNotReceived(), lost);
        EXPECT_EQ(SampleRingCount, c.held - lost);
    }
}

// A meter that answers no count after a failed block has stopped answering: what the block asked
// for is not received, and the readings read keep their places.
TEST_F(SaveProcessFrmTest, ACountThatNeverComesAfterAFailedBlockLeavesItsReadingsNotReceived) {
    held = 2500;
    SaveProcessOperation = 1;
    SaveProcessFrm progress;
    FailBlocks({2});
    const auto count = meter->vendorInHandler(14);
    int asked = 0;
    meter->onVendorIn(14, [&](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
        return ++asked == 1 ? count(setup, buffer) : static_cast<int>(VI_ERROR_TMO);
    });
    testenv::Ui().expectBox("Log read data error!");
    progress.Timer1_Timer();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(asked, 1 + 21);
    EXPECT_EQ(runfixtures::Lengths(*meter, 16).size(), 3u);
    EXPECT_EQ(SampleRingCount, 1500);
    EXPECT_EQ(progress.ReadoutNotReceived(), 1000);
    EXPECT_TRUE(progress.ReadoutGaps().empty());
}

// Up to twenty-one times, as a poll would be.
TEST_F(SaveProcessFrmTest, ACountWithoutAnAnswerIsAskedAgainAndNoneIsALogReadError) {
    const std::function<std::optional<int>()> spoilers[] = {
        [] { return static_cast<int>(VI_ERROR_IO); },
        [this]() -> std::optional<int> {
            meter->garbleNextReply();
            return std::nullopt;
        },
        [this]() -> std::optional<int> {
            meter->cutNextReply(3);
            return std::nullopt;
        }};
    const auto whole = meter->vendorInHandler(14);
    for (const auto& spoil : spoilers) {
        EmptySampleRing();
        meter->clearLog();
        meter->onVendorIn(14, whole);
        held = 2500;
        sent = 0;
        SaveProcessOperation = 1;
        SaveProcessFrm progress;
        Spoil(14, 1, spoil);
        progress.Timer1_Timer();
        EXPECT_EQ(runfixtures::Lengths(*meter, 14).size(), 2u);
        EXPECT_EQ(SampleRingCount, 2500);
        EXPECT_EQ(progress.ReadoutNotReceived(), 0);
    }

    EmptySampleRing();
    meter->clearLog();
    SaveProcessOperation = 1;
    SaveProcessFrm progress;
    meter->onVendorIn(14, [](const VendorSetup&, std::span<std::uint8_t>) {
        return static_cast<int>(VI_ERROR_TMO);
    });
    testenv::Ui().expectBox("Log read data error!");
    progress.Timer1_Timer();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(runfixtures::Lengths(*meter, 14).size(), 21u);
    EXPECT_TRUE(runfixtures::Lengths(*meter, 16).empty());
    EXPECT_EQ(SampleRingCount, 0);
}

// A meter that fails request after request is gone; each further one could wait for its
// time-out.
TEST_F(SaveProcessFrmTest, TwentyOneFailedBlocksInARowEndTheReadOut) {
    held = 30000;
    SaveProcessOperation = 1;
    SaveProcessFrm progress;
    meter->onVendorIn(16, [](const VendorSetup&, std::span<std::uint8_t>) {
        return static_cast<int>(VI_ERROR_TMO);
    });
    testenv::Ui().expectBox("Log read data error!");
    progress.Timer1_Timer();
    EXPECT_EQ(runfixtures::Lengths(*meter, 16).size(), 21u);
    EXPECT_EQ(SampleRingCount, 0);
    EXPECT_EQ(progress.ReadoutNotReceived(), 30000);
}

TEST_F(SaveProcessFrmTest, WordsThatDoNotConvertAreLeftOutAndToldOnce) {
    held = 2500;
    word = 1234;  // no calibration constants: a plain reading cannot be converted
    DataLogConfig.MeasFunc = FuncACV;
    SaveProcessOperation = 1;
    SaveProcessFrm progress;
    testenv::Ui().expectBox("ADC value convert error!");
    progress.Timer1_Timer();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(SampleRingCount, 0);
}

// The meter stores at most 2,097,151 readings: a larger count is a garbled one.
TEST_F(SaveProcessFrmTest, ACountBeyondTheMetersStoreIsNoCount) {
    held = 1500;
    int asked = 0;
    meter->onVendorIn(14, [&](const VendorSetup&, std::span<std::uint8_t> buffer) {
        runfixtures::PutU32(buffer, 0, ++asked == 1 ? 2097152u : 1500u);
        return 4;
    });
    SaveProcessOperation = 1;
    SaveProcessFrm progress;
    progress.Timer1_Timer();
    EXPECT_EQ(runfixtures::Lengths(*meter, 16), (std::vector<int>{4000, 2000}));
    EXPECT_EQ(SampleRingCount, 1500);
    EXPECT_EQ(progress.ReadoutNotReceived(), 0);
}

}  // namespace
