// The end of a run: Stop, the meter's end, the reads of what the meter holds after its stop,
// the read-out of a fast run with its times, and what the run left out.

#include "logger/app/MainModule.h"
#include "logger/app/RunControl.h"
#include "logger/app/frmMain.h"
#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/DataLogHead.h"
#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "logger/core/ScanBuffers.h"
#include "logger/core/TimerGuards.h"
#include "logger/core/USBFunc.h"
#include "logger/recording/SaveProcessFrm.h"
#include "logger/views/MsgFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace runcontrol;
using platform::ui::Buttons;
using platform::ui::Icon;

// A run's end says how its readings were kept or asks whether to save them. It waits while a job
// of the progress window runs, since the poll goes on beside it, and while a box or dialog is
// open, since its question would come on top and take the Enter meant for the box below (the
// poll goes on during any box that is not its own). It ends on the first tick after them.
bool RunEndWaits() {
    return SaveJobRunning || QApplication::activeModalWidget() != nullptr;
}

// Counts the end asks once it has read what the meter holds, while a block is in doubt.
constexpr int EndAsksInDoubt = 2;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stop
// ---------------------------------------------------------------------------------------------

void frmMain::StopButton() {
    if (!ProjectOpen) {
        RefuseWithoutProject();
        return;
    }
    if (!USBReadTime->isActive()) {
        // No run, but maybe readings of the ended one left in the meter.
        if (runReports_.readingsLeft) ReadRestOfEndedRun(LeftReadings::Stop);
        return;
    }
    StopRun(RunEnd::Stopped);
}

std::int64_t frmMain::ReadingsLeftInMeter() const {
    return RunIsScan() ? ScanResultsWaiting() : QueryDatalogCount();
}

bool frmMain::ReadRestOfEndedRun(LeftReadings purpose) {
    const std::int64_t stored = StoredSampleTotal;
    // The meter was sent a stop at the run's end; it is read as the run's end reads it, and
    // holds nothing more of the run unless that read says so.
    runReports_.leftInMeter = false;
    runReports_.gaveUp = false;
    ReadLeftReadings();
    const std::int64_t came = StoredSampleTotal - stored;
    const QString readChinese = QStringLiteral("从万用表读出的上次运行的读数: %1").arg(came);
    const QString readEnglish =
        QStringLiteral("Readings of the ended run read from the meter: %1").arg(came);
    // Once Stop has read them all, what the pane said of readings left in the meter holds no
    // more. A start's own status replaces it anyway.
    if (purpose == LeftReadings::Stop && !runReports_.leftInMeter)
        MessageLogSetStatus(readChinese, readEnglish, Blue);
    else if (came > 0)
        MessageLogAddLine(readChinese, readEnglish, Blue);
    ReportRunLeftOut();
    if (came > 0) {
        // Its timed-save file was let go at the run's end: their save is offered.
        SaveTimerEnabled = FlagFalse;
        SaveRunsReadings(RunEnd::Stopped);
    }
    if (purpose == LeftReadings::Stop || !runReports_.readingsLeft) return true;
    const QString english =
        purpose == LeftReadings::Start
            ? QStringLiteral(
                  "Readings of the ended run are still in the meter and could not be "
                  "read. Start anyway and let them go?")
            : QStringLiteral(
                  "Readings of the ended run are still in the meter and could not be "
                  "read. Close anyway and let them go?");
    const QString chinese =
        purpose == LeftReadings::Start
            ? QStringLiteral("上次运行的读数仍在万用表中，无法读出。是否仍要开始并放弃这些读数？")
            : QStringLiteral("上次运行的读数仍在万用表中，无法读出。是否仍要关闭并放弃这些读数？");
    const auto answer =
        platform::ui::MsgBox(LanguageText(chinese, english), Buttons::YesNo, Icon::Exclamation,
                             Warnning(), platform::ui::DefaultButton::Second);
    if (answer != platform::ui::Answer::Yes) return false;
    runReports_.readingsLeft = false;
    return true;
}

