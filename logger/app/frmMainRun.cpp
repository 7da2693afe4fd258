// The run part of the main window: the run toolbar, the datalog start handshake, the acquisition
// poll with the end of a run, and the time stamps of a read-out fast datalog.

#include "logger/app/MainModule.h"
#include "logger/app/frmMain.h"
#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/DataLogHead.h"
#include "logger/core/Function.h"
#include "logger/core/RunLabels.h"
#include "logger/core/SampleRing.h"
#include "logger/core/ScanBuffers.h"
#include "logger/core/TimerGuards.h"
#include "logger/core/TransferImages.h"
#include "logger/core/USBFunc.h"
#include "logger/recording/SaveProcessFrm.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/views/MsgFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <span>

namespace {

using platform::ui::Buttons;
using platform::ui::Icon;

// Pauses of the run control, as the meter needs them.
constexpr platform::time::Millis StopSettleMs = 800;
constexpr platform::time::Millis ShortPauseMs = 100;
constexpr platform::time::Millis ArmSettleMs = 1000;
constexpr platform::time::Millis ArmRetryMs = 500;
constexpr platform::time::Millis FastTickWaitMs = 1000;
// The handshake gives up after this many rounds of a meter that stays busy arming.
constexpr int MaxArmRounds = 1000;
// Slow runs step the status animation every 10 ticks, fast runs (one tick a second) every tick.
constexpr int SlowAnimationCycle = 30;
constexpr int SlowAnimationStep = 10;
constexpr int FastAnimationCycle = 3;
constexpr std::int16_t FirstFastRate = 9;
constexpr std::uint8_t ScannerModel = 3;
constexpr std::size_t DatalogSettingsSendLength = 16;
constexpr std::size_t ScanTailSendLength = 4;

const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Green(0, 255, 0);

// A scan's lines stay in the log around what the run told on its way (the results it could not
// store), where a datalog's status replaces the whole log.
void ShowScanRunning() {
    MessageLogSetStatus(QStringLiteral("扫描运行中..."), QStringLiteral("Scan is running ..."),
                        Green);
}

void ShowScanStopped() {
    MessageLogAddLine(QStringLiteral("扫描停止！"), QStringLiteral("Scan stop !"), Blue);
}

// Where the system gives no notices of writes (the user's inotify instances or watches used up),
// an append sees another program's write only by the file's length and its last bytes.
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

// A run's end says how its readings were kept or asks whether to save them. It waits while a job
// of the progress window runs, since the poll goes on beside it, and while a box or dialog is
// open, since its question would come on top and take the Enter meant for the box below (the
// poll goes on during any box that is not its own). It ends on the first tick after them.
bool RunEndWaits() {
    return SaveJobRunning || QApplication::activeModalWidget() != nullptr;
}

// The text commands of the handshake for the datalog functions that have them.
bool DatalogFunctionCommands(std::int16_t function, QString& functionCommand,
                             QString& measureCommand) {
    const char* functionText = nullptr;
    const char* measureText = nullptr;
    switch (function) {
        case FuncDCV:
            functionText = ":FUNCtion:VOLTage:DC";
            measureText = ":MEASure:VOLTage:DC ";
            break;
        case FuncDCI:
            functionText = ":FUNCtion:CURRent:DC";
            measureText = ":MEASure:CURRent:DC ";
            break;
        case Func2WR:
            functionText = ":FUNCtion:RESIstance";
            measureText = ":MEASure:RESIstance ";
            break;
        case Func4WR:
            functionText = ":FUNCtion:FRESistance";
            measureText = ":MEASure:FRESistance ";
            break;
        default:
            return false;
    }
    functionCommand = QString::fromLatin1(functionText);
    measureCommand = QString::fromLatin1(measureText) + QString::number(DataLogConfig.Range);
    return true;
}

// The meter's word on a datalog start: its status says that a datalog runs (or waits for its
// trigger or its time), or its count that readings were taken (a short run may have ended by
// now). A meter that says neither is asked once again.
bool MeterRunsDatalog() {
    for (int ask = 0; ask < 2; ++ask) {
        if (QueryDatalogStatus() && DatalogStatusBytes[0] == 0) return true;
        if (QueryDatalogCount() > 0) return true;
    }
    return false;
}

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
// Start
// ---------------------------------------------------------------------------------------------

void frmMain::StartButton() {
    const bool scan = ProjectType == ProjectModeScan;
    if (InstrumentTypeText == QLatin1String("QT7O58")) {
        Refuse(QStringLiteral("不支持QT7758设备！"),
               QStringLiteral("The device QT7758 can not be supported!"),
               LanguageText(QStringLiteral("错误"), QStringLiteral("Error")));
        return;
    }
    if (scan && DeviceModel != ScannerModel) {
        Refuse(QStringLiteral("此型号万用表不支持扫描！"),
               QStringLiteral("This DMM type can not support scan!"), Warnning());
        return;
    }
    // What this start tells stays in sight under the status of the run it starts, or of the
    // running run where it ends before ending that one.
    MessageLogHoldNewLines();
    const auto heldUntilStarted = qScopeGuard([] { MessageLogStopHoldingNewLines(); });
    // A running poll waits for the answer and for every box of this start; it goes on if the
    // start ends before the running run is ended.
    TimerHold pollHold(USBReadTime);
    const bool restart = AcquisitionRunning;
    if (restart && !RestartConfirmed()) return;
    if (scan) {
        DatalogStatusBytes[0] = 1;
        QueryDatalogStatus();
        if (DatalogStatusBytes[0] == 0) {
            Refuse(QStringLiteral("请先在万用表前面板上停止数据记录任务，再开始当前任务！"),
                   QStringLiteral("You must stop datalog task from the DMM front panel before "
                                  "start current task !"),
                   Warnning());
            return;
        }
    }
    if (!ProjectOpen) {
        RefuseWithoutProject();
        return;
    }
    if (scan && !TimerTasksAccepted()) return;

    SetInstrumentClock();
    if (LastVisaStatus < 0) {
        USBconnect();
        if (ConnectionState() == QLatin1String(NotConnectedText)) {
            TellNotStarted();
            return;
        }
    }
    // Readings converted with another meter's constants, or none, would all be wrong.
    if (!scan && !CalibrationTableValid) {
        ShowCalibrationReadError();
        return;
    }
    // A restart refused for readings of the ended run left in the meter: they are read before
    // this start can empty the meter, or let go only when the user says so.
    if (runReports_.restartRefused && !ReadRestOfEndedRun(true)) return;
    // A restart asks for no file: the running run's stays in force.
    if (restart && (scan ? ScanSave : DataLogSave).TimerSave && SaveFilePath.isEmpty()) {
        RefuseCanceledTimerSave();
        return;
    }

    if (restart) {
        // The running run ends as Stop ends it: what the meter took is read, appended or
        // offered, and its end told.
        pollHold.Release();
        StopRun(RunEnd::Restarted);
    }
    StartRun(restart);
}

bool frmMain::RestartConfirmed() {
    const auto answer =
        platform::ui::MsgBox(LanguageText(QStringLiteral("任务正在运行！是否重新开始？"),
                                          QStringLiteral("Item is running!Restart? ")),
                             Buttons::YesNo, Icon::Information,
                             LanguageText(QStringLiteral("警告！"), QStringLiteral("warning!")),
                             platform::ui::DefaultButton::Second);
    return answer == platform::ui::Answer::Yes;
}

void frmMain::StartRun(bool restart) {
    const bool scan = ProjectType == ProjectModeScan;
    // A start that ends before its run runs lets go of the file the ended run kept.
    const auto keptFile = qScopeGuard([this] {
        if (!AcquisitionRunning) timedSaveFile_.end();
    });
    SaveTimerEnabled = (scan ? ScanSave : DataLogSave).TimerSave;
    // Told once, for the run whose start made the file, after the status a scan's start sets.
    bool unwatched = false;
    if (SaveTimerEnabled) {
        // The run after a restart goes on appending to the file of the run it ended, after that
        // run's lines: a file that holds saved readings is never emptied. One whose timed saving
        // failed has left none in force, and the file is chosen as at any start.
        const bool goesOn = restart && timedSaveFile_.held();
        if (!goesOn && !ChooseTimedSaveFile()) return;
        unwatched = !goesOn && !timedSaveFile_.watches();
    } else {
        timedSaveFile_.end();
    }
    // The readings and graphs of the run before stay until the meter has taken the new run's
    // start: a meter that cannot be reached, or does not take it, leaves them for Save Data As.
    if (!StopMeterForStart()) return;
    // A stop whose replies were lost may have been taken all the same: the meter's count says
    // whether the ended run left readings in it.
    if (restart && runReports_.leftInMeter && ReadingsLeftInMeter() != 0) {
        // The new run would empty the meter of what the ended run could not read.
        runReports_.restartRefused = true;
        MessageLogAddLine(QStringLiteral("刚结束的运行的读数可能仍留在万用表中，新的运行未开始！"),
                          QStringLiteral("Readings of the ended run may still be in the meter: "
                                         "the new run did not start!"),
                          Red);
        return;
    }
    platform::time::SleepMs(ShortPauseMs);
    if (!SendRunConfiguration() || !StartAtMeter()) {
        // Nothing runs at the meter, so nothing may run here.
        ClearRunState();
        TellNotStarted();
        return;
    }

    EnsureSampleRingStorage();
    EmptySampleRing();
    TakeRunLabels();
    UnloadGraphWindows();
    // Armed only now, so that no append comes while a box of the start is open.
    if (SaveTimerEnabled) ArmTimedSaving();
    DatalogMissCount = 0;
    ScanMissCount = 0;
    ResetScanPoll();
    ClearReadingBuffer();
    textFrm()->RefreshTextListView();
    runReports_ = {};
    runReports_.timedSaving = SaveTimerEnabled;
    runReports_.mode = ProjectType;
    runReports_.fast = !scan && IsFastRate();
    runReports_.lastAnswer = CurrentDateValue();
    readoutGaps_.clear();
    fastRunClock_.Clear();
    fastFirstGroup_.reset();

    if (scan) {
        USBReadTime->start();
        AcquisitionRunning = FlagTrue;
        ShowScanRunning();
        if (unwatched) TellTimedSaveUnwatched();
        return;
    }
    fastPolledAt_ = platform::time::Ticks();
    USBReadTime->start();
    AcquisitionRunning = FlagTrue;
    DatalogStarted = FlagFalse;
    DatalogStatusBytes[0] = 0;
    // The fast poll looks for the start only while no count has come: a count left by an earlier
    // run would hide this one's start.
    DatalogCountReply[0] = 0;
    ResetDatalogCount();
    if (unwatched) TellTimedSaveUnwatched();
}

bool frmMain::TimerTasksAccepted() {
    const int timerTasks = TaskCount[KindTimer];
    if (timerTasks <= TimerTasksSent) return true;
    const QString first = QString::number(TimerTasksSent + 1);
    const QString last = QString::number(timerTasks);
    const bool one = timerTasks == TimerTasksSent + 1;
    const QString chinese = one ? QStringLiteral("定时任务%1将不会运行").arg(first)
                                : QStringLiteral("定时任务%1到%2将不会运行").arg(first, last);
    const QString english =
        one ? QStringLiteral("Timer task %1 will not run").arg(first)
            : QStringLiteral("Timer tasks %1 to %2 will not run").arg(first, last);
    const auto answer = platform::ui::MsgBox(
        LanguageText(QStringLiteral("万用表只能接收前%1个定时任务，%2。是否仍要开始？")
                         .arg(QString::number(TimerTasksSent), chinese),
                     QStringLiteral("The meter takes only the first %1 Timer tasks: %2. Start "
                                    "anyway?")
                         .arg(QString::number(TimerTasksSent), english)),
        Buttons::YesNo, Icon::Exclamation, Warnning(), platform::ui::DefaultButton::Second);
    return answer == platform::ui::Answer::Yes;
}

bool frmMain::ChooseTimedSaveFile() {
    TimerSaveDataLogDataProc();
    if (SaveFilePath.isEmpty()) {
        RefuseCanceledTimerSave();
        return false;
    }
    // The file could not be made: that has been told.
    return SaveTimerEnabled;
}

void frmMain::ArmTimedSaving() {
    if (SaveTimerMinutes < 1) {
        SaveTimerCountdown = 0;
        TimerSaveTimer->setInterval(SaveTimerMs);
    } else {
        SaveTimerCountdown = SaveTimerMinutes;
        TimerSaveTimer->setInterval(60000);
    }
    TimerSaveTimer->start();
    SavedSampleCount = 0;
}

bool frmMain::StopMeterForStart() {
    const bool scan = ProjectType == ProjectModeScan;
    if (scan) HideChild(baseFrm(false));
    const VendorRequest stop = scan ? VendorRequest::StopScan : VendorRequest::StopDatalog;
    VendorOut(stop);
    // A meter gone since the run before ended is looked for, and the user asked whether to
    // connect it again: not twice, when the end of that run has just been told No.
    if (LastVisaStatus < 0 && !declinedMeters_) StopAgainOnNewSession(stop);
    if (LastVisaStatus < 0) {
        // The run cannot be started, and a restart must not leave the ended one marked running
        // with nothing polling it.
        ClearRunState();
        TellNotStarted();
        return false;
    }
    platform::time::SleepMs(StopSettleMs);
    USBReadTime->stop();
    AcquisitionRunning = FlagFalse;
    return true;
}

bool frmMain::SendRunConfiguration() {
    BuildTaskTransferBlocks(ProjectType);
    RunAnimationTick = 0;
    if (ProjectType == ProjectModeScan) {
        if (VendorOut(VendorRequest::BeginScanTableWrite) < 0) {
            USBconnect();
            return false;
        }
        const std::span<const std::uint8_t> image(ScanTransferImage);
        // The tables go in the meter's order, each cut to the length it takes; their statuses
        // are not looked at.
        VendorOut(VendorRequest::WriteScanTables, 1,
                  image.subspan(AutoTableOffset, ScanTableSendLength));
        VendorOut(VendorRequest::WriteScanTables, 2,
                  image.subspan(TimerTableOffset, ScanTableSendLength));
        VendorOut(VendorRequest::WriteScanTables, 3,
                  image.subspan(ManualTableOffset, ScanTableSendLength));
        VendorOut(VendorRequest::WriteScanTables, 4,
                  image.subspan(ExtTableOffset, ScanTableSendLength));
        VendorOut(VendorRequest::WriteScanTables, 5,
                  image.subspan(ScanTableTailOffset, ScanTailSendLength));
        return true;
    }
    if (VendorOut(
            VendorRequest::WriteDatalogSettings, 0,
            std::span<const std::uint8_t>(DatalogWireSettings).first(DatalogSettingsSendLength)) <
        0) {
        USBconnect();
        return false;
    }
    return true;
}

bool frmMain::StartAtMeter() {
    const bool scan = ProjectType == ProjectModeScan;
    if (scan) {
        if (VendorOut(VendorRequest::StartScan) >= 0) {
            platform::time::SleepMs(ShortPauseMs);
            return true;
        }
    } else {
        StartDATALOG_Proc();
    }
    // A reply lost on its way, or a meter that left the bus and is back (a bus reset), leaves
    // the start to the meter's word, asked on a connection that works.
    if (LastVisaStatus < 0) USBconnect();
    if (ConnectionState() != QLatin1String(ConnectedText)) return false;
    if (scan ? ReadScanState() == ScanState::Running : MeterRunsDatalog()) return true;
    // The meter may have taken a step the reply of which was lost, and would run on unseen.
    VendorOut(scan ? VendorRequest::StopScan : VendorRequest::StopDatalog);
    return false;
}

void frmMain::TellNotStarted() {
    if (ConnectionState() != QLatin1String(ConnectedText))
        MessageLogAddLine(QStringLiteral("万用表未连接，新的运行未开始！"),
                          QStringLiteral("The meter is not connected: the new run did not start!"),
                          Red);
    else
        MessageLogAddLine(QStringLiteral("万用表未接受启动，新的运行未开始！"),
                          QStringLiteral("The meter did not take the start: the new run did not "
                                         "start!"),
                          Red);
}

void frmMain::ClearRunState() {
    USBReadTime->stop();
    TimerSaveTimer->stop();
    timedSaveFile_.end();
    AcquisitionRunning = FlagFalse;
    DatalogActive = FlagFalse;
}

bool frmMain::StartDATALOG_Proc() {
    bool started = false;
    std::uint8_t busy = 1;
    int rounds = 0;
    int unanswered = 0;

    // A run whose start the meter never takes may take readings all the same: they come after now.
    DatalogRunTimes.Begin(DatalogIntervalMs(DataLogConfig.RateIndex), platform::time::Ticks());
    QString measureCommand;
    if (!DatalogFunctionCommands(DataLogConfig.MeasFunc, datalogFunctionCommand_, measureCommand))
        measureCommand.clear();
    VisaWriteLine(datalogFunctionCommand_);
    VisaWriteLine(measureCommand);
    platform::time::SleepMs(ShortPauseMs);
    VendorOut(VendorRequest::ArmDatalog);
    platform::time::SleepMs(ArmSettleMs);

    for (;;) {
        if (busy == 0) {
            // The meter takes no reading before its run is committed, and a run that starts at
            // once has taken its first reading by the time the meter answers the start, however
            // long it takes to answer.
            const platform::time::Millis committing = platform::time::Ticks();
            DatalogRunTimes.Begin(DatalogIntervalMs(DataLogConfig.RateIndex), committing);
            VendorOut(VendorRequest::DatalogStartCommit);
            VendorOut(VendorRequest::DatalogStartEnd);
            if (DataLogConfig.StartMode == StartAuto && LastVisaStatus >= 0)
                DatalogRunTimes.StartedBetween(committing, platform::time::Ticks());
            started = true;
            platform::time::SleepMs(ArmRetryMs);
            break;
        }
        std::array<std::uint8_t, DatalogReplySize> reply{};
        if (VendorIn(VendorRequest::ReadArmBusy, 0, reply) < 0) {
            // A meter off the bus never finishes arming: waiting for it would block for minutes.
            // A reply that did not come is asked for again, as a poll asks, up to the misses a
            // run goes on through.
            if (ConnectionLost() || ++unanswered > MaxPollMisses) break;
            platform::time::SleepMs(ArmRetryMs);
        } else {
            unanswered = 0;
            busy = reply[0];
            if (busy != 0) {
                VendorOut(VendorRequest::ArmDatalog);
                platform::time::SleepMs(ArmRetryMs);
            }
        }
        if (rounds > MaxArmRounds) break;
        ++rounds;
    }
    return started;
}

// ---------------------------------------------------------------------------------------------
// Stop
// ---------------------------------------------------------------------------------------------

void frmMain::StopButton() {
    if (!ProjectOpen) {
        RefuseWithoutProject();
        return;
    }
    if (!USBReadTime->isActive()) {
        // No run, but maybe readings of the ended one that a refused restart left in the meter.
        if (runReports_.restartRefused) ReadRestOfEndedRun(false);
        return;
    }
    StopRun(RunEnd::Stopped);
}

std::int64_t frmMain::ReadingsLeftInMeter() const {
    return RunIsScan() ? ScanResultsWaiting() : QueryDatalogCount();
}

bool frmMain::ReadRestOfEndedRun(bool starting) {
    const std::int64_t stored = StoredSampleTotal;
    // The meter took a stop at the refused restart; it is read as the run's end reads it, and
    // holds nothing more of the run unless that read says so.
    runReports_.leftInMeter = false;
    if (RunIsFast()) {
        ReadOutFastDatalog(platform::time::Ticks());
        setFastDatalogDatetime();
    } else if (RunIsScan()) {
        PollScanRest(true);
    } else {
        ReadRunsRest(true, [this] { return PollSlowDatalog(); });
    }
    const std::int64_t came = StoredSampleTotal - stored;
    if (came > 0)
        MessageLogAddLine(
            QStringLiteral("从万用表读出的上次运行的读数: %1").arg(came),
            QStringLiteral("Readings of the ended run read from the meter: %1").arg(came), Blue);
    ReportRunLeftOut();
    runReports_.restartRefused = runReports_.leftInMeter;
    if (came > 0) {
        // Its timed-save file was let go with the refused restart: their save is offered.
        SaveTimerEnabled = FlagFalse;
        SaveRunsReadings(RunEnd::Stopped);
    }
    if (!starting || !runReports_.restartRefused) return true;
    const auto answer = platform::ui::MsgBox(
        LanguageText(QStringLiteral("上次运行的读数仍在万用表中，无法读出。是否仍要开始并放弃这些"
                                    "读数？"),
                     QStringLiteral("Readings of the ended run are still in the meter and could "
                                    "not be read. Start anyway and let them go?")),
        Buttons::YesNo, Icon::Exclamation, Warnning(), platform::ui::DefaultButton::Second);
    if (answer != platform::ui::Answer::Yes) return false;
    runReports_.restartRefused = false;
    return true;
}

void frmMain::StopRun(RunEnd how) {
    // What the run's start told has been in sight all the run; its end tells what matters again.
    MessageLogLetHeldLinesGo();
    if (!RunIsScan()) {
        VendorOut(VendorRequest::StopDatalog);
        ShowDatalogStopped();
        if (LastVisaStatus < 0) StopAgainOnNewSession(VendorRequest::StopDatalog);
        const bool stopped = LastVisaStatus >= 0;
        // The meter takes nothing after it has answered the stop.
        const platform::time::Millis stoppedAt = platform::time::Ticks();
        if (stopped) DatalogRunTimes.TakenNoneAfter(stoppedAt);
        USBReadTime->stop();
        AcquisitionRunning = FlagFalse;
        // The readings of a run must be in the ring, with their final times, before any of them
        // is appended.
        TimerSaveTimer->stop();
        if (RunIsFast()) {
            ReadOutFastDatalog(stoppedAt);
            setFastDatalogDatetime();
            // A meter that did not take the stop runs on, and holds what it takes.
            if (!stopped) runReports_.leftInMeter = true;
        } else {
            // The meter keeps what it took since the last tick, up to the stop.
            ReadRunsRest(stopped, [this] { return PollSlowDatalog(); });
        }
        // What the run left out, the read-out's readings included, is told before any save.
        ReportRunLeftOut();
        SaveRunsReadings(how);
        if (RunIsFast()) DatalogCountReply[0] = 0;
        DatalogActive = FlagFalse;
        return;
    }

    VendorOut(VendorRequest::StopScan);
    if (LastVisaStatus < 0) StopAgainOnNewSession(VendorRequest::StopScan);
    const bool stopped = LastVisaStatus >= 0;
    USBReadTime->stop();
    TimerSaveTimer->stop();
    AcquisitionRunning = FlagFalse;
    PollScanRest(stopped);
    // Nothing runs any more, whichever task reported last.
    EndScanRows(*textFrm());
    ShowScanStopped();
    ReportRunLeftOut();
    SaveRunsReadings(how);
}

void frmMain::StopAgainOnNewSession(VendorRequest stop) {
    USBconnect();
    // A meter back on the bus never had the request that failed, and would run on.
    if (ConnectionState() == QLatin1String(ConnectedText)) VendorOut(stop);
}

void frmMain::ReadOutFastDatalog(platform::time::Millis endedBy) {
    // The meter took its last reading before now; the clock may be stepped while the read-out
    // runs.
    LookAtFastRunClock();
    // Readings an earlier read-out of the run counted as not received where it could not read
    // them: those the meter still holds come now, after the others, where they belong.
    std::int64_t unread = runReports_.notReceived;
    for (const ReadoutGap& gap : readoutGaps_)
        unread -= gap.missing;
    const std::int64_t had = ReadingsFromMeter();
    SaveProcessOperation = 1;
    SaveProcessFrm progress(this);
    platform::ui::RunModal(progress);
    runReports_.notReceived += progress.ReadoutNotReceived();
    runReports_.notConverted += progress.ReadoutNotConverted();
    readoutGaps_.insert(readoutGaps_.end(), progress.ReadoutGaps().begin(),
                        progress.ReadoutGaps().end());
    runReports_.leftInMeter = progress.ReadoutLeftInMeter();
    // A progress window closed before its job ran read nothing out, as one that got no count.
    const std::int32_t count = progress.ReadoutCount();
    if (count < 0) {
        runReports_.notCounted = true;
    } else {
        const std::int64_t inMeter =
            std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(unread, 0));
        runReports_.notReceived -= inMeter;
        runReports_.notCounted = false;
        // The read-out's count is the meter's word on the whole run.
        runReports_.taken = std::max(runReports_.taken, had - inMeter + count);
        runReports_.answered = true;
        runReports_.lastAnswer = CurrentDateValue();
    }
    // A run that ended before any count had come took its last reading before its end.
    if (!DatalogRunTimes.Bounded() && runReports_.taken > 0)
        DatalogRunTimes.TakenBy(runReports_.taken - 1, endedBy);
}

