// The run toolbar on a simulated QT7700: what Start refuses, the restart question, the datalog
// start handshake, timed saving at Start, Stop and Single, and the poll's guard.

#include "logger/app/frmMain.h"
#include "logger/core/AcquisitionPoll.h"
#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "logger/views/MsgFrm.h"
#include "logger/views/TextFrm.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>

using platform::meter::VendorSetup;
using platform::ui::Answer;
using platform::ui::Icon;

namespace {

// Returns the number of entries as an int, so it compares with the plain int counts used in the
// expectations without a signed or unsigned mismatch.
int Count(const std::vector<int>& requests) {
    return static_cast<int>(requests.size());
}

class RunControlTest : public runfixtures::RunWindowTest {
protected:
    // A scan project of one Auto task on channel 1.
    void ScanProject() {
        // One Auto task and no others, so TotalTaskCount matches the sum of TaskCount. Two samples
        // at an interval of 1 keep a scan short enough for the tick loops.
        ProjectType = ProjectModeScan;
        TaskCount = {1, 0, 0, 0, 0};
        TotalTaskCount = 1;
        Tasks[KindAuto][0] = {FlagTrue, 0, 1, FuncDCV, 0, 0, KindAuto, {}, 0};
        Tasks[KindAuto][0].Params.SampleCount = 2;
        Tasks[KindAuto][0].Params.SampleInterval = 1;
    }

    // Lengths yields one entry per logged vendor request with that code, so the count of entries
    // is how many times the request went out.
    int Requests(int request) { return Count(runfixtures::Lengths(*meter, request)); }
};

TEST_F(RunControlTest, StartStopAndSingleNeedAProjectAndClockDoesNot) {
    ProjectOpen = FlagFalse;
    // Each of the three buttons must show the same warning. Because expectBox is set before every
    // click, a missing box leaves pendingExpectations above zero.
    for (const char* key : {"Start", "Stop", "Single"}) {
        SCOPED_TRACE(key);
        testenv::Ui().expectBox("There is no project!");
        Click(key);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(testenv::Ui().boxes().back().title, "Warnning");
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
    }
    // None of the three refused buttons reached the meter, so the log holds no requests with codes
    // 13, 7 or 15.
    EXPECT_EQ(Requests(13) + Requests(7) + Requests(15), 0);

    testenv::Ui().expectBox("Instrument Time is the same as PC's!");
    Click("Clock");
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Clock");
    // Clock works without an open project: one request 1 of 300 bytes and one request 2 of 8
    // bytes.
    EXPECT_EQ(runfixtures::Lengths(*meter, 1), (std::vector<int>{300}));
    EXPECT_EQ(runfixtures::Lengths(*meter, 2), (std::vector<int>{8}));

    // Once request 2 fails, the same button must report that setting the time failed.
    meter->onVendorOut(2, [](const auto&, auto) { return VI_ERROR_IO; });
    testenv::Ui().expectBox("Instrument Time set Unsuccessful!");
    Click("Clock");

    // The box count is taken before the click, so the check after it proves that an unknown button
    // shows nothing and sends nothing.
    const std::size_t boxes = testenv::Ui().boxes().size();
    meter->clearLog();
    Click("Other");
    EXPECT_EQ(testenv::Ui().boxes().size(), boxes);
    EXPECT_TRUE(meter->vendorRequests().empty());
}

TEST_F(RunControlTest, StartRefusesWhatTheMeterCannotRun) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* box;
    };
    // Each case breaks exactly one condition on top of the state left by the previous case's
    // reset.
    const Case cases[] = {
        {"a QT7O58, before any other check",
         [&] {
             ProjectOpen = FlagFalse;
             InstrumentTypeText = "QT7O58";
         },
         "The device QT7758 can not be supported!"},
        {"a scan on a meter without the scanner card",
         [&] {
             ScanProject();
             DeviceModel = 1;
         },
         "This DMM type can not support scan!"},
        {"a scan while a datalog runs from the front panel",
         [&] {
             ScanProject();
             runs->datalog().startFromFrontPanel();
         },
         "You must stop datalog task from the DMM front panel before start current task !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // The log is cleared after arranging, so Requests(2) only counts what the refused Start
        // sends.
        meter->clearLog();
        testenv::Ui().expectBox(c.box);
        Click("Start");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(Requests(2), 0);
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_FALSE(window->USBReadTime->isActive());
        // These lines restore a supported meter, model 3 and an open project, so the next case
        // fails only on the condition it arranges.
        InstrumentTypeText = "QT7764";
        DeviceModel = 3;
        ProjectOpen = FlagTrue;
    }
    // A datalog start is not asked about the front panel.
    Datalog(4, StopInfinite, 0);
    Click("Start");
    EXPECT_TRUE(AcquisitionRunning);
}

