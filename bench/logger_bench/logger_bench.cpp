// The hot paths of a run on the virtual clock, through the VISA layer to the simulated QT7700:
// one poll tick of 5,000 readings (a 100 ms tick at 50,000 readings a second), and the read-out
// and time stamping of a full fast datalog; and the trend graphs over a full ring: one datalog
// graph's reduction and drawing, and one refresh tick of sixteen scan graphs.

#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/MainModule.h"
#include "logger/core/SampleRing.h"
#include "logger/core/TransferImages.h"
#include "logger/core/USBFunc.h"
#include "logger/core/frmMain.h"
#include "logger/recording/SaveProcessFrm.h"
#include "logger/views/GraphData.h"
#include "logger/views/GraphDraw.h"
#include "logger/views/GraphFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/meter/SimRuns.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScriptedUi.h"
#include "platform/visa/visa.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <memory>
#include <span>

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

Bench& Setup() {
    static Bench bench;
    return bench;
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

// A full ring of 2,097,152 datalog readings at 50,000 a second (about 42 s), reduced and drawn
// as one 1000 x 700 graph whose range (ten 10 s divisions) holds the whole run.
void BM_GraphRedrawFullRing(benchmark::State& state) {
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
