// Runs on the simulated QT7700 saved to each kind of file, every file read back and checked
// reading by reading against what the meter took.

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/ProjectFile.h"
#include "logger/core/SampleRing.h"
#include "platform/db/Database.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

using platform::meter::ScanResult;
using platform::ui::Answer;

namespace {

std::vector<std::string> FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {"<missing>"};
    std::vector<std::string> lines;
    const std::string all = file.readAll().toStdString();
    std::size_t start = 0;
    for (std::size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(all.substr(start, end - start));
    if (start != all.size()) lines.push_back("<unterminated> " + all.substr(start));
    return lines;
}

std::string TimeText(int year, int month, int day, int hour, int minute, int second) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return text;
}

// The text of a date value as the files write it.
std::string TimeOf(double date) {
    const CivilDateTime c = ToCivil(date);
    return TimeText(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

// The text of the meter's time, the date alone at midnight.
std::string TimeOfMeter(platform::time::Millis civil) {
    const platform::time::Millis seconds = civil / 1000;
    int year = 0, month = 0, day = 0;
    platform::time::CivilFromDays(seconds / 86400, year, month, day);
    const int ofDay = static_cast<int>(seconds % 86400);
    const std::string text = TimeText(year, month, day, ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    return ofDay == 0 ? text.substr(0, 10) : text;
}

std::string Reading(float value, std::int16_t function) {
    return value < OverRangeThreshold ? "Over Range" : ReadingText(value, function).toStdString();
}

// A text written into 14-character print zones.
std::string Zoned(const std::vector<std::string>& items) {
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        line += items[i];
        if (i + 1 < items.size()) line.append(14 - line.size() % 14, ' ');
    }
    return line;
}

// Every table of a database file with its rows in file order, each column as text.
std::map<std::string, std::vector<std::vector<std::string>>> Tables(const QString& path) {
    platform::db::Database db;
    if (db.open(path.toStdString()) != platform::db::Ok) return {{"<no file>", {}}};
    std::vector<std::string> names;
    platform::db::Statement list;
    if (db.prepare("SELECT name FROM sqlite_master WHERE type='table'", list) != platform::db::Ok)
        return {{"<" + db.lastError() + ">", {}}};
    while (list.step() == platform::db::Statement::Row)
        names.push_back(list.textAt(0));
    std::map<std::string, std::vector<std::vector<std::string>>> tables;
    for (const std::string& name : names) {
        platform::db::Statement rows;
        if (db.prepare("SELECT * FROM \"" + name + "\" ORDER BY rowid", rows) != platform::db::Ok)
            return {{"<" + db.lastError() + ">", {}}};
        auto& table = tables[name];
        while (rows.step() == platform::db::Statement::Row) {
            std::vector<std::string> row;
            for (int c = 0; c < 9; ++c)
                row.push_back(rows.textAt(c));
            table.push_back(row);
        }
    }
    return tables;
}

class SavingE2e : public runfixtures::RunWindowTest {
protected:
    void SetUp() override {
        RunWindowTest::SetUp();
        ProjectFolder = testenv::TempFolder();
    }

    QString Path(const char* name) { return testenv::TempFolder() + "/" + name; }

    // The end-of-run save questions answered with path and the filter entry, and the save job.
    void ExpectSaveAtEnd(const QString& path, int filter, const char* outcome) {
        testenv::Ui().expectBox("Save data? ", Answer::Yes);
        testenv::Ui().expectFile(path, filter);
        if (QFile::exists(path))
            testenv::Ui().expectBox("Write over the existed file? ", Answer::Yes);
        ExpectProgressJob();
        testenv::Ui().expectBox(outcome);
    }

    // File > Save Data As to path, in the format of the filter entry.
    void SaveDataAs(const QString& path, int filter) {
        ExpectSaveAtEnd(path, filter, "Save data successfully!");
        window->mnuDataSaveAs_Click();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    }

    // A scan of three Auto tasks, the first two with limits: DCV above -0.61 V, CAP below 17.5 nF.
    void LimitedScanProject() {
        ScanProject();
        ScanRunConfig.AutoLoopCount = 3;
        AddTask(KindAuto, 1, FuncDCV, 0, 2);
        AddTask(KindAuto, 2, FuncCAP, 0, 2);
        AddTask(KindAuto, 3, FuncFREQ, 0, 1);
        Tasks[KindAuto][0].Params.UpLimitOn = 1;
        Tasks[KindAuto][0].Params.UpLimit = -0.61f;
        Tasks[KindAuto][1].Params.DnLimitOn = 1;
        Tasks[KindAuto][1].Params.DnLimit = 1.75e-8f;  // 17.5 nF, checked in farads
    }

    // The text lines of every result the meter produced, by item, as the tasks of
    // LimitedScanProject label them.
    std::map<std::string, std::vector<std::string>> LimitedScanText() {
        constexpr std::int16_t functions[] = {FuncDCV, FuncCAP, FuncFREQ};
        std::map<std::string, std::vector<std::string>> expected;
        for (const ScanResult& r : runs->scan()->results()) {
            const auto code = static_cast<std::int16_t>(ScanItemBase + 100 * r.kind + r.task);
            std::string limit;
            if (r.task == 0) limit = r.value > -0.61f ? "+OVLD" : "PASS";
            if (r.task == 1)
                limit = static_cast<float>(r.value * 0.000001) < 1.75e-8f ? "-OVLD" : "PASS";
            const std::string item = "Item" + std::to_string(code);
            expected[item].push_back(
                Zoned({item, TimeOfMeter(r.time), Reading(r.value, functions[r.task]), limit}));
        }
        return expected;
    }

    // The lines of a text file, by item.
    static std::map<std::string, std::vector<std::string>> LinesByItem(const QString& path) {
        std::map<std::string, std::vector<std::string>> written;
        for (const std::string& line : FileLines(path))
            written[line.substr(0, line.find(' '))].push_back(line);
        return written;
    }
};

TEST_F(SavingE2e, ASlowDatalogSavedByTheTimerToCsvHoldsEveryReading) {
    Datalog(5, StopCount, 57, FuncDCV);  // 10 readings a second
    DataLogSave.TimerSave = FlagTrue;
    SaveTimerMinutes = 0;
    SaveTimerMs = 2000;
    const QString timed = Path("timed.csv");
    ChooseTimedFile(timed, 2);
    Click("Start");
    ASSERT_TRUE(window->TimerSaveTimer->isActive());
    EXPECT_EQ(TimedSaveFormatCode, SaveDatalogCsv);

    testenv::Ui().expectBox("Data have been saved!");
    int ticks = 0;
    while (window->USBReadTime->isActive() && ticks < 300) {
        Tick();
        if (++ticks % 20 == 0 && window->TimerSaveTimer->isActive()) window->TimerSaveTimer_Timer();
    }
    ASSERT_FALSE(AcquisitionRunning);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);

    const std::vector<std::string> lines = FileLines(timed);
    ASSERT_EQ(lines.size(), 57u);
    for (std::int32_t k = 0; k < 57; ++k)
        EXPECT_EQ(lines[static_cast<std::size_t>(k)], "Item101," + TimeOf(DatalogRecord(k).Time) +
                                                          "," + Reading(DatalogValue(k), FuncDCV))
            << k;
}

TEST_F(SavingE2e, AFastDatalogReadOutIsSavedToADatabase) {
    constexpr std::int32_t kReadings = 100000;
    Datalog(12, StopCount, kReadings, Func2WR, 2);  // 50,000 readings a second
    Click("Start");
    ExpectProgressJob();  // the read-out
    const QString path = Path("fast.db");
    ExpectSaveAtEnd(path, 2, "Save data successfully!");
    EXPECT_LT(TickWhileRunning(100), 100);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    ASSERT_EQ(SampleRingCount, kReadings);

    platform::db::Database db;
    ASSERT_EQ(db.open(path.toStdString()), platform::db::Ok);
    platform::db::Statement rows;
    ASSERT_EQ(db.prepare("SELECT \"Index\", Item, Function, Rate, MeasTime, MeasData FROM "
                         "DataLog ORDER BY rowid",
                         rows),
              platform::db::Ok);
    std::int32_t k = 0;
    std::int32_t wrong = 0;
    for (; rows.step() == platform::db::Statement::Row; ++k) {
        if (rows.integerAt(0) != k + 1 || rows.textAt(1) != "Item101" || rows.textAt(2) != "2WR" ||
            rows.textAt(3) != "50kSa/s" || rows.textAt(4) != TimeOf(DatalogRecord(k).Time) ||
            rows.textAt(5) != Reading(DatalogValue(k), Func2WR))
            ++wrong;
    }
    EXPECT_EQ(k, kReadings);
    EXPECT_EQ(wrong, 0);
}

TEST_F(SavingE2e, AScanRunIsSavedToTextWithItsLimitVerdicts) {
    LimitedScanProject();
    const QString path = Path("scan.txt");
    ExpectSaveAtEnd(path, 1, "Save data successfully!");
    Click("Start");
    EXPECT_LT(TickWhileRunning(600), 600);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    ASSERT_EQ(SampleRingCount, 3 * 5);
    EXPECT_EQ(LinesByItem(path), LimitedScanText());
}

// The task editor may change the table while a scan runs: what timed saving appends afterwards is
// still labelled with the tasks as the run had them.
TEST_F(SavingE2e, TimedSavingLabelsEveryResultWithItsTaskAsTheRunHadIt) {
    LimitedScanProject();
    ScanSave.TimerSave = FlagTrue;
    SaveTimerMinutes = 0;
    SaveTimerMs = 2000;
    const QString path = Path("timed.txt");
    ChooseTimedFile(path, 1);
    Click("Start");
    ASSERT_TRUE(window->TimerSaveTimer->isActive());
    for (int k = 0; k < 100 && SampleRingCount == 0; ++k)
        Tick();
    window->TimerSaveTimer_Timer();
    ASSERT_GT(SavedSampleCount, 0);
    ASSERT_LT(SavedSampleCount, 3 * 5);
    ASSERT_TRUE(AcquisitionRunning);

    for (TaskRecord& task : std::span(Tasks[KindAuto]).first(3)) {
        task.Channel = 9;
        task.MeasFunc = FuncACI;
        task.Range = 1;
        task.Params.UpLimitOn = 1;
        task.Params.UpLimit = -1e9f;
        task.Params.DnLimitOn = 0;
    }
    testenv::Ui().expectBox("Data have been saved!");
    AppendUntilTheRunEnds();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    ASSERT_EQ(SampleRingCount, 3 * 5);
    EXPECT_EQ(LinesByItem(path), LimitedScanText());
}

// The ring keeps the readings of the last run until the next Start, while another project is
// opened. Every file saved from them then is the file their own project would have saved: the
// run's layout, and each reading with its item, channel, function, range, resolution, rate, unit
// and limit verdict as the run had them.
TEST_F(SavingE2e, AfterAnotherProjectIsOpenedEveryFileLabelsTheReadingsAsTheirRunDid) {
    const struct {
        const char* what;
        bool scanRun;
        bool scanOpened;
    } cases[] = {
        {"datalog-datalog", false, false},
        {"datalog-scan", false, true},
        {"scan-datalog", true, false},
        {"scan-scan", true, true},
    };
    const struct {
        const char* ending;
        int filter;
    } files[] = {{".txt", 1}, {".db", 2}, {".csv", 3}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The project opened afterwards, which never ran: other settings in every label.
        const QString other = Path(c.what) + "-other.mpj";
        if (c.scanOpened) {
            ScanProject();
            AddTask(KindAuto, 7, FuncACI, 2, 1);
            AddTask(KindAuto, 8, FuncDIODE, 0, 1);
            AddTask(KindAuto, 9, FuncDCV, 3, 1);
            for (TaskRecord& task : std::span(Tasks[KindAuto]).first(3)) {
                task.Resolution = 2;
                task.Params.UpLimitOn = 1;
                task.Params.UpLimit = -1e9f;
                task.Params.DnLimitOn = 0;
            }
        } else {
            Datalog(0, StopCount, 10, FuncDCI, 0);  // 1Sa/10min
            DataLogConfig.Channel = 5;
        }
        ASSERT_TRUE(SaveProjectFile(other));

        if (c.scanRun) {
            LimitedScanProject();
        } else {
            Datalog(11, StopCount, 20000, Func2WR, 2);  // 10kSa/s
            DataLogConfig.Channel = 0;
            ExpectProgressJob();  // the read-out
        }
        Click("Start");
        EXPECT_LT(TickWhileRunning(600), 600);
        ASSERT_FALSE(AcquisitionRunning);
        ASSERT_EQ(SampleRingCount, c.scanRun ? 3 * 5 : 20000);
        // Saved while the run's own project is open.
        for (const auto& file : files)
            SaveDataAs(Path(c.what) + "-run" + file.ending, file.filter);

        testenv::Ui().expectFile(other);
        window->mnuFileOpen_Click();
        ASSERT_EQ(ProjectPath, other);
        ASSERT_EQ(ProjectType, c.scanOpened ? ProjectModeScan : ProjectModeDatalog);

        for (const auto& file : files) {
            SCOPED_TRACE(file.ending);
            const QString run = Path(c.what) + "-run" + file.ending;
            const QString later = Path(c.what) + "-later" + file.ending;
            SaveDataAs(later, file.filter);
            if (file.filter == 2) {
                const auto tables = Tables(run);
                std::size_t rows = 0;
                for (const auto& [name, table] : tables)
                    rows += table.size();
                EXPECT_EQ(rows, static_cast<std::size_t>(SampleRingCount));
                EXPECT_EQ(Tables(later), tables);
            } else {
                const std::vector<std::string> lines = FileLines(run);
                EXPECT_EQ(lines.size(), static_cast<std::size_t>(SampleRingCount));
                EXPECT_EQ(FileLines(later), lines);
            }
        }
    }
}

TEST_F(SavingE2e, ATargetThatCannotBeWrittenIsReportedAndTheOldFileStays) {
    Datalog(5, StopCount, 4000, FuncDCV);
    const QString folder = Path("locked");
    QDir().mkpath(folder);
    const QString path = folder + "/run.txt";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the last good save\r\n");
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The superuser writes into any folder: for it the disk fills up instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (geteuid() == 0) {
        rlimit small = before;
        small.rlim_cur = 16 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
    }

    Click("Start");
    ExpectSaveAtEnd(path, 1, "Save data unsuccessfully!");
    EXPECT_LT(TickWhileRunning(5000), 5000);
    setrlimit(RLIMIT_FSIZE, &before);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(FileLines(path), std::vector<std::string>{"the last good save"});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"run.txt"});
    // The ring is kept, so the user can save again.
    EXPECT_EQ(SampleRingCount, 4000);
}

}  // namespace
