// Starts against the simulated QT7700 on the virtual clock, with the meter faltering at the
// start's own requests: a run shows as running only on the meter's word, and a start that did
// not start says so, keeps the ended run's readings and leaves nothing going in the meter.

#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "logger/views/MsgFrm.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using platform::meter::SimDatalog;
using platform::meter::SimMeter;
using platform::meter::VendorSetup;
using platform::ui::Answer;

namespace {

constexpr char kRetry[] = "USB can not connect，retry? ";
constexpr char kNotConnected[] = "The meter is not connected: the new run did not start!";
constexpr char kNotTaken[] = "The meter did not take the start: the new run did not start!";

// How one request of a start goes wrong.
enum class StartFault {
    LostBeforeTaken,  // it times out before the meter takes it
    NeverTaken,       // it and every one of its number after it time out before the meter
    TakenThenLost,    // the meter takes it, and its reply times out
    BusReset,         // the meter leaves the bus as it comes, and is back 0.3 s later
    GoneForGood,      // the meter leaves the bus as it comes
};

class RunStartsE2e : public runfixtures::RunWindowTest {
protected:
    void SetUp() override {
        RunWindowTest::SetUp();
        clock.meter = meter;
        platform::time::setClock(&clock);
        ProjectOpen = FlagTrue;
        SetUpHandlers();
    }
    void TearDown() override {
        platform::time::setClock(&platform::time::virtualClock());
        RunWindowTest::TearDown();
    }

    MsgFrm& Pane() { return *window->msgFrm(); }
    bool PaneSays(const char* line) { return Pane().Text().split('\n').contains(line); }

    // A run of ten readings a second, or a scan of ten results a second, running for two
    // seconds.
    void StartRunning(bool scan) {
        if (scan) {
            TenResultsASecondScan();
        } else {
            Datalog(5, StopInfinite, 0);
        }
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        for (int k = 0; k < 20; ++k)
            Tick();
        ASSERT_GT(SampleRingCount, 0);
    }

    // The next request number request goes wrong as fault says.
    void FaultNext(std::uint8_t request, StartFault fault) {
        const auto wrong = [this, fault](const std::function<int()>& take) {
            switch (fault) {
                case StartFault::LostBeforeTaken:
                case StartFault::NeverTaken:
                    break;
                case StartFault::TakenThenLost:
                    take();
                    break;
                case StartFault::BusReset:
                    clock.backAt = testenv::Clock().ticks() + 300;
                    meter->unplug();
                    return static_cast<int>(VI_ERROR_CONN_LOST);
                case StartFault::GoneForGood:
                    meter->unplug();
                    return static_cast<int>(VI_ERROR_CONN_LOST);
            }
            return static_cast<int>(VI_ERROR_TMO);
        };
        const bool again = fault == StartFault::NeverTaken;
        if (const SimMeter::VendorInHandler whole = meter->vendorInHandler(request)) {
            meter->onVendorIn(request, [this, request, whole, wrong, again](
                                           const VendorSetup& setup, std::span<std::uint8_t> buf) {
                if (!again) meter->onVendorIn(request, whole);
                return wrong([&] { return whole(setup, buf); });
            });
            return;
        }
        const SimMeter::VendorOutHandler whole = meter->vendorOutHandler(request);
        meter->onVendorOut(
            request, [this, request, whole, wrong, again](const VendorSetup& setup,
                                                          std::span<const std::uint8_t> data) {
                if (!again) meter->onVendorOut(request, whole);
                return static_cast<ViStatus>(
                    wrong([&] { return static_cast<int>(whole(setup, data)); }));
            });
    }

    // Puts back every request handler the faults replaced.
    void HealMeter() {
        for (const auto& [request, whole] : inHandlers)
            meter->onVendorIn(request, whole);
        for (const auto& [request, whole] : outHandlers)
            meter->onVendorOut(request, whole);
    }

    void SetUpHandlers() {
        for (const std::uint8_t request : {12, 14, 32, 34})
            inHandlers[request] = meter->vendorInHandler(request);
        for (const std::uint8_t request : {3, 4, 5, 6, 13, 15, 17, 33, 35})
            outHandlers[request] = meter->vendorOutHandler(request);
    }

