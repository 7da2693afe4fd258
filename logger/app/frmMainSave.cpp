// The save part of the main window: the save command and its questions, the choice of the
// timed-save file at Start, the save timer and its appenders.

#include "logger/app/MainModule.h"
#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/core/RunLabels.h"
#include "logger/core/TimerGuards.h"
#include "logger/recording/MeasurementFile.h"
#include "logger/recording/SaveChecks.h"
#include "logger/recording/SaveProcessFrm.h"
#include "logger/views/MsgFrm.h"
#include "platform/files/FileOutput.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QFile>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cerrno>
#include <exception>

namespace {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::DefaultButton;
using platform::ui::Icon;

constexpr int MinuteMs = 60000;
const QColor Red(255, 0, 0);

// The filters of the save dialogs: the save of the ring's readings, and the timed-save file.
const char* const AllFormatsFilter = "(*.txt);;(*.db);;(*.csv)";
const char* const TextFormatsFilter = "(*.txt);;(*.csv)";

// The entry of the filter whose ending the name has (counted from 1), or 0 when it has none.
int EntryOfEnding(const QString& name, const QString& filter) {
    const auto entries = static_cast<int>(filter.split(QStringLiteral(";;")).size());
    for (int entry = 1; entry <= entries; ++entry) {
        const QString ending = platform::ui::FilterEnding(filter, entry);
        if (!ending.isEmpty() && name.endsWith(ending, Qt::CaseInsensitive)) return entry;
    }
    return 0;
}

// The save dialog in the project's folder ("" when cancelled), and in chosen the type to write.
// A name typed with the ending of one of the dialog's types is written in that type, whichever
// type is chosen: a database named ".db" opens as one, a ".csv" has its columns. A name typed
// without one takes the chosen type's ending, so the file dialogs list the file afterwards.
QString AskFileName(const char* filter, int& chosen) {
    chosen = 1;
    platform::ui::FileDialogRequest request{
        LanguageText(QStringLiteral("保存"), QStringLiteral("Save")), ProjectFolder, QString(),
        QString::fromLatin1(filter)};
    request.selectedFilter = &chosen;
    const QString name = platform::ui::ui().saveFileName(request);
    if (name.isEmpty()) return name;
    if (const int named = EntryOfEnding(name, request.filter)) {
        chosen = named;
        return name;
    }
    return name + platform::ui::FilterEnding(request.filter, chosen);
}

// Why a file could not be made, from the system's error, in the user's words.
QString WhyNotMade(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return LanguageText(
                QStringLiteral("磁盘已满，或该文件夹中的文件数已达上限。"),
                QStringLiteral("The disk is full, or the folder holds as many files as it can."));
        case EPERM:
            // fusefat refuses a new file so in a FAT folder that holds as many as it can.
            return LanguageText(QStringLiteral("该文件夹不接受新文件：其中的文件数可能已达上限，"
                                               "或不允许在其中写入。"),
                                QStringLiteral("The folder takes no new file: it may hold as many "
                                               "files as it can, or may not be written."));
        case EACCES:
        case EROFS:
            return LanguageText(QStringLiteral("不允许在该文件夹中写入。"),
                                QStringLiteral("Writing in the folder is not allowed."));
        case ENOENT:
        case ENOTDIR:
        case ENOTCONN:
        case ENODEV:
        case ENXIO:
            return LanguageText(QStringLiteral("无法访问该文件夹。"),
                                QStringLiteral("The folder cannot be reached."));
        case EMFILE:
        case ENFILE:
            return LanguageText(QStringLiteral("打开的文件过多。"),
                                QStringLiteral("Too many files are open."));
        case EINVAL:
        case ENAMETOOLONG:
        case EILSEQ:
            return LanguageText(QStringLiteral("该磁盘不接受这个文件名。"),
                                QStringLiteral("The disk does not take this name."));
        case EBUSY:
        case ETXTBSY:
            return LanguageText(QStringLiteral("文件已被打开，请先关闭！"),
                                QStringLiteral("The file has been opened,please close it first!"));
        default:
            return LanguageText(QStringLiteral("无法创建该文件。"),
                                QStringLiteral("The file could not be made."));
    }
}

