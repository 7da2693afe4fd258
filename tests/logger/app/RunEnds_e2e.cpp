// The end of a run, by Stop or by a restart, against the simulated QT7700 on the virtual clock,
// with the meter faltering at the end's last requests: what the meter holds is read once it
// answers again, a run is said saved only when its file holds every reading, what is lost is
// counted truly, and a restart that cannot reach the meter keeps the ended run's readings.

#include "logger/core/AcquisitionPoll.h"
#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "logger/views/MsgFrm.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/FileChecks.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using filechecks::Contents;
using platform::meter::SimMeter;
using platform::meter::VendorSetup;
using platform::time::Millis;
using platform::ui::Answer;
using runfixtures::Fault;

namespace {

constexpr char kRetry[] = "USB can not connect，retry? ";
constexpr char kNotStarted[] = "The meter is not connected: the new run did not start!";
constexpr char kStillInMeter[] =
    "Readings of the ended run may still be in the meter: the new run did not start! Stop reads "
    "them; Start reads them before it starts anew.";
// The end of a run that may have left readings in the meter says what reads them.
constexpr char kRunLeftReadings[] =
    "The meter may still hold readings of this run: Stop reads them once it answers; Start reads "
    "them before a new run.";

// A run of each kind: the ticks it runs before it is ended, and the requests by which its end
// stops the meter, asks what waits (the count, or the scan buffers' status) and reads it.
struct Kind {
    const char* what;
    std::int16_t rate;  // a datalog's, -1 for a scan
    int ticks;
    std::uint8_t stop = 15;
    std::uint8_t count = 14;
    std::uint8_t readings = 16;
    // What Stop says of a run whose file holds every reading, and what the pane says of readings
    // the meter counted and did not give as it went (%1 their number): a slow datalog's went as
    // it was asked for them, and may have been given out.
    const char* cutoff = "Operation cutoff!data have been saved!";
    const char* lost = "Readings not read out: %1";
};
const Kind kSlow10{.what = "10 a second",
                   .rate = 5,
                   .ticks = 20,
                   .lost = "Readings that may not have been received: %1"};
const Kind kSlow50{.what = "50 a second",
                   .rate = 6,
                   .ticks = 20,
                   .lost = "Readings that may not have been received: %1"};
const Kind kFast{.what = "1000 a second, read out after it",
                 .rate = 9,
                 .ticks = 3,
                 .cutoff = "Operation cutoff!data have been saved! ",
                 .lost = "Readings not received: %1"};
const Kind kScan{.what = "a scan",
                 .rate = -1,
                 .ticks = 20,
                 .stop = 5,
                 .count = 9,
                 .readings = 11,
                 .cutoff = "Operation cutoff!Data have been saved!"};

class RunEndsE2e : public runfixtures::RunWindowTest {
protected:
    void SetUp() override {
        RunWindowTest::SetUp();
        clock.meter = meter;
        platform::time::setClock(&clock);
        testenv::Ui().allowBox("Log read data error!");
    }
    void TearDown() override {
        platform::time::setClock(&platform::time::virtualClock());
        RunWindowTest::TearDown();
    }

    MsgFrm& Pane() { return *window->msgFrm(); }
    bool Fast() const { return ProjectType == ProjectModeDatalog && DataLogConfig.RateIndex >= 9; }

    // Starts a run of the kind, with timed saving into path unless it is empty, and ticks it.
    void StartAndTick(const Kind& kind, const QString& path) {
        if (kind.rate < 0) {
            TenResultsASecondScan();
        } else {
            Datalog(kind.rate, StopInfinite, 0);
        }
        ScanSave.TimerSave = DataLogSave.TimerSave = path.isEmpty() ? FlagFalse : FlagTrue;
        SaveTimerMinutes = 0;
        SaveTimerMs = 1000;
        if (!path.isEmpty()) ChooseTimedFile(path, 2);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        for (int k = 1; k <= kind.ticks; ++k) {
            Tick();
            if (k % 10 == 0 && window->TimerSaveTimer->isActive()) window->TimerSaveTimer_Timer();
        }
        // The window is held up for a moment, so that the meter holds readings the poll has not
        // read when the run ends.
        testenv::Clock().advance(1500);
    }

