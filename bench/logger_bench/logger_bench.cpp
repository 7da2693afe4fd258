// The hot paths of a run on the virtual clock, through the VISA layer to the simulated QT7700:
// one poll tick of 5,000 readings (a 100 ms tick at 50,000 readings a second), and the read-out
// and time stamping of a full fast datalog, and the stamping alone; the trend graphs over a full
// ring: one datalog graph's reduction and drawing, and one refresh tick of sixteen scan graphs; and
// the saving of a full ring to text, CSV and a database, each beside the plain writing of the same
// bytes or rows; a timed append of 1,000 readings beside a plain write and sync of the same bytes.

#include "logger/app/frmMain.h"
#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/RunClock.h"
#include "logger/core/SampleRing.h"
#include "logger/core/TransferImages.h"
#include "logger/core/USBFunc.h"
#include "logger/recording/MeasurementFile.h"
#include "logger/recording/SaveProcessFrm.h"
#include "logger/views/GraphData.h"
#include "logger/views/GraphDraw.h"
#include "logger/views/GraphFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/db/Database.h"
#include "platform/files/AppendingFile.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/meter/SimRuns.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScriptedUi.h"
#include "platform/visa/visa.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kFastestRate = 12;
constexpr std::int32_t kFullRun = 2097151;

// Tarnwick connected to a simulated QT7700 with a datalog project, its main window and text list.
struct Bench {
    Bench() {
        platform::time::setClock(&platform::time::virtualClock());
        platform::ui::setUi(&ui);
        meter = platform::meter::MakeSimMeter("qt7700", 1);
        runs = platform::meter::InstallRunHandlers(*meter);
        platform::visa::InstallBackend(std::make_unique<platform::meter::SimBackend>(
            std::vector<std::shared_ptr<platform::meter::SimMeter>>{meter}));
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        viOpenDefaultRM(&VisaResourceManager);
        viOpen(VisaResourceManager, meter->resourceName().c_str(), 0, 5000, &InstrumentSession);
        ReadInstrumentTypeAndOptions();
        ReadCalibrationData();
        ProjectOpen = FlagTrue;
        ProjectType = ProjectModeDatalog;
        DataLogConfig.MeasFunc = FuncDCV;
        DataLogConfig.Range = 1;
        window = std::make_unique<frmMain>();
        window->textFrm()->RefreshTextListView();
        EnsureSampleRingStorage();
    }

    // A datalog at 50,000 readings a second on the meter, ending after count readings.
    void StartMeterRun(std::int32_t count) {
        DataLogConfig.RateIndex = kFastestRate;
        DataLogConfig.StopMode = StopCount;
        DataLogConfig.EndCount = count;
        BuildTaskTransferBlocks(ProjectModeDatalog);
        VendorOut(VendorRequest::StopDatalog);
        VendorOut(VendorRequest::WriteDatalogSettings, 0,
                  std::span<const std::uint8_t>(DatalogWireSettings).first(16));
        window->StartDATALOG_Proc();
        EmptySampleRing();
        meter->clearLog();
    }

    platform::ui::ScriptedUi ui;
    std::shared_ptr<platform::meter::SimMeter> meter;
    std::shared_ptr<platform::meter::SimRuns> runs;
    std::unique_ptr<frmMain> window;
};

Bench* made = nullptr;

Bench& Setup() {
    static Bench bench;
    made = &bench;
    return bench;
}

// The main window goes while the application it belongs to is still there.
void TearDown() {
    if (made) made->window.reset();
}