TEST_F(RunControlTest, AnsweringNoToTheRestartQuestionLeavesTheRunAlone) {
    Datalog(5, StopInfinite, 0);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    // Five ticks let the run gather samples, so an unchanged SampleRingCount later shows that the
    // No answer did not restart or poll the meter.
    for (int i = 0; i < 5; ++i)
        Tick();
    const std::int32_t count = SampleRingCount;
    meter->clearLog();

    testenv::Ui().expectBox("Item is running!Restart? ", Answer::No);
    Click("Start");
    const auto& box = testenv::Ui().boxes().back();
    EXPECT_EQ(box.title, "warning!");
    EXPECT_EQ(box.buttons, platform::ui::Buttons::YesNo);
    // With Second as the focused button, No is the default, so pressing Enter on the question
    // keeps the run.
    EXPECT_EQ(box.focus, platform::ui::DefaultButton::Second);
    EXPECT_TRUE(meter->vendorRequests().empty());
    EXPECT_TRUE(AcquisitionRunning);
    EXPECT_TRUE(window->USBReadTime->isActive());
    EXPECT_EQ(SampleRingCount, count);
}

TEST_F(RunControlTest, AFailedStopDuringARestartLeavesNothingRunning) {
    Datalog(5, StopInfinite, 0);
    Click("Start");
    Tick();
    ASSERT_TRUE(DatalogActive);
    // Only request 15 fails, so the start succeeds and the failure hits the Stop that the restart
    // issues.
    meter->onVendorOut(15, [](const auto&, auto) { return VI_ERROR_IO; });
    testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
    // The restart's Stop of the running run checks the link after the failed request.
    testenv::Ui().allowBox("USB connected! ");
    Click("Start");
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_FALSE(DatalogActive);
    EXPECT_FALSE(window->USBReadTime->isActive());
    // After the failed stop the window must not be left polling or saving for a run the meter may
    // still hold.
    EXPECT_FALSE(window->TimerSaveTimer->isActive());
    // The meter never took the stop and may hold readings of the ended run: Stop stops it and
    // reads what it holds, and starts nothing.
    meter->clearLog();
    Click("Stop");
    EXPECT_GE(Requests(15), 1);
    EXPECT_GE(Requests(14), 1);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_FALSE(window->USBReadTime->isActive());
}

TEST_F(RunControlTest, StopWithoutARunDoesNothingAtAll) {
    // The box count is taken first, so an unchanged count proves Stop showed nothing when no run
    // was active.
    const std::size_t boxes = testenv::Ui().boxes().size();
    Click("Stop");
    EXPECT_TRUE(meter->vendorRequests().empty());
    EXPECT_EQ(testenv::Ui().boxes().size(), boxes);
}

