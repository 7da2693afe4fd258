/*
 * Checks InitGlobalDefaults on the shared globals: the values a new project gets, the values it
 * leaves as they were, and the gain tables the conversion reads. Each test starts from
 * ResetGlobalState, so every value seen afterwards comes from InitGlobalDefaults or from the test
 * itself.
 */
#include "logger/core/DataDefine.h"

#include "tests/logger/core/CoreFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class DataDefineTest : public testing::Test {
protected:
    void SetUp() override { ResetGlobalState(); }
};

TEST_F(DataDefineTest, DefaultsAreThoseOfANewProject) {
    InitGlobalDefaults();

    EXPECT_EQ(ProjectType, ProjectModeDatalog);
    EXPECT_EQ(ProjectOpen, FlagFalse);
    EXPECT_EQ(TaskCount, TaskCountTable{});
    EXPECT_EQ(TotalTaskCount, 0);
    EXPECT_EQ(TaskEditMode, 0);
    EXPECT_EQ(SelectedIndex, 255);
    EXPECT_EQ(EditFormInitialized, FlagFalse);
    EXPECT_EQ(GraphCount, 0);
    // Built from the home folder at run time, so the expectation uses QDir::homePath as well.
    EXPECT_EQ(ProjectFolder, QDir::homePath() + "/Kestrelview Works/");

    EXPECT_EQ(DataLogConfig.StartMode, StartAuto);
    EXPECT_EQ(DataLogConfig.StopMode, StopCount);
    EXPECT_EQ(DataLogConfig.EndCount, 10000);
    EXPECT_EQ(DataLogConfig.EndTime, 30);
    EXPECT_EQ(DataLogConfig.TriggerDelay, 1);
    EXPECT_EQ(DataLogConfig.MeasFunc, FuncDCV);
    EXPECT_EQ(DataLogConfig.Range, 1);
    // ItemNo is checked through the item code it yields.
    EXPECT_EQ(DatalogItemBase + DataLogConfig.ItemNo, 101);

    // 2024-01-01 00:00:00 on the test clock is 1,388,534,400 s after 1980.
    EXPECT_EQ(ScanRunConfig.AutoStartMode, ScanStartByButton);
    EXPECT_EQ(ScanRunConfig.AutoStartTime, 1388534400);
    EXPECT_EQ(ScanRunConfig.AutoEndTime, 1388534410);
    EXPECT_EQ(ScanRunConfig.AutoEndMode, ScanEndAfterLoops);
    EXPECT_EQ(ScanRunConfig.AutoLoopCount, 1);
    EXPECT_EQ(ScanRunConfig.TableLoopInterval, 60);
    EXPECT_EQ(ScanRunConfig.ManualExecRule, ExecOneItem);
    EXPECT_EQ(ScanRunConfig.ExtExecRule, ExecOneItem);
    EXPECT_EQ(ScanRunConfig.ExtTriggerEdge, EdgeFalling);

    EXPECT_EQ(DataLogSave, (SaveConfig{FlagFalse, 0}));
    EXPECT_EQ(ScanSave, (SaveConfig{FlagFalse, 0}));
    EXPECT_EQ(BeepOnAlarm, FlagTrue);
    EXPECT_EQ(ScanCardName, "First One");
    EXPECT_EQ(IoTypeIndex, 0);
    EXPECT_EQ(AcquisitionRunning, FlagFalse);
    EXPECT_EQ(BaseFrmLoaded, FlagFalse);

    // Count and both ends at 0 make an empty ring.
    EXPECT_EQ(SampleRingSize, 2097152);
    EXPECT_EQ(SampleRingCount, 0);
    EXPECT_EQ(SampleRingStart, 0);
    EXPECT_EQ(SampleRingEnd, 0);

    // Kinds 0 to 3 and columns 0 to 7 are set; the next test shows entries past those bounds are
    // left alone.
    for (int kind = 0; kind < 4; ++kind)
        for (int column = 0; column <= 7; ++column)
            EXPECT_EQ(ColumnShown[kind][column], FlagTrue);
    for (int column = 0; column <= 7; ++column)
        EXPECT_EQ(TextColumnShown[column], FlagTrue);
}

TEST_F(DataDefineTest, DefaultsKeepWhatANewProjectDoesNotSet) {
    // Each field a new project leaves alone is first given a value of its own; the indexes past
    // the column bounds show the default loops stop there.
    DataLogConfig.RateIndex = 7;
    DataLogConfig.Channel = 3;
    DataLogConfig.StartTime = 12345;
    DataLogConfig.Reserved = 9;
    DataLogConfig.Reserved2 = -4;
    ScanRunConfig.Reserved = 77;
    Tasks[KindTimer][42].Channel = 11;
    DataLogConfigEdit.EndCount = 5;
    ScanSaveEdit.IntervalSeconds = 33;
    LanguageIndex = 1;
    RangeSet = 1;
    DeviceModel = 3;
    CurrentKind = 2;
    ColumnShown[4][0] = 5;
    ColumnShown[0][9] = 6;
    TextColumnShown[10] = 7;
    // Copied after the change, so the whole task table must come through untouched.
    const TaskTable tasks = Tasks;

    InitGlobalDefaults();

    EXPECT_EQ(DataLogConfig.RateIndex, 7);
    EXPECT_EQ(DataLogConfig.Channel, 3);
    EXPECT_EQ(DataLogConfig.StartTime, 12345);
    EXPECT_EQ(DataLogConfig.Reserved, 9);
    EXPECT_EQ(DataLogConfig.Reserved2, -4);
    EXPECT_EQ(ScanRunConfig.Reserved, 77);
    EXPECT_EQ(Tasks, tasks);
    EXPECT_EQ(DataLogConfigEdit.EndCount, 5);
    EXPECT_EQ(ScanSaveEdit.IntervalSeconds, 33);
    EXPECT_EQ(LanguageIndex, 1);
    EXPECT_EQ(RangeSet, 1);
    EXPECT_EQ(DeviceModel, 3);
    EXPECT_EQ(CurrentKind, 2);
    EXPECT_EQ(ColumnShown[4][0], 5);
    EXPECT_EQ(ColumnShown[0][9], 6);
    EXPECT_EQ(TextColumnShown[10], 7);
}

TEST_F(DataDefineTest, DefaultsSetTheConversionGainTables) {
    InitGlobalDefaults();
    // Zeros mark ranges without gains, which the conversion treats as an error.
    EXPECT_EQ(ScaleGain0[0], (std::array<float, 7>{1, 1, 10, 100, 1000, 0, 0}));
    // A reciprocal, compared after the same float cast the table stores.
    EXPECT_EQ(ScaleGain0[1][0], static_cast<float>(1 / 11.025));
    EXPECT_EQ(ScaleGain0[1][2], static_cast<float>(1 / 1.025));
    EXPECT_EQ(ScaleGain0[2][6], 5000000);
    EXPECT_EQ(AdcGain0[0][0], 16);
    EXPECT_EQ(AdcGain0[2], (std::array<float, 7>{16, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(ScaleGain1[0], (std::array<float, 7>{1, 10, 100, 1000, 1000, 0, 0}));
    EXPECT_EQ(ScaleGain1[2],
              (std::array<float, 7>{1000, 10000, 100000, 500000, 5000000, 5000000, 0}));
    EXPECT_EQ(AdcGain1[0], (std::array<float, 7>{2, 2, 2, 4, 4, 0, 0}));
    EXPECT_EQ(AdcGain1[1], (std::array<float, 7>{64, 8, 16, 64, 16, 0, 0}));
    EXPECT_EQ(AdcGain1[2][6], 0);
}

}  // namespace