// A slow-rate tick (the program polls as it does up to 833 readings a second) that finds 5,000
// readings waiting, as a 100 ms tick of a 50,000-a-second run would.
void BM_PollTick50k(benchmark::State& state) {
    Bench& b = Setup();
    // 400 ticks of 5,000 stay within one run of the meter and fill the ring most of the way.
    b.StartMeterRun(kFullRun);
    DataLogConfig.RateIndex = 8;
    AcquisitionRunning = FlagTrue;
    DatalogStarted = FlagTrue;
    DatalogActive = FlagTrue;
    DatalogStatusBytes[0] = 0;
    b.window->USBReadTime->start();
    platform::time::virtualClock().advance(100);
    b.window->USBReadTime_Timer();
    const std::int32_t before = SampleRingCount;
    for (auto _ : state) {
        platform::time::virtualClock().advance(100);
        b.window->USBReadTime_Timer();
    }
    b.window->USBReadTime->stop();
    state.counters["readings_per_tick"] =
        static_cast<double>(SampleRingCount - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PollTick50k)->Unit(benchmark::kMicrosecond)->Iterations(400)->Repetitions(5);

// The read-out of a full fast run by the progress window, and its time stamps.
void BM_FastReadout(benchmark::State& state) {
    Bench& b = Setup();
    for (auto _ : state) {
        state.PauseTiming();
        b.StartMeterRun(kFullRun);
        platform::time::virtualClock().advance(45000);
        CurrentSample.Time = CurrentDateValue();
        SaveProcessOperation = 1;
        state.ResumeTiming();

        SaveProcessFrm progress;
        progress.Timer1_Timer();
        b.window->setFastDatalogDatetime();

        state.PauseTiming();
        if (SampleRingCount != kFullRun) state.SkipWithError("the read-out missed readings");
        state.counters["bar_drawings"] = progress.BarDrawings();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FastReadout)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The time stamps alone of a 50,000-a-second run of 30 s, read out, with the clock looked at
// every 100 ms and stepped back 5 s in the middle.
void BM_StampFastRun(benchmark::State& state) {
    Setup();
    EmptySampleRing();
    const std::vector<SampleRecord> block(50000, SampleRecord(101, 0, 1.0f));
    for (int second = 0; second < 30; ++second)
        AppendDatalogRecords(block);
    const platform::time::Millis epoch = platform::time::virtualClock().ticksEpoch();
    RunClock runClock;
    for (platform::time::Millis tick = 0; tick <= 30000; tick += 100)
        runClock.Look(tick, tick < 15000 ? epoch : epoch - 5000);
    DatalogTimes times;
    times.Begin(0.02, 0);
    for (auto _ : state)
        StampFastDatalogTimes(50000, 20000, times, runClock);
    state.counters["records"] = SampleRingCount;
}
BENCHMARK(BM_StampFastRun)->Unit(benchmark::kMillisecond)->Repetitions(5);

// A full ring of 2,097,152 datalog readings at 50,000 a second (about 42 s), from start.
GraphSeconds FillRingForGraphs() {
    platform::time::setClock(&platform::time::virtualClock());
    ResetGlobalState();
    InitGlobalDefaults();
    ProjectType = ProjectModeDatalog;
    EnsureSampleRingStorage();
    EmptySampleRing();
    const GraphSeconds start = SecondsOfDate(CurrentDateValue());
    std::vector<SampleRecord> block(50000);
    for (std::int32_t second = 0; SampleRingCount < SampleRingSize; ++second) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = SampleRecord(101, DateOfSeconds(start + second),
                                    std::sin(static_cast<float>(i) * 0.01f) * 5.0f);
        const auto room = static_cast<std::size_t>(SampleRingSize - SampleRingCount);
        AppendDatalogRecords(
            std::span<const SampleRecord>(block).first(std::min(room, block.size())));
    }
    return start;
}

// The full ring reduced and drawn as one 1000 x 700 graph whose range (ten 10 s divisions) holds
// the whole run.
void BM_GraphRedrawFullRing(benchmark::State& state) {
    const GraphSeconds start = FillRingForGraphs();
    GraphModel model;
    model.Caption = QStringLiteral("Item101");
    model.V_ValueInit(FuncDCV);
    model.VZoomCiInit(FuncDCV);
    model.SetTimeBase(2);
    model.WindowStart = start;
    model.WindowEnd = start + 100;
    GraphPicture picture;
    picture.ItemLabels[0] = model.Caption;
    const GraphLook look;
    QImage target(1000, 700, QImage::Format_RGB32);
    for (auto _ : state) {
        model.F_Compress_CommonDataMemory();
        model.ReReadData();
        picture.ReDrawPic(model, look, target);
    }
    state.counters["records"] = SampleRingCount;
    state.counters["points"] = model.WaveLastIndex;
}
BENCHMARK(BM_GraphRedrawFullRing)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The floor of that redraw: one plain pass over the same records, each group of the same
// buckets reduced to its minimum and maximum value, the groups found beforehand.
void BM_GraphMinMaxPassFullRing(benchmark::State& state) {
    const GraphSeconds start = FillRingForGraphs();
    struct Group {
        std::int32_t first;
        std::int32_t count;
    };
    // The redraw's buckets: ten-second divisions from the one the range starts in, each closed by
    // the first record at or after its end, the last by the newest record; each split into the
    // groups of the reduction.
    std::vector<Group> groups;
    constexpr GraphSeconds kDivision = 10;
    constexpr std::int32_t kHalf = BucketPointLimit / 2;
    const GraphSeconds aligned = start - (start % kDivision + kDivision) % kDivision;
    const std::int32_t newest = SampleRingCount - 1;
    GraphTimeLine line;
    line.Follow(101);
    const std::int32_t pastRange = line.FirstAtOrAfter(start + 10 * kDivision);
    std::int32_t runStart = line.FirstAtOrAfter(aligned);
    for (GraphSeconds end = aligned + kDivision; runStart <= newest; end += kDivision) {
        std::int32_t closing = line.FirstAtOrAfter(end);
        if (closing >= pastRange) {
            if (pastRange <= newest) break;
            closing = newest;
        }
        const std::int32_t count = closing - runStart + 1;
        const std::int32_t size = count / kHalf;
        const std::int32_t n = (2 * count + size) / (2 * size);
        for (std::int32_t g = 0; g < n; ++g)
            groups.push_back({runStart + g * size, g == n - 1 ? count - g * size : size});
        runStart = closing + 1;
    }
    std::vector<float> extremes(2 * groups.size());
    const SampleRecord* ring = SampleRing.data();
    for (auto _ : state) {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const SampleRecord* records = ring + groups[g].first;
            float low = records[0].Value;
            float high = low;
            for (std::int32_t i = 1; i < groups[g].count; ++i) {
                low = std::min(low, records[i].Value);
                high = std::max(high, records[i].Value);
            }
            extremes[2 * g] = low;
            extremes[2 * g + 1] = high;
        }
        benchmark::DoNotOptimize(extremes.data());
        benchmark::ClobberMemory();
    }
    state.counters["records"] = SampleRingCount;
    state.counters["points"] = static_cast<double>(extremes.size());
}
BENCHMARK(BM_GraphMinMaxPassFullRing)->Unit(benchmark::kMillisecond)->Repetitions(5);

