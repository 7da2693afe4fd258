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
#include <functional>
#include <optional>
#include <span>
#include <utility>

namespace {

using namespace runcontrol;
using platform::ui::Buttons;
using platform::ui::Icon;

// The handshake gives up after this many rounds of a meter that stays busy arming.
constexpr int MaxArmRounds = 1000;
constexpr std::uint8_t ScannerModel = 3;
constexpr std::size_t DatalogSettingsSendLength = 16;
constexpr std::size_t ScanTailSendLength = 4;
// A write of the start that the meter did not take is sent this many times in all before the
// start gives up.
constexpr int StartWriteTries = 3;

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
    // What this start tells stays in sight under the status of the run that runs after it: the
    // one it started, or the running one where it ended before ending that. After a start that
    // leaves no run running it stays only until the next status.
    MessageLogHoldNewLines();
    const auto heldWhileARunRuns = qScopeGuard([] {
        MessageLogStopHoldingNewLines();
        if (!AcquisitionRunning) MessageLogLetHeldLinesGo();
    });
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

    if (!SetClockForStart()) {
        if (restart && !MeterConnected()) {
            // The running run has lost its meter too: it ends here as its own end would, before
            // the pane tells that the new one did not start.
            pollHold.Release();
            runReports_.answered = false;
            EndRun();
        }
        TellNotStarted();
        return;
    }
    // Readings converted with another meter's constants, or none, would all be wrong.
    if (!scan && !CalibrationTableValid) {
        ShowCalibrationReadError();
        return;
    }
    // Readings an ended run left in the meter are read before this start can empty the meter,
    // or let go only when the user says so.
    if (runReports_.readingsLeft && !ReadRestOfEndedRun(LeftReadings::Start)) return;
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

bool frmMain::SetClockForStart() {
    SetInstrumentClock();
    if (LastVisaStatus >= 0) return true;
    USBconnect();
    if (!MeterConnected()) return false;
    // A meter connected again never had the clock.
    return SendStartWrite([] {
        SetInstrumentClock();
        return LastVisaStatus;
    });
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
    if (restart && runReports_.readingsLeft) {
        if (ReadingsLeftInMeter() != 0) {
            // The new run would empty the meter of what the ended run could not read.
            MessageLogAddLine(
                QStringLiteral("刚结束的运行的读数可能仍留在万用表中，新的运行未开始！按“停止”可读"
                               "出这些读数，按“开始”则先读出再开始。"),
                QStringLiteral("Readings of the ended run may still be in the meter: the new run "
                               "did not start! Stop reads them; Start reads them before it starts "
                               "anew."),
                Red);
            return;
        }
        runReports_.readingsLeft = false;
    }
    platform::time::SleepMs(ShortPauseMs);
    const StartWord word = SendRunConfiguration() ? StartAtMeter() : StartWord::NotTaken;
    if (word != StartWord::Started) {
        // Nothing runs at the meter, so nothing may run here.
        ClearRunState();
        TellNotStarted(word);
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
    runReports_.datalog = DataLogConfig;
    runReports_.taskCount = TaskCount;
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

bool frmMain::ReachMeterAgain() {
    // A reply that did not come in time leaves the session as it is. A meter that left the bus
    // is connected on a new session once it is back (a bus reset, a loose plug), waited for a
    // tick at a time as the poll waits for a meter that does not answer.
    if (!ConnectionLost()) return MeterConnected();
    for (int misses = 0; misses <= MaxPollMisses; ++misses) {
        if (ReconnectLostMeter()) return true;
        platform::time::SleepMs(ShortPauseMs);
    }
    return false;
}

bool frmMain::SendStartWrite(const std::function<std::int32_t()>& write,
                             const std::function<bool()>& takenAnyway) {
    for (int tries = 0; tries < StartWriteTries; ++tries) {
        if (write() >= 0) return true;
        if (ConnectionLost() && !ReachMeterAgain()) return false;
        if (takenAnyway && takenAnyway()) return true;
    }
    // Never taken: the link is checked, as after any request that failed.
    USBconnect();
    return false;
}

bool frmMain::SendStartWrite(VendorRequest request, std::uint16_t index,
                             std::span<const std::uint8_t> data) {
    return SendStartWrite([request, index, data] { return VendorOut(request, index, data); });
}

bool frmMain::SendStartLine(const QString& line) {
    return SendStartWrite([&line] {
        // Kept, so that a line that found the connection lost has the meter connected again.
        LastVisaStatus = VisaWriteLine(line);
        return LastVisaStatus;
    });
}

bool frmMain::SendRunConfiguration() {
    BuildTaskTransferBlocks(ProjectType);
    RunAnimationTick = 0;
    if (ProjectType == ProjectModeScan) {
        if (!SendStartWrite(VendorRequest::BeginScanTableWrite)) return false;
        // The tables go in the meter's order, each cut to the length it takes. A table the meter
        // did not take would leave its kind's tasks without a run.
        const std::span<const std::uint8_t> image(ScanTransferImage);
        const std::pair<std::size_t, std::size_t> tables[] = {
            {AutoTableOffset, ScanTableSendLength},
            {TimerTableOffset, ScanTableSendLength},
            {ManualTableOffset, ScanTableSendLength},
            {ExtTableOffset, ScanTableSendLength},
            {ScanTableTailOffset, ScanTailSendLength}};
        std::uint16_t index = 1;
        for (const auto& [offset, length] : tables)
            if (!SendStartWrite(VendorRequest::WriteScanTables, index++,
                                image.subspan(offset, length)))
                return false;
        return true;
    }
    return SendStartWrite(
        VendorRequest::WriteDatalogSettings, 0,
        std::span<const std::uint8_t>(DatalogWireSettings).first(DatalogSettingsSendLength));
}

frmMain::StartWord frmMain::StartAtMeter() {
    const bool scan = ProjectType == ProjectModeScan;
    if (scan) {
        scanWaitingBeforeStart_ = ScanResultsWaiting();
        SendScanStart();
    } else {
        StartDATALOG_Proc();
    }
    // Whatever the steps' replies said, only the meter's word on its state tells whether the run
    // started: a step whose reply was lost may have been taken. It is asked on a connection that
    // works.
    if (LastVisaStatus < 0) USBconnect();
    if (!ReachMeterAgain()) return StartWord::NotConnected;
    std::optional<bool> runs = MeterRunsNewRun(scan);
    if (!runs && !MeterConnected()) {
        // A meter that is gone: the user is asked whether to connect it again, and one connected
        // is asked once more.
        USBconnect();
        if (MeterConnected()) runs = MeterRunsNewRun(scan);
    }
    if (runs == true) return StartWord::Started;
    // The meter may have taken a step the reply of which was lost, and would run on unseen.
    const VendorRequest stop = scan ? VendorRequest::StopScan : VendorRequest::StopDatalog;
    if (ReachMeterAgain()) SendStartWrite(stop);
    if (!runs) return MeterConnected() ? StartWord::Unanswered : StartWord::NotConnected;
    return StartWord::NotTaken;
}

std::optional<bool> frmMain::MeterRunsNewRun(bool scan) {
    int unanswered = 0;
    int saidNo = 0;
    for (;;) {
        const std::optional<bool> runs = scan ? ScanRuns() : DatalogRuns();
        if (runs == true) return true;
        if (runs == false) {
            // A meter that answers a moment late may not show the run yet: asked once more.
            if (++saidNo > 1) return false;
        } else if (++unanswered > MaxPollMisses || !ReachMeterAgain()) {
            return std::nullopt;
        }
        platform::time::SleepMs(ShortPauseMs);
    }
}

std::optional<bool> frmMain::DatalogRuns() {
    // A datalog runs, or waits for its trigger or its time, or has taken readings since the arm:
    // a short run may have ended. Only the arm drops what an earlier run left in the meter, so
    // without it the count tells nothing.
    if (!QueryDatalogStatus()) return std::nullopt;
    if (DatalogStatusBytes[0] == 0) return true;
    if (!armTaken_) return false;
    const std::int32_t count = QueryDatalogCount();
    if (count < 0) return std::nullopt;
    return count > 0;
}

std::optional<bool> frmMain::ScanRuns() {
    const ScanState state = ReadScanState();
    if (state == ScanState::NoAnswer) return std::nullopt;
    if (state == ScanState::Running) return true;
    // A short scan may have ended by now: the start empties the buffers, so results waiting where
    // none waited before it are the new run's.
    if (scanWaitingBeforeStart_ != 0) return false;
    const std::int64_t waiting = ScanResultsWaiting();
    if (waiting < 0) return std::nullopt;
    return waiting > 0;
}

bool frmMain::SendScanStart() {
    // A start the meter took, its reply lost, is not sent again: it would empty the results the
    // run has taken.
    if (!SendStartWrite([] { return VendorOut(VendorRequest::StartScan); },
                        [this] { return ScanRuns() == true; }))
        return false;
    platform::time::SleepMs(ShortPauseMs);
    return true;
}

void frmMain::TellNotStarted(StartWord word) {
    if (word == StartWord::NotConnected || !MeterConnected())
        MessageLogAddLine(QStringLiteral("万用表未连接，新的运行未开始！"),
                          QStringLiteral("The meter is not connected: the new run did not start!"),
                          Red);
    else if (word == StartWord::Unanswered)
        MessageLogAddLine(QStringLiteral("万用表未应答，新的运行未开始！"),
                          QStringLiteral("The meter did not answer: the new run did not start!"),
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
    // A run whose start the meter never takes may take readings all the same: they come after now.
    DatalogRunTimes.Begin(DatalogIntervalMs(DataLogConfig.RateIndex), platform::time::Ticks());
    QString measureCommand;
    if (!DatalogFunctionCommands(DataLogConfig.MeasFunc, datalogFunctionCommand_, measureCommand))
        measureCommand.clear();
    // The meter logs in the function and range of the last measure line it took: one it did not
    // take would log the run in those of the run before.
    armTaken_ = false;
    if (!SendStartLine(datalogFunctionCommand_) || !SendStartLine(measureCommand)) return false;
    platform::time::SleepMs(ShortPauseMs);
    armTaken_ = SendStartWrite(VendorRequest::ArmDatalog);
    if (!armTaken_) return false;
    platform::time::SleepMs(ArmSettleMs);
    return ArmFinished() && CommitDatalogStart();
}

bool frmMain::ArmFinished() {
    int unanswered = 0;
    // The busy byte is read at most MaxArmRounds + 2 times.
    for (int rounds = 0; rounds <= MaxArmRounds + 1; ++rounds) {
        std::array<std::uint8_t, DatalogReplySize> reply{};
        if (VendorIn(VendorRequest::ReadArmBusy, 0, reply) < 0) {
            // A reply that did not come is asked for again, as a poll asks, up to the misses a
            // run goes on through; a meter off the bus, which never finishes arming, is not
            // waited for.
            if (++unanswered > MaxPollMisses || !ReachMeterAgain()) return false;
            platform::time::SleepMs(ArmRetryMs);
            continue;
        }
        unanswered = 0;
        if (reply[0] == 0) return true;
        VendorOut(VendorRequest::ArmDatalog);
        platform::time::SleepMs(ArmRetryMs);
    }
    return false;
}

bool frmMain::CommitDatalogStart() {
    // The meter takes no reading before its run is committed, and a run that starts at once has
    // taken its first reading by the time the meter answers the start, however long it takes to
    // answer.
    const platform::time::Millis committing = platform::time::Ticks();
    DatalogRunTimes.Begin(DatalogIntervalMs(DataLogConfig.RateIndex), committing);
    // A start the meter took, its reply lost, is not sent again.
    if (!SendStartWrite(VendorRequest::DatalogStartCommit) ||
        !SendStartWrite([] { return VendorOut(VendorRequest::DatalogStartEnd); },
                        [this] { return DatalogRuns() == true; }))
        return false;
    if (DataLogConfig.StartMode == StartAuto)
        DatalogRunTimes.StartedBetween(committing, platform::time::Ticks());
    platform::time::SleepMs(ArmRetryMs);
    return true;
}