TEST_F(RunControlTest, TheHandshakeSendsTheFunctionAndRangeAndWaitsWhileTheMeterArms) {
    struct Case {
        std::int16_t function, range;
        std::vector<std::string> commands;
    };
    // Each case names a function and range and the exact command lines the handshake must send for
    // them.
    const Case cases[] = {
        {FuncDCV, 1, {":FUNCtion:VOLTage:DC", ":MEASure:VOLTage:DC 1"}},
        {FuncDCI, 3, {":FUNCtion:CURRent:DC", ":MEASure:CURRent:DC 3"}},
        {Func2WR, 6, {":FUNCtion:RESIstance", ":MEASure:RESIstance 6"}},
        {Func4WR, 0, {":FUNCtion:FRESistance", ":MEASure:FRESistance 0"}},
        // No commands of its own: the last function command again, and an empty measure line,
        // which the meter passes over.
        {FuncACV, 2, {":FUNCtion:FRESistance"}},
    };
    // The cases run in order, so FuncACV repeats the function command FRESistance left by the
    // Func4WR case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        meter->clearLog();
        Datalog(4, StopCount, 10, c.function, c.range);
        // The simulated meter answers busy three times before arming, which drives the retry
        // counts and timing below.
        runs->datalog().setArmBusyPolls(3);
        const auto before = testenv::Clock().ticks();
        EXPECT_TRUE(window->StartDATALOG_Proc());
        EXPECT_EQ(meter->commands(), c.commands);
        // Four 33 requests are the first arm plus one after each of the three busy answers. The 34
        // requests pair with them one for one.
        EXPECT_EQ(Requests(33), 4);  // the first arm and one for each busy answer
        EXPECT_EQ(Requests(34), 4);
        EXPECT_EQ(Requests(17), 1);
        EXPECT_EQ(Requests(35), 1);
        // The simulated clock must advance by exactly 100 + 1000 + 3 × 500 + 500 = 3100 ticks, so
        // any change to the waits shows here.
        EXPECT_EQ(testenv::Clock().ticks() - before, 100 + 1000 + 3 * 500 + 500);
    }
}

TEST_F(RunControlTest, TheHandshakeGivesUpOnAMeterThatStaysBusyOrIsGone) {
    Datalog(4, StopCount, 10);
    // With the meter busy for good, the handshake stops after 1002 requests of 34 and never sends
    // request 17.
    runs->datalog().setArmBusyForever(true);
    EXPECT_FALSE(window->StartDATALOG_Proc());
    EXPECT_EQ(Requests(34), 1002);
    EXPECT_EQ(Requests(17), 0);

    // A meter that is gone is waited for no longer than a run goes on without an answer, and
    // is sent nothing beyond the first line that found it gone.
    meter->unplug();
    meter->clearLog();
    const auto before = testenv::Clock().ticks();
    EXPECT_FALSE(window->StartDATALOG_Proc());
    // With MaxPollMisses at 9, for example, the handshake may take at most 1000 ticks before
    // giving up.
    EXPECT_LE(testenv::Clock().ticks() - before, (MaxPollMisses + 1) * 100);
    EXPECT_EQ(Requests(33), 0);
}

TEST_F(RunControlTest, TimedSavingIsArmedAtStartOrTheStartIsCancelled) {
    Datalog(4, StopInfinite, 0);
    DataLogSave.TimerSave = FlagTrue;
    // Choosing an empty file name stands for a cancelled file dialog, so Start must refuse and
    // send no request 13.
    ChooseTimedFile("");
    testenv::Ui().expectBox("You have canceled timersave!");
    Click("Start");
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(Requests(13), 0);

    struct Case {
        std::int32_t minutes, ms;
        int interval, countdown;
    };
    // A minutes value of 0 arms the timer at SaveTimerMs, here 5000 ms with no countdown. A
    // minutes value of 2 arms a 60000 ms tick with a countdown of 2.
    for (const Case& c : {Case{0, 5000, 5000, 0}, Case{2, 1000, 60000, 2}}) {
        SaveTimerMinutes = c.minutes;
        SaveTimerMs = c.ms;
        // The value is set to 99 before each Start, so the later check for zero proves Start
        // resets it.
        SavedSampleCount = 99;
        // A restart ends the run as Stop does, and keeps the file the run has.
        if (AcquisitionRunning) {
            testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
            testenv::Ui().expectBox("Operation cutoff!data have been saved!");
        } else {
            ChooseTimedFile(testenv::TempFolder() + "/timed.txt");
        }
        Click("Start");
        EXPECT_TRUE(AcquisitionRunning);
        EXPECT_TRUE(window->TimerSaveTimer->isActive());
        EXPECT_EQ(window->TimerSaveTimer->interval(), c.interval);
        EXPECT_EQ(SaveTimerCountdown, c.countdown);
        EXPECT_EQ(SavedSampleCount, 0);
    }

    // Stop of a timed-saving datalog must report the save as a prompt and disarm the save timer.
    testenv::Ui().expectBox("Operation cutoff!data have been saved!");
    Click("Stop");
    EXPECT_EQ(testenv::Ui().boxes().back().text, "Operation cutoff!data have been saved!");
    EXPECT_EQ(testenv::Ui().boxes().back().title, "prompt");
    EXPECT_FALSE(window->TimerSaveTimer->isActive());
}

