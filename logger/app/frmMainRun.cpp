// The run part of the main window: the run toolbar, Clock and Single, and the acquisition poll.
// The start lives in frmMainStart.cpp, the end of a run with its reads in frmMainEnd.cpp.

#include "logger/app/MainModule.h"
#include "logger/app/RunControl.h"
#include "logger/app/frmMain.h"
#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "logger/core/ScanBuffers.h"
#include "logger/core/TimerGuards.h"
#include "logger/core/USBFunc.h"
#include "logger/views/MsgFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <exception>

namespace runcontrol {

using platform::ui::Buttons;
using platform::ui::Icon;

namespace {

constexpr std::int16_t FirstFastRate = 9;

}  // namespace

void ShowScanRunning() {
    MessageLogSetStatus(QStringLiteral("扫描运行中..."), QStringLiteral("Scan is running ..."),
                        Green);
}

void ShowScanStopped() {
    MessageLogAddLine(QStringLiteral("扫描停止！"), QStringLiteral("Scan stop !"), Blue);
}

void TellTimedSaveUnwatched() {
    MessageLogAddLine(QStringLiteral("定时保存无法监视其他程序对文件的写入：两次追加之间写入文件"
                                     "中间的内容可能不会被发现！"),
                      QStringLiteral("Timed saving cannot watch the file for other programs' "
                                     "writes: a write into the middle of the file between appends "
                                     "may go untold!"),
                      Red);
}

void ShowDatalogStopped() {
    MessageLogSetStatus(QStringLiteral("高速采集停止！"), QStringLiteral("Datalog stop !"), Blue);
}

void Refuse(const QString& chinese, const QString& english, const QString& title) {
    platform::ui::MsgBox(LanguageText(chinese, english), Buttons::OK, Icon::Exclamation, title);
}

void Inform(const QString& chinese, const QString& english, const QString& title) {
    platform::ui::MsgBox(LanguageText(chinese, english), Buttons::OK, Icon::Information, title);
}

void RefuseCanceledTimerSave() {
    Refuse(QStringLiteral("您已取消定时保存！"), QStringLiteral("You have canceled timersave!"),
           Warnning());
}

void RefuseWithoutProject() {
    Refuse(QStringLiteral("没有工程！"), QStringLiteral("There is no project!"), Warnning());
}

bool IsFastRate() {
    return DataLogConfig.RateIndex >= FirstFastRate;
}

}  // namespace runcontrol

namespace {

using namespace runcontrol;
using platform::ui::Buttons;
using platform::ui::Icon;

// Slow runs step the status animation every 10 ticks, fast runs (one tick a second) every tick.
constexpr int SlowAnimationCycle = 30;
constexpr int SlowAnimationStep = 10;
constexpr int FastAnimationCycle = 3;

}  // namespace

void frmMain::CommunicationToolbar_ButtonClick(const QString& key) {
    if (key == QLatin1String("Clock"))
        ClockButton();
    else if (key == QLatin1String("Start"))
        StartButton();
    else if (key == QLatin1String("Stop"))
        StopButton();
    else if (key == QLatin1String("Single"))
        SingleButton();
}

// ---------------------------------------------------------------------------------------------
// Clock and Single
// ---------------------------------------------------------------------------------------------

void frmMain::ClockButton() {
    ReadVendorInfoBlock();
    if (LastVisaStatus < 0) USBconnect();
    SetInstrumentClock();
    const QString title = LanguageText(QStringLiteral("时钟"), QStringLiteral("Clock"));
    if (LastVisaStatus < 0)
        Inform(QStringLiteral("仪器时间设置失败！"),
               QStringLiteral("Instrument Time set Unsuccessful!"), title);
    else
        Inform(QStringLiteral("仪器时间已与电脑时间一致！"),
               QStringLiteral("Instrument Time is the same as PC's!"), title);
}

void frmMain::SingleButton() {
    if (!ProjectOpen) {
        RefuseWithoutProject();
        return;
    }
    VendorOut(VendorRequest::SingleTrigger);
    if (LastVisaStatus >= 0) return;
    USBconnect();
    if (LastVisaStatus >= 0 || !AcquisitionRunning) return;
    // A meter that is gone ends the run here as its own end would: its readings kept or offered,
    // and the timed-save file let go. What it took since the last poll is not known.
    runReports_.answered = false;
    EndRun();
}

// ---------------------------------------------------------------------------------------------
// The acquisition poll
// ---------------------------------------------------------------------------------------------

void frmMain::USBReadTime_Timer() {
    if (polling_) return;
    FlagScope tick(polling_);
    if (RunIsScan())
        ScanTick();
    else if (RunIsFast())
        FastDatalogTick();
    else
        SlowDatalogTick();
    ReconnectAfterLostPoll();
}

void frmMain::ReconnectAfterLostPoll() {
    // A meter that left the bus and came back between two of the watch's checks is connected
    // again here, and the next tick reads on through the new session.
    if (!ConnectionLost()) return;
    TimerHold hold(USBReadTime);
    ReconnectLostMeter();
}

bool frmMain::RunIsScan() const {
    return runReports_.mode == ProjectModeScan;
}

bool frmMain::RunIsFast() const {
    return runReports_.fast;
}