    std::map<std::uint8_t, SimMeter::VendorInHandler> inHandlers;
    std::map<std::uint8_t, SimMeter::VendorOutHandler> outHandlers;
    runfixtures::ReplugClock clock;
};

// A restart whose new run meets a fault in its start: a request lost before the meter took it
// (once, or every time it is sent), one whose reply was lost after the meter took it, a meter that
// left the bus and is back a moment later, or gone for good. Every write of the start has its
// status read: one the meter did not take is sent again, and a start not known either way is asked
// again, on a connection that works, until the meter's word is known. Where the meter took every
// step, the run runs and reads all it takes; otherwise the pane says the new run did not start,
// the ended run's readings stay, and the meter, where it can be reached, runs nothing and is not
// left armed.
TEST_F(RunStartsE2e, ARunRunsOnlyOnTheMetersWordAndEveryStartThatDidNotStartSaysSo) {
    using enum StartFault;
    struct Case {
        const char* what;
        bool scan;
        std::uint8_t request;
        StartFault fault;
        bool starts;
    };
    const Case cases[] = {
        {"settings write lost", false, 13, LostBeforeTaken, true},
        {"settings write never taken", false, 13, NeverTaken, false},
        {"arm lost", false, 33, LostBeforeTaken, true},
        {"arm never taken", false, 33, NeverTaken, false},
        {"one busy read lost", false, 34, LostBeforeTaken, true},
        {"commit lost", false, 17, LostBeforeTaken, true},
        {"commit never taken", false, 17, NeverTaken, false},
        {"start lost", false, 35, LostBeforeTaken, true},
        {"start never taken", false, 35, NeverTaken, false},
        {"the start's reply lost", false, 35, TakenThenLost, true},
        {"the start's ask lost", false, 12, LostBeforeTaken, true},
        {"bus reset at the settings", false, 13, BusReset, true},
        {"bus reset at the arm", false, 33, BusReset, true},
        {"bus reset at a busy read", false, 34, BusReset, true},
        {"bus reset at the commit", false, 17, BusReset, true},
        {"bus reset at the start", false, 35, BusReset, true},
        {"bus reset at the start's ask", false, 12, BusReset, true},
        {"gone at the arm", false, 33, GoneForGood, false},
        {"scan table lost", true, 3, LostBeforeTaken, true},
        {"scan table never taken", true, 3, NeverTaken, false},
        {"scan start lost", true, 4, LostBeforeTaken, true},
        {"scan start never taken", true, 4, NeverTaken, false},
        {"the scan start's reply lost", true, 4, TakenThenLost, true},
        {"bus reset at the scan start's ask", true, 32, BusReset, true},
        {"gone at the scan start", true, 4, GoneForGood, false},
        // Last: the meter runs the new datalog, out of the program's reach until it is back.
        {"gone at the start's ask", false, 12, GoneForGood, false},
    };
    testenv::Ui().allowBox("USB connected! ");
    testenv::Ui().allowBox(kRetry, Answer::Yes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartRunning(c.scan));
        Pane().Clear();
        // The fault comes with the new run's start, not at the ended run's reads: from its first
        // configuration write on.
        const std::uint8_t first = c.scan ? 6 : 13;
        if (c.request == first) {
            FaultNext(c.request, c.fault);
        } else {
            const SimMeter::VendorOutHandler whole = meter->vendorOutHandler(first);
            meter->onVendorOut(first, [&, whole, first](const VendorSetup& setup,
                                                        std::span<const std::uint8_t> data) {
                meter->onVendorOut(first, whole);
                const ViStatus status = whole(setup, data);
                FaultNext(c.request, c.fault);
                return status;
            });
        }
        const bool gone = c.fault == GoneForGood;
        testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
        if (gone) testenv::Ui().expectBox(kRetry, Answer::No);
        // The ended run's readings as its end offers them; the meter back, unless gone, when the
        // question whether to connect again comes.
        std::vector<SampleRecord> kept;
        testenv::Ui().onBox = [&, gone](const platform::ui::ScriptedUi::Box& box) {
            if (box.text == "Save data? ")
                kept.assign(SampleRing.begin(), SampleRing.begin() + SampleRingCount);
            if (box.text == kRetry && !gone) meter->plugIn();
        };
        Click("Start");
        testenv::Ui().onBox = nullptr;
        HealMeter();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        const bool connected = window->ConnectionState() == "USB connected";
        EXPECT_EQ(connected, !gone);

        if (c.starts) {
            EXPECT_TRUE(AcquisitionRunning);
            EXPECT_FALSE(PaneSays(kNotTaken)) << Pane().Text().toStdString();
            for (int k = 0; k < 20; ++k)
                Tick();
            Click("Stop");
            if (c.scan)
                ExpectScanReadings();
            else
                ExpectDatalogReadings(static_cast<std::int32_t>(runs->datalog().taken()));
            continue;
        }
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_FALSE(window->USBReadTime->isActive());
        EXPECT_FALSE(window->TimerSaveTimer->isActive());
        EXPECT_TRUE(PaneSays(connected ? kNotTaken : kNotConnected)) << Pane().Text().toStdString();
        ASSERT_FALSE(kept.empty());
        ASSERT_EQ(SampleRingCount, static_cast<std::int32_t>(kept.size()));
        for (std::size_t k = 0; k < kept.size(); ++k) {
            ASSERT_EQ(SampleRing[k].ItemCode, kept[k].ItemCode) << k;
            ASSERT_EQ(SampleRing[k].Value, kept[k].Value) << k;
            ASSERT_EQ(SampleRing[k].Time, kept[k].Time) << k;
        }
        if (connected) {
            const SimDatalog::Phase phase = runs->datalog().phase();
            EXPECT_TRUE(phase == SimDatalog::Phase::Idle || phase == SimDatalog::Phase::Ended)
                << static_cast<int>(phase);
            EXPECT_FALSE(runs->scan()->running());
        } else {
            ASSERT_NO_FATAL_FAILURE(PlugInAndConnect());
        }
    }
}