TEST_F(RunControlTest, StoppingAScanWithTimedSavingSaysSoAndSingleTriggersTheMeter) {
    ScanProject();
    ScanSave.TimerSave = FlagTrue;
    // This is the scan counterpart of the datalog test. Start sends request 4 once, and Single
    // sends request 7 once while the run goes on.
    ChooseTimedFile(testenv::TempFolder() + "/timed.csv", 2);
    SaveTimerMs = 1000;
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    EXPECT_EQ(Requests(4), 1);
    Click("Single");
    EXPECT_EQ(Requests(7), 1);
    // The scan wording capitalises "Data", unlike the datalog text at Stop above.
    testenv::Ui().expectBox("Operation cutoff!Data have been saved!");
    Click("Stop");
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_FALSE(window->TimerSaveTimer->isActive());
    // Request 5 goes out once before the start and once at Stop, giving two in all.
    EXPECT_EQ(Requests(5), 2);  // the one before the start, and Stop's
}

TEST_F(RunControlTest, AFastRunStoppedBeforeItsStartWasSeenIsStampedFromNow) {
    Datalog(9, StopInfinite, 0);  // 1000 readings a second
    // This is a stale time from an earlier run. The stamps checked below must come from the
    // current clock, not from it.
    CurrentSample.Time = 1.0;     // what an earlier run left
    Click("Start");
    // 300 ticks pass with no poll, so the readings are first read when Stop runs, before any poll
    // saw the run start.
    testenv::Clock().advance(300);
    ExpectProgressJob();
    Click("Stop");
    EXPECT_FALSE(AcquisitionRunning);
    ASSERT_GT(SampleRingCount, 0);
    const double now = CurrentDateValue();
    // Times are in days, so 2.0 / 86400 is two seconds. Every stamp must fall within two seconds
    // of the current date.
    EXPECT_GE(DatalogRecord(0).Time, now - 2.0 / 86400);
    EXPECT_LE(DatalogRecord(SampleRingCount - 1).Time, now + 2.0 / 86400);
    EXPECT_EQ(DatalogCountReply[0], 0);
}

TEST_F(RunControlTest, AFastRunFindsItsStartWhateverCountAnEarlierRunLeft) {
    Datalog(10, StopCount, 20000);
    // 84 is a count left over from an earlier run. The start must be found without it, and the
    // pane must show the run as running after one tick.
    DatalogCountReply[0] = 84;
    Click("Start");
    Tick();
    EXPECT_TRUE(DatalogActive);
    EXPECT_EQ(window->msgFrm()->Text(), "Datalog is running .");
}

TEST_F(RunControlTest, ResultsLeftOutOfAScanAreToldOnceARunInTheMessagePane) {
    ScanProject();
    Tasks[KindAuto][0].Params.SampleCount = 6;
    // A four-slot ring with six results forces the buffer-full case. Task index 150 makes one
    // result name no task.
    SampleRingSize = 4;
    runs->scan()->overrideNextTaskIndex(150);
    Click("Start");
    // The loop runs at most 100 ticks and ends early once the scan stops. While the unknown-task
    // line is shown, the pane must be red.
    for (int i = 0; i < 100 && AcquisitionRunning; ++i) {
        Tick();
        if (AcquisitionRunning && window->msgFrm()->Text().contains("unknown tasks")) {
            EXPECT_EQ(window->msgFrm()->Colour(), QColor(255, 0, 0));
        }
    }
    EXPECT_FALSE(AcquisitionRunning);
    // Of the six results one named no task, four were stored and one found the store full.
    EXPECT_EQ(SampleRingCount, 4);
    EXPECT_EQ(window->msgFrm()->Text(),
              "Scan stop !\n"
              "The sample buffer is full, later results are not stored!\n"
              "Results of unknown tasks were not stored!\n"
              "Scan is running ...");
    // The total column reads 5, the six results less the one of an unknown task, so results are
    // counted even when the ring is full.
    EXPECT_EQ(window->textFrm()->Cell(1, ScanTotalColumn), " 5");
}