// Why a timed append failed, in the user's words: whether the stick, the disk or another program
// stopped it.
QString WhyNotAppended(const platform::files::AppendFailure& failure) {
    using platform::files::AppendFault;
    QString why;
    switch (failure.fault) {
        case AppendFault::None:
            break;
        case AppendFault::Gone:
            why = LanguageText(QStringLiteral("无法再访问该文件：U盘可能已被拔出，或文件已被删除、"
                                              "重命名或替换。"),
                               QStringLiteral("The file can no longer be reached: the stick may "
                                              "have been pulled out, or the file deleted, renamed "
                                              "or replaced."));
            break;
        case AppendFault::Unreadable:
            why = LanguageText(
                QStringLiteral("无法打开或读取该文件：U盘可能已被拔出或已损坏。"),
                QStringLiteral("The file could not be opened or read: the stick may have been "
                               "pulled out, or may be failing."));
            break;
        case AppendFault::AnotherWrote:
            why = LanguageText(
                QStringLiteral("其他程序写入或截短了该文件：文件已按该程序改动后的样子保留。"),
                QStringLiteral("Another program wrote into the file or cut it: the file was left "
                               "as that program made it."));
            break;
        case AppendFault::LengthDiffers:
            why = LanguageText(
                QStringLiteral("文件的长度与写入的不符：其他程序或磁盘的驱动改动了该文件。"),
                QStringLiteral("The file's length is not what was written to it: another "
                               "program or the disk's driver changed it."));
            break;
        case AppendFault::BytesDiffer:
            why = LanguageText(
                QStringLiteral("文件末尾的读数与写入的不符：其他程序或磁盘改动了该文件。"),
                QStringLiteral("The file's last readings are not those written to it: another "
                               "program or the disk changed the file."));
            break;
        case AppendFault::Refused:
            switch (failure.error) {
                case ENOSPC:
                case EDQUOT:
                    why = LanguageText(QStringLiteral("磁盘已满。"),
                                       QStringLiteral("The disk is full."));
                    break;
                case EFBIG:
                    why = LanguageText(QStringLiteral("文件已达到该磁盘允许的最大长度。"),
                                       QStringLiteral("The file is as long as the disk allows."));
                    break;
                default:
                    why = LanguageText(QStringLiteral("磁盘的驱动拒绝了写入。"),
                                       QStringLiteral("The disk's driver refused the write."));
                    break;
            }
            break;
        case AppendFault::NotStored:
            why = LanguageText(
                QStringLiteral("从磁盘读回的内容与写入的不符：U盘可能已满或已损坏。"),
                QStringLiteral("The disk gave back other bytes than were written: the stick may "
                               "be full or failing."));
            break;
    }
    if (failure.leftToAnother)
        why += QLatin1Char('\n') +
               LanguageText(QStringLiteral("撤回这次追加时，其他程序向文件添加了内容：文件已按该"
                                           "程序改动后的样子保留。"),
                            QStringLiteral("Another program added to the file as this append was "
                                           "taken back: the file was left as that program made "
                                           "it."));
    return why;
}

}  // namespace

void frmMain::mnuDataSaveAs_Click() {
    if (!ProjectOpen) {
        platform::ui::MsgBox(
            LanguageText(QStringLiteral("没有工程！"), QStringLiteral("There is no project!")),
            Buttons::OK, Icon::Exclamation, Warnning());
        return;
    }
    // The readings kept from the last run go into the files of that run's kind, whatever project
    // is open now.
    const std::uint8_t kind = RingLabels().Mode;
    if (kind == ProjectModeDatalog)
        SaveDataLogDataProc();
    else if (kind == ProjectModeScan)
        SaveScanDataProc();
}

void frmMain::SaveDataLogDataProc() {
    SaveDataProc({SaveDatalogText, SaveDatalogAccess, SaveDatalogCsv});
}

void frmMain::SaveScanDataProc() {
    SaveDataProc({SaveScanText, SaveScanAccess, SaveScanCsv});
}

