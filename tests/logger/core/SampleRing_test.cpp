// The sample ring: where datalog blocks land, how a full ring overwrites, and the scan store that
// never wraps.

#include "logger/core/SampleRing.h"
#include "logger/core/DataDefine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records numbered from first: item 101, value = number.
std::vector<SampleRecord> Block(int first, int n) {
    // Every record gets item 101 and time 45000.0, so only Value tells records apart, and the
    // tests read Value back to see where each one landed.
    std::vector<SampleRecord> records;
    for (int i = 0; i < n; ++i)
        records.emplace_back(101, 45000.0, static_cast<float>(first + i));
    return records;
}

// Resetting and reinitialising the globals before each test makes every test start from the
// defaults, whatever an earlier test left in the ring.
class SampleRingTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
    }

    // The size is set before EnsureSampleRingStorage so storage is made for it, and
    // EmptySampleRing then zeroes the count and both indexes, as the last reset test shows.
    void UseCapacity(int size) {
        SampleRingSize = size;
        EnsureSampleRingStorage();
        EmptySampleRing();
    }
};

TEST_F(SampleRingTest, RecordsPackIntoSixteenBytesAndMakeInTheSystemsOrder) {
    const SampleRecord record(203, 45000.5, 1.25f);
    EXPECT_EQ(record.ItemCode, 203);
    EXPECT_EQ(record.Time, 45000.5);
    EXPECT_EQ(record.Value, 1.25f);
    EXPECT_EQ(sizeof(SampleRecord), 16u);
}