// A scan ring full of 2,097,152 results of 100 tasks (100 a second, about 5.8 hours), sixteen
// 1000 x 700 graph windows following the live end: one acting refresh tick of all sixteen.
void BM_ScanGraphsTick16(benchmark::State& state) {
    platform::time::setClock(&platform::time::virtualClock());
    ResetGlobalState();
    InitGlobalDefaults();
    ProjectType = ProjectModeScan;
    ProjectOpen = FlagTrue;
    EnsureSampleRingStorage();
    EmptySampleRing();
    const GraphSeconds start = SecondsOfDate(CurrentDateValue());
    std::vector<SampleRecord> records(static_cast<std::size_t>(SampleRingSize));
    for (std::int32_t k = 0; k < SampleRingSize; ++k)
        records[static_cast<std::size_t>(k)] =
            SampleRecord(static_cast<std::int16_t>(200 + k % 100), DateOfSeconds(start + k / 100),
                         static_cast<float>(k % 977) * 0.01f);
    AppendScanRecords(records);
    platform::time::virtualClock().advance((SampleRingSize / 100 + 1) * 1000LL);

    AcquisitionRunning = FlagTrue;
    std::vector<std::unique_ptr<GraphFrm>> windows;
    for (int slot = 0; slot < MaxGraphWindows; ++slot) {
        SelectedItemCaption = QStringLiteral("Item") + QString::number(200 + slot * 6);
        windows.push_back(std::make_unique<GraphFrm>(slot));
        GraphWindows[slot] = windows.back().get();
        windows.back()->resize(1080, 730);
    }
    // The clock stays at the ring's live end; each window's last tick is forgotten so that every
    // tick acts.
    for (auto _ : state) {
        for (auto& window : windows) {
            window->Model().LastTick = 0;
            window->AutoRefreshTimer_Timer();
        }
    }
    state.counters["points_per_window"] = windows.front()->Model().WaveLastIndex;
    windows.clear();
    AcquisitionRunning = FlagFalse;
}
BENCHMARK(BM_ScanGraphsTick16)->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---------------------------------------------------------------------------------------------
// Saving a full ring
// ---------------------------------------------------------------------------------------------

