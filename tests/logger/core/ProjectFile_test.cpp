/*
 * Tests saving and opening project files and the rules their decoder enforces. SaveProjectFile
 * picks the image from the file ending: .mpj for a whole project, .clt for the datalog settings
 * and .cst for the scan tables. Its output is compared byte for byte with hex fixtures.
 * LoadProjectFile changes the global state only after the whole file passes validation. Otherwise
 * it shows a warning in the language LanguageIndex selects, and the state captured by
 * CaptureProjectState stays equal. Each box must be announced to testenv::Ui with expectBox before
 * the call that shows it.
 */
#include "logger/core/ProjectFile.h"

#include "tests/logger/core/CoreFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <vector>

using namespace corefixtures;
using platform::ui::Icon;

namespace {

class ProjectFileTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        // Index 1 selects the English messages the tests expect; the Chinese test switches to 0.
        LanguageIndex = 1;
    }
};

TEST_F(ProjectFileTest, DatalogProjectIsWrittenByteForByte) {
    SetDatalogProjectState();
    const QString path = testenv::TempFolder() + QStringLiteral("/datalog.mpj");
    ASSERT_TRUE(SaveProjectFile(path));
    EXPECT_EQ(ReadFile(path), HexFixture(QStringLiteral("datalog_project.mpj.hex")));
}

TEST_F(ProjectFileTest, ScanProjectIsWrittenByteForByteWithStaleRows) {
    SetScanProjectState();
    const QString path = testenv::TempFolder() + QStringLiteral("/scan.mpj");
    ASSERT_TRUE(SaveProjectFile(path));
    EXPECT_EQ(ReadFile(path), HexFixture(QStringLiteral("scan_project.mpj.hex")));
}

TEST_F(ProjectFileTest, DatalogProjectLoadsItsPartAndLeavesTheTaskTable) {
    SetDatalogProjectState();
    // The expected datalog values are copied from the state that produced the fixture, before the
    // reset clears them.
    const DataLogConfigRecord dataLog = DataLogConfig;
    const SaveConfig dataLogSave = DataLogSave;

    ResetGlobalState();
    // A changed task row and count let the test see whether loading a datalog project touched the
    // task table.
    Tasks[KindManual][3].Channel = 7;
    TaskCount[KindManual] = 4;
    const TaskTable tasksBefore = Tasks;
    const QString path = WriteFile(QStringLiteral("datalog.mpj"),
                                   HexFixture(QStringLiteral("datalog_project.mpj.hex")));

    ASSERT_TRUE(LoadProjectFile(path));
    EXPECT_EQ(ProjectType, ProjectModeDatalog);
    EXPECT_EQ(DataLogConfig, dataLog);
    EXPECT_EQ(DataLogSave, dataLogSave);
    EXPECT_EQ(ProjectPath, path);
    EXPECT_EQ(ProjectFolder, testenv::TempFolder());
    // The save timer comes from the loaded save settings, an interval split into 2 minutes and
    // 1000 ms.
    EXPECT_EQ(SaveTimerEnabled, FlagTrue);
    EXPECT_EQ(SaveTimerMinutes, 2);
    EXPECT_EQ(SaveTimerMs, 1000);
    EXPECT_EQ(Tasks, tasksBefore);
    EXPECT_EQ(TaskCount[KindManual], 4);
    EXPECT_EQ(ScanRunConfig, ScanRunConfigRecord{});
}

TEST_F(ProjectFileTest, ScanProjectLoadsOnAScanningMeter) {
    SetScanProjectState();
    const ProjectState expected = CaptureProjectState();

    ResetGlobalState();
    // Model 3 accepts scan projects, unlike model 1 below. The odd rate index shows whether the
    // datalog part of the file is taken over.
    DeviceModel = 3;
    DataLogConfig.RateIndex = 4;
    const QString path =
        WriteFile(QStringLiteral("scan.mpj"), HexFixture(QStringLiteral("scan_project.mpj.hex")));

    ASSERT_TRUE(LoadProjectFile(path));
    EXPECT_EQ(ProjectType, ProjectModeScan);
    EXPECT_EQ(ScanRunConfig, expected.scanRun);
    EXPECT_EQ(ScanSave, expected.scanSave);
    EXPECT_EQ(TaskCount, expected.taskCount);
    // The total is the sum of the per-kind counts read from the file.
    EXPECT_EQ(TotalTaskCount, 5);
    EXPECT_EQ(Tasks, expected.tasks);
    EXPECT_EQ(SaveTimerMinutes, 1);
    EXPECT_EQ(SaveTimerMs, 30000);
    EXPECT_EQ(DataLogConfig.RateIndex, 4);  // the datalog part is not taken over
}

