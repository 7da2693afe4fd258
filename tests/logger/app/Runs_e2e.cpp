// Whole datalog and scan runs from the run toolbar against the simulated QT7700, on the virtual
// clock: every stored reading is checked against what the meter took.

#include "logger/core/AcquisitionPoll.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "logger/views/MsgFrm.h"
#include "logger/views/TextFrm.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/FileChecks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

using filechecks::Contents;
using platform::meter::ScanResult;
using platform::meter::SimMeter;
using platform::meter::VendorSetup;
using platform::ui::Answer;

namespace {

const QColor kBlue(0, 0, 255);
constexpr double kSecond = 1.0 / 86400;
constexpr char kGaveUp[] = "The meter did not answer 21 times in a row: the run has ended!";
// A run given up may have left readings in the meter: the pane says what reads them.
constexpr char kStillInMeter[] =
    "The meter may still hold readings of this run: Stop reads them once it answers; Start reads "
    "them before a new run.";
constexpr char kStillInMeterZh[] =
    "万用表中可能仍有本次运行的读数：按“停止”可在万用表应答时读出，按“开始”则在新的运行前读出。";
constexpr char kCutoffScan[] = "Operation cutoff!Data have been saved!";

// What the pane tells of a meter whose last answer came at lastAnswer.
QString Unanswered(double lastAnswer) {
    return QStringLiteral(
               "The meter stopped answering: readings it took after %1 could not be read!")
        .arg(DateTimeText(lastAnswer));
}

using runfixtures::Fault;

struct FaultCase {
    const char* what;
    Fault fault;
};
const FaultCase kFaults[] = {{"time-out", Fault::TimedOut},
                             {"I/O error", Fault::IoError},
                             {"garbled", Fault::Garbled},
                             {"empty", Fault::Cut}};

class RunsE2e : public runfixtures::RunWindowTest {
protected:
    TextFrm& List() { return *window->textFrm(); }
    MsgFrm& Pane() { return *window->msgFrm(); }

    // A scan of one Auto task taking two readings a loop, or a datalog of 50 readings a second
    // that ends after its count, started with timed saving into path or without.
    void StartRun(bool scan, bool timed, std::int32_t loops, std::int32_t count,
                  const QString& path) {
        if (scan) {
            ScanProject();
            ScanRunConfig.AutoLoopCount = loops;
            AddTask(KindAuto, 1, FuncDCV, 1, 2);
        } else {
            Datalog(6, StopCount, count);
        }
        ScanSave.TimerSave = DataLogSave.TimerSave = timed ? FlagTrue : FlagFalse;
        if (timed) ChooseTimedFile(path, 2);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
    }

    // Ticks, one append where timed saving runs, and ticks again.
    void TickAppendTick(bool timed, int before, int after) {
        for (int k = 0; k < before; ++k)
            Tick();
        if (timed) window->TimerSaveTimer_Timer();
        for (int k = 0; k < after; ++k)
            Tick();
    }

    // Ticks until the spoilt reply has come.
    void TickUntilFaulted(int limit) {
        const int before = faulted;
        for (int i = 0; i < limit && faulted == before; ++i)
            Tick();
        ASSERT_GT(faulted, before) << "the spoilt reply never came";
    }

    // The next select of buffer times out: the meter does not take it and stays on the buffer it
    // had selected.
    void FailNextSelect(std::uint16_t buffer) {
        const SimMeter::VendorOutHandler whole = meter->vendorOutHandler(10);
        meter->onVendorOut(10, [this, whole, buffer](const VendorSetup& setup,
                                                     std::span<const std::uint8_t> data) {
            if (setup.index != buffer) return whole(setup, data);
            meter->onVendorOut(10, whole);
            ++faulted;
            return static_cast<ViStatus>(VI_ERROR_TMO);
        });
    }

    // A scan whose Auto and Manual buffers both have results at every read: three Auto tasks
    // (channels 1 to 3, DCV) in loops without a pause, 180 results in 18 seconds, and two Manual
    // tasks (channels 4 and 5, ACV) that take 80 readings each on every Single. Saved every
    // second into path.
    void TwoKindsScan(const QString& path) {
        ScanProject();
        ScanRunConfig.AutoLoopCount = 60;
        ScanRunConfig.TableLoopInterval = 0;
        ScanRunConfig.ManualExecRule = ExecAllItems;
        for (std::int16_t channel = 1; channel <= 3; ++channel) {
            AddTask(KindAuto, channel, FuncDCV, 1, 1);
            Tasks[KindAuto][channel - 1].Params.SampleInterval = 0;
            Tasks[KindAuto][channel - 1].Params.LastInterval = 0;
        }
        for (std::int16_t channel = 4; channel <= 5; ++channel) {
            AddTask(KindManual, channel, FuncACV, 1, 80);
            Tasks[KindManual][channel - 4].Params.SampleInterval = 0;
        }
        SaveTimedInto(path, 1000);
    }

    // Ticks until the final chunk of buffer is selected, to be read once the meter's pause has
    // passed.
    void TickToFinalSelectOf(int buffer) {
        for (int i = 0; i < 100; ++i) {
            if (ScanRead.step == ScanReadStep::FinalSelected && ScanRead.buffer == buffer) return;
            Tick();
        }
        FAIL() << "buffer " << buffer << " was never selected";
    }

    // Ticks, appending every second, until the meter has produced count results and none waits;
    // then Stop, which tells told: that the file holds them all, or offers the save.
    void StopOnceAllAreStored(std::size_t count, const char* told) {
        for (int k = 1; k <= 1000; ++k) {
            bool waiting = false;
            for (int kind = 0; kind < 4; ++kind)
                waiting = waiting || runs->scan()->waiting(kind) > 0;
            if (runs->scan()->results().size() >= count && !waiting) break;
            Tick();
            if (k % 10 == 0) window->TimerSaveTimer_Timer();
        }
        testenv::Ui().expectBox(told);
        Click("Stop");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    }

    // How many results of each item code the file holds, and how many the meter produced.
    static std::map<int, int> ItemsInFile(const QString& path) {
        std::map<int, int> items;
        for (const QByteArray& line : Contents(path).split('\n')) {
            if (!line.startsWith("Item")) continue;
            ++items[line.mid(4, line.indexOf(',') - 4).toInt()];
        }
        return items;
    }
    std::map<int, int> ItemsProduced() {
        std::map<int, int> items;
        for (const ScanResult& r : runs->scan()->results())
            ++items[ScanItemBase + 100 * r.kind + r.task];
        return items;
    }

    // A scan of three Auto tasks (channels 1 to 3, DCV) in loops without a pause, ten results a
    // second, that ends by itself after loops loops; saved every second into path. The meter
    // answers each request a few milliseconds late.
    void LateMetersAutoScan(std::int32_t loops, const QString& path) {
        meter->setLatency(2, 3);
        ScanProject();
        ScanRunConfig.AutoLoopCount = loops;
        ScanRunConfig.TableLoopInterval = 0;
        for (std::int16_t channel = 1; channel <= 3; ++channel) {
            AddTask(KindAuto, channel, FuncDCV, 1, 1);
            Tasks[KindAuto][channel - 1].Params.SampleInterval = 0;
            Tasks[KindAuto][channel - 1].Params.LastInterval = 0;
        }
        SaveTimedInto(path, 1000);
    }

    // Starts the scan on the poll's schedule; it is to end by itself and say its results were
    // saved.
    void StartScanToEndSaved() {
        testenv::Ui().expectBox("Data have been saved!");
        Click("Start");
        StartSchedule();
        ASSERT_TRUE(AcquisitionRunning);
    }

    // The scan has ended as it said: every result the meter produced is stored and in the file at
    // path, and the end told of none left out.
    void ExpectEveryResultStoredAndSaved(const QString& path) {
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        ExpectScanReadings();
        EXPECT_EQ(ItemsInFile(path), ItemsProduced());
        ExpectNothingLeftOut();
    }

    // Ticks on the poll's schedule, appending every second, at most limit ticks or until the run
    // has ended.
    void TickOnScheduleAndAppend(int limit) {
        for (int k = 1; k <= limit && window->USBReadTime->isActive(); ++k) {
            TickOnSchedule();
            if (k % 10 == 0 && window->TimerSaveTimer->isActive()) window->TimerSaveTimer_Timer();
        }
    }

    // The end told of no reading left out: every one stored, received and read out.
    void ExpectNothingLeftOut() {
        const QString pane = Pane().Text();
        for (const char* told :
             {"Readings not received", "Readings that may not have been received",
              "Readings not read out", kGaveUp})
            EXPECT_FALSE(pane.contains(told)) << pane.toStdString();
    }
};

TEST_F(RunsE2e, ASlowDatalogEndsByItsCountWithEveryReadingStoredAndShown) {
    Datalog(5, StopCount, 35);  // 10 readings a second
    const double started = CurrentDateValue();
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    const auto commands = meter->commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), ":MEASure:VOLTage:DC 1"), commands.end());

    for (int i = 0; i < 15; ++i)
        Tick();
    EXPECT_TRUE(DatalogActive);
    EXPECT_TRUE(Pane().Text().startsWith("Datalog is running ")) << Pane().Text().toStdString();

    EXPECT_LT(TickWhileRunning(300), 300);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_FALSE(DatalogActive);
    EXPECT_EQ(Pane().Text(), "Datalog stop !");
    EXPECT_EQ(Pane().Colour(), kBlue);
    EXPECT_EQ(runfixtures::Lengths(*meter, 15).size(), 2u);  // before the start, and at the end
    ExpectDatalogReadings(35);
    EXPECT_GE(DatalogRecord(0).Time, started);
    EXPECT_LE(DatalogRecord(34).Time, CurrentDateValue());
    EXPECT_EQ(List().Cell(1, DatalogValueColumn), DatalogValueText(DatalogRecord(34).Value));
    EXPECT_EQ(List().Cell(1, DatalogTimeColumn), DateTimeText(DatalogRecord(34).Time));
}

TEST_F(RunsE2e, ASlowDatalogStoppedByTheUserKeepsEveryReadingUpToTheStop) {
    Datalog(6, StopInfinite, 0, Func2WR, 2);  // 50 readings a second on 20 kohm
    Click("Start");
    for (int i = 0; i < 20; ++i)
        Tick();
    testenv::Clock().advance(70);
    Click("Stop");
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_FALSE(window->USBReadTime->isActive());
    EXPECT_EQ(Pane().Text(), "Datalog stop !");
    platform::meter::SimDatalog& datalog = runs->datalog();
    EXPECT_EQ(datalog.phase(), platform::meter::SimDatalog::Phase::Ended);
    // What the meter took after the last tick is read at the stop.
    EXPECT_EQ(datalog.unread(), 0);
    ExpectDatalogReadings(static_cast<std::int32_t>(datalog.taken()));
    EXPECT_GT(SampleRingCount, 50);
}

