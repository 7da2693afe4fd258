#pragma once

// Shared by the unit and end-to-end programs of this folder, so it is header-only.

#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "logger/core/ScanBuffers.h"
#include "logger/core/TextViewLayout.h"
#include "logger/recording/SaveProcessFrm.h"
#include "logger/views/MsgFrm.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeter.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/meter/SimRawWord.h"
#include "platform/meter/SimRuns.h"
#include "platform/meter/SimScan.h"
#include "platform/visa/visa.h"
#include "tests/logger/ui/WizardScript.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace runfixtures {

using platform::meter::SimMeter;
using platform::meter::VendorSetup;

// A text list in memory: rows of eight cells, numbered from 1.
class CellTable : public TextListCells {
public:
    void AddRow(const QString& text, const QString& measure = QString()) {
        std::vector<QString> cells(8);
        cells[0] = text;
        cells[ScanMeasureColumn] = measure;
        rows.push_back(cells);
    }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    QString Cell(int row, int column) const override {
        return row >= 1 && row <= RowCount() ? rows[row - 1].at(column) : QString();
    }
    void SetCell(int row, int column, const QString& text) override {
        ASSERT_GE(row, 1);
        ASSERT_LE(row, RowCount());
        rows[row - 1].at(column) = text;
        ++writes;
    }

    std::vector<std::vector<QString>> rows;
    int writes = 0;
};

// The simulated meters as the only back end.
inline void InstallMeters(std::vector<std::shared_ptr<SimMeter>> meters) {
    platform::visa::InstallBackend(
        std::make_unique<platform::meter::SimBackend>(std::move(meters)));
}

// A meter with no requests of its own: each test answers the ones it sends. InstrumentSession is
// open on it.
inline std::shared_ptr<SimMeter> ScriptedMeter() {
    auto meter = std::make_shared<SimMeter>("USB0::0x5345::0x7700::TEST::INSTR",
                                            platform::meter::MeterIdentity{});
    InstallMeters({meter});
    EXPECT_EQ(viOpenDefaultRM(&VisaResourceManager), VI_SUCCESS);
    EXPECT_EQ(
        viOpen(VisaResourceManager, meter->resourceName().c_str(), 0, 5000, &InstrumentSession),
        VI_SUCCESS);
    return meter;
}

inline void PutU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The lengths (wLength) and indexes (wIndex) of one request number in the meter's log.
inline std::vector<int> Lengths(const SimMeter& meter, int request) {
    std::vector<int> lengths;
    for (const auto& e : meter.vendorRequests())
        if (e.setup.request == request) lengths.push_back(e.setup.length);
    return lengths;
}

inline std::vector<int> Indexes(const SimMeter& meter, int request) {
    std::vector<int> indexes;
    for (const auto& e : meter.vendorRequests())
        if (e.setup.request == request) indexes.push_back(e.setup.index);
    return indexes;
}

// A date value of the clock's civil milliseconds, to the second.
inline double DateOf(platform::time::Millis civil) {
    const platform::time::Millis seconds = civil / 1000;
    const platform::time::Millis days = seconds / 86400;
    int year = 0, month = 0, day = 0;
    platform::time::CivilFromDays(days, year, month, day);
    std::int16_t y = static_cast<std::int16_t>(year);
    const platform::time::Millis ofDay = seconds - days * 86400;
    return PartsToDate(y, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day),
                       static_cast<std::uint8_t>(ofDay / 3600),
                       static_cast<std::uint8_t>(ofDay / 60 % 60),
                       static_cast<std::uint8_t>(ofDay % 60));
}

// The virtual clock, with the meter plugged in again once the program has waited until a given
// moment: a meter back a moment after it went (a bus reset, a loose plug), while the program
// pauses between its requests.
class ReplugClock final : public testenv::ClockOverVirtual {
public:
    void sleep(platform::time::Millis ms) override {
        testenv::Clock().advance(ms);
        if (meter && backAt && ticks() >= *backAt) {
            backAt.reset();
            meter->plugIn();
        }
    }

    std::shared_ptr<SimMeter> meter;
    std::optional<platform::time::Millis> backAt;
};

// Program state of a fresh start in English.
class RunStateTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        SetAlarmBeep([] {});
    }
    void TearDown() override { SetAlarmBeep(nullptr); }
};

}  // namespace runfixtures

// ---------------------------------------------------------------------------------------------
// The main window on a simulated QT7700
// ---------------------------------------------------------------------------------------------