// Refused like a damaged file: the open project stays as it was.
TEST_F(ProjectFileTest, ScanProjectOnAMeterWithoutScanningIsRefused) {
    const QString path =
        WriteFile(QStringLiteral("scan.mpj"), HexFixture(QStringLiteral("scan_project.mpj.hex")));
    DeviceModel = 1;
    ProjectOpen = FlagTrue;
    ProjectPath = QStringLiteral("/before/open.mpj");
    const ProjectState before = CaptureProjectState();
    // The refusal box must be expected before the load that shows it.
    testenv::Ui().expectBox(QStringLiteral("This DMM type can not support scan!"));

    EXPECT_FALSE(LoadProjectFile(path));
    EXPECT_TRUE(CaptureProjectState() == before);
}

// The ending alone decides the image, so ProjectType is set to the opposite type to prove it is
// ignored.
TEST_F(ProjectFileTest, ConfigurationImagesAreTheOnesAskedForWhateverTheProjectType) {
    // A .clt holds the datalog image and a .cst the scan tables, also when the open project is of
    // the other type.
    SetDatalogProjectState();
    ProjectType = ProjectModeScan;
    const QString clt = testenv::TempFolder() + QStringLiteral("/settings.clt");
    ASSERT_TRUE(SaveProjectFile(clt));
    EXPECT_EQ(ReadFile(clt), HexFixture(QStringLiteral("datalog.clt.hex")));

    SetScanProjectState();
    ProjectType = ProjectModeDatalog;
    const QString cst = testenv::TempFolder() + QStringLiteral("/tables.cst");
    ASSERT_TRUE(SaveProjectFile(cst));
    EXPECT_EQ(ReadFile(cst), HexFixture(QStringLiteral("scan.cst.hex")));
}