void frmMain::ReadLeftReadings() {
    // The ended run's readings are converted, timed and counted with the settings the run took
    // them with, whatever project or settings are open by now; and the text list, which shows
    // the open project, is left alone.
    const DataLogConfigRecord openDatalog = std::exchange(DataLogConfig, runReports_.datalog);
    const TaskCountTable openTaskCount = std::exchange(TaskCount, runReports_.taskCount);
    const auto restore = qScopeGuard([&] {
        DataLogConfig = openDatalog;
        TaskCount = openTaskCount;
    });
    const FlagScope unlisted(readingLeftReadings_);
    // A meter that did not take the end's stop runs on: it is stopped first.
    const bool stopped =
        StopMeter(RunIsScan() ? VendorRequest::StopScan : VendorRequest::StopDatalog);
    ReadRunsRestAfterStop(stopped, platform::time::Ticks());
}

bool frmMain::StopMeter(VendorRequest stop) {
    VendorOut(stop);
    if (LastVisaStatus < 0) StopAgainOnNewSession(stop);
    return LastVisaStatus >= 0;
}

void frmMain::ReadRunsRestAfterStop(bool stopped, platform::time::Millis endedBy) {
    if (RunIsScan()) {
        PollScanRest(stopped);
    } else if (RunIsFast()) {
        ReadOutFastDatalog(endedBy);
        setFastDatalogDatetime();
        // A meter that did not take the stop runs on, and holds what it takes.
        if (!stopped) runReports_.leftInMeter = true;
    } else {
        // The meter keeps what it took since the last tick, up to the stop.
        ReadSlowDatalogRest(stopped);
    }
}

TextListCells* frmMain::RunList() {
    return readingLeftReadings_ ? nullptr : textFrm();
}

void frmMain::StopRun(RunEnd how) {
    // What the run's start told has been in sight all the run; its end tells what matters again.
    MessageLogLetHeldLinesGo();
    if (!RunIsScan()) {
        const platform::time::Millis stopSent = platform::time::Ticks();
        VendorOut(VendorRequest::StopDatalog);
        ShowDatalogStopped();
        if (LastVisaStatus < 0) StopAgainOnNewSession(VendorRequest::StopDatalog);
        const bool stopped = LastVisaStatus >= 0;
        // The meter takes nothing after it has answered the stop.
        const platform::time::Millis stoppedAt = platform::time::Ticks();
        if (stopped) DatalogRunTimes.Stopped(stopSent, stoppedAt, DatalogRunLength());
        USBReadTime->stop();
        AcquisitionRunning = FlagFalse;
        // The readings of a run must be in the ring, with their final times, before any of them
        // is appended.
        TimerSaveTimer->stop();
        ReadRunsRestAfterStop(stopped, stoppedAt);
        // What the run left out, the read-out's readings included, is told before any save.
        ReportRunLeftOut();
        SaveRunsReadings(how);
        if (RunIsFast()) DatalogCountReply[0] = 0;
        DatalogActive = FlagFalse;
        return;
    }

    const bool stopped = StopMeter(VendorRequest::StopScan);
    USBReadTime->stop();
    TimerSaveTimer->stop();
    AcquisitionRunning = FlagFalse;
    ReadRunsRestAfterStop(stopped, platform::time::Ticks());
    // Nothing runs any more, whichever task reported last.
    EndScanRows(*textFrm());
    ShowScanStopped();
    ReportRunLeftOut();
    SaveRunsReadings(how);
}

void frmMain::StopAgainOnNewSession(VendorRequest stop) {
    USBconnect();
    // A meter back on the bus never had the request that failed, and would run on.
    if (MeterConnected()) VendorOut(stop);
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
    if (DatalogRunTimes.Looks().Empty()) LookAtFastRunClock();
    StampFastDatalogTimes(perSecond, *fastFirstGroup_, DatalogRunTimes, DatalogRunTimes.Looks(),
                          readoutGaps_);
}

void frmMain::LookAtFastRunClock() {
    platform::time::Clock& clock = platform::time::clock();
    DatalogRunTimes.Look(clock.ticks(), clock.ticksEpoch());
}