void frmMain::CountTaken(std::int64_t had, const PollReport& report) {
    runReports_.answered = report.waiting >= 0;
    if (!runReports_.answered) return;
    // Scan results a buffer status finds lost had left the meter before its count, which may
    // have been too high where a datalog block came short. A scan's latest status is the meter's
    // word: one that counted too many is not kept past the next.
    const std::int64_t taken = had + report.lostBeforeCount + report.waiting - report.countInDoubt;
    runReports_.taken = RunIsScan() ? taken : std::max(runReports_.taken, taken);
    runReports_.lastAnswer = CurrentDateValue();
}

PollReport frmMain::PollSlowDatalog() {
    // The meter counts what waits before the poll reads it.
    const std::int64_t had = ReadingsFromMeter();
    PollReport report;
    try {
        PollDatalogData(RunList(), report);
    } catch (const std::exception&) {
        TimerHold hold(USBReadTime);
        ShowLogReadError();
    }
    ReportPoll(report);
    CountTaken(had, report);
    return report;
}

void frmMain::SlowDatalogTick() {
    const PollReport report = PollSlowDatalog();
    // The end of a run given up may wait for a save job; an answer of the meter meanwhile that
    // lets the run go on takes the give-up back.
    if (report.gaveUp) runReports_.gaveUp = true;

    if (DatalogActive) {
        const int t = RunAnimationTick % SlowAnimationCycle;
        if (t % SlowAnimationStep == 0) AnimateRunStatus(t / SlowAnimationStep);
        ++RunAnimationTick;
    }
    if (DatalogStatusBytes[0] != 0)
        EndSlowDatalogRun();
    else
        runReports_.gaveUp = false;
}

void frmMain::FastDatalogTick() {
    // Every tick sees a step of the clock, so that the readings taken before it keep their times.
    LookAtFastRunClock();
    // The ticks between two requests a second apart ask nothing and return at once, so that
    // neither the window nor a save waits out that second.
    if (platform::time::Ticks() - fastPolledAt_ < FastTickWaitMs) return;
    fastPolledAt_ = platform::time::Ticks();
    PollReport report;
    CheckDatalogStarted(report);
    // As in the slow poll: the give-up holds until an answer lets the run go on.
    if (report.gaveUp) runReports_.gaveUp = true;
    if (DatalogActive) {
        AnimateRunStatus(RunAnimationTick % FastAnimationCycle);
        ++RunAnimationTick;
    }
    if (DatalogStatusBytes[0] != 0)
        EndFastDatalogRun();
    else
        runReports_.gaveUp = false;
}

void frmMain::ScanTick() {
    // The meter counts what waits before the poll reads it, as for a datalog.
    const std::int64_t had = ReadingsFromMeter();
    PollReport report;
    const bool ended = PollScan(textFrm(), report);
    ReportPoll(report);
    // A tick that only went on with a read under way asked the meter for no count.
    if (report.readOnly) return;
    CountTaken(had, report);
    // Each tick of a meter that stays silent gives up again, so this tick tells why the run ends.
    runReports_.gaveUp = report.gaveUp;
    if (ended) EndScanRun();
}

void frmMain::ReportPoll(const PollReport& report) {
    runReports_.notReceived += report.notReceived;
    runReports_.notStored += report.notStored;
    runReports_.unknownResults += report.unknownTasks;
    if (report.notConverted > 0) {
        runReports_.notConverted += report.notConverted;
        // A fault that recurs every tick would bring the box back before Stop could be clicked.
        if (!runReports_.convertError) {
            runReports_.convertError = true;
            TimerHold hold(USBReadTime);
            ShowConvertError();
        }
    }
    if (report.unknownTasks > 0 && !runReports_.unknownTask) {
        runReports_.unknownTask = true;
        MessageLogAddLine(QStringLiteral("未知任务的结果未存储！"),
                          QStringLiteral("Results of unknown tasks were not stored!"), Red);
    }
    if (report.unlisted > 0 && !runReports_.unlistedTask) {
        runReports_.unlistedTask = true;
        MessageLogAddLine(QStringLiteral("任务表中没有的任务的结果已存储，但不显示！"),
                          QStringLiteral("Results of tasks the task table does not hold were "
                                         "stored but are not shown!"),
                          Red);
    }
    if (report.notStored > 0 && !runReports_.storeFull) {
        runReports_.storeFull = true;
        MessageLogAddLine(QStringLiteral("采样缓冲区已满，之后的结果未存储！"),
                          QStringLiteral("The sample buffer is full, later results "
                                         "are not stored!"),
                          Red);
    }
}

bool frmMain::RunCounted() const {
    return runReports_.answered && !runReports_.notCounted;
}

std::int64_t frmMain::ReadingsUnsure() const {
    return RunIsScan() ? ScanResultsUnsure() : DatalogReadingsUnsure();
}

std::int64_t frmMain::ReadingsFromMeter() const {
    return StoredSampleTotal + runReports_.notConverted + runReports_.notReceived +
           runReports_.notStored + runReports_.unknownResults;
}

void frmMain::AnimateRunStatus(int phase) {
    static const QString Dots[] = {QStringLiteral("."), QStringLiteral(". ."),
                                   QStringLiteral(". . .")};
    static const QColor Colours[] = {Red, Blue, Green};
    MessageLogSetStatus(QStringLiteral("高速采集运行中 ") + Dots[phase],
                        QStringLiteral("Datalog is running ") + Dots[phase], Colours[phase]);
}