TEST_F(ProjectFileTest, EndingsAreComparedWithoutCase) {
    SetScanProjectState();
    const QString folder = testenv::TempFolder();
    ASSERT_TRUE(SaveProjectFile(folder + QStringLiteral("/A.MPJ")));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/A.MPJ")),
              HexFixture(QStringLiteral("scan_project.mpj.hex")));
    ASSERT_TRUE(SaveProjectFile(folder + QStringLiteral("/B.Cst")));
    // The .cst and .clt images have fixed sizes, 16501 and 21 bytes.
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/B.Cst")).size(), 16501);
    ASSERT_TRUE(SaveProjectFile(folder + QStringLiteral("/C.CLT")));
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/C.CLT")).size(), 21);

    // Any other ending writes nothing, and a save says so (here in Chinese).
    EXPECT_FALSE(WriteProjectFile(folder + QStringLiteral("/D.txt")));
    testenv::Ui().expectBox(QStringLiteral("文件保存失败！"));
    EXPECT_FALSE(SaveProjectFile(folder + QStringLiteral("/D.txt")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/D.txt")));
}

TEST_F(ProjectFileTest, OverwritingReplacesTheWholeOldFile) {
    SetDatalogProjectState();
    const QString path = WriteFile(QStringLiteral("old.mpj"), QByteArray(30000, 'x'));
    ASSERT_TRUE(SaveProjectFile(path));
    EXPECT_EQ(ReadFile(path), HexFixture(QStringLiteral("datalog_project.mpj.hex")));
    // The old 30000 bytes leave no tail behind, and the folder holds no second file afterwards.
    EXPECT_EQ(QDir(testenv::TempFolder()).entryList(QDir::Files), QStringList{"old.mpj"});
}

TEST_F(ProjectFileTest, AFailedSaveIsReportedAndLeavesNoFile) {
    SetDatalogProjectState();
    LanguageIndex = 1;
    const QString folder = testenv::TempFolder();
    // A folder named like the target makes the save fail, as does a path inside a folder that does
    // not exist.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("taken.mpj")));
    struct Case {
        QString path;
    } const cases[] = {{folder + QStringLiteral("/taken.mpj")},
                       {folder + QStringLiteral("/missing/project.mpj")}};
    for (const Case& c : cases) {
        testenv::Ui().expectBox(QStringLiteral("Save file unsuccessfully!"));
        EXPECT_FALSE(SaveProjectFile(c.path)) << c.path.toStdString();
        EXPECT_FALSE(QFileInfo(c.path).isFile());
    }
    // Failed saves use the exclamation icon.
    EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
}

// Bytes written over a fixture copy at an offset; multi-byte values are little-endian, so {101, 0}
// stands for 101.
struct Patch {
    int offset;
    std::vector<unsigned char> bytes;
};

// One damaged file: a label for the failure trace, the fixture to start from, and the patches that
// break one rule.
struct DamagedCase {
    const char* what;
    const char* fixture;
    std::vector<Patch> patches;
};

const char kScan[] = "scan_project.mpj.hex";
const char kDatalog[] = "datalog_project.mpj.hex";

// Offsets of the scan fixture's tasks: Auto row 0 at 101, Manual row 0 at 142, Ext row 0 at 183,
// Timer row 0 at 224, Auto row 1 at 306.
const DamagedCase kDamaged[] = {
    {"marker differs in case", kScan, {{0, {'A'}}}},
    {"marker differs in its last character", kScan, {{19, {'D'}}}},
    {"unknown project type", kScan, {{20, {3}}}},
    {"Auto count above 100", kScan, {{91, {101, 0}}}},
    {"negative count", kScan, {{93, {0xFF, 0xFF}}}},
    {"count in the unused fifth kind", kScan, {{99, {1, 0}}}},
    {"channel 0", kScan, {{105, {0, 0}}}},
    {"channel 17", kScan, {{105, {17, 0}}}},
    {"function 13", kScan, {{107, {13, 0}}}},
    {"DCV range beyond its list", kScan, {{109, {6, 0}}}},
    {"2WR range beyond its list", kScan, {{150, {8, 0}}}},
    {"resolution 3", kScan, {{111, {3, 0}}}},
    {"sample count 0", kScan, {{115, {0, 0}}}},
    {"sample count 101", kScan, {{115, {101, 0}}}},
    {"sample interval beyond 8 h 59 min 59 s", kScan, {{117, {0x90, 0x7E, 0, 0}}}},
    {"negative last interval", kScan, {{330, {0xFF, 0xFF, 0xFF, 0xFF}}}},
    {"group 16", kScan, {{170, {16, 0}}}},
    {"task state 4", kScan, {{264, {4}}}},
    {"item number not its row", kScan, {{308, {0, 0}}}},
    {"kind not its table", kScan, {{195, {1, 0}}}},
    {"scan start mode 2", kScan, {{55, {2, 0}}}},
    {"scan end mode 3", kScan, {{61, {3, 0}}}},
    {"execution rule 3", kScan, {{75, {3, 0}}}},
    {"trigger edge 2", kScan, {{79, {2, 0}}}},
    {"negative scan save interval", kScan, {{87, {0xFF, 0xFF, 0xFF, 0xFF}}}},
    {"rate 13", kDatalog, {{37, {13, 0}}}},
    {"negative rate", kDatalog, {{37, {0xFF, 0xFF}}}},
    {"datalog function ACV", kDatalog, {{43, {1, 0}}}},
    {"4WR range 7", kDatalog, {{45, {7, 0}}}},
    {"DCV range 5", kDatalog, {{43, {0, 0}}, {45, {5, 0}}}},
    {"start mode 3", kDatalog, {{21, {3}}}},
    {"stop mode 3", kDatalog, {{28, {3}}}},
    {"negative datalog save interval", kDatalog, {{51, {0xFF, 0xFF, 0xFF, 0xFF}}}},
    {"datalog item 0", kDatalog, {{40, {0}}}},
    {"datalog item 2", kDatalog, {{40, {2}}}},
    {"datalog channel 17", kDatalog, {{41, {17, 0}}}},
    {"negative datalog channel", kDatalog, {{41, {0xFF, 0xFF}}}},
    {"end count 0", kDatalog, {{29, {0, 0, 0, 0}}}},
    {"end count beyond what the meter stores", kDatalog, {{29, {0, 0, 0x20, 0}}}},
    {"end time 0", kDatalog, {{33, {0, 0, 0, 0}}}},
    {"end time beyond what 50kSa/s allows", kDatalog, {{33, {42, 0, 0, 0}}}},
    {"no end at 50kSa/s", kDatalog, {{28, {2}}}},
    {"no end at 1kSa/s", kDatalog, {{28, {2}}, {37, {9, 0}}}},
    {"trigger delay above an hour", kDatalog, {{26, {0x11, 0x0E}}}},
    {"negative trigger delay", kDatalog, {{26, {0xFF, 0xFF}}}},
    {"datalog timed-save flag 1", kDatalog, {{49, {1, 0}}}},
    {"scan timed-save flag 1", kScan, {{85, {1, 0}}}},
    {"no Auto loop", kScan, {{67, {0, 0, 0, 0}}}},
    {"101 Auto loops", kScan, {{67, {101, 0, 0, 0}}}},
    {"4WR 100 Mohm at 50kSa/s", kDatalog, {{45, {6, 0}}}},
    {"2WR 10 Mohm at 10Sa/s", kDatalog, {{37, {5, 0}}, {43, {4, 0}}, {45, {5, 0}}}},
    {"up limit not a number", kScan, {{133, {0, 0, 0xC0, 0x7F}}}},
    {"infinite down limit", kScan, {{137, {0, 0, 0x80, 0x7F}}}},
    {"minus infinite limit that is off", kScan, {{338, {0, 0, 0x80, 0xFF}}}},
};

// Every damaged variant, plus a file one byte short, one byte long or empty, must show the
// invalid-file box and leave the state unchanged.
TEST_F(ProjectFileTest, DamagedFilesAreRefusedAndChangeNothing) {
    SetScanProjectState();
    LanguageIndex = 1;
    // These values are captured in the state below, and every refused load must leave them as they
    // are.
    Tasks[KindAuto][0].Channel = 5;
    // A scanning model ensures scan fixtures are refused for their damage and not for the meter
    // type.
    DeviceModel = 3;
    ProjectPath = QStringLiteral("/before/open.mpj");
    const ProjectState before = CaptureProjectState();

    std::vector<std::pair<std::string, QByteArray>> files;
    for (const DamagedCase& c : kDamaged) {
        QByteArray bytes = HexFixture(QString::fromLatin1(c.fixture));
        for (const Patch& p : c.patches)
            for (std::size_t i = 0; i < p.bytes.size(); ++i)
                bytes[p.offset + static_cast<int>(i)] = static_cast<char>(p.bytes[i]);
        files.emplace_back(c.what, bytes);
    }
    const QByteArray scan = HexFixture(QString::fromLatin1(kScan));
    files.emplace_back("truncated by one byte", scan.left(scan.size() - 1));
    files.emplace_back("one byte too long", scan + '\0');
    files.emplace_back("empty", QByteArray());

    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        const QString path = WriteFile(QStringLiteral("damaged.mpj"), bytes);
        testenv::Ui().expectBox(QStringLiteral("The file is invalid! "));
        EXPECT_FALSE(LoadProjectFile(path));
        EXPECT_TRUE(CaptureProjectState() == before);
    }

    // A file that does not exist is reported with the same message as a damaged one.
    testenv::Ui().expectBox(QStringLiteral("The file is invalid! "));
    EXPECT_FALSE(LoadProjectFile(testenv::TempFolder() + QStringLiteral("/absent.mpj")));
    EXPECT_TRUE(CaptureProjectState() == before);

    const auto& box = testenv::Ui().boxes().back();
    EXPECT_EQ(box.text, QStringLiteral("The file is invalid! "));
    EXPECT_EQ(box.title, QStringLiteral("Warnning"));
    EXPECT_EQ(box.icon, Icon::Exclamation);
}