// A full ring of a 50,000-a-second datalog: readings of many digits, a new second every 50,000.
void FillRingForSaving() {
    Setup();
    static bool filled = false;
    if (filled) return;
    filled = true;
    ProjectType = ProjectModeDatalog;
    DataLogConfig.MeasFunc = FuncDCV;
    DataLogConfig.Range = 1;
    DataLogConfig.RateIndex = kFastestRate;
    EnsureSampleRingStorage();
    const double start = CurrentDateValue();
    for (std::int32_t k = 0; k < SampleRingSize; ++k)
        SampleRing[static_cast<std::size_t>(k)] =
            SampleRecord(101, start + (k / 50000) / 86400.0,
                         static_cast<float>(std::sin(k * 0.001) * 12.345 + (k % 7) * 1e-4));
    SampleRingStart = 0;
    SampleRingEnd = SampleRingSize - 1;
    SampleRingCount = SampleRingSize;
    StoredSampleTotal = SampleRingSize;
    AcquisitionRunning = FlagFalse;
}

QTemporaryDir& SaveFolder() {
    static QTemporaryDir folder;
    return folder;
}

// A figure of /proc/self/status in KiB, such as "VmRSS:"; -1 when there is none.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// The most memory a job held beyond what the process held before it, in MB: the rise of the
// kernel's peak of the process's resident memory (VmHWM, set back to the present by 5 written to
// clear_refs before the job) plus SQLite's own peak of what it allocated. Resident memory counts
// every page the job touched and leaves out the kernel's cache of the file itself, which the
// system gives back when it needs the room; but it misses what reuses heap pages that earlier
// work left resident, which SQLite's figure adds for the database. A page counted by both counts
// twice, so the figure is an upper bound. The ring is resident before the job.
class PeakExtraMemory {
public:
    PeakExtraMemory() {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5" << std::flush;
        measured_ = static_cast<bool>(reset);
        sqliteBefore_ = sqlite3_memory_used();
        sqlite3_memory_highwater(1);
        before_ = StatusKiB("VmRSS:");
    }
    bool Measured() const { return measured_ && before_ >= 0; }
    double MB() const {
        const double resident = static_cast<double>(StatusKiB("VmHWM:") - before_) * 1024;
        const auto database = static_cast<double>(sqlite3_memory_highwater(0) - sqliteBefore_);
        return (resident + database) / (1 << 20);
    }

private:
    bool measured_ = false;
    long before_ = -1;
    sqlite3_int64 sqliteBefore_ = 0;
};

// The save job of format through the progress window, as the save command runs it.
void SaveJob(benchmark::State& state, std::uint8_t format, const char* name) {
    FillRingForSaving();
    Setup().ui.allowBox(QStringLiteral("Save data successfully!"));
    const QString path = SaveFolder().filePath(QString::fromLatin1(name));
    double peakExtraMB = 0;
    for (auto _ : state) {
        SaveProcessOperation = 0;
        SaveFormatCode = format;
        SaveFilePath = path;
        const PeakExtraMemory memory;
        {
            SaveProcessFrm progress;
            progress.Timer1_Timer();
        }
        if (!memory.Measured()) state.SkipWithError("the peak memory cannot be read here");
        peakExtraMB = std::max(peakExtraMB, memory.MB());
    }
    if (Setup().ui.boxes().empty() ||
        Setup().ui.boxes().back().text != QLatin1String("Save data successfully!"))
        state.SkipWithError("the save failed");
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["PeakExtraMB"] = peakExtraMB;
}

