// The start of a run: the checks of Start, the restart, the timed-save file, the meter's stop,
// the configuration sent and the datalog start handshake.

#include "logger/app/MainModule.h"
#include "logger/app/RunControl.h"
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
#include "logger/tasks/BaseFrm.h"
#include "logger/views/MsgFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"

#include <QScopeGuard>

#include <array>
#include <span>

namespace {

using namespace runcontrol;
using platform::ui::Buttons;
using platform::ui::Icon;

// The handshake gives up after this many rounds of a meter that stays busy arming.
constexpr int MaxArmRounds = 1000;
constexpr std::uint8_t ScannerModel = 3;
constexpr std::size_t DatalogSettingsSendLength = 16;
constexpr std::size_t ScanTailSendLength = 4;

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