TEST_F(ProjectFileTest, RefusalSpeaksChineseInTheChineseSetting) {
    LanguageIndex = 0;
    const QString path = WriteFile(QStringLiteral("short.mpj"), QByteArray(100, 'a'));
    testenv::Ui().expectBox(QStringLiteral("文件无效！"));
    EXPECT_FALSE(LoadProjectFile(path));
    // The Chinese setting also changes the box title.
    EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("警告"));
}

TEST_F(ProjectFileTest, TheTableHoldsAtMostOneHundredTasksOfAllKinds) {
    ProjectFileRecord record;
    record.ProjectType = ProjectModeScan;
    // At least one Auto loop is needed, because a zero loop count is among the damaged cases.
    record.ScanRun.AutoLoopCount = 1;
    for (int row = 0; row < MaxTaskCount; ++row)
        record.Tasks[KindAuto][row] = {FlagTrue,    static_cast<std::int16_t>(row),
                                       1,           FuncDCV,
                                       0,           0,
                                       KindAuto,    {1, 0, 0, 0, 0},
                                       StateWaiting};
    record.Tasks[KindManual][0] = {FlagTrue, 0, 1, FuncDCV, 0, 0, KindManual, {1}, StateWaiting};
    // Counts of 100 Auto and nothing else fill the table exactly and still decode.
    record.TaskCount = {100, 0, 0, 0, 0};
    ProjectFileRecord decoded;
    EXPECT_TRUE(DecodeProjectFile(EncodeProjectFile(record), decoded));
    EXPECT_EQ(decoded.Tasks, record.Tasks);

    // The limit of 100 applies to the sum over all kinds, so 100 plus 1 is refused while 99 plus 1
    // passes.
    record.TaskCount = {100, 1, 0, 0, 0};
    EXPECT_FALSE(DecodeProjectFile(EncodeProjectFile(record), decoded));
    record.TaskCount = {99, 1, 0, 0, 0};
    EXPECT_TRUE(DecodeProjectFile(EncodeProjectFile(record), decoded));
}