// A user-interface layer that runs a test's code while a box is open.
class BoxHook final : public platform::ui::Ui {
public:
    // The text is recorded and whileOpen runs while the box is still open, before OK is returned.
    // The other dialogs return empty results.
    Answer messageBox(const QString& text, platform::ui::Buttons, Icon, const QString&,
                      platform::ui::DefaultButton) override {
        texts.push_back(text);
        if (whileOpen) whileOpen();
        return Answer::OK;
    }
    QString openFileName(const platform::ui::FileDialogRequest&) override { return {}; }
    QString saveFileName(const platform::ui::FileDialogRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    std::optional<QColor> colour(const QColor&, const QString&) override { return {}; }
    int runModal(QDialog&) override { return 0; }

    std::function<void()> whileOpen;
    std::vector<QString> texts;
};

TEST_F(RunControlTest, ThePollNeverRunsInsideItselfAndIsHeldWhileItsBoxIsOpen) {
    // A function the conversion has no gains for: no word of the block converts.
    Datalog(6, StopInfinite, 0, FuncACV, 1);
    Click("Start");
    testenv::Clock().advance(1000);

    BoxHook hook;
    bool heldWhileOpen = false;
    std::size_t requestsInside = 0;
    // Inside the box the poll timer must be stopped, and a nested poll call must send nothing,
    // showing the poll does not re-enter itself.
    hook.whileOpen = [&] {
        heldWhileOpen = !window->USBReadTime->isActive();
        const std::size_t before = meter->log().size();
        window->USBReadTime_Timer();
        requestsInside = meter->log().size() - before;
    };
    // The test interface is restored right after the poll, so later boxes go to testenv::Ui()
    // again.
    platform::ui::setUi(&hook);
    window->USBReadTime_Timer();
    platform::ui::setUi(&testenv::Ui());

    // One box for the whole block, and nothing read or stored for the failed words.
    EXPECT_EQ(hook.texts, (std::vector<QString>{"ADC value convert error!"}));
    EXPECT_TRUE(heldWhileOpen);
    EXPECT_EQ(requestsInside, 0u);
    EXPECT_TRUE(window->USBReadTime->isActive());
    EXPECT_EQ(SampleRingCount, 0);
}

TEST_F(RunControlTest, AConversionErrorIsShownOnceARunAndCountedInTheMessagePane) {
    // A function the conversion has no gains for: no reading converts.
    Datalog(6, StopInfinite, 0, FuncACV, 1);
    Click("Start");
    testenv::Ui().expectBox("ADC value convert error!");
    // Over 30 ticks the error box is expected once. Because it is an expectBox, a second box would
    // fail the run.
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    testenv::Ui().allowBox("Save data? ", Answer::No);
    Click("Stop");
    const QStringList lines = window->msgFrm()->Text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" readings could not be converted and were not stored!"));
    // The count of unconverted readings is the first word of the line. After 30 ticks it must
    // exceed 50.
    EXPECT_GT(lines[0].section(' ', 0, 0).toInt(), 50);
    EXPECT_EQ(lines[1], "Datalog stop !");
    EXPECT_EQ(SampleRingCount, 0);

    // The next run says it again, in the language of the moment.
    LanguageIndex = 0;
    testenv::Ui().allowBox("是否保存数据？", Answer::No);
    testenv::Ui().expectBox("ADC数值转换错误！");
    Click("Start");
    for (int i = 0; i < 12; ++i)
        Tick();
    Click("Stop");
    EXPECT_TRUE(window->msgFrm()->Text().contains("个读数无法转换，未存储！"));
}