void frmMain::SaveDataProc(const std::array<std::uint8_t, 3>& formats) {
    const QString title = LanguageText(QStringLiteral("保存"), QStringLiteral("Save"));
    if (platform::ui::MsgBox(
            LanguageText(QStringLiteral("是否保存数据？"), QStringLiteral("Save data? ")),
            Buttons::YesNo, Icon::Information, title, DefaultButton::Second) != Answer::Yes)
        return;
    int chosen = 1;
    const QString path = AskFileName(AllFormatsFilter, chosen);
    if (path.isEmpty() || RefuseTimedSaveFile(path) || !MayWriteOver(path)) return;
    if (chosen < 1 || chosen > static_cast<int>(formats.size())) return;

    SaveFormatCode = formats[static_cast<std::size_t>(chosen - 1)];
    SaveFilePath = path;
    SaveProcessOperation = 0;
    SaveProcessFrm progress(this);
    platform::ui::RunModal(progress);
}

void frmMain::TimerSaveDataLogDataProc() {
    if (AcquisitionRunning) return;
    SaveFilePath.clear();
    platform::ui::MsgBox(
        LanguageText(QStringLiteral("请设置文件路径！"), QStringLiteral("Please set filepath!")),
        Buttons::OK, Icon::Information,
        LanguageText(QStringLiteral("提示"), QStringLiteral("prompt")));
    int chosen = 1;
    const QString path = AskFileName(TextFormatsFilter, chosen);
    if (path.isEmpty()) return;
    if (!MayWriteOver(path)) return;

    const bool second = chosen == 2;
    if (ProjectType == ProjectModeDatalog)
        SaveFormatCode = second ? SaveDatalogCsv : SaveDatalogText;
    else if (ProjectType == ProjectModeScan)
        SaveFormatCode = second ? SaveScanCsv : SaveScanText;
    SaveFilePath = path;
    TimedSaveFilePath = path;
    TimedSaveFormatCode = SaveFormatCode;

    // The timed-save file holds the current run only, and is held until the run ends. One that
    // cannot be made is told as a failed save is, with the reason; the run does not start.
    int error = 0;
    if (!timedSaveFile_.start(path, &error)) {
        SaveTimerEnabled = FlagFalse;
        TimerSaveTimer->stop();
        platform::ui::MsgBox(LanguageText(QStringLiteral("数据保存失败！"),
                                          QStringLiteral("Save data unsuccessfully!")) +
                                 QLatin1Char('\n') + WhyNotMade(error),
                             Buttons::OK, Icon::Exclamation,
                             LanguageText(QStringLiteral("保存"), QStringLiteral("Save")));
    }
}

void frmMain::TimerSaveTimer_Timer() {
    if (timedSaveTick_) return;
    FlagScope tick(timedSaveTick_);
    if (SaveTimerCountdown > 1) {
        --SaveTimerCountdown;
        return;
    }
    if (SaveTimerCountdown == 1) {
        TimerSaveTimer->setInterval(SaveTimerMs);
        SaveTimerCountdown = 0;
        return;
    }
    AppendTimed();
    if (SaveTimerMinutes >= 1) {
        TimerSaveTimer->setInterval(MinuteMs);
        SaveTimerCountdown = SaveTimerMinutes;
    }
}