TEST_F(ProjectFileTest, AHighResistanceRangeIsTakenOnlyAtTheSlowRatesOfTheMetersFamily) {
    struct Case {
        std::int16_t rangeSet, range, rate;
        bool taken;
    } const cases[] = {
        // 1 Mohm, 10 Mohm and 100 Mohm in the first family; 4 Mohm and 100 Mohm in the second.
        {0, 4, 12, true}, {0, 5, 4, true}, {0, 5, 5, false},  {0, 6, 12, false},
        {1, 3, 12, true}, {1, 4, 4, true}, {1, 4, 12, false}, {1, 5, 9, false},
    };
    ProjectFileRecord record;
    // The decoded datalog fixture serves as a valid base, so only the function, range and rate
    // changed in each case decide the outcome.
    ASSERT_TRUE(DecodeProjectFile(HexFixture(QStringLiteral("datalog_project.mpj.hex")), record));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rangeSet << " " << c.range << " " << c.rate);
        // The accepted resistance ranges depend on RangeSet, which the decoder reads from the
        // global.
        RangeSet = c.rangeSet;
        record.DataLog.MeasFunc = Func2WR;
        record.DataLog.Range = c.range;
        record.DataLog.RateIndex = c.rate;
        ProjectFileRecord decoded;
        EXPECT_EQ(DecodeProjectFile(EncodeProjectFile(record), decoded), c.taken);
    }
}

// A fast run is read out only after it has ended, so it must have an end; the settings dialog
// never lets one be set without.
TEST_F(ProjectFileTest, OnlyTheRatesUpTo833ASecondRunWithoutAnEnd) {
    ProjectFileRecord record;
    ASSERT_TRUE(DecodeProjectFile(HexFixture(QStringLiteral("datalog_project.mpj.hex")), record));
    record.DataLog.StopMode = StopInfinite;
    // With no end set, only rate indices 0 to 8 decode; 8 is 833Sa/s and the faster ones are
    // refused.
    for (std::int16_t rate = 0; rate < SampleRateCount; ++rate) {
        record.DataLog.RateIndex = rate;
        record.DataLog.EndTime = 10;
        ProjectFileRecord decoded;
        EXPECT_EQ(DecodeProjectFile(EncodeProjectFile(record), decoded), rate <= 8) << rate;
    }
}

// Minutes are the whole minutes of the interval. With timed save on, the milliseconds come from
// the leftover seconds, but 1000 replaces a leftover of zero. With it off they stay the plain
// leftover: 120 gives 0, 59 gives 59000 and 90 gives 1 minute and 30000.
TEST_F(ProjectFileTest, TimedSaveSplitsTheIntervalIntoMinutesAndMilliseconds) {
    struct Case {
        SaveConfig save;
        std::int32_t minutes;
        std::int32_t ms;
    } const cases[] = {
        {{FlagTrue, 120}, 2, 1000},  {{FlagTrue, 90}, 1, 30000}, {{FlagFalse, 120}, 2, 0},
        {{FlagFalse, 59}, 0, 59000}, {{FlagTrue, 0}, 0, 1000},
    };
    for (const Case& c : cases) {
        SetSaveTimerFromConfig(c.save);
        EXPECT_EQ(SaveTimerEnabled, c.save.TimerSave);
        EXPECT_EQ(SaveTimerMinutes, c.minutes) << c.save.IntervalSeconds;
        EXPECT_EQ(SaveTimerMs, c.ms) << c.save.IntervalSeconds;
    }
}

TEST_F(ProjectFileTest, OpeningADatalogProjectAfterTheDefaultsCountsNoTasks) {
    SetScanProjectState();
    // The defaults come after the scan state, so the task counts checked below reflect the
    // defaults and not the earlier scan tables.
    InitGlobalDefaults();
    const QString path = WriteFile(QStringLiteral("datalog.mpj"),
                                   HexFixture(QStringLiteral("datalog_project.mpj.hex")));
    ASSERT_TRUE(LoadProjectFile(path));
    EXPECT_EQ(TaskCount, TaskCountTable{});
    EXPECT_EQ(TotalTaskCount, 0);
}

}  // namespace
