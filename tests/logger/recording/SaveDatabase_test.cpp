// Database files written by the progress window's save job, read back with SQLite.

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "logger/recording/SaveProcessFrm.h"
#include "platform/db/Database.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>
#include <vector>

using platform::db::Database;
using platform::db::Ok;
using platform::db::Statement;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Every record here falls on 2024-05-06 in the 07 hour, so only minute and second vary.
double At(int minute, int second) {
    std::int16_t year = 2024;
    return PartsToDate(year, 5, 6, 7, static_cast<std::uint8_t>(minute),
                       static_cast<std::uint8_t>(second));
}

// Every row of a query, each column as text.
Rows Query(const QString& path, const std::string& sql) {
    // Failing to open the file or prepare the query returns a single marker row, so a comparison
    // shows the cause instead of an empty result.
    Database db;
    Rows rows;
    if (db.open(path.toStdString()) != Ok) return {{"<no file>"}};
    Statement s;
    if (db.prepare(sql, s) != Ok) return {{"<" + db.lastError() + ">"}};
    while (s.step() == Statement::Row) {
        std::vector<std::string> row;
        // Nine columns are read, the widest table's width. Trailing empty texts are then dropped,
        // so a row whose last columns are empty, like AutoMeasure's PassFail below, compares as a
        // shorter row.
        for (int c = 0; c < 9; ++c)
            row.push_back(s.textAt(c));
        while (!row.empty() && row.back().empty())
            row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

class SaveDatabaseTest : public testing::Test {
protected:
    // A ring of 8 makes the datalog test's 11 records wrap.
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        SetAlarmBeep([] {});
        SampleRingSize = 8;
        EnsureSampleRingStorage();
        EmptySampleRing();
        path = testenv::TempFolder() + "/run.db";
    }
    void TearDown() override { SetAlarmBeep(nullptr); }

    // Runs the save job of format to path; the box it ends with must contain outcome.
    void Save(std::uint8_t format, const char* outcome) {
        SaveProcessOperation = 0;
        SaveFormatCode = format;
        SaveFilePath = path;
        testenv::Ui().expectBox(outcome);
        SaveProcessFrm progress;
        progress.Timer1_Timer();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    }

    QString path;
};

TEST_F(SaveDatabaseTest, AScanFileHasFourTablesWithTheirColumnsAndRowsNumberedEach) {
    ProjectType = ProjectModeScan;
    // Row 1 of the automatic kind is Item201 on channel 3, which shows as CH803. Timer row 0 is
    // Item500 on channel 16, shown as CH816.
    TaskRecord& automatic = Tasks[KindAuto][1];
    automatic.Channel = 3;
    automatic.MeasFunc = FuncDCV;
    automatic.Range = 2;
    TaskRecord& timer = Tasks[KindTimer][0];
    timer.Channel = 16;
    timer.MeasFunc = FuncCAP;
    timer.Params.UpLimitOn = 1;
    timer.Params.UpLimit = 0.000002f;
    AppendScanRecords(std::vector<SampleRecord>{
        {201, At(0, 1), 1.25f}, {500, At(0, 1), 3.5f}, {201, At(0, 2), -8888}, {500, At(0, 3), 1}});
    Save(SaveScanAccess, "Save data successfully!");

    // The four tables appear in creation order. ManualMeasure exists even though it receives no
    // rows.
    EXPECT_EQ(Query(path, "SELECT name FROM sqlite_master ORDER BY rowid"),
              (Rows{{"AutoMeasure"}, {"ManualMeasure"}, {"ExternalMeasure"}, {"TimerMeasure"}}));
    EXPECT_EQ(Query(path, "SELECT name, type FROM pragma_table_info('AutoMeasure')"),
              (Rows{{"Index", "INTEGER"},
                    {"Item", "VARCHAR(20)"},
                    {"Channel", "VARCHAR(20)"},
                    {"Function", "VARCHAR(20)"},
                    {"Resolution", "VARCHAR(20)"},
                    {"Range", "VARCHAR(20)"},
                    {"MeasTime", "DATETIME"},
                    {"MeasData", "TEXT"},
                    {"PassFail", "VARCHAR(20)"}}));
    // In TimerMeasure, Range comes before Resolution, the reverse of AutoMeasure's order.
    EXPECT_EQ(Query(path, "SELECT name FROM pragma_table_info('TimerMeasure') WHERE cid IN (4,5)"),
              (Rows{{"Range"}, {"Resolution"}}));
    const std::string schema =
        Query(path, "SELECT sql FROM sqlite_master WHERE name='AutoMeasure'")[0][0];
    // The schema's column definitions carry these description texts.
    for (const char* description : {"项目号(0-99)", "通道号(CH0-CH16)", "测量功能", "精度",
                                    "测量量程", "测量日期时间", "测量数据", "是否通过"})
        EXPECT_NE(schema.find(description), std::string::npos) << description;

    const std::string range = RangeName(FuncDCV, 2).toStdString();
    const std::string resolution = ResolutionName(0, FuncDCV).toStdString();
    // Index restarts at 1 in each table. AutoMeasure has no limits, so its empty PassFail is
    // trimmed away, leaving eight values.
    EXPECT_EQ(Query(path, "SELECT * FROM AutoMeasure"),
              (Rows{{"1", "Item201", "CH803", "DCV", resolution, range, "2024-05-06 07:00:01",
                     "1.2500000V"},
                    {"2", "Item201", "CH803", "DCV", resolution, range, "2024-05-06 07:00:02",
                     "Over Range"}}));
    // With an upper limit of 2e-6, 3.5 gives +OVLD and 1 gives PASS.
    EXPECT_EQ(Query(path, "SELECT \"Index\", Item, Channel, MeasData, PassFail FROM TimerMeasure"),
              (Rows{{"1", "Item500", "CH816", "3.5000000uF", "+OVLD"},
                    {"2", "Item500", "CH816", "1.0000000uF", "PASS"}}));
    EXPECT_EQ(Query(path, "SELECT count(*) FROM ManualMeasure"), (Rows{{"0"}}));
}

TEST_F(SaveDatabaseTest, ADatalogFileHoldsTheWrappedRingOldestFirstAndReplacesTheOldFile) {
    ProjectType = ProjectModeDatalog;
    DataLogConfig.MeasFunc = Func2WR;
    DataLogConfig.Range = 1;
    DataLogConfig.RateIndex = 4;
    DataLogConfig.Channel = 0;
    std::vector<SampleRecord> records;
    for (int i = 0; i < 11; ++i)
        records.push_back({101, At(1, i), static_cast<float>(i)});
    AppendDatalogRecords({records.begin(), records.begin() + 5});
    AppendDatalogRecords({records.begin() + 5, records.end()});
    // Records 0–4 and then 5–10 go into a ring of 8. The start moves off 0, and records 3–10
    // remain.
    ASSERT_NE(SampleRingStart, 0);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a database");
        // The old file is not a database and is owner-read-only. The save must replace it anyway.
        old.setPermissions(QFileDevice::ReadOwner);
    }
    Save(SaveDatalogAccess, "Save data successfully!");

    EXPECT_EQ(Query(path, "SELECT name FROM sqlite_master"), (Rows{{"DataLog"}}));
    const Rows rows = Query(path, "SELECT * FROM DataLog ORDER BY rowid");
    ASSERT_EQ(rows.size(), 8u);
    const std::string range = RangeName(Func2WR, 1).toStdString();
    // Rows are numbered 1–8 and hold records 3–10 oldest first: second k+3, value k+3.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(
            rows[static_cast<std::size_t>(k)],
            (std::vector<std::string>{
                std::to_string(k + 1), "Item101", "CH800", "2WR", range, "1Sa/s",
                "2024-05-06 07:01:" + std::string(k + 3 < 10 ? "0" : "") + std::to_string(k + 3),
                std::to_string(k + 3) + ".0000000ohm"}))
            << k;
    // Only run.db is left: no temporary or journal file beside it.
    EXPECT_EQ(QDir(testenv::TempFolder()).entryList(QDir::Files), QStringList{"run.db"});
}

TEST_F(SaveDatabaseTest, ASampleOfNoScanTaskFailsTheSaveAndKeepsTheOldFile) {
    ProjectType = ProjectModeScan;
    // Item150 matches no scan task, and that one sample fails the whole save.
    AppendScanRecords(std::vector<SampleRecord>{{201, At(0, 1), 1}, {150, At(0, 1), 1}});
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    Save(SaveScanAccess, "Save data unsuccessfully!");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    // The old bytes are intact and nothing else is left in the folder.
    EXPECT_EQ(QDir(testenv::TempFolder()).entryList(QDir::Files), QStringList{"run.db"});
}

}  // namespace