// The meter measures on its own clock while the poll may fall behind: the machine stalls, the
// restart question is left open, the start's handshake takes its time. Every reading keeps the
// time the meter took it, to within one interval of the run (whole seconds at the faster rates).
TEST_F(RunsE2e, ASlowDatalogsReadingsKeepTheTimeTheMeterTookThemWhenThePollFallsBehind) {
    struct Case {
        const char* what;
        std::int16_t rate;
        platform::time::Millis interval;
        std::int32_t count;  // 0: until stopped
    };
    const Case cases[] = {{"1 a second", 4, 1000, 0},
                          {"50 a second", 6, 20, 0},
                          {"833 a second", 8, 1, 0},
                          {"1 a second, ending while the poll stands still", 4, 1000, 12},
                          {"50 a second, ending while the poll stands still", 6, 20, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Datalog(c.rate, c.count > 0 ? StopCount : StopInfinite, c.count);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        for (int i = 0; i < 20; ++i)
            Tick();
        // The program stands still for 30 s, as a suspended or very busy machine does.
        testenv::Clock().advance(30000);
        if (c.count > 0) {
            EXPECT_LT(TickWhileRunning(100), 100);
        } else {
            for (int i = 0; i < 20; ++i)
                Tick();
            // The restart question stays up for about 10 s, answered No each time: the run goes
            // on. The meter's readings fall at another moment of the poll's tick each time.
            for (const platform::time::Millis held : {10300, 10600, 10900}) {
                testenv::Ui().onBox = [held](const platform::ui::ScriptedUi::Box& box) {
                    if (box.text.contains("Restart")) testenv::Clock().advance(held);
                };
                testenv::Ui().expectBox("Item is running!Restart? ", Answer::No);
                Click("Start");
                testenv::Ui().onBox = nullptr;
                for (int i = 0; i < 20; ++i)
                    Tick();
            }
            Click("Stop");
        }
        ASSERT_FALSE(AcquisitionRunning);

        platform::meter::SimDatalog& datalog = runs->datalog();
        ExpectDatalogReadings(static_cast<std::int32_t>(datalog.taken()));
        const platform::time::Millis allowed = std::max<platform::time::Millis>(c.interval, 1000);
        const platform::time::Millis now = testenv::Clock().now();
        const platform::time::Millis ticks = testenv::Clock().ticks();
        std::int32_t wrong = 0;
        std::int32_t notOwnSecond = 0;
        double worst = 0;
        for (std::int32_t k = 0; k < SampleRingCount; ++k) {
            const platform::time::Millis taken = now - (ticks - datalog.reading(k).tick);
            const double off = std::abs(DatalogRecord(k).Time - DateValueAt(taken)) / kSecond;
            worst = std::max(worst, off);
            if (off * 1000 > static_cast<double>(allowed) + 1e-3) ++wrong;
            // At one reading a second each reading has a second of its own, the one after the
            // reading before it's.
            if (c.interval == 1000 && k > 0 &&
                std::abs(DatalogRecord(k).Time - DatalogRecord(k - 1).Time - kSecond) > 1e-9)
                ++notOwnSecond;
        }
        EXPECT_EQ(wrong, 0) << "worst " << worst << " s off";
        EXPECT_EQ(notOwnSecond, 0);
    }
}

// Where in a second a run starts, and so where in a second its readings fall, is chance: at one
// reading a second each reading keeps a second of its own, one after the other's, also across the
// restart question left open and over minutes of the poll keeping up.
TEST_F(RunsE2e, AtOneReadingASecondEachReadingHasASecondOfItsOwnWhereverInASecondTheRunStarts) {
    std::vector<platform::time::Millis> failed;
    for (platform::time::Millis phase = 0; phase < 1000; phase += 10) {
        testenv::Clock().advance(1000 - testenv::Clock().now() % 1000 + phase);
        Datalog(4, StopInfinite, 0);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        for (int i = 0; i < 20; ++i)
            Tick();
        testenv::Ui().onBox = [](const platform::ui::ScriptedUi::Box& box) {
            if (box.text.contains("Restart")) testenv::Clock().advance(20000);
        };
        testenv::Ui().expectBox("Item is running!Restart? ", Answer::No);
        Click("Start");
        testenv::Ui().onBox = nullptr;
        for (int i = 0; i < 1200; ++i)
            Tick();
        Click("Stop");
        ASSERT_FALSE(AcquisitionRunning);
        ASSERT_GT(SampleRingCount, 140);
        for (std::int32_t k = 1; k < SampleRingCount; ++k)
            if (std::abs(DatalogRecord(k).Time - DatalogRecord(k - 1).Time - kSecond) > 1e-9) {
                failed.push_back(phase);
                break;
            }
    }
    EXPECT_EQ(failed, std::vector<platform::time::Millis>{});
}

TEST_F(RunsE2e, AFastDatalogFillsTheRingAndIsReadOutAndStampedAfterItEnds) {
    constexpr std::int32_t kReadings = 2097151;
    Datalog(12, StopCount, kReadings);  // 50,000 readings a second
    DataLogSave.TimerSave = FlagTrue;
    ChooseTimedFile(testenv::TempFolder() + "/timed.txt");
    SaveTimerMs = 1000;
    // The run begins as the meter takes its start.
    const double started = CurrentDateValue();
    Click("Start");
    ASSERT_TRUE(window->TimerSaveTimer->isActive());
    // The ring is allocated once, at its full size, and the run adds nothing to it.
    const SampleRecord* storage = SampleRing.data();
    EXPECT_EQ(SampleRing.size(), 2097152u);

    bool savingHeld = false;
    ExpectProgressJob([&](SaveProcessFrm& progress) {
        savingHeld = !window->TimerSaveTimer->isActive();
        EXPECT_EQ(progress.FilledWidth(), progress.ProcessPic->width());
        EXPECT_LE(progress.BarDrawings(), progress.ProcessPic->width());
    });
    testenv::Ui().expectBox("Data have been saved!");
    EXPECT_LT(TickWhileRunning(100), 100);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    // Nothing could be appended before the records had their times.
    EXPECT_TRUE(savingHeld);
    EXPECT_FALSE(window->TimerSaveTimer->isActive());
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(DatalogCountReply[0], 0);
    EXPECT_EQ(runs->datalog().unread(), 0);

    ASSERT_EQ(SampleRingCount, kReadings);
    EXPECT_EQ(SampleRing.data(), storage);
    EXPECT_EQ(SampleRing.size(), 2097152u);
    EXPECT_EQ(SampleRingStart, 0);
    EXPECT_EQ(SampleRingEnd, kReadings - 1);
    // The signal repeats every 50 readings, and so do the words.
    std::array<float, 50> values{};
    for (std::size_t p = 0; p < values.size(); ++p)
        values[p] = DatalogValue(static_cast<std::int64_t>(p));
    const double t0 = DatalogRecord(0).Time;
    EXPECT_GE(t0, started);
    std::int32_t firstGroup = 0;
    while (firstGroup < kReadings && DatalogRecord(firstGroup).Time == t0)
        ++firstGroup;
    EXPECT_LE(firstGroup, 50000);
    std::int32_t wrong = 0;
    for (std::int32_t k = 0; k < kReadings; ++k) {
        const SampleRecord& record = DatalogRecord(k);
        const double seconds = k < firstGroup ? 0 : 1 + (k - firstGroup) / 50000;
        if (record.Value != values[static_cast<std::size_t>(k % 50)] ||
            std::abs(record.Time - (t0 + seconds * kSecond)) > 1e-9 || record.ItemCode != 101)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // A fast run is not shown in the list.
    EXPECT_EQ(List().Cell(1, DatalogValueColumn), "");
    EXPECT_EQ(List().Cell(1, DatalogTimeColumn), "");
}

// A fast run's poll asks the meter once a second; the ticks between return at once, so that
// neither the window nor a save waits out that second.
TEST_F(RunsE2e, AFastDatalogsPollAsksOnceASecondAndNoTickWaits) {
    Datalog(9, StopCount, 200000);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    meter->clearLog();
    for (int i = 0; i < 50; ++i) {
        testenv::Clock().advance(100);
        const platform::time::Millis before = testenv::Clock().ticks();
        window->USBReadTime_Timer();
        EXPECT_EQ(testenv::Clock().ticks(), before) << i;
    }
    EXPECT_EQ(runfixtures::Lengths(*meter, 12).size(), 5u);
    EXPECT_TRUE(DatalogActive);
    ExpectProgressJob();
    Click("Stop");
}

TEST_F(RunsE2e, AScanOfAllFourKindsStoresEveryResultTheMeterProduced) {
    ScanProject();
    AddTask(KindAuto, 1, FuncDCV, 0, 3);
    AddTask(KindAuto, 2, FuncCAP, 3, 2);
    AddTask(KindManual, 3, Func2WR, 3, 2);
    AddTask(KindExt, 4, FuncDCI, 2, 2);
    AddTask(KindTimer, 5, FuncACV, 2, 2);
    Tasks[KindTimer][0].Params.StartTime = PresentSeconds() + 6;
    Tasks[KindAuto][1].Params.UpLimitOn = 1;
    Tasks[KindAuto][1].Params.UpLimit = 1e-6f;
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    ASSERT_EQ(List().RowCount(), 5);

    for (int i = 0; i < 10; ++i)
        Tick();
    Click("Single");
    runs->externalTrigger(platform::meter::TriggerEdge::Falling);
    // Auto: two loops of 3 + 2; Manual, Ext and Timer: 2 each.
    TickUntilStored(16, 400);
    ExpectScanReadings();
    EXPECT_EQ(runs->scan()->results().size(), 16u);

    EXPECT_EQ(List().Cell(1, ScanTotalColumn), " 6");
    EXPECT_EQ(List().Cell(2, ScanTotalColumn), " 4");
    for (int row = 3; row <= 5; ++row)
        EXPECT_EQ(List().Cell(row, ScanTotalColumn), " 2") << row;
    // Capacitance arrives in microfarads, about 0.1, and is checked in farads against 1 uF.
    EXPECT_EQ(List().Cell(2, ScanLimitColumn), "PASS");

    // The Manual and Ext tables keep the scan going until Stop; afterwards no task runs.
    EXPECT_TRUE(AcquisitionRunning);
    EXPECT_EQ(Pane().Text(), "Scan is running ...");
    Click("Stop");
    EXPECT_FALSE(AcquisitionRunning);
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(List().Cell(row, ScanStatusColumn), "---") << row;
    EXPECT_EQ(Pane().Text(), "Scan stop !\nScan is running ...");
    EXPECT_EQ(Pane().Colour(), QColor(0, 0, 255));
}

TEST_F(RunsE2e, AScanThatEndsByItselfIsDrainedAndEveryStatusStops) {
    ScanProject();
    ScanRunConfig.AutoLoopCount = 3;
    AddTask(KindAuto, 1, FuncFREQ, 0, 2);
    AddTask(KindAuto, 7, FuncCAP, 2, 1);
    AddTask(KindTimer, 9, FuncDCV, 1, 3);
    Tasks[KindTimer][0].Params.StartTime = PresentSeconds() + 2;
    Click("Start");
    EXPECT_LT(TickWhileRunning(600), 600);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(SampleRingCount, 3 * 3 + 3);
    ExpectScanReadings();
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(List().Cell(row, ScanStatusColumn), "---") << row;
    EXPECT_EQ(List().Cell(3, ScanTotalColumn), " 3");
    EXPECT_EQ(Pane().Text(), "Scan stop !\nScan is running ...");
}

// A buffer status gives per kind the results waiting in bytes 4 to 7 of its entry, and the
// logger uses nothing else of it: whatever bytes 0 to 3 hold, a scan stores every result, saves
// them all and ends by itself.
TEST_F(RunsE2e, AScanStoresEveryResultWhateverTheFirstBytesOfItsBufferStatusHold) {
    using Head = platform::meter::SimScan::StatusHead;
    const std::pair<const char*, Head> heads[] = {{"zero", Head::Zero},
                                                  {"all ones", Head::AllOnes},
                                                  {"the count plus 1000", Head::WaitingPlus1000}};
    int n = 0;
    for (const auto& [what, head] : heads) {
        SCOPED_TRACE(what);
        const QString path = testenv::TempFolder() + QStringLiteral("/heads%1.csv").arg(++n);
        LateMetersAutoScan(21, path);
        runs->scan()->setStatusHead(head);
        ASSERT_NO_FATAL_FAILURE(StartScanToEndSaved());
        TickOnScheduleAndAppend(400);
        ExpectEveryResultStoredAndSaved(path);
        EXPECT_EQ(runs->scan()->results().size(), 63u);
    }
}

// One buffer status in the middle of a scan that counts more or fewer results waiting than there
// are, but no more than a buffer can hold, is the meter's word only until the next: the scan
// reads on, stores and saves every result, and counts none lost or left in the meter. So also
// where bytes 0 to 3 count the results produced as the wrong count has them, and look true.
TEST_F(RunsE2e, AWrongButPlausibleBufferStatusInTheMiddleOfAScanCostsNothing) {
    using Head = platform::meter::SimScan::StatusHead;
    struct Case {
        const char* what;
        std::function<std::int32_t(std::int64_t)> counted;  // of the results waiting
        Head head;
    };
    const auto raised = [](std::int32_t by) {
        return [by](std::int64_t waiting) { return static_cast<std::int32_t>(waiting + by); };
    };
    const auto half = [](std::int64_t waiting) { return static_cast<std::int32_t>(waiting / 2); };
    const auto none = [](std::int64_t) { return 0; };
    const Case cases[] = {
        {"raised by 50", raised(50), Head::Zero},
        {"raised by 50, as produced", raised(50), Head::Produced},
        {"raised by 150, as produced", raised(150), Head::Produced},
        {"halved", half, Head::Zero},
        {"halved, as produced", half, Head::Produced},
        {"none", none, Head::Produced},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testenv::TempFolder() + QStringLiteral("/wrong%1.csv").arg(++n);
        LateMetersAutoScan(40, path);
        runs->scan()->setStatusHead(c.head);
        ASSERT_NO_FATAL_FAILURE(StartScanToEndSaved());
        // Results gather while the window is held up for three seconds after a read; the next
        // tick asks for the status, which counts them wrong.
        TickOnScheduleAndAppend(20);
        for (int k = 0; k < 20 && ScanRead.step != ScanReadStep::Settling; ++k)
            TickOnSchedule();
        ASSERT_EQ(ScanRead.step, ScanReadStep::Settling);
        testenv::Clock().advance(3000);
        runs->scan()->overrideNextWaiting(KindAuto, c.counted(runs->scan()->waiting(KindAuto)));
        TickOnScheduleAndAppend(600);
        ExpectEveryResultStoredAndSaved(path);
        EXPECT_EQ(runs->scan()->results().size(), 120u);
    }
}

// A buffer status that counts no result waiting once the scan has stopped, while results wait,
// does not end the run on its own: the end is the meter's word once the next tick says it again,
// and every result is read, stored and saved.
TEST_F(RunsE2e, OneStatusCountingNothingWaitingAfterTheScanStoppedDoesNotEndTheRun) {
    const QString path = testenv::TempFolder() + QStringLiteral("/nothing.csv");
    LateMetersAutoScan(40, path);
    ASSERT_NO_FATAL_FAILURE(StartScanToEndSaved());
    TickOnScheduleAndAppend(20);
    // The window is held up until the meter's scan has ended, with its last results waiting.
    for (int seconds = 0; runs->scan()->running() && seconds < 120; ++seconds)
        testenv::Clock().advance(1000);
    ASSERT_FALSE(runs->scan()->running());
    ASSERT_GT(runs->scan()->waiting(KindAuto), 0);
    for (int kind = 0; kind < 4; ++kind)
        runs->scan()->overrideNextWaiting(kind, 0);
    TickOnScheduleAndAppend(600);
    ExpectEveryResultStoredAndSaved(path);
    EXPECT_EQ(runs->scan()->waiting(KindAuto), 0);
}

// A meter that tells a run has ended with a status other than 1 (any byte but 0 says no datalog
// runs, any but 1 that the scan has stopped) and gives it again when asked once more: each kind
// of run ends on it at once, with every reading, and nothing says the meter did not answer.
TEST_F(RunsE2e, AnEndedRunsStatusThatComesAgainEndsTheRunWhateverItsValue) {
    const SimMeter::VendorInHandler datalogStatus = meter->vendorInHandler(12);
    const SimMeter::VendorInHandler scanState = meter->vendorInHandler(32);
    for (const std::uint8_t ended : {2, 255}) {
        SCOPED_TRACE(static_cast<int>(ended));
        const auto saying = [ended](const SimMeter::VendorInHandler& whole, std::uint8_t stopped) {
            return [=](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
                const int n = whole(setup, buffer);
                if (n > 0 && buffer[0] == stopped) buffer[0] = ended;
                return n;
            };
        };
        meter->onVendorIn(12, saying(datalogStatus, 1));
        meter->onVendorIn(32, saying(scanState, 0));

        Datalog(9, StopCount, 3000);  // three seconds at 1000 readings a second
        Click("Start");
        ExpectProgressJob();
        EXPECT_LT(TickWhileRunning(10), 10);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(Pane().Text(), "Datalog stop !");
        ExpectDatalogReadings(3000);

        ScanProject();
        ScanRunConfig.AutoLoopCount = 2;
        AddTask(KindAuto, 1, FuncDCV, 1, 2);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        EXPECT_LT(TickWhileRunning(200), 200);
        EXPECT_EQ(Pane().Text(), "Scan stop !\nScan is running ...");
        ExpectScanReadings();

        Datalog(5, StopCount, 35);  // 10 readings a second
        Click("Start");
        EXPECT_LT(TickWhileRunning(100), 100);
        EXPECT_EQ(Pane().Text(), "Datalog stop !");
        ExpectDatalogReadings(35);
        if (AcquisitionRunning) Click("Stop");
    }
}

// An Auto table that loops without a pause has results at every tick. The buffers are read in
// turn, so the Manual, Ext and Timer results the meter reports meanwhile are read within a few
// reads all the same, each read about a second with the meter's two pauses.
TEST_F(RunsE2e, EveryScanResultIsReadWithinFiveSecondsThoughTheAutoTableAlwaysHasResults) {
    ScanProject();
    ScanRunConfig.AutoEndMode = ScanEndByButton;
    ScanRunConfig.TableLoopInterval = 0;
    for (std::int16_t channel = 1; channel <= 3; ++channel) {
        AddTask(KindAuto, channel, FuncDCV, 1, 1);
        Tasks[KindAuto][channel - 1].Params.SampleInterval = 0;
        Tasks[KindAuto][channel - 1].Params.LastInterval = 0;
    }
    AddTask(KindManual, 4, FuncDCV, 1, 1);
    AddTask(KindManual, 5, FuncDCV, 1, 1);
    AddTask(KindExt, 6, FuncDCV, 1, 1);
    AddTask(KindTimer, 7, FuncDCV, 1, 1);
    AddTask(KindTimer, 8, FuncDCV, 1, 1);
    Tasks[KindTimer][0].Params.StartTime = PresentSeconds() + 5;
    Tasks[KindTimer][1].Params.StartTime = PresentSeconds() + 12;
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);

    int late = 0;
    platform::time::Millis longest = 0;
    std::map<int, std::int64_t> stored;
    for (int i = 0; i < 400; ++i) {
        if (i % 50 == 10) Click("Single");
        if (i % 70 == 30) runs->externalTrigger(platform::meter::TriggerEdge::Falling);
        Tick();
        stored.clear();
        for (std::int32_t k = 0; k < SampleRingCount; ++k)
            ++stored[SampleRing[k].ItemCode];
        const platform::time::Millis now = testenv::Clock().now();
        for (const ScanResult& r : runs->scan()->results()) {
            if (stored[ScanItemBase + 100 * r.kind + r.task] > r.index) continue;
            longest = std::max(longest, now - r.time);
            if (now - r.time > 5000) ++late;
        }
    }
    EXPECT_EQ(late, 0) << "a result waited " << longest << " ms";
    for (const int item : {300, 301, 400, 500, 501})
        EXPECT_GT(stored[item], 0) << item;
    Click("Stop");
    ExpectScanReadings();
}

// The meter wants a pause before and after the last chunk of a buffer is read. The poll waits
// them out between its ticks, so a save that lets the poll in while it runs is not kept waiting.
TEST_F(RunsE2e, ASaveDuringAScanTakesAboutAsLongAsTheSameSaveAfterIt) {
    ScanProject();
    ScanRunConfig.AutoEndMode = ScanEndByButton;
    ScanRunConfig.TableLoopInterval = 0;
    for (std::int16_t channel = 1; channel <= 2; ++channel) {
        AddTask(KindAuto, channel, FuncDCV, 1, 1);
        Tasks[KindAuto][channel - 1].Params.SampleInterval = 0;
        Tasks[KindAuto][channel - 1].Params.LastInterval = 0;
    }
    Click("Start");
    for (int i = 0; i < 300 && SampleRingCount < 120; ++i)
        Tick();
    ASSERT_GE(SampleRingCount, 120);

    const auto save = [this](const QString& name) {
        testenv::Ui().expectBox("Save data? ", Answer::Yes);
        testenv::Ui().expectFile(testenv::TempFolder() + name, 2);
        ExpectProgressJob();
        testenv::Ui().expectBox("Save data successfully!");
        const platform::time::Millis before = testenv::Clock().ticks();
        window->mnuDataSaveAs_Click();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        return testenv::Clock().ticks() - before;
    };
    // The poll ticks whenever the save lets events run, each tick 100 ms after the last, as on a
    // desk; what counts is the time the save spent beyond those.
    window->USBReadTime->removeEventFilter(timersHeld.get());
    window->USBReadTime->setInterval(0);
    int ticks = 0;
    const auto ticking = QObject::connect(window->USBReadTime, &QTimer::timeout, [&ticks] {
        ++ticks;
        testenv::Clock().advance(100);
    });
    meter->clearLog();
    const platform::time::Millis during = save(QStringLiteral("/during.db")) - 100 * ticks;
    QObject::disconnect(ticking);
    window->USBReadTime->installEventFilter(timersHeld.get());
    EXPECT_FALSE(runfixtures::Lengths(*meter, 11).empty()) << "the poll read nothing meanwhile";

    Click("Stop");
    const platform::time::Millis after = save(QStringLiteral("/after.db"));
    EXPECT_LE(during, 2 * after + 100);
}

TEST_F(RunsE2e, AMeterUnpluggedDuringADatalogEndsTheRunAndComesBackForTheNext) {
    Datalog(5, StopInfinite, 0);
    Click("Start");
    for (int i = 0; i < 10; ++i)
        Tick();
    const std::int32_t read = SampleRingCount;
    ASSERT_GT(read, 0);
    const double lastAnswer = CurrentDateValue();
    meter->unplug();
    testenv::Clock().advance(500);
    window->TimerCheckUSB_Timer();
    EXPECT_EQ(window->ConnectionState(), "USB not connected");

    // Twenty-one count requests without an answer end the run, which says so and when the meter
    // last answered; nothing is lost of what came.
    EXPECT_LE(TickWhileRunning(100), 23);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(Pane().Text(), QStringLiteral("%1\n%2\n%3\nDatalog stop !")
                                 .arg(kStillInMeter, kGaveUp, Unanswered(lastAnswer)));
    EXPECT_EQ(SampleRingCount, read);

    meter->plugIn();
    testenv::Ui().expectBox("USB connected! ");
    testenv::Clock().advance(500);
    window->TimerCheckUSB_Timer();
    Datalog(5, StopCount, 12);
    Click("Start");
    EXPECT_LT(TickWhileRunning(100), 100);
    ExpectDatalogReadings(12);
}

TEST_F(RunsE2e, AMeterUnpluggedDuringAScanEndsTheRun) {
    ScanProject();
    ScanRunConfig.AutoLoopCount = 50;
    AddTask(KindAuto, 1, FuncDCV, 1, 2);
    AddTask(KindAuto, 2, FuncACV, 1, 2);
    Click("Start");
    TickUntilStored(4, 200);
    const std::int32_t stored = SampleRingCount;
    meter->unplug();
    testenv::Clock().advance(500);
    window->TimerCheckUSB_Timer();
    EXPECT_EQ(TickWhileRunning(100), 21);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_TRUE(Pane().Text().startsWith(QStringLiteral("%1\n%2").arg(kStillInMeter, kGaveUp)))
        << Pane().Text().toStdString();
    EXPECT_EQ(SampleRingCount, stored);
    for (int row = 1; row <= 2; ++row)
        EXPECT_EQ(List().Cell(row, ScanStatusColumn), "---") << row;
}

// A Single that finds the meter gone, with no retry, ends the run as the meter's own end does: the
// poll and the save timer stop, the status line says so, and the readings are kept: the last
// append made and the timed-save file let go. What the meter took after its last answer is not
// known, so the pane says so and the save is offered, with timed saving too.
TEST_F(RunsE2e, ASingleThatFindsTheMeterGoneEndsTheRunAsTheMetersEndDoes) {
    const QString timed = testenv::TempFolder() + "/single.csv";
    const struct {
        const char* what;
        bool scan;
        bool timedSaving;
        const char* status;
        const char* told;
    } cases[] = {
        {"a scan with timed saving", true, true, "Scan stop !", "Save data? "},
        {"a scan", true, false, "Scan stop !", "Save data? "},
        {"a datalog with timed saving", false, true, "Datalog stop !", "Save data? "},
        {"a datalog", false, false, "Datalog stop !", "Save data? "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A reading, an append, and a reading after it.
        const auto read = [&](std::int32_t count) {
            if (c.scan) {
                Click("Single");
                TickUntilStored(count, 50);
            } else {
                for (int i = 0; i < 5; ++i)
                    Tick();
            }
        };
        if (c.scan) {
            ScanProject();
            AddTask(KindManual, 1, FuncDCV, 1, 1);
            ScanSave.TimerSave = c.timedSaving;
        } else {
            Datalog(5, StopInfinite, 0);
            DataLogSave.TimerSave = c.timedSaving;
        }
        if (c.timedSaving) {
            ChooseTimedFile(timed, 2);
            SaveTimerMinutes = 0;
            SaveTimerMs = 1000;
        }
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        read(1);
        if (c.timedSaving) window->TimerSaveTimer_Timer();
        read(2);
        // Readings that only the end can still append.
        if (c.timedSaving) {
            ASSERT_GT(SampleRingCount, SavedSampleCount);
        }

        const double lastAnswer = CurrentDateValue();
        meter->unplug();
        testenv::Ui().expectBox("USB can not connect，retry? ", Answer::No);
        testenv::Ui().expectBox(c.told, Answer::No);
        Click("Single");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_FALSE(window->USBReadTime->isActive());
        EXPECT_FALSE(window->TimerSaveTimer->isActive());
        const QStringList pane = Pane().Text().split('\n');
        EXPECT_TRUE(pane.contains(c.status)) << Pane().Text().toStdString();
        EXPECT_TRUE(pane.contains(Unanswered(lastAnswer))) << Pane().Text().toStdString();
        if (c.timedSaving) {
            EXPECT_EQ(Contents(timed).count("\r\n"), SampleRingCount);
            // The file is the user's again: Save Data As may write over it.
            testenv::Ui().expectBox("Save data? ", Answer::Yes);
            testenv::Ui().expectFile(timed, 3);
            testenv::Ui().expectBox("Write over the existed file? ", Answer::No);
            window->mnuDataSaveAs_Click();
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
            QFile::remove(timed);
        }

        meter->plugIn();
        testenv::Ui().expectBox("USB connected! ");
        testenv::Clock().advance(500);
        window->TimerCheckUSB_Timer();
        ASSERT_EQ(testenv::Ui().pendingExpectations(), 0);
    }
}

// A run with timed saving says its data have been saved only when the file holds every reading
// the meter took, however it ends: by itself, by Stop, by a meter that stopped answering or a
// Single or Stop that found it gone. Otherwise the message pane tells what the file lacks and why,
// and the save of what the program holds is offered. A meter gone between two polls has taken
// readings no poll counted, so its run is never said saved.
TEST_F(RunsE2e, ARunSaysItsReadingsAreSavedOnlyWhenTheTimedSaveFileHoldsEveryOne) {
    using Step = std::function<void()>;
    enum class End { Itself, Stop, Unplugged, Single, StopGone };
    const std::int32_t ringSize = SampleRingSize;
    // A datalog of count readings (0: until stopped) at rate, or a scan of one Auto task, each
    // in a ring of ring records (0: the full one).
    const auto datalog = [this](std::int16_t rate, std::int32_t count, std::int32_t ring = 0) {
        return Step([=, this] {
            Datalog(rate, count > 0 ? StopCount : StopInfinite, count);
            if (ring > 0) SampleRingSize = ring;
        });
    };
    const auto scan = [this](std::int16_t samples, std::int32_t loops, std::int32_t ring = 0) {
        return Step([=, this] {
            ScanProject();
            ScanRunConfig.AutoLoopCount = loops;
            AddTask(KindAuto, 1, FuncDCV, 1, samples);
            if (ring > 0) SampleRingSize = ring;
        });
    };
    // Read n of the meter's readings (from 1 on; request 16 for a datalog's, 11 for scan results)
    // unplugs it on the way; before it, the meter has had wait milliseconds to take readings.
    const std::map<std::uint8_t, SimMeter::VendorInHandler> wholeReads = {
        {16, meter->vendorInHandler(16)}, {11, meter->vendorInHandler(11)}};
    const auto goneAtRead = [this, wholeReads](int n, platform::time::Millis wait = 0,
                                               std::uint8_t request = 16) {
        return Step([=, this] {
            testenv::Clock().advance(wait);
            auto reads = std::make_shared<int>(0);
            const SimMeter::VendorInHandler whole = wholeReads.at(request);
            meter->onVendorIn(request,
                              [=, this](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
                                  if (++*reads < n) return whole(setup, buffer);
                                  meter->unplug();
                                  return static_cast<int>(VI_ERROR_CONN_LOST);
                              });
        });
    };
    const Step cut = [this] { FaultNextReply(16, Fault::Cut, 9); };
    // The meter ends its run, counts what waits, and goes as the poll reads it.
    const Step goneAfterRun = goneAtRead(1, 6000);
    const Step goneInReadOut = goneAtRead(2);
    // The scan's results wait, counted in the buffer status once its run has ended, and the meter
    // goes as they are read;
    // a read under way reads its last chunk first, so that the next read is of the results that
    // waited.
    const Step goneAtScanRead = [this, gone = goneAtRead(1, 90000, 11)] {
        while (ScanRead.step == ScanReadStep::FinalSelected)
            Tick();
        gone();
    };
    // What the end tells.
    const char* const saved = "Data have been saved!";
    const char* const cutoff = "Operation cutoff!data have been saved!";
    const char* const cutoffFast = "Operation cutoff!data have been saved! ";
    const char* const cutoffScan = "Operation cutoff!Data have been saved!";
    const char* const save = "Save data? ";
    const char* const saveZh = "是否保存数据？";
    // What the pane tells, %1 the readings the file lacks.
    const char* const lost = "Readings not received: %1";
    const char* const unread = "Readings not read out: ";
    // Results of a read the meter went at, which may have left it: with those not read out, what
    // the file lacks.
    const char* const unsure = "Readings that may not have been received: ";
    const char* const unsureZh = "可能未收到的读数: %1";
    const char* const unsaved = "Readings not in the timed-save file: %1";
    const char* const unsavedZh = "未存入定时保存文件的读数: %1";
    const char* const uncounted = "The readings in the meter could not be read out!";
    const char* const uncountedZh = "万用表中的读数未能读出！";
    const char* const unanswered = "The meter stopped answering: readings it took after ";
    const char* const unansweredZh = "万用表已停止应答，";
    using enum End;
    struct Case {
        const char* what;
        Step project;
        Step upset;  // after the first append
        End end;
        std::uint8_t language;
        const char* told;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"slow", datalog(6, 150), {}, Itself, 1, saved, {}},
        {"slow, stopped", datalog(6, 0), {}, Stop, 1, cutoff, {}},
        {"slow, a reply cut", datalog(6, 150), cut, Itself, 1, save, {lost, unsaved}},
        {"slow, given up", datalog(6, 300), goneAfterRun, Itself, 0, saveZh, {unsureZh, unsavedZh}},
        {"slow, stopped, ring overwritten", datalog(6, 0, 40), {}, Stop, 1, save, {unsaved}},
        {"fast", datalog(9, 20000), {}, Itself, 1, saved, {}},
        {"fast, stopped", datalog(9, 0), {}, Stop, 1, cutoffFast, {}},
        {"fast, given up", datalog(9, 2000000), {}, Unplugged, 1, save, {uncounted}},
        {"fast, a Single", datalog(9, 2000000), {}, Single, 0, saveZh, {uncountedZh}},
        {"fast, stopped, cut", datalog(9, 0), goneInReadOut, Stop, 1, save, {lost, unsaved}},
        {"scan", scan(3, 20), {}, Itself, 1, saved, {}},
        {"scan, stopped", scan(2, 100), {}, Stop, 1, cutoffScan, {}},
        {"scan, store full", scan(3, 20, 40), {}, Itself, 1, save, {unsaved}},
        // The meter's own run goes on to its end while it is away.
        {"slow, unplugged, given up", datalog(6, 300), {}, Unplugged, 1, save, {unanswered}},
        {"slow, stopped, gone", datalog(6, 300), {}, StopGone, 0, saveZh, {unansweredZh}},
        {"slow, a Single, gone", datalog(6, 300), {}, Single, 1, save, {unanswered}},
        {"scan, unplugged, given up", scan(2, 20), {}, Unplugged, 1, save, {unanswered}},
        {"scan, stopped, gone", scan(2, 20), {}, StopGone, 1, save, {unanswered}},
        {"scan, a Single, gone", scan(2, 20), {}, Single, 0, saveZh, {unansweredZh}},
        {"scan, gone as its results are read",
         scan(2, 20),
         goneAtScanRead,
         Itself,
         1,
         save,
         {unsure, unanswered}},
    };
    DataLogSave.TimerSave = FlagTrue;
    ScanSave.TimerSave = FlagTrue;
    SaveTimerMinutes = 0;
    SaveTimerMs = 1000;
    testenv::Ui().allowBox("have been saved!");
    testenv::Ui().allowBox("数据已保存！");
    testenv::Ui().allowBox(saveZh, Answer::No);
    testenv::Ui().allowBox("Log read data error!");
    testenv::Ui().allowBox("读取记录数据错误！");
    // Ticks, appending every second while timed saving lasts.
    const auto tickAndAppend = [this](int ticks) {
        for (int k = 1; k <= ticks && window->USBReadTime->isActive(); ++k) {
            Tick();
            if (k % 10 == 0 && window->TimerSaveTimer->isActive()) window->TimerSaveTimer_Timer();
        }
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.project();
        const bool fast = ProjectType == ProjectModeDatalog && DataLogConfig.RateIndex >= 9;
        const QString path = testenv::TempFolder() + QStringLiteral("/run%1.csv").arg(++n);
        ChooseTimedFile(path, 2);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        LanguageIndex = c.language;
        tickAndAppend(12);
        ASSERT_TRUE(AcquisitionRunning);
        if (c.upset) c.upset();
        if (fast) ExpectProgressJob();
        switch (c.end) {
            case Itself:
                break;
            case Stop:
                // Between two ticks, so that the meter holds readings the poll has not read.
                tickAndAppend(3);
                testenv::Clock().advance(70);
                Click("Stop");
                break;
            case Unplugged:
                // Between two ticks, so that the meter holds readings the poll has not read.
                testenv::Clock().advance(70);
                meter->unplug();
                testenv::Clock().advance(500);
                window->TimerCheckUSB_Timer();
                break;
            case Single:
            case StopGone:
                testenv::Clock().advance(70);
                meter->unplug();
                testenv::Ui().expectBox(
                    c.language == 0 ? "USB无法连接，是否重试？" : "USB can not connect，retry? ",
                    Answer::No);
                Click(c.end == Single ? "Single" : "Stop");
                break;
        }
        tickAndAppend(1000);
        ASSERT_FALSE(AcquisitionRunning);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);

        const std::int64_t taken = ProjectType == ProjectModeScan
                                       ? static_cast<std::int64_t>(runs->scan()->results().size())
                                       : runs->datalog().taken();
        const qsizetype inFile = Contents(path).count("\r\n");
        ASSERT_FALSE(testenv::Ui().boxes().empty());
        EXPECT_EQ(testenv::Ui().boxes().back().text, QString::fromUtf8(c.told));
        if (c.lines.empty()) {
            EXPECT_EQ(inFile, taken);
        } else {
            EXPECT_LT(inFile, taken);
        }
        for (const char* line : c.lines) {
            QString told = QString::fromUtf8(line);
            if (told.contains("%1")) told = told.arg(taken - inFile);
            EXPECT_TRUE(Pane().Text().contains(told))
                << told.toStdString() << " in " << Pane().Text().toStdString();
        }
        if (std::find(c.lines.begin(), c.lines.end(), unsure) != c.lines.end()) {
            EXPECT_EQ(Told(unread) + Told(unsure), taken - inFile);
        }

        SampleRingSize = ringSize;
        for (const auto& [request, whole] : wholeReads)
            meter->onVendorIn(request, whole);
        LanguageIndex = 1;
        if (!meter->plugged()) {
            // The meter's run ends while it is away.
            testenv::Clock().advance(15000);
            PlugInAndConnect();
        }
        // What a run left in the meter is read by Stop, before the next case's start would read
        // it and ask.
        if (Pane().Text().contains(QString::fromUtf8(kStillInMeter)) ||
            Pane().Text().contains(QString::fromUtf8(kStillInMeterZh))) {
            if (fast) ExpectProgressJob();
            Click("Stop");
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        }
    }
}