void BM_SaveCsvFullRing(benchmark::State& state) {
    SaveJob(state, SaveDatalogCsv, "ring.csv");
}
BENCHMARK(BM_SaveCsvFullRing)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_SaveTextFullRing(benchmark::State& state) {
    SaveJob(state, SaveDatalogText, "ring.txt");
}
BENCHMARK(BM_SaveTextFullRing)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The bytes of the CSV (argument 0) or text (1) file of the ring, written in one buffered write.
void BM_WriteSameBytes(benchmark::State& state) {
    FillRingForSaving();
    MeasurementLines lines(state.range(0) == 0 ? SaveDatalogCsv : SaveDatalogText);
    std::string bytes;
    for (std::int32_t k = 0; k < SampleRingCount; ++k)
        lines.Append(SampleRing[static_cast<std::size_t>(k)], bytes);
    const QString path = SaveFolder().filePath(QStringLiteral("same.bytes"));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_WriteSameBytes)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

void BM_SaveDatabaseFullRing(benchmark::State& state) {
    SaveJob(state, SaveDatalogAccess, "ring.db");
}
BENCHMARK(BM_SaveDatabaseFullRing)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The same rows through one prepared insert into a table of the same columns, in one
// transaction, their texts made beforehand.
void BM_SqliteBareInsert(benchmark::State& state) {
    FillRingForSaving();
    std::vector<std::string> times;
    std::vector<std::string> values;
    for (std::int32_t k = 0; k < SampleRingCount; ++k) {
        const SampleRecord& r = SampleRing[static_cast<std::size_t>(k)];
        times.emplace_back();
        AppendSavedTime(r.Time, false, times.back());
        values.emplace_back();
        AppendSavedValue(r.Value, FuncDCV, values.back());
    }
    const std::string path = SaveFolder().filePath(QStringLiteral("bare.db")).toStdString();
    for (auto _ : state) {
        QFile::remove(QString::fromStdString(path));
        platform::db::Database db;
        db.open(path);
        db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
        db.exec(
            "CREATE TABLE DataLog (\"Index\" INTEGER, Item VARCHAR(20), Channel VARCHAR(20), "
            "Function VARCHAR(20), Range VARCHAR(20), Rate VARCHAR(20), MeasTime DATETIME, "
            "MeasData TEXT)");
        platform::db::Statement insert;
        db.prepare("INSERT INTO DataLog VALUES (?1,?2,?3,?4,?5,?6,?7,?8)", insert);
        db.begin();
        for (std::int32_t k = 0; k < SampleRingCount; ++k) {
            insert.bind(1, static_cast<std::int64_t>(k + 1));
            insert.bind(2, std::string_view("Item101"));
            insert.bind(3, std::string_view("CH800"));
            insert.bind(4, std::string_view("DCV"));
            insert.bind(5, std::string_view("DCV2V"));
            insert.bind(6, std::string_view("50kSa/s"));
            insert.bind(7, std::string_view(times[static_cast<std::size_t>(k)]));
            insert.bind(8, std::string_view(values[static_cast<std::size_t>(k)]));
            insert.step();
            insert.reset();
        }
        db.commit();
    }
}
BENCHMARK(BM_SqliteBareInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// ---------------------------------------------------------------------------------------------
// Timed saving
// ---------------------------------------------------------------------------------------------

// Where the two benchmarks below write: the folder TALVO_BENCH_FOLDER names (a stick's, say), or a
// temporary folder on the disk.
QString AppendFolder() {
    const QString chosen = qEnvironmentVariable("TALVO_BENCH_FOLDER");
    return chosen.isEmpty() ? SaveFolder().path() : chosen;
}

// The CSV lines of the ring's first count readings, as a timed append of them writes them.
std::string RingLines(std::int32_t count) {
    FillRingForSaving();
    MeasurementLines lines(SaveDatalogCsv);
    std::string text;
    for (std::int32_t k = 0; k < count; ++k)
        lines.Append(SampleRing[static_cast<std::size_t>(k)], text);
    return text;
}

// The lines of 1,000 readings, as one timed append at 1,000 readings a second writes them.
const std::string& ThousandLines() {
    static const std::string bytes = RingLines(1000);
    return bytes;
}

// One timed append of 1,000 readings onto the run's file: the checks that the file is still as the
// run left it, the record in the journal of unfinished saves, the write, the sync, and the
// read-back of its last bytes from the disk once the sync has returned.
void BM_TimedAppend1000(benchmark::State& state) {
    const std::string& bytes = ThousandLines();
    platform::files::AppendTarget target;
    if (!target.start(AppendFolder() + QStringLiteral("/timed.csv"))) {
        state.SkipWithError("the timed-save file cannot be made");
        return;
    }
    for (auto _ : state) {
        platform::files::AppendingFile file(target);
        if (!file.open() || !file.write(bytes.data(), bytes.size()) || !file.commit()) {
            state.SkipWithError("an append failed");
            break;
        }
    }
    target.end();
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_TimedAppend1000)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Bytes written to the end of an open file and synced, nothing more.
void WriteAndSyncEach(benchmark::State& state, const std::string& bytes) {
    const QByteArray path = QFile::encodeName(AppendFolder() + QStringLiteral("/bare.csv"));
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("the file cannot be made");
        return;
    }
    for (auto _ : state) {
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0) {
            state.SkipWithError("a write failed");
            break;
        }
    }
    ::close(fd);
    ::unlink(path.constData());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The same bytes as one timed append of 1,000 readings.