    // Once the meter has taken the stop request, then runs it.
    void AtTheStop(const Kind& kind, std::function<void()> then) {
        const SimMeter::VendorOutHandler whole = meter->vendorOutHandler(kind.stop);
        meter->onVendorOut(kind.stop,
                           [this, kind, whole, then](const VendorSetup& setup,
                                                     std::span<const std::uint8_t> data) {
                               const ViStatus status = whole(setup, data);
                               meter->onVendorOut(kind.stop, whole);
                               then();
                               return status;
                           });
    }

    // Request number nth (from 1) from now on leaves the meter unplugged; it is back after
    // backAfter ms of the program's waiting, or never.
    void GoneAt(std::uint8_t request, int nth, std::optional<Millis> backAfter) {
        const SimMeter::VendorInHandler whole = meter->vendorInHandler(request);
        auto asked = std::make_shared<int>(0);
        meter->onVendorIn(request, [this, request, whole, nth, backAfter, asked](
                                       const VendorSetup& setup, std::span<std::uint8_t> buffer) {
            if (++*asked < nth) return whole(setup, buffer);
            meter->onVendorIn(request, whole);
            meter->unplug();
            if (backAfter) clock.backAt = testenv::Clock().ticks() + *backAfter;
            return static_cast<int>(VI_ERROR_CONN_LOST);
        });
    }

    // The meter says what waits, and goes for good as it is asked for the readings.
    void GoneAfterItsCount(const Kind& kind) {
        const SimMeter::VendorInHandler whole = meter->vendorInHandler(kind.count);
        meter->onVendorIn(kind.count, [this, kind, whole](const VendorSetup& setup,
                                                          std::span<std::uint8_t> buffer) {
            meter->onVendorIn(kind.count, whole);
            const int received = whole(setup, buffer);
            GoneAt(kind.readings, 1, std::nullopt);
            return received;
        });
    }

    // Readings the meter has taken in the run, and those of them it still holds.
    std::int64_t Taken() {
        return ProjectType == ProjectModeScan
                   ? static_cast<std::int64_t>(runs->scan()->results().size())
                   : runs->datalog().taken();
    }
    std::int64_t InTheMeter() {
        if (ProjectType != ProjectModeScan) return runs->datalog().unread();
        std::int64_t waiting = 0;
        for (int kind = 0; kind < 4; ++kind)
            waiting += runs->scan()->waiting(kind);
        return waiting;
    }

    std::vector<SampleRecord> Ring() {
        return std::vector<SampleRecord>(SampleRing.begin(), SampleRing.begin() + SampleRingCount);
    }

    void ExpectRing(const std::vector<SampleRecord>& kept) {
        ASSERT_EQ(SampleRingCount, static_cast<std::int32_t>(kept.size()));
        for (std::size_t k = 0; k < kept.size(); ++k) {
            ASSERT_EQ(SampleRing[k].ItemCode, kept[k].ItemCode) << k;
            ASSERT_EQ(SampleRing[k].Value, kept[k].Value) << k;
            ASSERT_EQ(SampleRing[k].Time, kept[k].Time) << k;
        }
    }

    int Shown(const char* text) {
        int shown = 0;
        for (const auto& box : testenv::Ui().boxes())
            if (box.text == QString::fromUtf8(text)) ++shown;
        return shown;
    }

