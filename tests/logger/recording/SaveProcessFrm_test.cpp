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
            runfixtures::PutU32(buffer, 0, static_cast<std::uint32_t>(held));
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

TEST_F(SaveProcessFrmTest, AFailedBlockEndsTheReadOutWithOneMessageAndKeepsWhatCame) {
    held = 2500;
    SaveProcessOperation = 1;
    SaveProcessFrm progress;
    // The count and the first block pass, the second block fails.
    meter->onVendorIn(16, [this](const VendorSetup&, std::span<std::uint8_t> buffer) {
        if (sent > 0) return static_cast<int>(VI_ERROR_IO);
        for (std::size_t i = 0; i < buffer.size() / 4; ++i)
            runfixtures::PutU32(buffer, 4 * i, word);
        sent += static_cast<std::int32_t>(buffer.size() / 4);
        return static_cast<int>(buffer.size());
    });
    testenv::Ui().expectBox("Log read data error!");
    progress.Timer1_Timer();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(runfixtures::Lengths(*meter, 16).size(), 2u);
    EXPECT_EQ(SampleRingCount, 1000);
}

TEST_F(SaveProcessFrmTest, AFailedCountIsALogReadError) {
    held = 2500;
    SaveProcessOperation = 1;
    SaveProcessFrm progress;
    meter->failNextOperations(1);
    testenv::Ui().expectBox("Log read data error!");
    progress.Timer1_Timer();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_TRUE(runfixtures::Lengths(*meter, 16).empty());
    EXPECT_EQ(SampleRingCount, 0);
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

TEST_F(SaveProcessFrmTest, ACountBeyondTheRingIsReadNoFurtherThanTheMeterDelivers) {
    held = 1500;
    meter->onVendorIn(14, [](const VendorSetup&, std::span<std::uint8_t> buffer) {
        runfixtures::PutU32(buffer, 0, 0x7FFFFFFF);
        return 4;
    });
    SaveProcessOperation = 1;
    SaveProcessFrm progress;
    progress.Timer1_Timer();
    EXPECT_EQ(runfixtures::Lengths(*meter, 16), (std::vector<int>{4000, 4000}));
    EXPECT_EQ(SampleRingCount, 1500);
}

}  // namespace