void BM_BareWriteFsync1000(benchmark::State& state) {
    WriteAndSyncEach(state, ThousandLines());
}
BENCHMARK(BM_BareWriteFsync1000)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The least a timed append of 1,000 readings costs as its design makes it, without its checks: a
// record of the append (its pieces' digests, as long as the run's) rewritten in place in a file of
// its own and its data synced, then the bytes written to the end of the run's file and synced. The
// timed append is judged against this floor as well as against the bare write.
void BM_RecordThenWriteFsync1000(benchmark::State& state) {
    const std::string& bytes = ThousandLines();
    const std::string record(128 + bytes.size() / 512 * 32, 'r');
    const QByteArray recordPath = QFile::encodeName(AppendFolder() + QStringLiteral("/floor.rec"));
    const QByteArray path = QFile::encodeName(AppendFolder() + QStringLiteral("/floor.csv"));
    const int recordFd =
        ::open(recordPath.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (recordFd < 0 || fd < 0) {
        state.SkipWithError("the files cannot be made");
    } else {
        for (auto _ : state) {
            if (::pwrite(recordFd, record.data(), record.size(), 0) !=
                    static_cast<ssize_t>(record.size()) ||
                ::fdatasync(recordFd) != 0 ||
                ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
                ::fsync(fd) != 0) {
                state.SkipWithError("a write failed");
                break;
            }
        }
    }
    for (const int open : {recordFd, fd})
        if (open >= 0) ::close(open);
    ::unlink(recordPath.constData());
    ::unlink(path.constData());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_RecordThenWriteFsync1000)->Unit(benchmark::kMicrosecond)->Iterations(200);

// An append's own write and its sync, for 100 readings, 25,000 (a second at 25 kSa/s) and
// 1,000,000 (a fast run's read-out): while the write lasts, another program's write in place that
// leaves the bytes the append reads back as the run's goes untold.
void BM_AppendWriteAndSync(benchmark::State& state) {
    WriteAndSyncEach(state, RingLines(static_cast<std::int32_t>(state.range(0))));
}
BENCHMARK(BM_AppendWriteAndSync)->Arg(100)->Arg(25000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TearDown();
    return 0;
}