TEST_F(RunsE2e, OneFaultyScanStateReplyLeavesTheRunGoingAndEveryResultIsStored) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.what);
        // A Manual task: the meter scans until Stop, and results come only when triggered.
        ScanProject();
        AddTask(KindManual, 1, FuncDCV, 1, 1);
        Click("Start");
        Click("Single");
        TickUntilStored(1, 50);
        // The ticks that go on with a read under way ask for no state.
        FaultNextReply(32, c.fault);
        TickUntilFaulted(10);
        ASSERT_TRUE(window->USBReadTime->isActive());
        EXPECT_TRUE(AcquisitionRunning);

        Click("Single");
        TickUntilStored(2, 50);
        ExpectScanReadings();
        Click("Stop");
    }
}

TEST_F(RunsE2e, AScanGivesUpAfterTwentyOneFaultyStateRepliesInARowAndSaysSo) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.what);
        ScanProject();
        AddTask(KindManual, 1, FuncDCV, 1, 1);
        Click("Start");
        Click("Single");
        TickUntilStored(1, 50);
        const auto faultyTicks = [&](int n) {
            for (int i = 0; i < n; ++i) {
                FaultNextReply(32, c.fault);
                TickUntilFaulted(10);
            }
        };
        faultyTicks(20);
        // A sound reply begins the count again.
        Tick();
        faultyTicks(20);
        ASSERT_TRUE(window->USBReadTime->isActive());
        faultyTicks(1);
        EXPECT_FALSE(window->USBReadTime->isActive());
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_TRUE(Pane().Text().startsWith(QStringLiteral("%1\n%2").arg(kStillInMeter, kGaveUp)))
            << Pane().Text().toStdString();
        ExpectScanReadings();
    }
}

