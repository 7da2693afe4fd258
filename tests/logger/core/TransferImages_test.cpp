#include "logger/core/TransferImages.h"

#include "logger/core/DataDefine.h"
#include "logger/core/LittleEndian.h"

#include <gtest/gtest.h>

namespace {

class TransferImagesTest : public testing::Test {
protected:
    void SetUp() override { ResetGlobalState(); }
};

TEST_F(TransferImagesTest, LastAutoEntryNeverCarriesALastInterval) {
    for (int row = 0; row < MaxTaskCount; ++row)
        Tasks[KindAuto][row].Params.LastInterval = 500 + row;
    ScanTransferImage.fill(0xEE);
    BuildTaskTransferBlocks(ProjectModeScan);
    const std::size_t entry98 = 28 + 40 * 98;
    const std::size_t entry99 = 28 + 40 * 99;
    EXPECT_EQ(le::GetI32(ScanTransferImage, entry98), 598);
    EXPECT_EQ(le::GetI32(ScanTransferImage, entry99), 0);
    // Everything the tables do not name is zero, the closing four bytes included.
    EXPECT_EQ(le::GetU32(ScanTransferImage, ScanTableTailOffset), 0u);
    EXPECT_EQ(ScanTransferImage[entry99 + 16], 0);
}

// Start warns about the Timer tasks beyond TimerTasksSent: the meter takes an entry only whole.
TEST_F(TransferImagesTest, TheTimerTasksSentAreThoseWhoseEntriesArriveWhole) {
    // Timer entry i holds bytes 4 + 44 i to 4 + 44 i + 43; its transfer carries 4004 bytes.
    const auto arrivesWhole = [](int entry) { return 4 + 44 * entry + 44 <= 4004; };
    EXPECT_TRUE(arrivesWhole(TimerTasksSent - 1));
    EXPECT_FALSE(arrivesWhole(TimerTasksSent));
}

TEST_F(TransferImagesTest, WideValuesAreTakenToTheirFieldWidths) {
    Tasks[KindManual][0] = {FlagTrue,    0,      0x1203,     0x0105,
                            0x0207,      0x0301, KindManual, {100, 0x12345, 0, 0, 15},
                            StateWaiting};
    DataLogConfig.Range = 0x0106;
    BuildTaskTransferBlocks(ProjectModeScan);
    BuildTaskTransferBlocks(ProjectModeDatalog);

    const std::size_t core = ManualTableOffset + 4 + 4;
    EXPECT_EQ(ScanTransferImage[core], 1);         // mark
    EXPECT_EQ(ScanTransferImage[core + 1], 0x03);  // channel
    EXPECT_EQ(ScanTransferImage[core + 2], 0x07);  // range
    EXPECT_EQ(ScanTransferImage[core + 3], 0x01);  // resolution
    EXPECT_EQ(le::GetI32(ScanTransferImage, core + 4), 0x0105);
    EXPECT_EQ(le::GetI16(ScanTransferImage, core + 8), 100);
    EXPECT_EQ(le::GetU16(ScanTransferImage, core + 10), 0x2345);
    EXPECT_EQ(DatalogWireSettings[20], 0x06);
}

}  // namespace
