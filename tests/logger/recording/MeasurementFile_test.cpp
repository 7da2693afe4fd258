/*
 * Tests the measurement-file writer. MeasurementLines turns each SampleRecord into one CRLF-ended
 * line, in datalog or scan layout and as text or CSV. WriteMeasurementFile writes the whole sample
 * ring to a path and reports progress. AppendMeasurementFile adds to an AppendTarget whatever the
 * ring gained since the last call, carrying running saved and overwritten counts. Every test works
 * through globals (DataLogConfig, Tasks, the sample ring), so the fixture resets them and hooks
 * the alarm beep before each test. The file tests compare against Lines, so they check that the
 * files agree with the formatter.
 */
#include "logger/recording/MeasurementFile.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <string>
#include <vector>

namespace {

// Every record here is dated 2024-03-09. Only the time of day varies, and each part must fit in a
// uint8_t.
double At(int hour, int minute, int second) {
    std::int16_t year = 2024;
    return PartsToDate(year, 3, 9, static_cast<std::uint8_t>(hour),
                       static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second));
}

// Feeds all records through one MeasurementLines, in order, into one string. The file tests use
// this as their expected text.
std::string Lines(std::uint8_t format, const std::vector<SampleRecord>& records) {
    MeasurementLines lines(format);
    std::string out;
    for (const SampleRecord& r : records)
        lines.Append(r, out);
    return out;
}

// Reads the file's raw bytes. "<missing>" lets a file that cannot be opened fail the comparison
// visibly, so it is never mistaken for the empty file the empty-ring case expects.
std::string FileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