// A select the meter did not take (it timed out) leaves the meter on the buffer it had selected,
// whose results name only their task's place. Nothing is read after it: the buffer is selected
// again on a later tick, and every result is stored once under its own item, in the program and
// in the timed-save file, which the end says holds them all. So also after a session opened anew
// between the select of the buffer before and its read; that read fails on the session lost, and
// whether the meter sent its results nothing tells while the scan runs: the end says they may not
// have been received and offers the save, though every one came with a later read.
TEST_F(RunsE2e, AScanReadsNoChunkAfterASelectTheMeterDidNotTakeAndEveryResultKeepsItsKind) {
    struct Case {
        const char* what;
        int failing;    // the kind whose select times out
        int before;     // the kind read before it, on whose buffer the meter stays
        bool full;      // the select of a full chunk: results gather for 12 seconds first
        bool busReset;  // the meter leaves the bus and is back between that read's select and
                        // its read, so that a session is opened anew
    };
    const Case cases[] = {
        {"Manual, the final chunk's select", KindManual, KindAuto, false, false},
        {"Auto, the final chunk's select", KindAuto, KindManual, false, false},
        {"Manual, the full chunk's select", KindManual, KindAuto, true, false},
        {"Auto, the full chunk's select", KindAuto, KindManual, true, false},
        {"Manual, after a session opened anew", KindManual, KindAuto, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testenv::TempFolder() + QStringLiteral("/select%1.csv").arg(++n);
        TwoKindsScan(path);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        Click("Single");
        TickToFinalSelectOf(c.before);
        if (c.full) testenv::Clock().advance(12000);
        if (c.busReset) {
            meter->unplug();
            meter->plugIn();
            testenv::Ui().expectBox("USB connected! ");
        }
        const int before = faulted;
        FailNextSelect(static_cast<std::uint16_t>(c.failing));
        TickUntilFaulted(40);
        ASSERT_EQ(faulted, before + 1);
        // A buffer of 100 results or more is read in full chunks first.
        EXPECT_EQ(runs->scan()->waiting(c.failing) >= 100, c.full);
        StopOnceAllAreStored(180 + 160, c.busReset ? "Save data? " : kCutoffScan);
        EXPECT_EQ(Told("Readings that may not have been received: ") > 0, c.busReset);
        ExpectScanReadings();
        EXPECT_EQ(ItemsInFile(path), ItemsProduced());
    }
}

// Between the final chunk's select and its read the window answers, and a button the user clicks
// sends a request of its own. Nothing tells that the meter stays on the buffer selected (the one
// here goes back to its Auto buffer on that request): the read goes out only with nothing else
// sent since its select, so the buffer is selected again and read after the meter's pause.
TEST_F(RunsE2e, ASingleOrClockBetweenASelectAndItsReadLeavesEveryResultUnderItsOwnKind) {
    const struct {
        const char* button;
        std::uint8_t request;
        const char* told;
    } cases[] = {{"Single", 7, nullptr}, {"Clock", 2, "Instrument Time is the same as PC's!"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const QString path = testenv::TempFolder() + QStringLiteral("/between%1.csv").arg(++n);
        TwoKindsScan(path);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        Click("Single");
        TickToFinalSelectOf(KindManual);
        meter->clearLog();
        const SimMeter::VendorOutHandler whole = meter->vendorOutHandler(c.request);
        meter->onVendorOut(
            c.request, [this, whole](const VendorSetup& setup, std::span<const std::uint8_t> data) {
                const ViStatus status = whole(setup, data);
                // As a select of buffer 0 would, but unseen by the program.
                meter->vendorOutHandler(10)({0x40, 10, 0, 0, 0}, {});
                return status;
            });
        if (c.told) testenv::Ui().expectBox(c.told);
        testenv::Clock().advance(50);
        Click(c.button);
        meter->onVendorOut(c.request, whole);
        StopOnceAllAreStored(180 + (c.request == 7 ? 2 : 1) * 160, kCutoffScan);
        ExpectScanReadings();
        EXPECT_EQ(ItemsInFile(path), ItemsProduced());
        // Every chunk is read right after its select.
        const std::vector<platform::meter::MeterEvent> requests = meter->vendorRequests();
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (requests[i].setup.request == 11) {
                ASSERT_GT(i, 0u);
                EXPECT_EQ(requests[i - 1].setup.request, 10) << i;
            }
    }
}

// The meter counts a result as read once it has sent it, and its buffer status gives only the
// results waiting. A read of scan results whose reply comes short, or whose transfer fails, leaves
// what it did not bring in doubt: lost on its way, or still waiting. The statuses after it tell:
// once the meter's scan has ended they tell exactly, and the pane counts the lost as not received;
// while it runs, the results it produces meanwhile hide as many, and what no status tells is said
// to be what may not have been received. Either way the end offers the save rather than saying the
// file holds every result. A garbled buffer status is asked again: the run is whole and said saved.
TEST_F(RunsE2e, ScanResultsLostOnTheirWayAreCountedAsFarAsTheStatusesTellAndTheRestIsInDoubt) {
    struct Case {
        const char* what;
        int tasks;  // Auto tasks of one reading each, in loops without a pause: 10 results a second
        platform::time::Millis gather;  // results gather this long before the faulty reply; after
                                        // 30 seconds the meter's scan has ended
        std::uint8_t request;
        Fault fault;
        std::size_t keep;  // records a cut reply keeps
        bool lost;
    };
    const Case cases[] = {
        {"a final chunk cut short, one task", 1, 8000, 11, Fault::Cut, 80, true},
        {"a chunk lost after it was sent, four tasks", 4, 8000, 11, Fault::Lost, 0, true},
        {"a full chunk cut to 50 records, 100 tasks", 100, 21000, 11, Fault::Cut, 50, true},
        {"a read failed before the meter took it", 4, 8000, 11, Fault::TimedOut, 0, true},
        {"a full chunk cut to 50 records after the scan", 4, 40000, 11, Fault::Cut, 50, true},
        {"a chunk lost after it was sent after the scan", 4, 40000, 11, Fault::Lost, 0, true},
        {"a read failed before the meter took it after the scan", 4, 40000, 11, Fault::TimedOut, 0,
         false},
        {"a garbled buffer status", 4, 8000, 9, Fault::Garbled, 0, false},
    };
    SaveTimerMinutes = 0;
    SaveTimerMs = 1000;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanProject();
        ScanRunConfig.AutoLoopCount = 300 / c.tasks;
        ScanRunConfig.TableLoopInterval = 0;
        for (int i = 0; i < c.tasks; ++i) {
            AddTask(KindAuto, static_cast<std::int16_t>(1 + i % 16), FuncDCV, 1, 1);
            Tasks[KindAuto][i].Params.SampleInterval = 0;
            Tasks[KindAuto][i].Params.LastInterval = 0;
        }
        ScanSave.TimerSave = FlagTrue;
        const QString path = testenv::TempFolder() + QStringLiteral("/lost%1.csv").arg(++n);
        ChooseTimedFile(path, 2);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        TickAppendTick(true, 10, 0);
        // The next read begins once the pause after the last one's final chunk has passed.
        while (ScanRead.step != ScanReadStep::Settling)
            Tick();
        testenv::Clock().advance(c.gather);
        const int before = faulted;
        FaultNextReply(c.request, c.fault, 16 * c.keep);
        if (!c.lost) testenv::Ui().expectBox("Data have been saved!");
        AppendUntilTheRunEnds();
        ASSERT_EQ(faulted, before + 1);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);

        const auto taken = static_cast<std::int64_t>(runs->scan()->results().size());
        const qsizetype inFile = Contents(path).count("\r\n");
        EXPECT_EQ(taken, 300);
        EXPECT_FALSE(Pane().Text().contains("Readings not read out"))
            << Pane().Text().toStdString();
        if (!c.lost) {
            ExpectScanReadings();
            EXPECT_EQ(inFile, taken);
            ExpectNothingLeftOut();
            continue;
        }
        if (c.gather > 30000) {
            ExpectResultsLostOnTheirWay(c.keep, taken, inFile);
            continue;
        }
        // What the statuses tell is lost, and what they cannot tell, are the results the faulty
        // read asked for and did not bring.
        const std::int64_t asked = faultedIndex > 0 ? faultedIndex : ScanChunkRecords;
        const std::int64_t inDoubt = asked - static_cast<std::int64_t>(c.keep);
        const std::int64_t unsure = Told("Readings that may not have been received: ");
        EXPECT_GT(unsure, 0);
        EXPECT_EQ(Told("Readings not received: ") + unsure, inDoubt);
        EXPECT_EQ(testenv::Ui().boxes().back().text, "Save data? ");
        EXPECT_EQ(inFile, SampleRingCount);
        if (c.fault == Fault::TimedOut) {
            ExpectScanReadings();
            EXPECT_EQ(inFile, taken);
        } else {
            EXPECT_EQ(SampleRingCount, taken - inDoubt);
        }
    }
}