    // A run of the kind whose restart is refused: the meter goes for good as the end reads what
    // it counted, and is back as the restart asks whether to connect again. waiting: the
    // readings it then holds.
    void RefuseARestartForReadingsLeft(const Kind& kind, std::int64_t& waiting) {
        ASSERT_NO_FATAL_FAILURE(StartAndTick(kind, QString()));
        AtTheStop(kind, [this, &kind] { GoneAfterItsCount(kind); });
        testenv::Ui().onBox = [this](const platform::ui::ScriptedUi::Box& box) {
            if (box.text == kRetry) meter->plugIn();
        };
        testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
        if (Fast()) ExpectProgressJob();
        testenv::Ui().expectBox("Save data? ", Answer::No);
        testenv::Ui().expectBox(kRetry, Answer::Yes);
        testenv::Ui().expectBox("USB connected! ");
        Click("Start");
        testenv::Ui().onBox = nullptr;
        ASSERT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_FALSE(window->USBReadTime->isActive());
        waiting = InTheMeter();
        ASSERT_GT(waiting, 0);
        const QStringList pane = Pane().Text().split('\n');
        EXPECT_TRUE(pane.contains(kStillInMeter)) << Pane().Text().toStdString();
        ExpectToldKept(kind, waiting);
    }

    // Every read of readings the kind asks for from now on times out; returns the handler that
    // answered them, to be put back.
    SimMeter::VendorInHandler ReadsTimeOut(const Kind& kind) {
        SimMeter::VendorInHandler whole = meter->vendorInHandler(kind.readings);
        meter->onVendorIn(kind.readings, [](const VendorSetup&, std::span<std::uint8_t>) {
            return static_cast<int>(VI_ERROR_TMO);
        });
        return whole;
    }

    // The pane tells the readings the meter kept as the kind counts them. A scan's read that the
    // meter went at may have taken results out of it, which nothing tells: those are told as what
    // may not have been received, the rest as not read out.
    void ExpectToldKept(const Kind& kind, std::int64_t kept) {
        if (ProjectType == ProjectModeScan) {
            const std::int64_t unsure = Told("Readings that may not have been received: ");
            EXPECT_GT(unsure, 0);
            EXPECT_EQ(Told("Readings not read out: ") + unsure, kept)
                << Pane().Text().toStdString();
            return;
        }
        EXPECT_TRUE(Pane().Text().split('\n').contains(QString::fromUtf8(kind.lost).arg(kept)))
            << Pane().Text().toStdString();
    }

    // The meter back on the bus and connected, for the next case.
    void PlugBackIn() {
        if (meter->plugged()) return;
        testenv::Clock().advance(500);
        PlugInAndConnect();
    }