TEST_F(RunControlTest, ResultsOfTasksTheTableDoesNotHoldAreStoredAndToldInBothLanguages) {
    ScanProject();
    LanguageIndex = 0;
    testenv::Ui().allowBox("是否保存数据？", Answer::No);
    // Task index 5 is not in the table. Its results are still stored, under item code 205, but the
    // pane reports them as not shown.
    runs->scan()->overrideNextTaskIndex(5);
    Click("Start");
    TickWhileRunning(30);
    EXPECT_EQ(
        window->msgFrm()->Text(),
        QStringLiteral("扫描停止！\n任务表中没有的任务的结果已存储，但不显示！\n扫描运行中..."));
    ASSERT_GT(SampleRingCount, 0);
    EXPECT_EQ(SampleRing[0].ItemCode, 205);
    testenv::Ui().allowBox("Save data? ", Answer::No);
    Click("Stop");
}

TEST_F(RunControlTest, TimerTasksTheMeterCannotTakeAreToldBeforeTheStart) {
    ScanProject();
    // Timer tasks on channels 1 to 16 in turn, every one due at once.
    const auto timerTasks = [](std::int16_t n) {
        for (std::int16_t i = 0; i < n; ++i) {
            const auto channel = static_cast<std::int16_t>(i % 16 + 1);
            Tasks[KindTimer][i] = {FlagTrue, i, channel, FuncDCV, 0, 0, KindTimer, {}, 0};
            Tasks[KindTimer][i].Params.SampleCount = 1;
            Tasks[KindTimer][i].Params.StartTime = PresentSeconds() - 3600 + i;
        }
        TaskCount[KindTimer] = n;
        TotalTaskCount = static_cast<std::int16_t>(1 + n);
    };
    const auto meterTimers = [this]() -> const std::vector<platform::meter::ScanTask>& {
        return runs->scan()->tables().tasks[platform::meter::ScanTimer];
    };
    timerTasks(95);
    // With 95 tasks the meter takes 90, so the question names tasks 91 to 95. Answering No must
    // send neither request 2 nor request 6.
    testenv::Ui().expectBox("Timer tasks 91 to 95 will not run", Answer::No);
    Click("Start");
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(Requests(2) + Requests(6), 0);

    testenv::Ui().expectBox("Timer tasks 91 to 95 will not run", Answer::Yes);
    Click("Start");
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_TRUE(AcquisitionRunning);
    Click("Stop");

    // One task too many is named on its own, in both languages; the meter runs the first 90.
    timerTasks(91);
    LanguageIndex = 0;
    testenv::Ui().expectBox("万用表只能接收前90个定时任务，定时任务91将不会运行。是否仍要开始？",
                            Answer::No);
    Click("Start");
    EXPECT_FALSE(AcquisitionRunning);
    LanguageIndex = 1;
    testenv::Ui().expectBox(
        "The meter takes only the first 90 Timer tasks: Timer task 91 will "
        "not run. Start anyway?",
        Answer::Yes);
    Click("Start");
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    ASSERT_TRUE(AcquisitionRunning);
    ASSERT_EQ(meterTimers().size(), 90u);
    // The last task sent is index 89, the 90th, on channel 89 % 16 + 1 = 10.
    EXPECT_EQ(meterTimers().back().channel, 89 % 16 + 1);
    TickWhileRunning(400);
    std::set<int> ran;
    for (const platform::meter::ScanResult& r : runs->scan()->results())
        if (r.kind == platform::meter::ScanTimer) ran.insert(r.task);
    EXPECT_EQ(ran.size(), 90u);
    // Timer results name tasks by index, so a highest index of 89 and 90 distinct tasks show that
    // exactly the first 90 ran.
    EXPECT_EQ(*ran.rbegin(), 89);
    Click("Stop");

    // All of 90 reach the meter: nothing to ask.
    timerTasks(90);
    Click("Start");
    EXPECT_TRUE(AcquisitionRunning);
    EXPECT_EQ(meterTimers().size(), 90u);
}