namespace runfixtures {

// Keeps the timers given from ticking by themselves: they stay active with their intervals, but
// only the test calls their procedures. A real interval that ran out inside a modal loop the test
// plays (a real box, the progress window's repaints) would tick them at a moment set by the
// machine's speed, not by the virtual clock.
class TimersTickedByTheTest : public QObject {
public:
    explicit TimersTickedByTheTest(std::initializer_list<QTimer*> timers) {
        for (QTimer* timer : timers)
            timer->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }
};

// The ways one reply of the meter can go wrong. TimedOut and IoError fail before the meter takes
// the request; Lost times out after the meter has answered it.
enum class Fault { TimedOut, IoError, Garbled, Cut, Lost };

// Tarnwick started and connected to a QT7700 with the scanner card, with the run hooks at hand.
// Start-up leaves a new datalog project open.
class RunWindowTest : public RunStateTest {
protected:
    void SetUp() override {
        RunStateTest::SetUp();
        meter = platform::meter::MakeSimMeter("qt7700", 1);
        runs = platform::meter::InstallRunHandlers(*meter);
        InstallLink();
        window = std::make_unique<frmMain>();
        timersHeld = std::make_unique<TimersTickedByTheTest>(std::initializer_list<QTimer*>{
            window->TimerCheckUSB, window->USBReadTime, window->TimerSaveTimer});
        testenv::Ui().expectBox("USB connected! ");
        wizardscript::ExpectWizardNewProject(testenv::TempFolder(), QStringLiteral("run"));
        window->MDIForm_Load();
        LanguageIndex = 1;
        meter->clearLog();
        // Runs that end without timed saving offer the save; tests of saving answer it themselves.
        testenv::Ui().allowBox("Save data? ", platform::ui::Answer::No);
    }
    void TearDown() override {
        window.reset();
        RunStateTest::TearDown();
    }

    // How the program reaches the meter: the simulated meter as the VISA back end.
    virtual void InstallLink() { InstallMeters({meter}); }

    void Click(const char* key) { window->CommunicationToolbar_ButtonClick(key); }

    // The next Start with timed saving asks for its file and gets path with filter entry filter.
    void ChooseTimedFile(const QString& path, int filter = 1) {
        testenv::Ui().expectBox("Please set filepath!");
        testenv::Ui().expectFile(path, filter);
    }

    // The next Start saves the open project's kind of run every ms into path, chosen with filter
    // entry filter.
    void SaveTimedInto(const QString& path, std::int32_t ms, int filter = 2) {
        (ProjectType == ProjectModeScan ? ScanSave : DataLogSave).TimerSave = FlagTrue;
        SaveTimerMinutes = 0;
        SaveTimerMs = ms;
        ChooseTimedFile(path, filter);
    }

    // The watch looks at the bus while the meter is away, then the meter is plugged in again and
    // the watch's next look connects it.
    void PlugInAndConnect() {
        window->TimerCheckUSB_Timer();
        meter->plugIn();
        testenv::Ui().expectBox("USB connected! ");
        testenv::Clock().advance(500);
        window->TimerCheckUSB_Timer();
        ASSERT_EQ(testenv::Ui().pendingExpectations(), 0);
    }

    // Ticks, and appends every two seconds while timed saving lasts, until the run has ended.
    void AppendUntilTheRunEnds() {
        while (window->USBReadTime->isActive()) {
            for (int k = 0; k < 20 && window->USBReadTime->isActive(); ++k)
                Tick();
            if (window->TimerSaveTimer->isActive()) window->TimerSaveTimer_Timer();
        }
    }

    // A datalog project's settings.
    void Datalog(std::int16_t rate, std::uint8_t stopMode, std::int32_t endCount,
                 std::int16_t function = FuncDCV, std::int16_t range = 1) {
        ProjectType = ProjectModeDatalog;
        DataLogConfig.RateIndex = rate;
        DataLogConfig.StopMode = stopMode;
        DataLogConfig.EndCount = endCount;
        DataLogConfig.StartMode = StartAuto;
        DataLogConfig.MeasFunc = function;
        DataLogConfig.Range = range;
    }

    // One tick of the poll, 100 ms after the last; in a fast datalog, whose poll asks the meter
    // once a second and lets the ticks between pass, a second after it.
    void Tick() {
        const bool fast = ProjectType == ProjectModeDatalog && DataLogConfig.RateIndex >= 9;
        testenv::Clock().advance(fast ? 1000 : 100);
        window->USBReadTime_Timer();
    }