    runfixtures::ReplugClock clock;
};

// Stop reads what the meter took since the last poll. A status reply lost, or a meter that leaves
// the bus and is back within half a second as that read asks for it, is asked again, connected
// again and read on through, as the poll goes on through misses: the file then holds every
// reading the meter took, and the run says so. A meter gone for good after its last count leaves
// its readings in it; the pane counts them as the meter counted them (those of a scan's read it
// went at as what may not have been received), and the save is offered.
TEST_F(RunEndsE2e, StopReadsEveryReadingTheMeterHoldsThroughAFaultAtItsLastRequests) {
    enum class EndFault { StatusLost, BackWithinHalfASecond, GoneForGood };
    struct Case {
        const Kind& kind;
        EndFault fault;
    };
    using enum EndFault;
    const Case cases[] = {
        {kSlow10, StatusLost}, {kSlow10, BackWithinHalfASecond}, {kSlow10, GoneForGood},
        {kSlow50, StatusLost}, {kSlow50, BackWithinHalfASecond}, {kSlow50, GoneForGood},
        {kFast, StatusLost},   {kFast, BackWithinHalfASecond},   {kFast, GoneForGood},
        {kScan, StatusLost},   {kScan, BackWithinHalfASecond},   {kScan, GoneForGood},
    };
    const char* const faults[] = {"a status reply lost", "back within half a second",
                                  "gone for good"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kind.what << ", " << faults[static_cast<int>(c.fault)]);
        const QString path = testenv::TempFolder() + QStringLiteral("/end%1.csv").arg(++n);
        ASSERT_NO_FATAL_FAILURE(StartAndTick(c.kind, path));
        switch (c.fault) {
            case StatusLost:
                AtTheStop(c.kind, [this, &c] { FaultNextReply(c.kind.count, Fault::TimedOut); });
                break;
            case BackWithinHalfASecond:
                AtTheStop(c.kind, [this, &c] { GoneAt(c.kind.count, 1, 300); });
                testenv::Ui().expectBox("USB connected! ");
                break;
            case GoneForGood:
                AtTheStop(c.kind, [this, &c] { GoneAfterItsCount(c.kind); });
                break;
        }
        if (Fast()) ExpectProgressJob();
        if (c.fault != GoneForGood) testenv::Ui().expectBox(QString::fromUtf8(c.kind.cutoff));
        const Millis before = testenv::Clock().ticks();
        Click("Stop");
        // The end waits for the meter no longer than a run goes on without an answer.
        EXPECT_LT(testenv::Clock().ticks() - before, 10000);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        ASSERT_FALSE(AcquisitionRunning);

        const std::int64_t taken = Taken();
        const std::int64_t inFile = Contents(path).count("\r\n");
        ASSERT_GT(taken, 0);
        const QString told = testenv::Ui().boxes().back().text;
        if (c.fault != GoneForGood) {
            EXPECT_EQ(InTheMeter(), 0);
            if (ProjectType == ProjectModeScan)
                ExpectScanReadings();
            else
                ExpectDatalogReadings(static_cast<std::int32_t>(taken));
            EXPECT_EQ(inFile, taken);
            EXPECT_EQ(told, QString::fromUtf8(c.kind.cutoff));
            EXPECT_EQ(window->ConnectionState(), "USB connected");
        } else {
            const std::int64_t kept = InTheMeter();
            EXPECT_GT(kept, 0);
            EXPECT_EQ(told, "Save data? ");
            ExpectToldKept(c.kind, kept);
            const QString unsaved =
                QStringLiteral("Readings not in the timed-save file: %1").arg(taken - inFile);
            EXPECT_TRUE(Pane().Text().split('\n').contains(unsaved))
                << unsaved.toStdString() << " in " << Pane().Text().toStdString();
            EXPECT_TRUE(Pane().Text().split('\n').contains(kRunLeftReadings))
                << Pane().Text().toStdString();
            // Once the meter is back, a second Stop reads what it kept into the ended run.
            ASSERT_NO_FATAL_FAILURE(PlugBackIn());
            if (Fast()) ExpectProgressJob();
            Click("Stop");
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
            EXPECT_EQ(InTheMeter(), 0);
            EXPECT_TRUE(Pane().Text().contains("Readings of the ended run read from the meter: "))
                << Pane().Text().toStdString();
            EXPECT_FALSE(Pane().Text().contains(kRunLeftReadings)) << Pane().Text().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(PlugBackIn());
    }
}

// The end's own reads of a scan count as the poll's do: results of a read whose reply came short or
// whose transfer timed out after the meter sent them are lost, and the pane counts them as not
// received, truly, by the meter's next buffer status; a read the meter never took is read again,
// and a garbled status asked again, so that the run is whole and said saved.
TEST_F(RunEndsE2e, StopCountsTheScanResultsItsReadsLostAndTakesNoFaultyReplyForTheMetersWord) {
    struct Case {
        const char* what;
        std::uint8_t request;
        Fault fault;
        std::size_t keep;  // records a cut reply keeps
        bool lost;
    };
    const Case cases[] = {
        {"a read cut short", 11, Fault::Cut, 3, true},
        {"a read lost after it was sent", 11, Fault::Lost, 0, true},
        {"a read failed before the meter took it", 11, Fault::TimedOut, 0, false},
        {"a garbled buffer status", 9, Fault::Garbled, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testenv::TempFolder() + QStringLiteral("/scanend%1.csv").arg(++n);
        ASSERT_NO_FATAL_FAILURE(StartAndTick(kScan, path));
        AtTheStop(kScan, [this, &c] { FaultNextReply(c.request, c.fault, 16 * c.keep); });
        if (!c.lost) testenv::Ui().expectBox(QString::fromUtf8(kScan.cutoff));
        const int before = faulted;
        Click("Stop");
        ASSERT_EQ(faulted, before + 1);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        ASSERT_FALSE(AcquisitionRunning);

        const std::int64_t taken = Taken();
        const std::int64_t inFile = Contents(path).count("\r\n");
        EXPECT_EQ(InTheMeter(), 0);
        EXPECT_FALSE(Pane().Text().contains("Readings not read out"))
            << Pane().Text().toStdString();
        if (!c.lost) {
            ExpectScanReadings();
            EXPECT_EQ(inFile, taken);
            continue;
        }
        ExpectResultsLostOnTheirWay(c.keep, taken, inFile);
    }
}

// A restart ends the running run as Stop does, through a meter that leaves the bus and is back
// within half a second as the end asks what waits: every reading of the ended run is read and in
// its file before the new run starts and empties the meter.
TEST_F(RunEndsE2e, ARestartReadsTheEndedRunWholeThroughAMeterBackSoonAndStartsTheNewRun) {
    int n = 0;
    for (const Kind& kind : {kSlow50, kFast, kScan}) {
        SCOPED_TRACE(kind.what);
        const QString path = testenv::TempFolder() + QStringLiteral("/restart%1.csv").arg(++n);
        ASSERT_NO_FATAL_FAILURE(StartAndTick(kind, path));
        AtTheStop(kind, [this, &kind] { GoneAt(kind.count, 1, 300); });
        // What the ended run left, as its end tells that its readings have been saved.
        std::int64_t taken = -1, inMeter = -1, inFile = -1;
        testenv::Ui().onBox = [&](const platform::ui::ScriptedUi::Box& box) {
            if (box.text != QString::fromUtf8(kind.cutoff)) return;
            taken = Taken();
            inMeter = InTheMeter();
            inFile = Contents(path).count("\r\n");
        };
        testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
        testenv::Ui().expectBox("USB connected! ");
        if (Fast()) ExpectProgressJob();
        testenv::Ui().expectBox(QString::fromUtf8(kind.cutoff));
        Click("Start");
        testenv::Ui().onBox = nullptr;
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_GT(taken, 0);
        EXPECT_EQ(inMeter, 0);
        EXPECT_EQ(inFile, taken);
        EXPECT_TRUE(AcquisitionRunning);
        EXPECT_TRUE(window->USBReadTime->isActive());

        if (Fast()) ExpectProgressJob();
        testenv::Ui().expectBox(QString::fromUtf8(kind.cutoff));
        Click("Stop");
        ASSERT_EQ(testenv::Ui().pendingExpectations(), 0);
    }
}

// A restart whose meter goes after the ended run's last request (while its save is asked, or as a
// fast run's read-out asks for its readings) ends there as one whose stop finds the meter gone:
// the ended run's readings stay in the program, the user is asked once whether to connect again,
// and the pane says that the new run did not start.
TEST_F(RunEndsE2e, ARestartWhoseMeterGoesAfterTheEndedRunsLastRequestKeepsItsReadings) {
    struct Case {
        const Kind& kind;
        bool atReadOut;  // else while the save is asked
    };
    const Case cases[] = {
        {kSlow10, false}, {kSlow50, false}, {kFast, false}, {kFast, true}, {kScan, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kind.what << (c.atReadOut ? ", gone at its read-out" : ""));
        ASSERT_NO_FATAL_FAILURE(StartAndTick(c.kind, QString()));
        if (c.atReadOut) GoneAt(16, 2, std::nullopt);
        std::vector<SampleRecord> kept;
        testenv::Ui().onBox = [&](const platform::ui::ScriptedUi::Box& box) {
            if (box.text != "Save data? ") return;
            kept = Ring();
            meter->unplug();
        };
        testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
        if (Fast()) ExpectProgressJob();
        testenv::Ui().expectBox("Save data? ", Answer::No);
        testenv::Ui().expectBox(kRetry, Answer::No);
        const int retries = Shown(kRetry);
        Click("Start");
        testenv::Ui().onBox = nullptr;
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(Shown(kRetry) - retries, 1);
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_FALSE(window->USBReadTime->isActive());
        EXPECT_FALSE(window->TimerSaveTimer->isActive());
        ASSERT_FALSE(kept.empty());
        ExpectRing(kept);
        EXPECT_TRUE(Pane().Text().split('\n').contains(kNotStarted)) << Pane().Text().toStdString();
        ASSERT_NO_FATAL_FAILURE(PlugBackIn());
        if (c.atReadOut) {
            // What the read-out could not read waits in the meter: Stop reads it.
            ExpectProgressJob();
            Click("Stop");
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        }
    }
}

// A restart whose stop the meter took though both its replies were lost has read the ended run
// whole: the meter's count says it holds nothing more, and the new run starts.
TEST_F(RunEndsE2e, ARestartWhoseStopRepliesWereLostStartsTheNewRunOnceTheMeterCountsNoneLeft) {
    int n = 0;
    for (const Kind& kind : {kSlow50, kFast, kScan}) {
        SCOPED_TRACE(kind.what);
        const QString path = testenv::TempFolder() + QStringLiteral("/lost%1.csv").arg(++n);
        ASSERT_NO_FATAL_FAILURE(StartAndTick(kind, path));
        const SimMeter::VendorOutHandler whole = meter->vendorOutHandler(kind.stop);
        auto lost = std::make_shared<int>(0);
        meter->onVendorOut(kind.stop,
                           [this, kind, whole, lost](const VendorSetup& setup,
                                                     std::span<const std::uint8_t> data) {
                               // The meter takes every stop; only the replies are lost.
                               whole(setup, data);
                               if (++*lost < 2) return static_cast<ViStatus>(VI_ERROR_TMO);
                               meter->onVendorOut(kind.stop, whole);
                               return static_cast<ViStatus>(VI_ERROR_TMO);
                           });
        testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
        testenv::Ui().expectBox("USB connected! ");
        if (Fast()) ExpectProgressJob();
        testenv::Ui().expectBox(QString::fromUtf8(kind.cutoff));
        Click("Start");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_TRUE(AcquisitionRunning);
        EXPECT_FALSE(Pane().Text().split('\n').contains(kStillInMeter))
            << Pane().Text().toStdString();

        if (Fast()) ExpectProgressJob();
        testenv::Ui().expectBox(QString::fromUtf8(kind.cutoff));
        Click("Stop");
        ASSERT_EQ(testenv::Ui().pendingExpectations(), 0);
    }
}

// The new run of a restart would empty the meter. While the ended run's readings wait in it
// unread (the meter gone at the end's reads, and connected again only when the restart asks),
// the new run does not start, and the pane keeps what the end told of them. The next Stop, or
// Start, reads them into the ended run as its end reads, tells how many came and offers the
// save of the run, then whole; a Start then starts the new run.
TEST_F(RunEndsE2e, ARestartWaitsForTheEndedRunsReadingsLeftInTheMeterWhichTheNextClickReads) {
    for (const Kind& kind : {kSlow50, kFast, kScan}) {
        for (const char* next : {"Stop", "Start"}) {
            SCOPED_TRACE(testing::Message() << kind.what << ", then " << next);
            std::int64_t waiting = 0;
            ASSERT_NO_FATAL_FAILURE(RefuseARestartForReadingsLeft(kind, waiting));
            const std::int64_t taken = Taken();

            bool saveOffered = false;
            testenv::Ui().onBox = [&](const platform::ui::ScriptedUi::Box& box) {
                if (box.text != "Save data? ") return;
                saveOffered = true;
                EXPECT_EQ(InTheMeter(), 0);
                if (ProjectType == ProjectModeScan)
                    ExpectScanReadings();
                else
                    ExpectDatalogReadings(static_cast<std::int32_t>(taken));
            };
            if (Fast()) ExpectProgressJob();
            testenv::Ui().expectBox("Save data? ", Answer::No);
            Click(next);
            testenv::Ui().onBox = nullptr;
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
            EXPECT_TRUE(saveOffered);
            const QString read =
                QStringLiteral("Readings of the ended run read from the meter: %1").arg(waiting);
            const QStringList pane = Pane().Text().split('\n');
            ASSERT_TRUE(pane.contains(read)) << Pane().Text().toStdString();
            // What the click tells of the run, above that line, counts none of them as missing.
            for (const QString& line : pane.mid(0, pane.indexOf(read)))
                EXPECT_FALSE(line.startsWith("Readings not")) << line.toStdString();
            EXPECT_EQ(AcquisitionRunning != 0, QString(next) == "Start");
            if (AcquisitionRunning) {
                if (Fast()) ExpectProgressJob();
                Click("Stop");
                EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
            }
        }
    }
}

// Readings left in the meter that the next Start still cannot read are let go only when the user
// says so: No starts nothing and leaves them in the meter, Yes starts the new run.
TEST_F(RunEndsE2e, AStartLetsReadingsTheMeterStillCannotGiveGoOnlyWhenTheUserSaysSo) {
    constexpr char kLetGo[] =
        "Readings of the ended run are still in the meter and could not be "
        "read. Start anyway and let them go?";
    for (const Kind& kind : {kSlow50, kFast, kScan}) {
        SCOPED_TRACE(kind.what);
        std::int64_t waiting = 0;
        ASSERT_NO_FATAL_FAILURE(RefuseARestartForReadingsLeft(kind, waiting));
        const SimMeter::VendorInHandler whole = ReadsTimeOut(kind);
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            if (Fast()) ExpectProgressJob();
            testenv::Ui().expectBox(kLetGo, answer);
            Click("Start");
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
            EXPECT_EQ(AcquisitionRunning != 0, answer == Answer::Yes);
            if (answer == Answer::No) {
                EXPECT_EQ(InTheMeter(), waiting);
            }
        }
        EXPECT_EQ(testenv::Ui().boxes().back().title, "Warnning");
        meter->onVendorIn(kind.readings, whole);
        if (Fast()) ExpectProgressJob();
        Click("Stop");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    }
}

// Readings an ended run left in the meter are its own: read after other settings came into
// force (the datalog settings, or another project opened, of another function, range, rate and
// task table), they are converted, timed and counted with the ended run's function, range and
// rate, and stored as that run's readings.
TEST_F(RunEndsE2e, ReadingsLeftInTheMeterAreReadWithTheEndedRunsOwnSettings) {
    for (const Kind& kind : {kSlow50, kFast, kScan}) {
        SCOPED_TRACE(kind.what);
        std::int64_t waiting = 0;
        ASSERT_NO_FATAL_FAILURE(RefuseARestartForReadingsLeft(kind, waiting));
        const std::int64_t taken = Taken();
        ProjectType = kind.rate < 0 ? ProjectModeDatalog : ProjectModeScan;
        DataLogConfig.MeasFunc = Func2WR;
        DataLogConfig.Range = 4;
        DataLogConfig.RateIndex = kind.rate == 9 ? 4 : 10;
        TaskCount.fill(0);
        if (kind.rate == 9) ExpectProgressJob();
        testenv::Ui().expectBox("Save data? ", Answer::No);
        Click("Stop");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(InTheMeter(), 0);
        if (kind.rate < 0)
            ExpectScanReadings();
        else
            ExpectDatalogReadings(static_cast<std::int32_t>(taken));
        EXPECT_TRUE(Pane().Text().contains(
            QStringLiteral("Readings of the ended run read from the meter: %1").arg(waiting)))
            << Pane().Text().toStdString();
    }
}

// Closing the window reads what the meter still holds of the ended run, as Start does, and offers
// its save; readings that still cannot be read are let go only when the user says so: No keeps the
// window open with them in the meter.
TEST_F(RunEndsE2e, ClosingTheWindowReadsReadingsLeftInTheMeterAndAsksBeforeLettingThemGo) {
    constexpr char kLetGo[] =
        "Readings of the ended run are still in the meter and could not be read. Close anyway and "
        "let them go?";
    window->show();
    for (const Kind& kind : {kSlow50, kFast, kScan}) {
        SCOPED_TRACE(kind.what);
        std::int64_t waiting = 0;
        ASSERT_NO_FATAL_FAILURE(RefuseARestartForReadingsLeft(kind, waiting));
        const SimMeter::VendorInHandler whole = ReadsTimeOut(kind);
        if (Fast()) ExpectProgressJob();
        testenv::Ui().expectBox(kLetGo, Answer::No);
        EXPECT_FALSE(window->close());
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(InTheMeter(), waiting);
        meter->onVendorIn(kind.readings, whole);
        if (Fast()) ExpectProgressJob();
        Click("Stop");
        EXPECT_EQ(InTheMeter(), 0);
    }

    // A meter that answers gives them up at the close, which offers their save and closes.
    std::int64_t waiting = 0;
    ASSERT_NO_FATAL_FAILURE(RefuseARestartForReadingsLeft(kSlow50, waiting));
    const std::int64_t taken = Taken();
    bool offered = false;
    testenv::Ui().onBox = [&](const platform::ui::ScriptedUi::Box& box) {
        if (box.text != "Save data? ") return;
        offered = true;
        ExpectDatalogReadings(static_cast<std::int32_t>(taken));
    };
    testenv::Ui().expectBox("Save data? ", Answer::No);
    EXPECT_TRUE(window->close());
    testenv::Ui().onBox = nullptr;
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_TRUE(offered);
    EXPECT_EQ(InTheMeter(), 0);
}

// One reply at the end that says the meter holds nothing more, or that its run has ended, where
// it still holds readings or runs on (a garbled reply within what the meter may say), cannot end
// the reads: Stop reads until the meter says twice that nothing waits, and a run ended on its
// status reads what the meter took up to the stop. The file then holds every reading, and the run
// is said saved.
TEST_F(RunEndsE2e, OneReplySayingNothingWaitsOrTheRunEndedLeavesNothingInTheMeter) {
    struct Case {
        const char* what;
        const Kind& kind;
        bool byStatus;  // the run ends on one status saying no datalog runs, else by Stop
    };
    const Kind slow1{.what = "1 a second", .rate = 4, .ticks = 30};
    const Case cases[] = {
        {"a count of none at Stop", kSlow10, false},
        {"a buffer status of none at Stop", kScan, false},
        // At one reading a second most polls find none waiting, and ask the status.
        {"a status of no datalog running", slow1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testenv::TempFolder() + QStringLiteral("/none%1.csv").arg(++n);
        ASSERT_NO_FATAL_FAILURE(StartAndTick(c.kind, path));
        ASSERT_GT(InTheMeter(), 0);
        if (c.byStatus) {
            // One status reply says no datalog runs; the meter's run goes on until the stop.
            const SimMeter::VendorInHandler whole = meter->vendorInHandler(12);
            meter->onVendorIn(
                12, [this, whole](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
                    meter->onVendorIn(12, whole);
                    const int filled = whole(setup, buffer);
                    buffer[0] = 1;
                    return filled;
                });
            testenv::Ui().expectBox("Data have been saved!");
            for (int k = 0; k < 30 && AcquisitionRunning; ++k)
                Tick();
        } else {
            if (c.kind.rate < 0) {
                for (int kind = 0; kind < 4; ++kind)
                    runs->scan()->overrideNextWaiting(kind, 0);
            } else {
                runs->datalog().overrideNextCount(0);
            }
            testenv::Ui().expectBox(QString::fromUtf8(c.kind.cutoff));
            Click("Stop");
        }
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        ASSERT_FALSE(AcquisitionRunning);
        EXPECT_EQ(InTheMeter(), 0);
        EXPECT_EQ(Contents(path).count("\r\n"), Taken());
        if (c.kind.rate < 0)
            ExpectScanReadings();
        else
            ExpectDatalogReadings(static_cast<std::int32_t>(Taken()));
    }
}

}  // namespace
