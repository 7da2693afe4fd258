// The save command with its questions, the timed-save file at Start and the save timer.

#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "logger/recording/MeasurementFile.h"
#include "logger/recording/SaveProcessFrm.h"
#include "logger/ui/RegeditModule.h"
#include "logger/views/MsgFrm.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTimer>

using platform::ui::Answer;

namespace {

std::string FileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

class SaveCommandsTest : public runfixtures::RunWindowTest {
protected:
    void SetUp() override {
        RunWindowTest::SetUp();
        ProjectFolder = testenv::TempFolder();
        EnsureSampleRingStorage();
        EmptySampleRing();
    }

    QString Path(const char* name) { return testenv::TempFolder() + "/" + name; }
    // File > Save Data As...
    QAction* DataSaveAs() {
        auto* item = window->findChild<QAction*>(QStringLiteral("mnuDataSaveAs"));
        EXPECT_NE(item, nullptr);
        return item;
    }

    // The save command answered Yes, then the dialog's answer.
    void ExpectSaveQuestions(const QString& path, int filter) {
        testenv::Ui().expectBox("Save data? ", Answer::Yes);
        testenv::Ui().expectFile(path, filter);
    }
};

TEST_F(SaveCommandsTest, TheFilterEntryChoosesTheFormatAndTheEndingOfANameWithoutOne) {
    // A name with one of the dialog's endings is kept as typed; any other takes the chosen one.
    struct Case {
        std::uint8_t project;
        int filter;
        std::uint8_t format;
        const char* typed;
        const char* written;
    } const cases[] = {
        {ProjectModeDatalog, 1, SaveDatalogText, "named.CSV", "named.CSV"},
        {ProjectModeDatalog, 2, SaveDatalogAccess, "plain", "plain.db"},
        {ProjectModeDatalog, 3, SaveDatalogCsv, "run1", "run1.csv"},
        {ProjectModeScan, 1, SaveScanText, "scan.1", "scan.1.txt"},
        {ProjectModeScan, 2, SaveScanAccess, "plain", "plain.db"},
        {ProjectModeScan, 3, SaveScanCsv, "run1.txt", "run1.txt"},
    };
    for (const Case& c : cases) {
        ProjectType = c.project;
        const QString path = Path(c.written);
        QFile::remove(path);
        ExpectSaveQuestions(Path(c.typed), c.filter);
        ExpectProgressJob();
        testenv::Ui().expectBox("Save data successfully!");
        DataSaveAs()->trigger();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(SaveFormatCode, c.format);
        EXPECT_EQ(SaveFilePath, path);
        EXPECT_EQ(SaveProcessOperation, 0);
        EXPECT_TRUE(QFile::exists(path)) << c.written;
    }
    const auto request = testenv::Ui().fileRequests().back();
    EXPECT_EQ(request.filter, "(*.txt);;(*.db);;(*.csv)");
    EXPECT_EQ(request.folder, ProjectFolder);
    EXPECT_EQ(request.title, "Save");
    // The question about an existing file is about the name with its ending.
    ExpectSaveQuestions(Path("run1"), 3);
    testenv::Ui().expectBox("Write over the existed file? ", Answer::No);
    DataSaveAs()->trigger();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    // The timed-save file chosen at Start takes its ending the same way.
    ChooseTimedFile(Path("timed"), 2);
    window->TimerSaveDataLogDataProc();
    EXPECT_EQ(TimedSaveFilePath, Path("timed.csv"));
    EXPECT_TRUE(QFile::exists(Path("timed.csv")));
    EXPECT_EQ(DataSaveAs()->text(), "Save &Data As...");
    LanguageIndex = 0;
    SetMainMenuCaptions();
    EXPECT_EQ(DataSaveAs()->text(), "数据另存为(&D)...");
}

TEST_F(SaveCommandsTest, RefusedQuestionsSaveNothingAndSayNothingMore) {
    ProjectOpen = FlagFalse;
    testenv::Ui().expectBox("There is no project!");
    window->mnuDataSaveAs_Click();
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Warnning");

    ProjectOpen = FlagTrue;
    SaveFilePath = "kept";
    SaveFormatCode = SaveDatalogCsv;
    testenv::Ui().expectBox("Save data? ", Answer::No);
    window->SaveDataLogDataProc();
    ExpectSaveQuestions("", 1);
    window->SaveDataLogDataProc();
    const QString existing = Path("existing.txt");
    QFile(existing).open(QIODevice::WriteOnly);
    ExpectSaveQuestions(existing, 1);
    testenv::Ui().expectBox("Write over the existed file? ", Answer::No);
    window->SaveDataLogDataProc();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(SaveFilePath, "kept");
    EXPECT_EQ(SaveFormatCode, SaveDatalogCsv);
}

TEST_F(SaveCommandsTest, FiveMinutesAppendEvery301SecondsAndUnderAMinuteEveryTick) {
    Datalog(4, StopInfinite, 0);
    DataLogSave.TimerSave = FlagTrue;
    SaveTimerMinutes = 5;
    SaveTimerMs = 1000;
    const QString timed = Path("timed.txt");
    {
        QFile old(timed);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier run\r\n");
    }
    ChooseTimedFile(timed);
    testenv::Ui().expectBox("Write over the existed file? ", Answer::Yes);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    EXPECT_EQ(FileText(timed), "");  // emptied before the run

    // Ticks of the save timer, each after its interval, until the first append.
    int seconds = 0;
    while (SavedSampleCount == 0 && seconds < 1000) {
        const int interval = window->TimerSaveTimer->interval();
        for (int ms = 0; ms < interval; ms += 100)
            Tick();
        seconds += interval / 1000;
        window->TimerSaveTimer_Timer();
    }
    EXPECT_EQ(seconds, 301);
    EXPECT_EQ(window->TimerSaveTimer->interval(), 60000);
    EXPECT_EQ(SaveTimerCountdown, 5);
    EXPECT_EQ(SavedSampleCount, StoredSampleTotal);

    SaveTimerMinutes = 0;
    SaveTimerCountdown = 0;
    window->TimerSaveTimer->setInterval(SaveTimerMs);
    for (int i = 0; i < 30; ++i)
        Tick();
    window->TimerSaveTimer_Timer();
    EXPECT_EQ(SavedSampleCount, StoredSampleTotal);
    EXPECT_EQ(window->TimerSaveTimer->interval(), 1000);
}

TEST_F(SaveCommandsTest, ASaveDuringTheRunLeavesTimedSavingItsOwnFile) {
    Datalog(5, StopInfinite, 0);
    DataLogSave.TimerSave = FlagTrue;
    SaveTimerMs = 1000;
    const QString timed = Path("timed.csv");
    ChooseTimedFile(timed, 2);
    Click("Start");
    for (int i = 0; i < 20; ++i)
        Tick();
    window->TimerSaveTimer_Timer();
    const std::int64_t firstAppend = SavedSampleCount;

    const QString manual = Path("manual.db");
    ExpectSaveQuestions(manual, 2);
    ExpectProgressJob();
    testenv::Ui().expectBox("Save data successfully!");
    window->mnuDataSaveAs_Click();
    EXPECT_TRUE(AcquisitionRunning);
    EXPECT_EQ(SaveFormatCode, SaveDatalogAccess);

    for (int i = 0; i < 20; ++i)
        Tick();
    window->TimerSaveTimer_Timer();
    EXPECT_GT(SavedSampleCount, firstAppend);
    testenv::Ui().expectBox("Operation cutoff!data have been saved!");
    Click("Stop");
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    // The timed file has every reading once, in CSV; the database was left alone.
    const std::string text = FileText(timed);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), SampleRingCount);
    EXPECT_EQ(text.rfind("Item101,", 0), 0u);
}