TEST_F(SampleRingTest, DatalogBlocksFillFromTheNewestIndexAndOverwriteTheOldestWhenFull) {
    struct Case {
        const char* what;
        int count, start, end;  // before the block
        int n;
        int wantCount, wantStart, wantEnd;
    };
    // A ring of 10.
    const Case cases[] = {
        {"first block after Start", 0, 0, 0, 4, 4, 0, 3},
        {"block after records", 4, 0, 3, 3, 7, 0, 6},
        {"block that fills it exactly", 7, 0, 6, 3, 10, 0, 9},
        {"block that overflows", 8, 0, 7, 5, 10, 3, 2},
        {"block into a full ring", 10, 3, 2, 4, 10, 7, 6},
        {"empty block", 5, 0, 4, 0, 5, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh ring of 10 with count, start and end set by hand, so no
        // case inherits another's records.
        UseCapacity(10);
        SampleRingCount = c.count;
        SampleRingStart = c.start;
        SampleRingEnd = c.end;
        // The ring's records before the block, oldest first, numbered 100 on.
        for (int k = 0; k < c.count; ++k)
            DatalogRecord(k).Value = static_cast<float>(100 + k);

        // Overflow case traced: end 7 plus 5 records wraps end to 2, count caps at 10, and start
        // becomes 3, just past the newest.
        AppendDatalogRecords(Block(0, c.n));
        // With count 0 the block begins at index 0 rather than after end, which is why the first
        // case ends at 3.
        EXPECT_EQ(SampleRingCount, c.wantCount);
        EXPECT_EQ(SampleRingStart, c.wantStart);
        EXPECT_EQ(SampleRingEnd, c.wantEnd);
        // Oldest to newest: what survived of the records before, then the block.
        std::vector<float> want;
        // A block that fits survives whole, so kept counts the older records left; in the overflow
        // case 10 - 5 = 5, values 103 to 107.
        const int kept = c.wantCount - c.n;
        for (int k = c.count - kept; k < c.count; ++k)
            want.push_back(static_cast<float>(100 + k));
        for (int i = 0; i < c.n; ++i)
            want.push_back(static_cast<float>(i));
        std::vector<float> got;
        for (int k = 0; k < SampleRingCount; ++k)
            got.push_back(DatalogRecord(k).Value);
        EXPECT_EQ(got, want);
    }
}

TEST_F(SampleRingTest, ABlockAcrossTheEndOfTheFullSizeRingWrapsToTheFront) {
    EnsureSampleRingStorage();
    // After InitGlobalDefaults the ring holds 2097152 records, and storage is made to that size.
    ASSERT_EQ(SampleRingSize, 2097152);
    EXPECT_EQ(SampleRing.size(), 2097152u);
    SampleRingCount = 2095000;
    SampleRingStart = 0;
    SampleRingEnd = 2094999;
    // From index 2095000, 2152 records (values 0 to 2151) reach the last index and the other 2848
    // wrap to indexes 0 to 2847, so count caps at the size and start sits one past the new end.
    AppendDatalogRecords(Block(0, 5000));
    EXPECT_EQ(SampleRingEnd, 2847);
    EXPECT_EQ(SampleRingStart, 2848);
    EXPECT_EQ(SampleRingCount, 2097152);
    EXPECT_EQ(SampleRing[2095000].Value, 0.0f);
    EXPECT_EQ(SampleRing[2097151].Value, 2151.0f);
    EXPECT_EQ(SampleRing[0].Value, 2152.0f);
    EXPECT_EQ(SampleRing[2847].Value, 4999.0f);
}

TEST_F(SampleRingTest, ABlockLargerThanTheRingKeepsItsNewestRecords) {
    UseCapacity(4);
    // Six records into a ring of four keep only the last four, values 2 to 5.
    AppendDatalogRecords(Block(0, 6));
    EXPECT_EQ(SampleRingCount, 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(DatalogRecord(k).Value, static_cast<float>(2 + k));
}

TEST_F(SampleRingTest, AdvancingTheIndexesMovesTheNewestAndPutsTheOldestAfterIt) {
    UseCapacity(10);
    SampleRingEnd = 8;
    // Advancing by 0 leaves both indexes; by 3 from end 8, end wraps to (8 + 3) mod 10 = 1 and
    // start follows at 2.
    AdvanceRingIndexes(0);
    EXPECT_EQ(SampleRingEnd, 8);
    EXPECT_EQ(SampleRingStart, 0);
    AdvanceRingIndexes(3);
    EXPECT_EQ(SampleRingEnd, 1);
    EXPECT_EQ(SampleRingStart, 2);
}

TEST_F(SampleRingTest, ResetsZeroTheCountButLeaveTheIndexes) {
    UseCapacity(10);
    // 8 then 4 records leave end at (7 + 4) mod 10 = 1 and start at 2; both resets below zero only
    // the count, and only EmptySampleRing brings the indexes back to 0.
    AppendDatalogRecords(Block(0, 8));
    AppendDatalogRecords(Block(8, 4));
    ResetDatalogCount();
    EXPECT_EQ(SampleRingCount, 0);
    EXPECT_EQ(SampleRingEnd, 1);
    EXPECT_EQ(SampleRingStart, 2);
    SampleRingCount = 5;
    ClearReadingBuffer();
    EXPECT_EQ(SampleRingCount, 0);
    EXPECT_EQ(SampleRingEnd, 1);
    EmptySampleRing();
    EXPECT_EQ(SampleRingEnd, 0);
    EXPECT_EQ(SampleRingStart, 0);
}

TEST_F(SampleRingTest, ScanRecordsFillFromTheFrontAndThoseThatDoNotFitAreRefused) {
    UseCapacity(5);
    // Scan records go from index 0 upward and never wrap: 3 fit, then only 2 of the next 4, then
    // none, each call returning how many it took.
    EXPECT_EQ(AppendScanRecords(Block(0, 3)), 3);
    EXPECT_EQ(AppendScanRecords(Block(3, 4)), 2);
    EXPECT_EQ(AppendScanRecords(Block(7, 1)), 0);
    EXPECT_EQ(SampleRingCount, 5);
    // Start and End stay 0 because scan appends move only the count.
    EXPECT_EQ(SampleRingStart, 0);
    EXPECT_EQ(SampleRingEnd, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SampleRing[i].Value, static_cast<float>(i));
}

}  // namespace