// A restart whose meter is pulled while its question is up, answered Yes and then No to the
// question whether to connect again: the running run has lost its meter too and ends as its own
// end would, and the pane then says, in the user's language, that the new run did not start. The
// line stays in sight: no run runs whose status would replace it.
TEST_F(RunStartsE2e, ARestartWhoseMeterIsPulledWhileItAsksSaysTheNewRunDidNotStart) {
    testenv::Ui().allowBox("是否保存数据？", Answer::No);
    for (const bool scan : {true, false}) {
        for (const std::uint8_t language : {1, 0}) {
            SCOPED_TRACE(testing::Message()
                         << (scan ? "scan" : "datalog") << ", language " << int{language});
            ASSERT_NO_FATAL_FAILURE(StartRunning(scan));
            LanguageIndex = language;
            testenv::Ui().onBox = [this](const platform::ui::ScriptedUi::Box& box) {
                if (box.text.contains("Restart?") || box.text.contains("重新开始")) meter->unplug();
            };
            testenv::Ui().expectBox(
                language == 1 ? "Item is running!Restart? " : "任务正在运行！是否重新开始？",
                Answer::Yes);
            testenv::Ui().expectBox(language == 1 ? kRetry : "USB无法连接，是否重试？", Answer::No);
            Click("Start");
            testenv::Ui().onBox = nullptr;
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
            EXPECT_FALSE(AcquisitionRunning);
            EXPECT_FALSE(window->USBReadTime->isActive());
            const QString notStarted = language == 1
                                           ? QString::fromUtf8(kNotConnected)
                                           : QStringLiteral("万用表未连接，新的运行未开始！");
            EXPECT_TRUE(Pane().Text().startsWith(notStarted + '\n')) << Pane().Text().toStdString();
            for (int k = 0; k < 15; ++k)
                Tick();
            EXPECT_TRUE(Pane().Text().startsWith(notStarted + '\n')) << Pane().Text().toStdString();
            LanguageIndex = 1;
            ASSERT_NO_FATAL_FAILURE(PlugInAndConnect());
        }
    }
}

// Only the arm drops what the meter holds of an earlier run, so readings it holds are no sign of
// a start whose arm it never took: a datalog started at the meter's front panel has taken
// readings, and the arm of the program's start never gets through. The start is told as one the
// meter did not take, and none of those readings is read as the new run's.
TEST_F(RunStartsE2e, AStartWhoseArmTheMeterNeverTookIsNotTakenForStartedByAnEarlierRunsReadings) {
    runs->datalog().startFromFrontPanel();
    testenv::Clock().advance(5000);
    ASSERT_GT(runs->datalog().unread(), 0);
    Datalog(5, StopInfinite, 0);
    FaultNext(33, StartFault::NeverTaken);
    testenv::Ui().allowBox("USB connected! ");
    Click("Start");
    HealMeter();
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_FALSE(window->USBReadTime->isActive());
    EXPECT_TRUE(PaneSays(kNotTaken)) << Pane().Text().toStdString();
    EXPECT_EQ(SampleRingCount, 0);
    EXPECT_EQ(runs->datalog().unread(), runs->datalog().taken());
}

// The meter logs in the function and range of the last measure line it took. A measure line lost
// on its way goes again, and the run logs in the project's function and range, not in those of
// the run before.
TEST_F(RunStartsE2e, AMeasureLineTheMeterDidNotTakeGoesAgainAndTheRunLogsInTheProjectsFunction) {
    Datalog(5, StopCount, 10, Func2WR, 3);
    Click("Start");
    TickWhileRunning(100);
    ASSERT_FALSE(AcquisitionRunning);
    ASSERT_EQ(runs->datalog().function(), platform::meter::Func2Wr);

    Datalog(5, StopCount, 20, FuncDCV, 1);
    // The function line reaches the meter; the measure line after it is lost on its way.
    meter->onCommand(":FUNCtion:VOLTage:DC", [this](const std::string&) {
        meter->failNextOperations(1);
        return std::optional<std::string>();
    });
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    EXPECT_EQ(runs->datalog().function(), platform::meter::FuncDcv);
    EXPECT_EQ(runs->datalog().range(), 1);
    TickWhileRunning(100);
    ExpectDatalogReadings(20);
}