// Timed saving appends from its own count of what its file holds: a hand save that replaced the
// file during the run would have the next append write readings that are there already.
TEST_F(SaveCommandsTest,
       AHandSaveOntoTheTimedSaveFileDuringTheRunIsRefusedAndEachReadingIsSavedOnce) {
    struct Case {
        std::uint8_t language;
        const char* timed;
        const char* typed;  // the same file, as the user picks it
        int filter;
        const char* refusal;
    } const cases[] = {
        {1, "timed.txt", "timed.txt", 1,
         "Timed saving is writing this file, please choose another one!"},
        {0, "sub/timed.csv", "sub/../sub/./timed.csv", 3,
         "定时保存正在写入该文件，请另选一个文件！"},
        {1, "linked.txt", "link.txt", 2,
         "Timed saving is writing this file, please choose another one!"},
    };
    QDir().mkpath(Path("sub"));
    QFile::link(Path("linked.txt"), Path("link.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LanguageIndex = 1;
        Datalog(5, StopInfinite, 0);
        DataLogSave.TimerSave = FlagTrue;
        SaveTimerMs = 1000;
        const QString timed = Path(c.timed);
        ChooseTimedFile(timed, QString::fromLatin1(c.timed).endsWith(".csv") ? 2 : 1);
        if (QFile::exists(timed))
            testenv::Ui().expectBox("Write over the existed file? ", Answer::Yes);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        for (int i = 0; i < 20; ++i)
            Tick();
        window->TimerSaveTimer_Timer();
        ASSERT_GT(SavedSampleCount, 0);

        LanguageIndex = c.language;
        testenv::Ui().expectBox(c.language == 0 ? "是否保存数据？" : "Save data? ", Answer::Yes);
        testenv::Ui().expectFile(Path(c.typed), c.filter);
        testenv::Ui().expectBox(QString::fromUtf8(c.refusal));
        window->mnuDataSaveAs_Click();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(testenv::Ui().boxes().back().title, c.language == 0 ? "警告" : "Warnning");
        EXPECT_TRUE(AcquisitionRunning);
        LanguageIndex = 1;

        for (int i = 0; i < 20; ++i)
            Tick();
        window->TimerSaveTimer_Timer();
        testenv::Ui().expectBox("Operation cutoff!data have been saved!");
        Click("Stop");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        // Every reading once, in the order of the run.
        MeasurementLines lines(TimedSaveFormatCode);
        std::string expected;
        for (std::int32_t k = 0; k < SampleRingCount; ++k)
            lines.Append(DatalogRecord(k), expected);
        EXPECT_GT(SampleRingCount, 20);
        EXPECT_EQ(FileText(timed), expected);
    }
}

TEST_F(SaveCommandsTest, AFailedLastAppendOffersTheSaveInsteadOfSayingSaved) {
    Datalog(5, StopCount, 20);
    DataLogSave.TimerSave = FlagTrue;
    SaveTimerMs = 1000;
    const QString timed = Path("gone/timed.txt");
    QDir().mkpath(Path("gone"));
    ChooseTimedFile(timed);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    QDir(Path("gone")).removeRecursively();

    testenv::Ui().expectBox("Timer save failed,please save data by manual!");
    testenv::Ui().expectBox("Save data? ", Answer::No);
    TickWhileRunning(100);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    for (const auto& box : testenv::Ui().boxes())
        EXPECT_FALSE(box.text.contains("have been saved")) << box.text.toStdString();
}

TEST_F(SaveCommandsTest, ARunEndingDuringASaveJobEndsAfterIt) {
    Datalog(5, StopCount, 10);
    Click("Start");
    // The progress window runs a job and lets the poll in, which sees the run end.
    SaveJobRunning = true;
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_TRUE(AcquisitionRunning);
    SaveJobRunning = false;
    testenv::Ui().expectBox("Save data? ", Answer::No);
    Tick();
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(SampleRingCount, 10);
}

}  // namespace
