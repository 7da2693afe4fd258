// The save command with its questions, the timed-save file at Start and the save timer.

#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "logger/recording/MeasurementFile.h"
#include "logger/recording/SaveProcessFrm.h"
#include "logger/ui/RegeditModule.h"
#include "logger/views/MsgFrm.h"
#include "platform/db/Database.h"
#include "tests/logger/recording/Writers.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <map>
#include <span>
#include <string>
#include <utility>

using platform::ui::Answer;

namespace {

std::string FileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

// The names typed into the save dialogs, and the type each one's ending names: a name whose ending
// is one of the dialog's types is written in that type, any other in the type chosen.
struct TypedName {
    const char* typed;
    const char* named;  // "" for none
} const TypedNames[] = {
    {"x.db", "db"}, {"x.CSV", "csv"}, {"x.txt", "txt"}, {"x", ""}, {"x.dat", ""},
};

// The file a typed name is written to and its type, in a dialog offering the types listed in
// the order of its entries, with entry filter chosen.
std::pair<std::string, std::string> WrittenAs(const TypedName& name,
                                              std::span<const std::string> offered, int filter) {
    for (const std::string& type : offered)
        if (type == name.named) return {name.typed, type};
    const std::string& chosen = offered[static_cast<std::size_t>(filter - 1)];
    return {name.typed + ("." + chosen), chosen};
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
    QString Path(const std::string& name) { return Path(name.c_str()); }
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

    // A ring of three readings of a datalog, or of the first Auto task of a scan.
    static void Ring(bool scan) {
        Tasks[KindAuto][0] = {FlagTrue, 0, 1, FuncDCV, 2, 0, KindAuto, {}, StateWaiting};
        TaskCount[KindAuto] = 1;
        writers::WriterTest::Ring(scan, 3);
    }

    // The type of the file at path told by its content, against the readings of the ring: "db"
    // when it opens as a database whose table holds every reading, "txt" or "csv" when it is the
    // lines of that layout, else how it begins.
    static std::string WrittenType(const QString& path, bool scan) {
        if (!QFile::exists(path)) return "<missing>";
        platform::db::Database db;
        platform::db::Statement rows;
        if (db.open(path.toStdString()) == platform::db::Ok &&
            db.prepare(scan ? "SELECT COUNT(*) FROM AutoMeasure" : "SELECT COUNT(*) FROM DataLog",
                       rows) == platform::db::Ok &&
            rows.step() == platform::db::Statement::Row)
            return rows.integerAt(0) == SampleRingCount ? "db" : "<db of other rows>";
        const std::string text = FileText(path);
        const RingRecords records(scan, SampleRingCount);
        for (const char* type : {"txt", "csv"}) {
            const bool csv = type == std::string("csv");
            MeasurementLines lines(scan ? (csv ? SaveScanCsv : SaveScanText)
                                        : (csv ? SaveDatalogCsv : SaveDatalogText));
            std::string expected;
            for (std::int32_t k = 0; k < records.Count(); ++k)
                lines.Append(records[k], expected);
            if (records.Count() > 0 && text == expected) return type;
        }
        return "<" + text.substr(0, 40) + ">";
    }
};

// Save Data As and the save offered at the end of a run, with each type chosen in the dialog.
TEST_F(SaveCommandsTest,
       ANameWithTheEndingOfAnOfferedTypeIsWrittenInThatTypeAnyOtherInTheChosenOne) {
    const std::string offered[] = {"txt", "db", "csv"};  // the dialog's entries in order
    const std::map<std::string, std::uint8_t> datalogFormats = {
        {"txt", SaveDatalogText}, {"db", SaveDatalogAccess}, {"csv", SaveDatalogCsv}};
    const std::map<std::string, std::uint8_t> scanFormats = {
        {"txt", SaveScanText}, {"db", SaveScanAccess}, {"csv", SaveScanCsv}};
    for (const bool scan : {false, true}) {
        Ring(scan);
        for (const bool atTheEnd : {false, true}) {
            for (int filter = 1; filter <= 3; ++filter) {
                const std::string folder = std::string(scan ? "scan" : "datalog") +
                                           (atTheEnd ? "-end-" : "-as-") + offered[filter - 1];
                QDir().mkpath(Path(folder));
                for (const TypedName& name : TypedNames) {
                    const auto [file, type] = WrittenAs(name, offered, filter);
                    SCOPED_TRACE(folder + "/" + name.typed);
                    const QString path = Path(folder + "/" + file);
                    // Written by an earlier name of the table: "x.txt" and "x" with text chosen.
                    QFile::remove(path);
                    ExpectSaveQuestions(Path(folder + "/" + name.typed), filter);
                    ExpectProgressJob();
                    testenv::Ui().expectBox("Save data successfully!");
                    if (!atTheEnd)
                        DataSaveAs()->trigger();
                    else if (scan)
                        window->SaveScanDataProc();
                    else
                        window->SaveDataLogDataProc();
                    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
                    EXPECT_EQ(SaveFilePath, path);
                    EXPECT_EQ(SaveFormatCode, (scan ? scanFormats : datalogFormats).at(type));
                    EXPECT_EQ(SaveProcessOperation, 0);
                    EXPECT_EQ(WrittenType(path, scan), type);
                }
            }
        }
    }
    const auto request = testenv::Ui().fileRequests().back();
    EXPECT_EQ(request.filter, "(*.txt);;(*.db);;(*.csv)");
    EXPECT_EQ(request.folder, ProjectFolder);
    EXPECT_EQ(request.title, "Save");
    // The question about an existing file is about the name with its ending.
    ExpectSaveQuestions(Path("datalog-as-csv/x"), 3);
    testenv::Ui().expectBox("Write over the existed file? ", Answer::No);
    DataSaveAs()->trigger();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(DataSaveAs()->text(), "Save &Data As...");
    LanguageIndex = 0;
    SetMainMenuCaptions();
    EXPECT_EQ(DataSaveAs()->text(), "数据另存为(&D)...");
}

// The timed-save file chosen at Start offers text and CSV only: a ".db" typed there is no type of
// that dialog, and the file takes the chosen type.
TEST_F(SaveCommandsTest, TheTimedSaveFileIsOfTheTypeATypedEndingNamesAmongTextAndCsv) {
    const std::string offered[] = {"txt", "csv"};
    for (const bool scan : {false, true}) {
        for (int filter = 1; filter <= 2; ++filter) {
            const std::string folder =
                std::string(scan ? "scan-timed-" : "datalog-timed-") + offered[filter - 1];
            QDir().mkpath(Path(folder));
            for (const TypedName& name : TypedNames) {
                const auto [file, type] = WrittenAs(name, offered, filter);
                SCOPED_TRACE(folder + "/" + name.typed);
                if (scan) {
                    ScanProject();
                    AddTask(KindAuto, 1, FuncDCV, 0, 2);
                    ScanSave.TimerSave = FlagTrue;
                } else {
                    Datalog(5, StopCount, 5, FuncDCV);
                    DataLogSave.TimerSave = FlagTrue;
                }
                SaveTimerMinutes = 0;
                SaveTimerMs = 1000;
                QFile::remove(Path(folder + "/" + file));
                ChooseTimedFile(Path(folder + "/" + name.typed), filter);
                testenv::Ui().expectBox("Data have been saved!");
                Click("Start");
                ASSERT_TRUE(AcquisitionRunning);
                AppendUntilTheRunEnds();
                EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
                EXPECT_EQ(TimedSaveFilePath, Path(folder + "/" + file));
                EXPECT_GT(SampleRingCount, 0);
                EXPECT_EQ(WrittenType(Path(folder + "/" + file), scan), type);
            }
        }
    }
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