TEST_F(RunsE2e, OneFaultyStatusReplyLeavesASlowDatalogGoingAndEveryReadingIsStored) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.what);
        // One reading a second: most ticks find none waiting and ask for the status.
        Datalog(4, StopCount, 4);
        Click("Start");
        Tick();
        ASSERT_TRUE(DatalogStarted);
        FaultNextReply(12, c.fault);
        TickUntilFaulted(20);
        ASSERT_TRUE(window->USBReadTime->isActive());
        EXPECT_LT(TickWhileRunning(100), 100);
        ExpectDatalogReadings(4);
        EXPECT_EQ(Pane().Text(), "Datalog stop !");
    }
}

TEST_F(RunsE2e, ReadingsAShortTransferLeftOutAreCountedAndToldAtTheEndOfTheRun) {
    struct Case {
        std::uint8_t language;
        const char* save;
        const char* line;
        const char* stopped;
    } const cases[] = {{1, "Save data? ", "Readings not received: %1", "Datalog stop !"},
                       {0, "是否保存数据？", "未收到的读数: %1", "高速采集停止！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LanguageIndex = c.language;
        testenv::Ui().allowBox(QString::fromUtf8(c.save), Answer::No);
        Datalog(6, StopCount, 200);  // 50 readings a second: about five a tick
        Click("Start");
        Tick();
        // Two whole readings and a byte of the next arrive.
        FaultNextReply(16, Fault::Cut, 9);
        TickUntilFaulted(20);
        const int lost = faultedLength / 4 - 2;
        ASSERT_GT(lost, 0);
        EXPECT_LT(TickWhileRunning(100), 100);
        EXPECT_EQ(runs->datalog().unread(), 0);
        EXPECT_EQ(SampleRingCount, 200 - lost);
        EXPECT_EQ(Pane().Text(), QString::fromUtf8(c.line).arg(lost) + QLatin1Char('\n') +
                                     QString::fromUtf8(c.stopped));
    }
}

TEST_F(RunsE2e, OneUnansweredStatusLeavesAFastDatalogGoingAndEveryReadingIsReadOut) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.what);
        Datalog(12, StopCount, 150000);  // three seconds at 50,000 readings a second
        Click("Start");
        Tick();
        ASSERT_TRUE(DatalogActive);
        FaultNextReply(12, c.fault);
        TickUntilFaulted(1);
        ASSERT_TRUE(window->USBReadTime->isActive());
        EXPECT_TRUE(AcquisitionRunning);

        ExpectProgressJob();
        EXPECT_LT(TickWhileRunning(20), 20);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        ExpectDatalogReadings(150000);
        EXPECT_EQ(Pane().Text(), "Datalog stop !");
    }
}