    // The poll's timer as a QTimer keeps it: due every 100 ms from the moment it was started,
    // however long the ticks took; a tick that ran past the next due moment is followed at once,
    // and the schedule goes on from then. StartSchedule at the Start that started the timer.
    void StartSchedule() { nextDue = platform::time::Ticks() + PollIntervalMs; }
    void TickOnSchedule() {
        const platform::time::Millis now = platform::time::Ticks();
        if (now < nextDue) testenv::Clock().advance(nextDue - now);
        const platform::time::Millis firedAt = platform::time::Ticks();
        nextDue += PollIntervalMs;
        if (nextDue < firedAt) nextDue = firedAt + PollIntervalMs;
        window->USBReadTime_Timer();
    }

    // Ticks while the poll runs, at most limit; returns how many.
    int TickWhileRunning(int limit) {
        int ticks = 0;
        while (window->USBReadTime->isActive() && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }

    // The progress window's next showing runs its job; check runs inside it.
    void ExpectProgressJob(std::function<void(SaveProcessFrm&)> check = {}) {
        testenv::Ui().expectModal([check](QDialog& dialog) {
            auto& progress = static_cast<SaveProcessFrm&>(dialog);
            progress.Timer1_Timer();
            if (check) check(progress);
            return dialog.result();
        });
    }

    // The next reply to request goes wrong as fault says (a cut one keeps its first keep bytes);
    // the ones after it come whole. faulted counts the replies spoilt, faultedLength and
    // faultedIndex are the length and wIndex the last one was asked with.
    void FaultNextReply(std::uint8_t request, Fault fault, std::size_t keep = 0) {
        const SimMeter::VendorInHandler whole = meter->vendorInHandler(request);
        meter->onVendorIn(request, [this, request, whole, fault, keep](
                                       const VendorSetup& setup, std::span<std::uint8_t> buffer) {
            meter->onVendorIn(request, whole);
            ++faulted;
            faultedLength = setup.length;
            faultedIndex = setup.index;
            switch (fault) {
                case Fault::TimedOut:
                    return static_cast<int>(VI_ERROR_TMO);
                case Fault::IoError:
                    return static_cast<int>(VI_ERROR_IO);
                case Fault::Garbled:
                    meter->garbleNextReply();
                    break;
                case Fault::Cut:
                    meter->cutNextReply(keep);
                    break;
                case Fault::Lost:
                    whole(setup, buffer);
                    return static_cast<int>(VI_ERROR_TMO);
            }
            return whole(setup, buffer);
        });
    }

    // Reply number k (from 1) to request goes wrong as fault says; the others come whole.
    void FaultReply(std::uint8_t request, int k, Fault fault) {
        const SimMeter::VendorInHandler whole = meter->vendorInHandler(request);
        auto replies = std::make_shared<int>(0);
        meter->onVendorIn(request, [this, request, whole, fault, k, replies](
                                       const VendorSetup& setup, std::span<std::uint8_t> buffer) {
            if (++*replies == k) {
                meter->onVendorIn(request, whole);
                FaultNextReply(request, fault);
            }
            return meter->vendorInHandler(request)(setup, buffer);
        });
    }

    // What the logger makes of reading k of the meter's datalog run.
    float DatalogValue(std::int64_t k) {
        platform::meter::SimDatalog& datalog = runs->datalog();
        const platform::meter::RawWordCodec codec(platform::meter::ConversionConstantsOf(*meter),
                                                  datalog.function(), datalog.range());
        return static_cast<float>(codec.decode(datalog.reading(k).word));
    }

    // The stored readings of the run so far match the meter's, in its order.
    void ExpectDatalogReadings(std::int32_t count) {
        ASSERT_EQ(SampleRingCount, count);
        double last = 0;
        for (std::int32_t k = 0; k < count; ++k) {
            const SampleRecord& record = DatalogRecord(k);
            ASSERT_EQ(record.ItemCode, 101) << k;
            ASSERT_EQ(record.Value, DatalogValue(k)) << k;
            ASSERT_GE(record.Time, last) << k;
            last = record.Time;
        }
    }

    void AddTask(std::int16_t kind, std::int16_t channel, std::int16_t function, std::int16_t range,
                 std::int16_t samples) {
        const std::int16_t row = TaskCount[kind]++;
        TaskRecord& task = Tasks[kind][row];
        task = {FlagTrue, row, channel, function, range, 0, kind, {}, StateWaiting};
        task.Params.SampleCount = samples;
        task.Params.SampleInterval = 1;
        task.Params.LastInterval = 1;
        ++TotalTaskCount;
    }

    void ScanProject() {
        ProjectType = ProjectModeScan;
        TaskCount.fill(0);
        TotalTaskCount = 0;
        ScanRunConfig.AutoStartMode = ScanStartByButton;
        ScanRunConfig.AutoEndMode = ScanEndAfterLoops;
        ScanRunConfig.AutoLoopCount = 2;
        ScanRunConfig.TableLoopInterval = 1;
        ScanRunConfig.ManualExecRule = ExecOneItem;
        ScanRunConfig.ExtExecRule = ExecOneItem;
        ScanRunConfig.ExtTriggerEdge = EdgeFalling;
    }

    // A scan project of one Auto task taking ten results a second until it is stopped.
    void TenResultsASecondScan() {
        ScanProject();
        ScanRunConfig.AutoEndMode = ScanEndByButton;
        ScanRunConfig.TableLoopInterval = 0;
        AddTask(KindAuto, 1, FuncDCV, 1, 2);
        Tasks[KindAuto][0].Params.SampleInterval = 0;
        Tasks[KindAuto][0].Params.LastInterval = 0;
    }

    // The results the last faulty record read asked for and did not get, keep of them arriving,
    // are missing from the ring and from the timed-save file of inFile lines, are counted as not
    // received, none of them only as what may not have been received, and as not in the file, and
    // the run offers its save rather than saying it saved.
    void ExpectResultsLostOnTheirWay(std::size_t keep, std::int64_t taken, qsizetype inFile) {
        const int asked = faultedIndex > 0 ? faultedIndex : ScanChunkRecords;
        ASSERT_GT(asked, static_cast<int>(keep));
        const std::int64_t lost = asked - static_cast<std::int64_t>(keep);
        EXPECT_EQ(SampleRingCount, taken - lost);
        EXPECT_EQ(inFile, taken - lost);
        EXPECT_EQ(testenv::Ui().boxes().back().text, "Save data? ");
        const QString pane = window->msgFrm()->Text();
        for (const QString& line :
             {QStringLiteral("Readings not received: %1").arg(lost),
              QStringLiteral("Readings not in the timed-save file: %1").arg(lost)})
            EXPECT_TRUE(pane.split('\n').contains(line))
                << line.toStdString() << " in " << pane.toStdString();
        EXPECT_FALSE(pane.contains("Readings that may not have been received"))
            << pane.toStdString();
    }

    // The number the message pane's line that begins with text gives; 0 without such a line.
    std::int64_t Told(const QString& text) {
        for (const QString& line : window->msgFrm()->Text().split('\n'))
            if (line.startsWith(text)) return line.mid(text.size()).toLongLong();
        return 0;
    }

    // Every scan record stored against every result the meter produced, item by item in order.
    void ExpectScanReadings() {
        std::map<int, std::vector<std::pair<double, float>>> stored;
        for (std::int32_t i = 0; i < SampleRingCount; ++i)
            stored[SampleRing[i].ItemCode].emplace_back(SampleRing[i].Time, SampleRing[i].Value);
        std::map<int, std::vector<std::pair<double, float>>> produced;
        for (const platform::meter::ScanResult& r : runs->scan()->results())
            produced[ScanItemBase + 100 * r.kind + r.task].emplace_back(runfixtures::DateOf(r.time),
                                                                        r.value);
        EXPECT_EQ(stored, produced);
    }

    // Ticks until the ring holds count records and the meter has none waiting.
    void TickUntilStored(std::int32_t count, int limit) {
        for (int i = 0; i < limit; ++i) {
            bool waiting = false;
            for (int kind = 0; kind < 4; ++kind)
                waiting = waiting || runs->scan()->waiting(kind) > 0;
            if (SampleRingCount >= count && !waiting) return;
            Tick();
        }
        FAIL() << "only " << SampleRingCount << " of " << count << " results stored";
    }

    std::shared_ptr<SimMeter> meter;
    std::shared_ptr<platform::meter::SimRuns> runs;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<TimersTickedByTheTest> timersHeld;
    int faulted = 0;
    int faultedLength = 0;
    int faultedIndex = 0;
    static constexpr platform::time::Millis PollIntervalMs = 100;
    platform::time::Millis nextDue = 0;
};

// A datalog of 50 readings a second for six seconds in an open project, saved every two seconds.
class TimedRunTest : public RunWindowTest {
protected:
    void SetUp() override {
        RunWindowTest::SetUp();
        ProjectOpen = FlagTrue;
    }

    // Starts the run saving into path; the first append made after a second.
    void StartAndAppend(const QString& path) {
        Datalog(6, StopCount, 300, FuncDCV);
        SaveTimedInto(path, 2000);
        Click("Start");
        for (int k = 0; k < 10; ++k)
            Tick();
        window->TimerSaveTimer_Timer();
        ASSERT_GT(SavedSampleCount, 0);
    }
};

}  // namespace runfixtures