void frmMain::setFastDatalogDatetime() {
    const std::int32_t perSecond = FastRatePerSecond(DataLogConfig.RateIndex);
    if (perSecond == 0) return;
    // Drawn once a run: a run read out again (what a refused restart left in the meter) keeps the
    // times its readings were given, and saved with, before.
    if (!fastFirstGroup_)
        fastFirstGroup_ = static_cast<std::int32_t>(
            std::nearbyint(QRandomGenerator::global()->generateDouble() * perSecond));
    // The run's readings were taken when its start and its counts say, however late the poll came
    // to see them, each on the clock as the run's looks saw it then; the last look came at the
    // run's end, and a step since came after every reading. A run read out without its poll
    // takes the clock as it stands.
    if (fastRunClock_.Empty()) LookAtFastRunClock();
    StampFastDatalogTimes(perSecond, *fastFirstGroup_, DatalogRunTimes, fastRunClock_,
                          readoutGaps_);
}

void frmMain::LookAtFastRunClock() {
    platform::time::Clock& clock = platform::time::clock();
    fastRunClock_.Look(clock.ticks(), clock.ticksEpoch());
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
    // Scan results a buffer status finds lost had left the meter before its count.
    runReports_.taken = std::max(runReports_.taken, had + report.lostBeforeCount + report.waiting);
    runReports_.lastAnswer = CurrentDateValue();
}