void frmMain::PollScanRest(bool stopped) {
    // A read under way ends first: its status has been counted. Once the meter has stopped, a
    // final chunk it has not read yet is read after a status that counts exactly.
    PollReport under;
    if (stopped)
        StopScanBufferRead(RunList(), under);
    else
        CompleteScanBufferRead(RunList(), under);
    ReportPoll(under);
    // Each try reads one buffer, the next in turn with results.
    ReadRunsRest(stopped, [this, stopped] {
        const std::int64_t had = ReadingsFromMeter();
        PollReport report;
        PollScanBuffers(RunList(), report, stopped);
        ReportPoll(report);
        CountTaken(had, report);
        return report;
    });
}

void frmMain::ReadSlowDatalogRest(bool stopped) {
    ReadRunsRest(stopped, [this] { return PollSlowDatalog(); });
    // After its stop the meter's total stands still, so each count tells what became of a block
    // in doubt as the one before did: two more may outweigh one that was wrong.
    for (int ask = 0; stopped && ask < EndAsksInDoubt && DatalogReadingsUnsure() > 0; ++ask)
        if (PollSlowDatalog().waiting < 0) break;
}

void frmMain::ReadRunsRest(bool stopped, const std::function<PollReport()>& read) {
    bool counted = false;
    int misses = 0;
    bool wholeBefore = false;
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
        // Every reading the meter counted has come. It holds no more once it says none wait
        // after a read that was whole as well: one garbled count does not end the reads.
        if (report.waiting >= 0 && came >= report.waiting) {
            if (report.waiting == 0 && wholeBefore) break;
            wholeBefore = true;
            misses = 0;
            continue;
        }
        wholeBefore = false;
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
    if (const std::int64_t unsure = ReadingsUnsure(); unsure > 0) {
        const QString count = QString::number(unsure);
        MessageLogAddLine(QStringLiteral("可能未收到的读数: %1").arg(count),
                          QStringLiteral("Readings that may not have been received: %1").arg(count),
                          Red);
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
    // Readings that may not have been received are told as such, not as still in the meter.
    const std::int64_t notReadOut = runReports_.taken - ReadingsFromMeter() - ReadingsUnsure();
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
    // Readings the end could not read may still be in the meter: the next Stop reads them, and
    // nothing lets them go without a question.
    runReports_.readingsLeft =
        runReports_.leftInMeter || runReports_.gaveUp || notReadOut > 0 || !RunCounted();
    if (runReports_.readingsLeft)
        MessageLogAddLine(QStringLiteral("万用表中可能仍有本次运行的读数：按“停止”可在万用表应答时"
                                         "读出，按“开始”则在新的运行前读出。"),
                          QStringLiteral("The meter may still hold readings of this run: Stop "
                                         "reads them once it answers; Start reads them before a "
                                         "new run."),
                          Red);
}

void frmMain::EndRun() {
    if (RunIsScan())
        EndScanRun();
    else if (RunIsFast())
        EndFastDatalogRun();
    else
        EndSlowDatalogRun();
}

bool frmMain::DatalogEndBegins() {
    if (RunEndWaits()) return false;
    DatalogActive = FlagFalse;
    USBReadTime->stop();
    MessageLogLetHeldLinesGo();
    ShowDatalogStopped();
    AcquisitionRunning = FlagFalse;
    return true;
}

void frmMain::EndSlowDatalogRun() {
    if (!DatalogEndBegins()) return;
    const platform::time::Millis stopSent = platform::time::Ticks();
    VendorOut(VendorRequest::StopDatalog);
    TimerSaveTimer->stop();
    // The status that ended the run may have been garbled while the meter ran on up to the stop:
    // what it holds is read as Stop reads it, which finds nothing where the run had truly ended.
    const bool stopped = LastVisaStatus >= 0;
    if (stopped) DatalogRunTimes.Stopped(stopSent, platform::time::Ticks(), DatalogRunLength());
    ReadSlowDatalogRest(stopped);
    ReportRunLeftOut();
    SaveRunsReadings(RunEnd::Itself);
}

void frmMain::EndFastDatalogRun() {
    if (!DatalogEndBegins()) return;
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
