// Runs on the simulated QT7700 saved to each kind of file, every file read back and checked
// reading by reading against what the meter took.

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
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
    ScanProject();
    ScanRunConfig.AutoLoopCount = 3;
    AddTask(KindAuto, 1, FuncDCV, 0, 2);
    AddTask(KindAuto, 2, FuncCAP, 0, 2);
    AddTask(KindAuto, 3, FuncFREQ, 0, 1);
    Tasks[KindAuto][0].Params.UpLimitOn = 1;
    Tasks[KindAuto][0].Params.UpLimit = -0.61f;
    Tasks[KindAuto][1].Params.DnLimitOn = 1;
    Tasks[KindAuto][1].Params.DnLimit = 1.75e-8f;  // 17.5 nF, checked in farads
    const QString path = Path("scan.txt");
    ExpectSaveAtEnd(path, 1, "Save data successfully!");
    Click("Start");
    EXPECT_LT(TickWhileRunning(600), 600);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    ASSERT_EQ(SampleRingCount, 3 * 5);

    std::map<std::string, std::vector<std::string>> written;
    for (const std::string& line : FileLines(path))
        written[line.substr(0, line.find(' '))].push_back(line);
    std::map<std::string, std::vector<std::string>> expected;
    for (const ScanResult& r : runs->scan()->results()) {
        const auto code = static_cast<std::int16_t>(ScanItemBase + 100 * r.kind + r.task);
        const std::int16_t function = Tasks[r.kind][r.task].MeasFunc;
        std::string limit;
        if (r.task == 0) limit = r.value > -0.61f ? "+OVLD" : "PASS";
        if (r.task == 1)
            limit = static_cast<float>(r.value * 0.000001) < 1.75e-8f ? "-OVLD" : "PASS";
        const std::string item = "Item" + std::to_string(code);
        expected[item].push_back(
            Zoned({item, TimeOfMeter(r.time), Reading(r.value, function), limit}));
    }
    EXPECT_EQ(written, expected);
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