TEST_F(RunControlTest, TheRunningPollIsHeldFromTheRestartAnswerUntilTheNewRunStarts) {
    Datalog(5, StopInfinite, 0);
    Click("Start");
    Tick();
    bool pollActiveDuringStart = false;
    // This records the poll timer's state at the moment the new run's request 2 goes out. It must
    // be stopped there.
    meter->onVendorOut(2, [&](const VendorSetup&, std::span<const std::uint8_t>) {
        pollActiveDuringStart = window->USBReadTime->isActive();
        return VI_SUCCESS;
    });
    testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
    Click("Start");
    EXPECT_FALSE(pollActiveDuringStart);
    EXPECT_TRUE(window->USBReadTime->isActive());
    EXPECT_TRUE(AcquisitionRunning);

    // A start that ends before the running run is stopped leaves that run polled.
    DataLogSave.TimerSave = FlagTrue;
    SaveFilePath.clear();
    meter->clearLog();
    testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
    testenv::Ui().expectBox("You have canceled timersave!");
    Click("Start");
    EXPECT_TRUE(AcquisitionRunning);
    EXPECT_TRUE(window->USBReadTime->isActive());
    EXPECT_EQ(Requests(15), 0);
}

TEST_F(RunControlTest, AFailedConfigurationWriteLeavesNoTimerAndNoRun) {
    struct Case {
        const char* what;
        std::function<void()> project;
        std::uint8_t request;
    };
    const Case cases[] = {
        {"datalog settings", [&] { Datalog(5, StopInfinite, 0); }, 13},
        {"scan tables", [&] { ScanProject(); }, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.project();
        (ProjectType == ProjectModeScan ? ScanSave : DataLogSave).TimerSave = FlagTrue;
        SaveTimerMs = 1000;
        // In the second case the first case's run is still active, so its Start asks to restart
        // first.
        if (AcquisitionRunning) testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
        ChooseTimedFile(testenv::TempFolder() + "/timed-" + c.what + ".txt");
        Click("Start");
        Tick();
        ASSERT_TRUE(AcquisitionRunning);

        // The failure is installed only after the run has started, so only the restart's
        // configuration write fails.
        meter->onVendorOut(c.request, [](const VendorSetup&, std::span<const std::uint8_t>) {
            return VI_ERROR_IO;
        });
        testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
        // The restart ends the running run as Stop does.
        testenv::Ui().allowBox("have been saved!");
        testenv::Ui().expectBox("USB connected! ");
        Click("Start");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_FALSE(DatalogActive);
        EXPECT_FALSE(window->USBReadTime->isActive());
        EXPECT_FALSE(window->TimerSaveTimer->isActive());
    }
}

TEST_F(RunControlTest, AStartTheMeterDidNotTakeLeavesNoTimerAndNoRun) {
    const auto expectNothingRunning = [&] {
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_FALSE(window->USBReadTime->isActive());
        EXPECT_FALSE(window->TimerSaveTimer->isActive());
    };
    SaveTimerMs = 1000;

    ScanProject();
    ScanSave.TimerSave = FlagTrue;
    // Request 4 fails, so the scan start fails after the timed save file was chosen. No poll or
    // save timer may be left armed.
    meter->onVendorOut(
        4, [](const VendorSetup&, std::span<const std::uint8_t>) { return VI_ERROR_IO; });
    ChooseTimedFile(testenv::TempFolder() + "/scan.txt");
    testenv::Ui().expectBox("USB connected! ");
    Click("Start");
    expectNothingRunning();

    // A datalog whose handshake finds no meter to answer.
    Datalog(5, StopInfinite, 0);
    DataLogSave.TimerSave = FlagTrue;
    // Every read of request 34 fails, so the datalog handshake sees no meter. Start must again
    // leave both timers off and no run.
    meter->onVendorIn(34, [](const VendorSetup&, std::span<std::uint8_t>) {
        return static_cast<int>(VI_ERROR_IO);
    });
    ChooseTimedFile(testenv::TempFolder() + "/datalog.txt");
    testenv::Ui().expectBox("USB connected! ");
    Click("Start");
    expectNothingRunning();
}

}  // namespace