PollReport frmMain::PollSlowDatalog() {
    // The meter counts what waits before the poll reads it.
    const std::int64_t had = ReadingsFromMeter();
    PollReport report;
    try {
        PollDatalogData(textFrm(), report);
    } catch (const std::exception&) {
        TimerHold hold(USBReadTime);
        ShowLogReadError();
    }
    ReportPoll(report);
    CountTaken(had, report);
    return report;
}

void frmMain::PollScanRest(bool stopped) {
    // A read under way ends first: its status has been counted.
    PollReport under;
    CompleteScanBufferRead(textFrm(), under);
    ReportPoll(under);
    // Each try reads one buffer, the next in turn with results.
    ReadRunsRest(stopped, [this] {
        const std::int64_t had = ReadingsFromMeter();
        PollReport report;
        PollScanBuffers(textFrm(), report);
        ReportPoll(report);
        CountTaken(had, report);
        return report;
    });
}

void frmMain::ReadRunsRest(bool stopped, const std::function<PollReport()>& read) {
    bool counted = false;
    int misses = 0;
    for (;;) {
        const std::int64_t had = ReadingsFromMeter();
        const PollReport report = read();
        counted = counted || report.waiting >= 0;
        // A meter that did not take the stop runs on: it is read once, as a tick reads it.
        if (!stopped) {
            runReports_.leftInMeter = true;
            return;
        }
        const std::int64_t came = ReadingsFromMeter() - had - report.lostBeforeCount;
        if (report.waiting >= 0 && came >= report.waiting) break;
        if (came > 0) {
            misses = 0;
            continue;
        }
        if (++misses > MaxPollMisses) {
            runReports_.leftInMeter = true;
            break;
        }
        // As the poll and its watch would: a meter whose connection was lost, or that is back on
        // the bus, is connected again, and asked again a tick later.
        ReconnectLostMeter();
        platform::time::SleepMs(ShortPauseMs);
    }
    // A count after the stop is the meter's word on the whole run; without one, what it took
    // after the last count before it is not known.
    runReports_.answered = counted;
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

void frmMain::ReportRunLeftOut() {
    // Told again at the end, whose status lets the start's line go.
    if (runReports_.timedSaving && timedSaveFile_.held() && !timedSaveFile_.watches())
        TellTimedSaveUnwatched();
    if (runReports_.notConverted > 0) {
        const QString count = QString::number(runReports_.notConverted);
        MessageLogAddLine(QStringLiteral("%1个读数无法转换，未存储！").arg(count),
                          QStringLiteral("%1 readings could not be converted and "
                                         "were not stored!")
                              .arg(count),
                          Red);
    }
    if (runReports_.notReceived > 0) {
        const QString count = QString::number(runReports_.notReceived);
        MessageLogAddLine(QStringLiteral("未收到的读数: %1").arg(count),
                          QStringLiteral("Readings not received: %1").arg(count), Red);
    }
    if (runReports_.notCounted) {
        MessageLogAddLine(QStringLiteral("万用表中的读数未能读出！"),
                          QStringLiteral("The readings in the meter could not be read out!"), Red);
    } else if (!runReports_.answered) {
        const QString since = DateTimeText(runReports_.lastAnswer);
        MessageLogAddLine(
            QStringLiteral("万用表已停止应答，%1之后采集的读数未能读出！").arg(since),
            QStringLiteral("The meter stopped answering: readings it took after %1 could not be "
                           "read!")
                .arg(since),
            Red);
    }
    const std::int64_t notReadOut = runReports_.taken - ReadingsFromMeter();
    if (notReadOut > 0) {
        const QString count = QString::number(notReadOut);
        MessageLogAddLine(QStringLiteral("未读出的读数: %1").arg(count),
                          QStringLiteral("Readings not read out: %1").arg(count), Red);
    }
    if (runReports_.gaveUp) {
        const QString misses = QString::number(MaxPollMisses + 1);
        MessageLogAddLine(QStringLiteral("万用表连续%1次未应答，运行已结束！").arg(misses),
                          QStringLiteral("The meter did not answer %1 times in a row: the run has "
                                         "ended!")
                              .arg(misses),
                          Red);
    }
}

bool frmMain::RunCounted() const {
    return runReports_.answered && !runReports_.notCounted;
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

void frmMain::EndRun() {
    if (RunIsScan())
        EndScanRun();
    else if (RunIsFast())
        EndFastDatalogRun();
    else
        EndSlowDatalogRun();
}

void frmMain::EndSlowDatalogRun() {
    if (RunEndWaits()) return;
    DatalogActive = FlagFalse;
    USBReadTime->stop();
    MessageLogLetHeldLinesGo();
    ShowDatalogStopped();
    ReportRunLeftOut();
    AcquisitionRunning = FlagFalse;
    VendorOut(VendorRequest::StopDatalog);
    TimerSaveTimer->stop();
    SaveRunsReadings(RunEnd::Itself);
}

void frmMain::EndFastDatalogRun() {
    if (RunEndWaits()) return;
    DatalogActive = FlagFalse;
    USBReadTime->stop();
    MessageLogLetHeldLinesGo();
    ShowDatalogStopped();
    AcquisitionRunning = FlagFalse;
    // Nothing may be appended before the read-out has given the records their times.
    TimerSaveTimer->stop();
    ReadOutFastDatalog(platform::time::Ticks());
    // What the run left out, the read-out's readings included, is told before any save.
    ReportRunLeftOut();
    setFastDatalogDatetime();
    VendorOut(VendorRequest::StopDatalog);
    SaveRunsReadings(RunEnd::Itself);
    DatalogCountReply[0] = 0;
}

void frmMain::EndScanRun() {
    if (RunEndWaits()) return;
    USBReadTime->stop();
    EndScanRows(*textFrm());
    MessageLogLetHeldLinesGo();
    ShowScanStopped();
    ReportRunLeftOut();
    AcquisitionRunning = FlagFalse;
    TimerSaveTimer->stop();
    SaveRunsReadings(RunEnd::Itself);
}