void frmMain::SaveRunsReadings(RunEnd how) {
    const bool scan = RunIsScan();
    if (SaveTimerEnabled) AppendTimed();
    // The run after a restart goes on appending to the same file.
    if (how != RunEnd::Restarted) timedSaveFile_.end();
    // A reading the run took is missing from the file when the meter kept it, it was lost on
    // the way, the ring let it go before an append, or an append failed.
    const std::int64_t taken = std::max(runReports_.taken, ReadingsFromMeter());
    const std::int64_t missing = taken - runReports_.appended;
    if (runReports_.timedSaving && missing > 0) {
        const QString count = QString::number(missing);
        MessageLogAddLine(QStringLiteral("未存入定时保存文件的读数: %1").arg(count),
                          QStringLiteral("Readings not in the timed-save file: %1").arg(count),
                          Red);
    }
    // A last append that failed has turned timed saving off; a meter that gave no count at the
    // end may have taken readings nobody read.
    if (SaveTimerEnabled && RunCounted() && missing == 0 && ReadingsUnsure() == 0) {
        QString english = QStringLiteral("Data have been saved!");
        QString chinese = QStringLiteral("数据已保存！");
        if (how != RunEnd::Itself) {
            chinese = QStringLiteral("操作已中止！数据已保存！");
            english = scan          ? QStringLiteral("Operation cutoff!Data have been saved!")
                      : RunIsFast() ? QStringLiteral("Operation cutoff!data have been saved! ")
                                    : QStringLiteral("Operation cutoff!data have been saved!");
        }
        platform::ui::MsgBox(LanguageText(chinese, english), Buttons::OK, Icon::Information,
                             LanguageText(QStringLiteral("提示"), QStringLiteral("prompt")));
    } else if (scan) {
        SaveScanDataProc();
    } else {
        SaveDataLogDataProc();
    }
}

void frmMain::AppendTimed() {
    switch (TimedSaveFormatCode) {
        case SaveDatalogText:
            TimerSaveDataLogDataToTxt(TimedSaveFilePath);
            break;
        case SaveDatalogCsv:
            TimerSaveDataLogDataToCsv(TimedSaveFilePath);
            break;
        case SaveScanText:
            TimerSaveScanDataToTxt(TimedSaveFilePath);
            break;
        case SaveScanCsv:
            TimerSaveScanDataToCSv(TimedSaveFilePath);
            break;
        default:
            break;
    }
}

void frmMain::TimerSaveDataLogDataToTxt(const QString& path) {
    TimedAppend(path, SaveDatalogText);
}

void frmMain::TimerSaveDataLogDataToCsv(const QString& path) {
    TimedAppend(path, SaveDatalogCsv);
}

void frmMain::TimerSaveScanDataToTxt(const QString& path) {
    TimedAppend(path, SaveScanText);
}

void frmMain::TimerSaveScanDataToCSv(const QString& path) {
    TimedAppend(path, SaveScanCsv);
}

// Appends only to the file held since the start, which path names; a file that is no longer
// that one (a stick pulled out, the file deleted, renamed, replaced or cut short) fails timed
// saving, and nothing is written anywhere else.
void frmMain::TimedAppend(const QString& path, std::uint8_t format) {
    std::int64_t overwritten = 0;
    const std::int64_t savedBefore = SavedSampleCount;
    platform::files::AppendFailure failure{platform::files::AppendFault::Gone};
    bool appended = false;
    try {
        appended =
            timedSaveFile_.holds(QFile::encodeName(path).toStdString()) &&
            AppendMeasurementFile(timedSaveFile_, format, SavedSampleCount, overwritten, &failure);
    } catch (const std::exception&) {
        appended = false;
        failure = {};
    }
    // What the ring let go is counted on, not written.
    if (appended) runReports_.appended += SavedSampleCount - savedBefore - overwritten;
    if (overwritten > 0)
        MessageLogAddLine(
            QStringLiteral("%1 个读数在保存之前已被覆盖！").arg(overwritten),
            QStringLiteral("%1 readings were overwritten before they were saved!").arg(overwritten),
            Red);
    if (appended) return;
    // Timed saving is over for this run; its end offers the save instead.
    SaveTimerEnabled = FlagFalse;
    TimerSaveTimer->stop();
    timedSaveFile_.end();
    // Told with the reason, as a timed-save file that cannot be made is: a bad stick asks for
    // another, a busy one for the other program to let the file be.
    QString text = LanguageText(QStringLiteral("定时保存失败，请手动保存数据！"),
                                QStringLiteral("Timer save failed,please save data by manual!"));
    const QString why = WhyNotAppended(failure);
    if (!why.isEmpty()) text += QLatin1Char('\n') + why;
    platform::ui::MsgBox(text, Buttons::OK, Icon::Exclamation, Warnning());
}