// A scan table the meter did not take goes again: the meter runs the tasks of every kind, and a
// table that never gets through ends the start, told as one the meter did not take.
TEST_F(RunStartsE2e, AScanTableTheMeterDidNotTakeGoesAgainAndEveryKindRuns) {
    ScanProject();
    for (const std::int16_t kind : {KindAuto, KindManual, KindExt, KindTimer})
        AddTask(kind, static_cast<std::int16_t>(kind + 1), FuncDCV, 1, 1);
    for (const int lostTimes : {1, 3}) {
        SCOPED_TRACE(lostTimes);
        // The Timer table, the second of the five writes, is lost on its way lostTimes times.
        const SimMeter::VendorOutHandler whole = meter->vendorOutHandler(3);
        auto lost = std::make_shared<int>(0);
        meter->onVendorOut(3, [whole, lost, lostTimes](const VendorSetup& setup,
                                                       std::span<const std::uint8_t> data) {
            if (setup.index == 2 && (*lost)++ < lostTimes)
                return static_cast<ViStatus>(VI_ERROR_TMO);
            return whole(setup, data);
        });
        testenv::Ui().allowBox("USB connected! ");
        Click("Start");
        HealMeter();
        if (lostTimes == 1) {
            ASSERT_TRUE(AcquisitionRunning);
            for (int kind = 0; kind < 4; ++kind)
                EXPECT_EQ(runs->scan()->tables().tasks[kind].size(), 1u) << kind;
            Click("Stop");
        } else {
            EXPECT_FALSE(AcquisitionRunning);
            EXPECT_TRUE(PaneSays(kNotTaken)) << Pane().Text().toStdString();
            EXPECT_FALSE(runs->scan()->running());
        }
    }
}

// A scan start the meter answers but does not run: the meter's scan state tells, and the start is
// told as one the meter did not take; the ended run's readings stay.
TEST_F(RunStartsE2e, AScanStartTheMeterAnswersButDoesNotRunIsToldAsNotTaken) {
    ASSERT_NO_FATAL_FAILURE(StartRunning(true));
    meter->onVendorOut(4, [](const VendorSetup&, std::span<const std::uint8_t>) {
        return static_cast<ViStatus>(VI_SUCCESS);
    });
    std::vector<SampleRecord> kept;
    testenv::Ui().onBox = [&](const platform::ui::ScriptedUi::Box& box) {
        if (box.text == "Save data? ")
            kept.assign(SampleRing.begin(), SampleRing.begin() + SampleRingCount);
    };
    testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
    Click("Start");
    testenv::Ui().onBox = nullptr;
    HealMeter();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_FALSE(window->USBReadTime->isActive());
    EXPECT_TRUE(PaneSays(kNotTaken)) << Pane().Text().toStdString();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(SampleRingCount, static_cast<std::int32_t>(kept.size()));
}

// What a start that did not start told stays in sight until the next status, in both languages,
// and never under the status of the run a later start starts.
TEST_F(RunStartsE2e, WhatAStartThatDidNotStartToldGoesWithTheNextRunsStatus) {
    testenv::Ui().allowBox("USB connected! ");
    testenv::Ui().allowBox("USB已连接！");
    testenv::Ui().allowBox("是否保存数据？", Answer::No);
    for (const std::uint8_t language : {1, 0}) {
        SCOPED_TRACE(int{language});
        LanguageIndex = language;
        const QString notTaken = language == 1
                                     ? QString::fromUtf8(kNotTaken)
                                     : QStringLiteral("万用表未接受启动，新的运行未开始！");
        Datalog(5, StopInfinite, 0);
        FaultNext(33, StartFault::NeverTaken);
        Click("Start");
        HealMeter();
        ASSERT_FALSE(AcquisitionRunning);
        EXPECT_TRUE(Pane().Text().startsWith(notTaken)) << Pane().Text().toStdString();

        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        for (int k = 0; k < 25; ++k)
            Tick();
        EXPECT_FALSE(Pane().Text().contains(notTaken)) << Pane().Text().toStdString();
        Click("Stop");
        LanguageIndex = 1;
    }
}

}  // namespace