TEST_F(RunsE2e, AFastDatalogGivesUpAfterTwentyOneUnansweredStatusRequestsInARowAndSaysSo) {
    Datalog(9, StopCount, 2000000);  // 1000 readings a second
    Click("Start");
    Tick();
    ASSERT_TRUE(DatalogActive);
    const auto faultyTicks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            FaultNextReply(12, Fault::TimedOut);
            TickUntilFaulted(1);
        }
    };
    faultyTicks(20);
    // An answer begins the count again.
    Tick();
    faultyTicks(20);
    ASSERT_TRUE(window->USBReadTime->isActive());
    ExpectProgressJob();
    faultyTicks(1);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_FALSE(window->USBReadTime->isActive());
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(Pane().Text(), QStringLiteral("%1\n%2\nDatalog stop !").arg(kStillInMeter, kGaveUp));
    // What the meter took until then is read out whole.
    EXPECT_EQ(runs->datalog().unread(), 0);
    ExpectDatalogReadings(static_cast<std::int32_t>(runs->datalog().taken()));
}

// The meter counts the words of a block it sent as read, whether they arrived or not; a failed
// transfer reaches no meter, which keeps its words.
TEST_F(RunsE2e, AFastReadOutGoesOnPastABlockThatCameShortAndTellsWhatItMissedBeforeTheSave) {
    struct Case {
        std::uint8_t language;
        Fault fault;
        const char* save;
        const char* line;
        const char* stopped;
        std::int32_t missed;
        std::int64_t leftInMeter;
    } const cases[] = {
        {1, Fault::Cut, "Save data? ", "Readings not received: %1", "Datalog stop !", 998, 0},
        {0, Fault::Cut, "是否保存数据？", "未收到的读数: %1", "高速采集停止！", 998, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LanguageIndex = c.language;
        Datalog(9, StopCount, 5000);  // five seconds at 1000 readings a second
        Click("Start");
        // The read-out's first block brings two readings and a byte of the third, or fails.
        FaultNextReply(16, c.fault, 9);
        ExpectProgressJob();
        if (c.fault == Fault::IoError) testenv::Ui().expectBox("Log read data error!");
        QString paneAtSave;
        testenv::Ui().onFileDialog = [&](const platform::ui::FileDialogRequest&) {
            paneAtSave = Pane().Text();
        };
        testenv::Ui().expectBox(QString::fromUtf8(c.save), Answer::Yes);
        testenv::Ui().expectFile("");
        EXPECT_LT(TickWhileRunning(20), 20);
        testenv::Ui().onFileDialog = nullptr;
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(faulted, 1);
        faulted = 0;

        EXPECT_EQ(runs->datalog().unread(), c.leftInMeter);
        ASSERT_EQ(SampleRingCount, 5000 - c.missed);
        // The readings kept are the meter's, in its order, without the ones missed.
        const std::int64_t skip = c.fault == Fault::Cut ? c.missed : 0;
        const auto placeOf = [&](std::int32_t k) { return k < 2 ? k : k + skip; };
        for (std::int32_t k = 0; k < SampleRingCount; ++k)
            ASSERT_EQ(DatalogRecord(k).Value, DatalogValue(placeOf(k))) << k;
        // Each has the time of its place in the run, whatever the first second's share.
        const double t0 = DatalogRecord(0).Time;
        bool stamped = false;
        for (std::int64_t first = 0; first <= 1000 && !stamped; ++first) {
            stamped = true;
            for (std::int32_t k = 0; k < SampleRingCount && stamped; ++k) {
                const std::int64_t place = placeOf(k);
                const std::int64_t seconds = place < first ? 0 : 1 + (place - first) / 1000;
                stamped = std::abs(DatalogRecord(k).Time - (t0 + seconds * kSecond)) < 1e-9;
            }
        }
        EXPECT_TRUE(stamped);
        EXPECT_EQ(paneAtSave, QString::fromUtf8(c.line).arg(c.missed) + QLatin1Char('\n') +
                                  QString::fromUtf8(c.stopped));
    }
}

// A failed transfer reaches no meter, which keeps the block's readings behind the ones that the
// later blocks bring: the read-out reads them after its planned blocks, and none is missing.
TEST_F(RunsE2e, AFastReadOutReadsWhatAFailedBlockLeftInTheMeterAndEveryReadingKeepsItsTime) {
    struct Case {
        std::int16_t rate;
        std::int32_t perSecond;
        std::int32_t readings;
        int failing;  // the block, from 1
        Fault fault;
    } const cases[] = {
        {9, 1000, 5300, 1, Fault::TimedOut},      {9, 1000, 5300, 3, Fault::IoError},
        {9, 1000, 5300, 6, Fault::TimedOut},      {12, 50000, 150300, 1, Fault::IoError},
        {12, 50000, 150300, 76, Fault::TimedOut}, {12, 50000, 150300, 151, Fault::IoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perSecond << " a second, block " << c.failing);
        Datalog(c.rate, StopCount, c.readings);
        Click("Start");
        FaultReply(16, c.failing, c.fault);
        ExpectProgressJob();
        testenv::Ui().expectBox("Log read data error!");
        EXPECT_LT(TickWhileRunning(200), 200);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(faulted, 1);
        faulted = 0;

        EXPECT_EQ(runs->datalog().unread(), 0);
        EXPECT_FALSE(Pane().Text().contains("Readings not received"))
            << Pane().Text().toStdString();
        ExpectDatalogReadings(c.readings);
        const double t0 = DatalogRecord(0).Time;
        std::int32_t firstGroup = 0;
        while (firstGroup < c.readings && DatalogRecord(firstGroup).Time == t0)
            ++firstGroup;
        EXPECT_LE(firstGroup, c.perSecond);
        std::int32_t wrong = 0;
        for (std::int32_t k = 0; k < c.readings; ++k) {
            const double seconds = k < firstGroup ? 0 : 1 + (k - firstGroup) / c.perSecond;
            if (std::abs(DatalogRecord(k).Time - (t0 + seconds * kSecond)) > 1e-9) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A transfer that broke on its way back leaves the meter counting the block's readings as sent:
// they are lost where that block was, whatever an earlier failed block left in the meter, and
// every reading after them has the time of its place in the run.
TEST_F(RunsE2e, ReadingsALaterFailedBlockLostLeaveTheirGapWhereTheyWereLost) {
    struct Case {
        std::int16_t rate;
        std::int32_t perSecond;
        std::int32_t readings;
        int kept;  // the block, from 1, that reached no meter
        int lost;  // the later block sent and lost
        std::int32_t gapAt;
        std::int32_t missing;
    } const cases[] = {
        {9, 1000, 5300, 2, 4, 2000, 1000},
        {9, 1000, 5300, 1, 6, 4000, 300},
        {12, 50000, 150300, 3, 100, 98000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.perSecond << " a second, blocks " << c.kept << " and " << c.lost);
        Datalog(c.rate, StopCount, c.readings);
        Click("Start");
        const SimMeter::VendorInHandler whole = meter->vendorInHandler(16);
        auto replies = std::make_shared<int>(0);
        meter->onVendorIn(
            16, [&c, whole, replies](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
                const int reply = ++*replies;
                if (reply == c.kept) return static_cast<int>(VI_ERROR_IO);
                if (reply == c.lost) {
                    whole(setup, buffer);
                    return static_cast<int>(VI_ERROR_TMO);
                }
                return whole(setup, buffer);
            });
        ExpectProgressJob();
        testenv::Ui().expectBox("Log read data error!");
        EXPECT_LT(TickWhileRunning(200), 200);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        meter->onVendorIn(16, whole);

        EXPECT_EQ(runs->datalog().unread(), 0);
        EXPECT_TRUE(
            Pane().Text().contains(QStringLiteral("Readings not received: %1").arg(c.missing)))
            << Pane().Text().toStdString();
        ASSERT_EQ(SampleRingCount, c.readings - c.missing);
        const auto placeOf = [&](std::int32_t k) -> std::int64_t {
            return k < c.gapAt ? k : k + c.missing;
        };
        const double t0 = DatalogRecord(0).Time;
        std::int32_t firstGroup = 0;
        while (firstGroup < c.gapAt && DatalogRecord(firstGroup).Time == t0)
            ++firstGroup;
        ASSERT_LE(firstGroup, c.perSecond);
        std::int32_t wrong = 0;
        for (std::int32_t k = 0; k < SampleRingCount; ++k) {
            const std::int64_t place = placeOf(k);
            const std::int64_t seconds =
                place < firstGroup ? 0 : 1 + (place - firstGroup) / c.perSecond;
            if (DatalogRecord(k).Value != DatalogValue(place) ||
                std::abs(DatalogRecord(k).Time - (t0 + seconds * kSecond)) > 1e-9)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(RunsE2e, AGarbledCountIsNoCountAndNoReadingIsToldAsNotReceived) {
    Datalog(6, StopCount, 1000);  // 50 readings a second
    Click("Start");
    Tick();
    ASSERT_TRUE(DatalogStarted);
    FaultNextReply(14, Fault::Garbled);
    TickUntilFaulted(20);
    ASSERT_TRUE(window->USBReadTime->isActive());
    EXPECT_LT(TickWhileRunning(400), 400);
    ExpectDatalogReadings(1000);
    EXPECT_EQ(Pane().Text(), "Datalog stop !");
}

TEST_F(RunsE2e, ARestartWhileRunningBeginsAFreshRun) {
    Datalog(5, StopInfinite, 0);
    Click("Start");
    for (int i = 0; i < 5; ++i)
        Tick();
    ASSERT_GT(SampleRingCount, 0);
    ASSERT_TRUE(AcquisitionRunning);
    List().SetCell(1, DatalogValueColumn, "from the first run");

    Datalog(6, StopCount, 40);
    testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
    Click("Start");
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_TRUE(AcquisitionRunning);
    EXPECT_TRUE(window->USBReadTime->isActive());
    EXPECT_EQ(SampleRingCount, 0);
    EXPECT_EQ(List().Cell(1, DatalogValueColumn), "");
    // One for each start, and the restart's Stop of the first run.
    EXPECT_EQ(runfixtures::Lengths(*meter, 15).size(), 3u);

    EXPECT_LT(TickWhileRunning(200), 200);
    // Only the second run's readings, from its first one on.
    ExpectDatalogReadings(40);
}

// A restart ends the running run as Stop does: what the meter took up to it is read, appended or
// offered, and its end told. With timed saving the next run goes on in the same file after the
// first run's lines, so that the file holds every reading of both runs once.
TEST_F(RunsE2e, ARestartEndsTheRunningRunAsStopDoesAndTheNextRunGoesOnInItsFile) {
    struct Case {
        const char* what;
        bool scan;
        bool timed;
        const char* firstEnd;  // what the restart tells of the first run
    };
    const Case cases[] = {
        {"datalog", false, true, "Operation cutoff!data have been saved!"},
        {"scan", true, true, "Operation cutoff!Data have been saved!"},
        {"datalog without timed saving", false, false, "Save data? "},
        {"scan without timed saving", true, false, "Save data? "},
    };
    SaveTimerMinutes = 0;
    SaveTimerMs = 1000;
    const auto taken = [this] {
        return ProjectType == ProjectModeScan
                   ? static_cast<std::int64_t>(runs->scan()->results().size())
                   : runs->datalog().taken();
    };
    const auto lines = [](const QString& path) { return Contents(path).count("\r\n"); };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testenv::TempFolder() + QStringLiteral("/restart%1.csv").arg(++n);
        // 50 readings a second for six seconds
        ASSERT_NO_FATAL_FAILURE(StartRun(c.scan, c.timed, 20, 300, path));
        // One append after a second, then readings that no append has taken yet, and some the
        // poll has not read.
        TickAppendTick(c.timed, 10, 5);
        testenv::Clock().advance(70);
        const std::int64_t first = taken();
        ASSERT_GT(first, c.timed ? SavedSampleCount : 0);

        testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
        testenv::Ui().expectBox(c.firstEnd, Answer::No);
        Click("Start");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        ASSERT_TRUE(AcquisitionRunning);
        EXPECT_EQ(SampleRingCount, 0);
        const QByteArray firstRun = c.timed ? Contents(path) : QByteArray();
        if (c.timed) {
            EXPECT_EQ(lines(path), first);
        }

        testenv::Ui().expectBox(c.timed ? "Data have been saved!" : "Save data? ", Answer::No);
        AppendUntilTheRunEnds();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_FALSE(AcquisitionRunning);
        if (c.timed) {
            EXPECT_TRUE(Contents(path).startsWith(firstRun));
            EXPECT_EQ(lines(path), first + taken());
        }
    }
}

// What the end of the ended run tells at a restart stays in sight under the new run's status as
// it changes: a datalog's readings not received, a scan's stop.
TEST_F(RunsE2e, WhatARestartTellsOfTheEndedRunStaysInSightDuringTheNewRun) {
    for (const bool scan : {false, true}) {
        SCOPED_TRACE(scan ? "scan" : "datalog");
        ASSERT_NO_FATAL_FAILURE(StartRun(scan, false, 50, 600, QString()));
        Tick();
        QString told = QStringLiteral("Scan stop !");
        if (!scan) {
            // Two whole readings and a byte of the next arrive.
            FaultNextReply(16, Fault::Cut, 9);
            TickUntilFaulted(20);
            told = QStringLiteral("Readings not received: %1").arg(faultedLength / 4 - 2);
        }
        testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        // Three changes of a datalog's status.
        for (int k = 0; k < 25; ++k)
            Tick();
        ASSERT_TRUE(AcquisitionRunning);
        EXPECT_TRUE(Pane().Text().split('\n').contains(told)) << Pane().Text().toStdString();
        Click("Stop");
    }
}

// A restart whose stop finds the meter gone ends there as Stop does: the ended run's readings stay
// in the program (and in its timed-save file, which is let go), the pane says the new run did not
// start, and the user is asked once whether to connect again.
TEST_F(RunsE2e, ARestartThatFindsTheMeterGoneKeepsTheReadingsAndSaysTheNewRunDidNotStart) {
    struct Case {
        const char* what;
        bool scan;
        bool timed;
        std::uint8_t language;
        const char* retry;
        const char* save;
        const char* notStarted;
        bool afterStop;  // the stop request reaches the meter, which goes as its readings are asked
    };
    const char* const retry = "USB can not connect，retry? ";
    const char* const retryZh = "USB无法连接，是否重试？";
    const char* const notStarted = "The meter is not connected: the new run did not start!";
    const char* const notStartedZh = "万用表未连接，新的运行未开始！";
    const Case cases[] = {
        {"datalog", false, false, 1, retry, "Save data? ", notStarted, false},
        {"datalog with timed saving", false, true, 0, retryZh, "是否保存数据？", notStartedZh,
         false},
        {"datalog, gone after its stop, timed saving", false, true, 1, retry, "Save data? ",
         notStarted, true},
        {"scan", true, false, 0, retryZh, "是否保存数据？", notStartedZh, false},
        {"scan with timed saving", true, true, 1, retry, "Save data? ", notStarted, false},
    };
    SaveTimerMinutes = 0;
    SaveTimerMs = 1000;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testenv::TempFolder() + QStringLiteral("/gone%1.csv").arg(++n);
        // 50 readings a second for twelve seconds
        ASSERT_NO_FATAL_FAILURE(StartRun(c.scan, c.timed, 50, 600, path));
        TickAppendTick(c.timed, 20, 20);
        const std::int32_t read = SampleRingCount;
        ASSERT_GT(read, c.timed ? SavedSampleCount : 0);
        std::vector<SampleRecord> kept(SampleRing.begin(), SampleRing.begin() + read);

        // The meter goes as the restart asks it to stop its run, or to count what it took.
        const std::uint8_t stop = c.scan ? 5 : 15;
        const SimMeter::VendorOutHandler whole = meter->vendorOutHandler(stop);
        const SimMeter::VendorInHandler wholeCount = meter->vendorInHandler(14);
        if (c.afterStop) {
            meter->onVendorIn(14, [this](const VendorSetup&, std::span<std::uint8_t>) {
                meter->unplug();
                return static_cast<int>(VI_ERROR_CONN_LOST);
            });
        } else {
            meter->onVendorOut(stop, [this](const VendorSetup&, std::span<const std::uint8_t>) {
                meter->unplug();
                return VI_ERROR_CONN_LOST;
            });
        }
        LanguageIndex = c.language;
        testenv::Ui().expectBox(
            c.language == 0 ? "任务正在运行！是否重新开始？" : "Item is running!Restart? ",
            Answer::Yes);
        // The end asks when its stop finds the meter gone; otherwise the start looks for it after
        // the end.
        if (!c.afterStop) testenv::Ui().expectBox(QString::fromUtf8(c.retry), Answer::No);
        testenv::Ui().expectBox(QString::fromUtf8(c.save), Answer::No);
        if (c.afterStop) testenv::Ui().expectBox(QString::fromUtf8(c.retry), Answer::No);
        const std::size_t boxesBefore = testenv::Ui().boxes().size();
        Click("Start");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(testenv::Ui().boxes().size(), boxesBefore + 3);
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_FALSE(window->USBReadTime->isActive());
        EXPECT_FALSE(window->TimerSaveTimer->isActive());
        // Every reading of the ended run is still there, as it was.
        ASSERT_EQ(SampleRingCount, read);
        for (std::int32_t k = 0; k < read; ++k) {
            ASSERT_EQ(SampleRing[k].ItemCode, kept[k].ItemCode) << k;
            ASSERT_EQ(SampleRing[k].Value, kept[k].Value) << k;
            ASSERT_EQ(SampleRing[k].Time, kept[k].Time) << k;
        }
        EXPECT_TRUE(Pane().Text().split('\n').contains(QString::fromUtf8(c.notStarted)))
            << Pane().Text().toStdString();
        LanguageIndex = 1;
        if (c.timed) {
            EXPECT_EQ(Contents(path).count("\r\n"), read);
            // The file is the user's again: Save Data As may write over it.
            testenv::Ui().expectBox("Save data? ", Answer::Yes);
            testenv::Ui().expectFile(path, 3);
            testenv::Ui().expectBox("Write over the existed file? ", Answer::No);
            window->mnuDataSaveAs_Click();
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        }

        meter->onVendorOut(stop, whole);
        meter->onVendorIn(14, wholeCount);
        // The meter's own run ends while it is away.
        testenv::Clock().advance(15000);
        meter->plugIn();
        testenv::Ui().expectBox("USB connected! ");
        testenv::Clock().advance(500);
        window->TimerCheckUSB_Timer();
        ASSERT_EQ(testenv::Ui().pendingExpectations(), 0);
    }
}

// A meter that leaves the bus and is back before the hot-plug watch saw it go (a bus reset, a
// loose plug) is connected again by the poll or the read-out that finds its session dead, or by
// the watch once the poll has dropped that session: the run goes on and ends whole, every reading
// in the program and in the timed-save file, and says saved only then.
TEST_F(RunsE2e, AMeterBackBeforeTheWatchSawItGoIsReadToTheEndOfTheRun) {
    using Step = std::function<void()>;
    const auto datalog = [this](std::int16_t rate, std::int32_t count) {
        return Step([=, this] { Datalog(rate, count > 0 ? StopCount : StopInfinite, count); });
    };
    const auto scan = [this](std::int32_t loops) {
        return Step([=, this] {
            ScanProject();
            ScanRunConfig.AutoLoopCount = loops;
            AddTask(KindAuto, 1, FuncDCV, 1, 2);
            AddTask(KindAuto, 2, FuncACV, 1, 2);
        });
    };
    // How long the meter is away: polls that find it gone (0: it is back before the next poll),
    // or a read-out block that finds it gone and back.
    constexpr int kInReadOut = -1;
    struct Case {
        const char* what;
        Step project;
        int outPolls;
        bool timed;
        bool stop;  // Stop is clicked once it is back, before a poll
    };
    const Case cases[] = {
        {"slow, out for four polls", datalog(6, 600), 4, false, false},
        {"slow, out for four polls, timed saving", datalog(6, 600), 4, true, false},
        {"slow, a bus reset between two polls, timed saving", datalog(6, 600), 0, true, false},
        {"slow, back before Stop, timed saving", datalog(6, 0), 0, true, true},
        {"fast, out for a poll", datalog(9, 40000), 1, false, false},
        {"fast, out for a poll, timed saving", datalog(9, 40000), 1, true, false},
        {"fast, a bus reset in the read-out, timed saving", datalog(9, 40000), kInReadOut, true,
         false},
        {"fast, back before Stop", datalog(9, 0), 0, false, true},
        {"scan, out for four polls", scan(40), 4, false, false},
        {"scan, out for four polls, timed saving", scan(40), 4, true, false},
        {"scan, back before Stop, timed saving", scan(40), 0, true, true},
    };
    SaveTimerMinutes = 0;
    SaveTimerMs = 1000;
    testenv::Ui().allowBox("Log read data error!");
    const SimMeter::VendorInHandler wholeRead = meter->vendorInHandler(16);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.project();
        const bool scanRun = ProjectType == ProjectModeScan;
        const bool fast = !scanRun && DataLogConfig.RateIndex >= 9;
        ScanSave.TimerSave = DataLogSave.TimerSave = c.timed ? FlagTrue : FlagFalse;
        const QString path = testenv::TempFolder() + QStringLiteral("/back%1.csv").arg(++n);
        if (c.timed) ChooseTimedFile(path, 2);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        // The poll, the watch every half second, and an append every second.
        int ticks = 0;
        const auto poll = [&](int count) {
            for (int k = 0; k < count && window->USBReadTime->isActive(); ++k) {
                Tick();
                ++ticks;
                if (ticks % 5 == 0) window->TimerCheckUSB_Timer();
                if (ticks % 10 == 0 && window->TimerSaveTimer->isActive())
                    window->TimerSaveTimer_Timer();
            }
        };
        poll(20);
        ASSERT_TRUE(AcquisitionRunning);
        ASSERT_EQ(window->ConnectionState(), "USB connected");

        testenv::Ui().expectBox("USB connected! ");
        if (c.outPolls == kInReadOut) {
            auto reads = std::make_shared<int>(0);
            meter->onVendorIn(16,
                              [=, this](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
                                  if (++*reads != 3) return wholeRead(setup, buffer);
                                  meter->unplug();
                                  meter->plugIn();
                                  return static_cast<int>(VI_ERROR_CONN_LOST);
                              });
        } else {
            // Just after the watch's check, and back before its next one.
            meter->unplug();
            poll(c.outPolls);
            meter->plugIn();
        }
        if (fast) ExpectProgressJob();
        if (c.timed && c.stop)
            testenv::Ui().expectBox(scanRun ? "Operation cutoff!Data have been saved!"
                                            : "Operation cutoff!data have been saved!");
        else if (c.timed)
            testenv::Ui().expectBox("Data have been saved!");
        else
            testenv::Ui().expectBox("Save data? ", Answer::No);
        if (c.stop) {
            testenv::Clock().advance(70);
            Click("Stop");
        }
        poll(2000);
        ASSERT_FALSE(AcquisitionRunning);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(window->ConnectionState(), "USB connected");
        meter->onVendorIn(16, wholeRead);

        // The meter ran its run to its end, and the program has every reading it took.
        if (scanRun) {
            EXPECT_FALSE(runs->scan()->running());
            for (int kind = 0; kind < 4; ++kind)
                EXPECT_EQ(runs->scan()->waiting(kind), 0) << kind;
            ExpectScanReadings();
            EXPECT_EQ(Pane().Text(), "Scan stop !\nScan is running ...");
        } else {
            EXPECT_EQ(runs->datalog().phase(), platform::meter::SimDatalog::Phase::Ended);
            EXPECT_EQ(runs->datalog().unread(), 0);
            ExpectDatalogReadings(static_cast<std::int32_t>(runs->datalog().taken()));
            EXPECT_EQ(Pane().Text(), "Datalog stop !");
        }
        if (c.timed) {
            EXPECT_EQ(Contents(path).count("\r\n"), SampleRingCount);
        }
    }
}

TEST_F(RunsE2e, ClosingTheWindowDuringARunIsRefusedAndTheRunKeepsEveryReading) {
    Datalog(5, StopCount, 30);
    Click("Start");
    for (int i = 0; i < 5; ++i)
        Tick();
    ASSERT_GT(SampleRingCount, 0);
    testenv::Ui().expectBox("You can't close this form when the tasks are running!");
    EXPECT_FALSE(window->close());
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Warnning");
    EXPECT_TRUE(AcquisitionRunning);
    EXPECT_TRUE(window->USBReadTime->isActive());
    EXPECT_EQ(runfixtures::Lengths(*meter, 15).size(), 1u);  // only the one before the start

    testenv::Ui().allowBox("Save data? ", Answer::No);
    EXPECT_LT(TickWhileRunning(300), 300);
    ExpectDatalogReadings(30);
    // With the run over the window closes.
    EXPECT_TRUE(window->close());
}

TEST_F(RunsE2e, AFastDatalogEndsOnceTheMeterIsUnplugged) {
    Datalog(9, StopCount, 2097151);  // 1000 readings a second
    Click("Start");
    Tick();
    Tick();
    ASSERT_TRUE(DatalogActive);
    meter->unplug();
    testenv::Clock().advance(500);
    window->TimerCheckUSB_Timer();

    // The status goes unanswered until the run is given up; the read-out finds no meter to read
    // from, and says so.
    ExpectProgressJob();
    testenv::Ui().expectBox("Log read data error!");
    testenv::Ui().allowBox("Save data? ", Answer::No);
    EXPECT_EQ(TickWhileRunning(30), 21);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_FALSE(DatalogActive);
    EXPECT_EQ(
        Pane().Text(),
        QStringLiteral("%1\n%2\nThe readings in the meter could not be read out!\nDatalog stop !")
            .arg(kStillInMeter, kGaveUp));
}

TEST_F(RunsE2e, ADatalogWaitingForItsTriggerEndsOnceTheMeterIsUnplugged) {
    Datalog(4, StopCount, 10);
    DataLogConfig.StartMode = StartExt;
    Click("Start");
    for (int i = 0; i < 5; ++i)
        Tick();
    ASSERT_TRUE(AcquisitionRunning);
    ASSERT_FALSE(DatalogStarted);
    const double lastAnswer = CurrentDateValue();
    meter->unplug();
    testenv::Clock().advance(500);
    window->TimerCheckUSB_Timer();

    testenv::Ui().allowBox("Save data? ", Answer::No);
    EXPECT_EQ(TickWhileRunning(30), 21);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(Pane().Text(), QStringLiteral("%1\n%2\n%3\nDatalog stop !")
                                 .arg(kStillInMeter, kGaveUp, Unanswered(lastAnswer)));
    EXPECT_EQ(SampleRingCount, 0);
}

TEST_F(RunsE2e, ADatalogStartsOnlyWithTheCalibrationOfTheConnectedMeter) {
    // Another meter comes whose calibration cannot be read.
    const auto calibration = meter->vendorInHandler(36);
    meter->onVendorIn(36, [](const auto&, auto) { return static_cast<int>(VI_ERROR_IO); });
    const auto reconnect = [&](std::initializer_list<const char*> boxes) {
        meter->unplug();
        testenv::Clock().advance(500);
        window->TimerCheckUSB_Timer();
        meter->plugIn();
        for (const char* box : boxes)
            testenv::Ui().expectBox(box);
        testenv::Clock().advance(500);
        window->TimerCheckUSB_Timer();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    };
    reconnect({"USB connected! ", "Read calibration data failed!"});
    meter->clearLog();

    Datalog(5, StopCount, 12);
    testenv::Ui().expectBox("Read calibration data failed!");
    Click("Start");
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_TRUE(runfixtures::Lengths(*meter, 13).empty());
    EXPECT_TRUE(runfixtures::Lengths(*meter, 15).empty());

    // Once the constants are read, the run takes them.
    meter->onVendorIn(36, calibration);
    reconnect({"USB connected! "});
    testenv::Ui().allowBox("Save data? ", Answer::No);
    Click("Start");
    EXPECT_LT(TickWhileRunning(100), 100);
    ExpectDatalogReadings(12);
}

}  // namespace