class MeasurementFileTest : public testing::Test {
protected:
    // Globals are reset and then given their defaults. The expected texts below are the ones
    // produced under LanguageIndex 1. BeepOnAlarm is on so that a broken limit calls the hook,
    // which counts into beeps.
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        SetAlarmBeep([this] { ++beeps; });
        BeepOnAlarm = FlagTrue;
    }
    // The hook captures this, which dies with the fixture. The C locale undoes the German default
    // that DatalogLinesInTextAndCsv sets.
    void TearDown() override {
        SetAlarmBeep(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // A ring of size records holding these datalog records, oldest first.
    void DatalogRing(std::int32_t size, const std::vector<SampleRecord>& records) {
        SampleRingSize = size;
        EnsureSampleRingStorage();
        EmptySampleRing();
        AppendDatalogRecords(records);
    }

    // Sets one task's function and limits. The item number reads as the kind's digit followed by
    // the row: KindAuto row 3 is Item203. The lower limit is off unless given.
    void Task(std::int16_t kind, std::int16_t row, std::int16_t function, std::uint8_t up,
              float upLimit, std::uint8_t down = 0, float downLimit = 0) {
        TaskRecord& t = Tasks[kind][row];
        t.MeasFunc = function;
        t.Params.UpLimitOn = up;
        t.Params.UpLimit = upLimit;
        t.Params.DnLimitOn = down;
        t.Params.DnLimit = downLimit;
    }

    QString Path(const char* name) { return testenv::TempFolder() + "/" + name; }

    int beeps = 0;
};

// With no time of day (00:00:00), the time part is dropped in both layouts. The -8888 mark and
// infinity both print as Over Range.
TEST_F(MeasurementFileTest, DatalogLinesInTextAndCsv) {
    DataLogConfig.MeasFunc = FuncCONTI;
    const std::vector<SampleRecord> records = {
        {101, At(3, 4, 5), 12345.678f},
        {101, At(0, 0, 0), -0.25f},
        {101, At(23, 59, 59), -8888},  // over range, never "OPEN"
        {101, At(23, 59, 59), std::numeric_limits<float>::infinity()},
    };
    // In text, fields are padded into fixed zones. In CSV they are separated by commas with no
    // padding.
    EXPECT_EQ(Lines(SaveDatalogText, records),
              "Item101       2024-03-09 03:04:05         12345.6780000ohm\r\n"
              "Item101       2024-03-09    -0.2500000ohm\r\n"
              "Item101       2024-03-09 23:59:59         Over Range\r\n"
              "Item101       2024-03-09 23:59:59         Over Range\r\n");
    EXPECT_EQ(Lines(SaveDatalogCsv, records),
              "Item101,2024-03-09 03:04:05,12345.6780000ohm\r\n"
              "Item101,2024-03-09,-0.2500000ohm\r\n"
              "Item101,2024-03-09 23:59:59,Over Range\r\n"
              "Item101,2024-03-09 23:59:59,Over Range\r\n");
    // A region with a decimal comma changes nothing in the files.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The decimal point stays a point under a German locale.
    EXPECT_EQ(Lines(SaveDatalogCsv, {records[0]}),
              "Item101,2024-03-09 03:04:05,12345.6780000ohm\r\n");
}

// Upper limit 2e-6 against 3.5 and 1.5 gives +OVLD and PASS. Ratio limits of ±5 pass 0 and flag -6
// as -OVLD. RATIO has no unit, so a space takes the unit's place.
TEST_F(MeasurementFileTest, ScanLinesCarryTheLimitVerdicts) {
    Task(KindAuto, 3, FuncDCV, 0, 0);             // Item203: no limits
    Task(KindManual, 0, FuncCAP, 1, 0.000002f);   // Item300: 3.5 uF is above 2 uF
    Task(KindTimer, 12, FuncRATIO, 1, 5, 1, -5);  // Item512
    const double t = At(10, 0, 1);
    const std::vector<SampleRecord> records = {
        {203, t, 1.5f}, {203, t, -8888}, {300, t, 3.5f}, {300, t, 1.5f}, {512, t, 0}, {512, t, -6},
    };
    // An in-range Item203 reading, with no limits, gets no verdict field. Its over-range reading
    // gets an empty one after the apostrophe.
    EXPECT_EQ(Lines(SaveScanCsv, records),
              "Item203,2024-03-09 10:00:01,1.5000000V\r\n"
              "Item203,2024-03-09 10:00:01,Over Range,'\r\n"
              "Item300,2024-03-09 10:00:01,3.5000000uF,'+OVLD\r\n"
              "Item300,2024-03-09 10:00:01,1.5000000uF,'PASS\r\n"
              "Item512,2024-03-09 10:00:01,0.0000000 ,'PASS\r\n"
              "Item512,2024-03-09 10:00:01,-6.0000000 ,'-OVLD\r\n");
    // In text layout the verdict goes in a trailing zone, padded the same way for an empty
    // verdict.
    EXPECT_EQ(Lines(SaveScanText, {records[0], records[1], records[2], records[4]}),
              "Item203       2024-03-09 10:00:01         1.5000000V    \r\n"
              "Item203       2024-03-09 10:00:01         Over Range    \r\n"
              "Item300       2024-03-09 10:00:01         3.5000000uF   +OVLD\r\n"
              "Item512       2024-03-09 10:00:01         0.0000000     PASS\r\n");
    // An item text that fills its zone is followed by a whole empty one.
    EXPECT_EQ(Lines(SaveScanText, {{203, t, 12345.678f}}),
              "Item203       2024-03-09 10:00:01         12345.6780000V              \r\n");
    // Three beeps: 3.5 and -6 in the CSV lines, then 3.5 again in the text lines. The in-range and
    // limitless lines add none.
    EXPECT_EQ(beeps, 3);  // every broken limit of every line
}

TEST_F(MeasurementFileTest, FullFileAndTimedAppendsGiveTheSameLines) {
    DataLogConfig.MeasFunc = FuncDCV;
    std::vector<SampleRecord> records;
    for (int i = 0; i < 7; ++i)
        records.push_back({101, At(1, 2, i / 3), static_cast<float>(i) * 0.5f});
    // The ring of 16 starts with records 0–3, so the first append writes 4 lines.
    DatalogRing(16, {records.begin(), records.begin() + 4});

    const QString timed = Path("timed.csv");
    platform::files::AppendTarget file;
    ASSERT_TRUE(file.start(timed));
    std::int64_t saved = 0;
    std::int64_t overwritten = 0;
    ASSERT_TRUE(AppendMeasurementFile(file, SaveDatalogCsv, saved, overwritten));
    EXPECT_EQ(saved, 4);
    // Records 4–6 arrive after the first append. The second append writes those three, and the
    // third finds nothing new but still succeeds.
    AppendDatalogRecords({records.begin() + 4, records.end()});
    ASSERT_TRUE(AppendMeasurementFile(file, SaveDatalogCsv, saved, overwritten));
    ASSERT_TRUE(AppendMeasurementFile(file, SaveDatalogCsv, saved, overwritten));
    EXPECT_EQ(saved, 7);
    EXPECT_EQ(overwritten, 0);

    std::vector<std::int32_t> progress;
    const QString full = Path("full.csv");
    ASSERT_TRUE(
        WriteMeasurementFile(full, SaveDatalogCsv, [&](std::int32_t k) { progress.push_back(k); }));
    EXPECT_EQ(FileText(full), Lines(SaveDatalogCsv, records));
    EXPECT_EQ(FileText(timed), FileText(full));
    EXPECT_EQ(progress, (std::vector<std::int32_t>{7}));

    // An empty ring: an empty file, and nothing appended.
    EmptySampleRing();
    // An empty ring still makes the file, with zero bytes. Passing no callback is allowed.
    ASSERT_TRUE(WriteMeasurementFile(full, SaveDatalogText, {}));
    EXPECT_EQ(FileText(full), "");
}

TEST_F(MeasurementFileTest, ASaveDuringADatalogWritesTheRingAsItWasWhenItBegan) {
    DataLogConfig.MeasFunc = FuncDCV;
    // Lines for several blocks, from a ring that has wrapped.
    std::vector<SampleRecord> records;
    for (int i = 0; i < 90000; ++i)
        records.push_back(
            {101, At(2 + i / 3600 % 20, i / 60 % 60, i % 60), static_cast<float>(i) / 8});
    // A ring of 70000 fed 90000 records has overwritten the oldest 20000, so it holds records
    // 20000–89999. That is held.
    DatalogRing(70000, records);
    const std::vector<SampleRecord> held(records.begin() + 20000, records.end());
    // With acquisition marked running, the save must write the ring as it stood when the save
    // began.
    AcquisitionRunning = FlagTrue;
    // The poll runs between two blocks of the save and overwrites the oldest readings.
    const std::vector<SampleRecord> later(50000, {101, At(23, 0, 0), 99});
    std::vector<std::int32_t> progress;
    const QString path = Path("during.csv");
    // The first progress call appends 50000 more records, which overwrite the oldest 50000 of held
    // in the middle of the save. The file must still equal held.
    ASSERT_TRUE(WriteMeasurementFile(path, SaveDatalogCsv, [&](std::int32_t k) {
        if (progress.empty()) AppendDatalogRecords(later);
        progress.push_back(k);
    }));
    EXPECT_EQ(FileText(path), Lines(SaveDatalogCsv, held));
    ASSERT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The final progress value is the ring count at the start, 70000. Several rising calls show
    // the write went in blocks.
    EXPECT_EQ(progress.back(), 70000);

    // After the run the ring is written as it stands, across its wrap.
    AcquisitionRunning = FlagFalse;
    // After the run, the ring holds held's last 20000 followed by the 50000 later ones: 70000,
    // crossing the wrap.
    std::vector<SampleRecord> now(held.begin() + 50000, held.end());
    now.insert(now.end(), later.begin(), later.end());
    ASSERT_TRUE(WriteMeasurementFile(path, SaveDatalogCsv, {}));
    EXPECT_EQ(FileText(path), Lines(SaveDatalogCsv, now));
}

TEST_F(MeasurementFileTest, TimedSavingGoesOnPastTheRingAndCountsWhatWasOverwritten) {
    DataLogConfig.MeasFunc = FuncDCV;
    std::vector<SampleRecord> records;
    for (int i = 0; i < 20; ++i)
        records.push_back({101, At(5, 0, i), static_cast<float>(i)});
    // A ring of 8 holding readings 0–5. The first append saves 6.
    DatalogRing(8, {records.begin(), records.begin() + 6});
    const QString timed = Path("timed.txt");
    platform::files::AppendTarget file;
    ASSERT_TRUE(file.start(timed));
    std::int64_t saved = 0;
    std::int64_t overwritten = 0;
    ASSERT_TRUE(AppendMeasurementFile(file, SaveDatalogText, saved, overwritten));

    // Five more fit in the ring with room to spare; the ring then wraps past what was saved.
    AppendDatalogRecords({records.begin() + 6, records.begin() + 11});
    // The ring now holds readings 3–10. The unsaved 6–10 are all still there, so saved reaches 11.
    ASSERT_TRUE(AppendMeasurementFile(file, SaveDatalogText, saved, overwritten));
    EXPECT_EQ(saved, 11);
    AppendDatalogRecords({records.begin() + 11, records.end()});
    // Readings 11–19 push the ring to 12–19, and reading 11 is gone before it can be appended.
    // saved still counts it (20), while the file gets 19 lines.
    ASSERT_TRUE(AppendMeasurementFile(file, SaveDatalogText, saved, overwritten));
    EXPECT_EQ(saved, 20);
    EXPECT_EQ(overwritten, 1);  // reading 11 was gone before its append

    std::vector<SampleRecord> kept(records.begin(), records.begin() + 11);
    kept.insert(kept.end(), records.begin() + 12, records.end());
    EXPECT_EQ(FileText(timed), Lines(SaveDatalogText, kept));
}

TEST_F(MeasurementFileTest, AFailedFullSaveLeavesTheOldFileAsItWas) {
    DataLogConfig.MeasFunc = FuncDCV;
    DatalogRing(4096, std::vector<SampleRecord>(4000, {101, At(1, 1, 1), 1.25f}));
    const QString path = Path("old.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old lines\r\n");
    }
    // A disk that fills after 64 KiB.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteMeasurementFile(path, SaveDatalogText, {});
    // The limit is restored before any expectation, so later writes in the process are not capped.
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(written);
    EXPECT_EQ(FileText(path), "the old lines\r\n");
    // A folder that does not exist fails the full save.
    EXPECT_FALSE(WriteMeasurementFile(Path("no/such/folder.txt"), SaveDatalogText, {}));

    // A timed-save file that could not be made is appended to never.
    platform::files::AppendTarget file;
    // The AppendTarget that failed to start makes every append fail, and saved stays 0.
    EXPECT_FALSE(file.start(Path("no/such/folder.txt")));
    std::int64_t saved = 0;
    std::int64_t overwritten = 0;
    EXPECT_FALSE(AppendMeasurementFile(file, SaveDatalogText, saved, overwritten));
    EXPECT_EQ(saved, 0);
}

}  // namespace
