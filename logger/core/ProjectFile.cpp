/*
 * Packs the project's globals into one fixed-size little-endian record and back, and writes or
 * reads that record as a file. EncodeProjectFile lays each part at a fixed offset behind the
 * marker. DecodeProjectFile reads the same offsets into a fresh record, and checks only the part
 * that the project type selects before handing the record out. WriteProjectFile chooses by the
 * file ending between that record, taken from the globals by CurrentProject, and the datalog or
 * scan transfer image built by BuildTaskTransferBlocks. LoadProjectFile decodes first, then checks
 * the meter and runs the caller's hook, and only then copies the record into the globals and sets
 * the save timer.
 */
#include "logger/core/ProjectFile.h"

#include "logger/core/DataLogHead.h"
#include "logger/core/Function.h"
#include "logger/core/LittleEndian.h"
#include "logger/core/TransferImages.h"
#include "platform/files/FileInput.h"
#include "platform/files/FileOutput.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace {

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

// Layout of the project file.
constexpr std::size_t kMarkerSize = 20;
constexpr std::size_t kProjectTypeOffset = 20;
// The parts follow each other with no gaps. The 28-byte datalog record at 21 ends at 48, the
// 6-byte save settings at 49 end at 54, the 30-byte scan run at 55 ends at 84, and the scan save
// at 85 ends at 90.
constexpr std::size_t kDataLogOffset = 21;
constexpr std::size_t kDataLogSaveOffset = 49;
constexpr std::size_t kScanRunOffset = 55;
constexpr std::size_t kScanSaveOffset = 85;
constexpr std::size_t kTaskCountOffset = 91;
constexpr std::size_t kTasksOffset = 101;
// 41 bytes, because the last field, State, is the single byte at 40. From byte 101 to the end of a
// 20601-byte file there are 20500 bytes, which is room for exactly 500 such records.
constexpr std::size_t kTaskRecordSize = 41;

// The sample interval and last interval the task editor allows: 8 h 59 min 59 s.
constexpr std::int32_t kMaxTaskInterval = 32399;
// IsSoundTask accepts group numbers up to 15, resolution codes up to 2 and task channels 1 to 16.
constexpr int kMaxGroupNo = 15;
constexpr int kMaxResolution = 2;
constexpr int kMaxTaskChannel = 16;
// The datalog settings: channels CH800 to CH816, a trigger delay of up to an hour, and the one
// datalog item.
constexpr int kMaxDatalogChannel = 16;
constexpr int kMaxTriggerDelay = 3600;
constexpr int kDatalogItemNo = 1;
// Passes through the Auto table the run configuration allows.
constexpr int kMaxAutoLoops = 100;

// Kind varies fastest: task 0 of every kind, then task 1 of every kind, and so on.
std::size_t TaskOffset(int kind, int row) {
    // For example, kind 1 of row 0 starts at 101 + 41 = 142, and row 1 begins TaskKindSlots
    // records after byte 101.
    return kTasksOffset + kTaskRecordSize * (kind + TaskKindSlots * row);
}

// Writes the datalog record field by field at fixed byte offsets with no padding. GetDataLog reads
// the very same offsets, so the two must always change together or files stop reading back.
void PutDataLog(Bytes b, std::size_t o, const DataLogConfigRecord& d) {
    le::PutU8(b, o + 0, d.StartMode);
    le::PutI32(b, o + 1, d.StartTime);
    le::PutI16(b, o + 5, d.TriggerDelay);
    le::PutU8(b, o + 7, d.StopMode);
    le::PutI32(b, o + 8, d.EndCount);
    le::PutI32(b, o + 12, d.EndTime);
    le::PutI16(b, o + 16, d.RateIndex);
    le::PutU8(b, o + 18, d.Reserved);
    le::PutU8(b, o + 19, d.ItemNo);
    le::PutI16(b, o + 20, d.Channel);
    le::PutI16(b, o + 22, d.MeasFunc);
    le::PutI16(b, o + 24, d.Range);
    le::PutI16(b, o + 26, d.Reserved2);
}

DataLogConfigRecord GetDataLog(ConstBytes b, std::size_t o) {
    DataLogConfigRecord d;
    d.StartMode = le::GetU8(b, o + 0);
    d.StartTime = le::GetI32(b, o + 1);
    d.TriggerDelay = le::GetI16(b, o + 5);
    d.StopMode = le::GetU8(b, o + 7);
    d.EndCount = le::GetI32(b, o + 8);
    d.EndTime = le::GetI32(b, o + 12);
    d.RateIndex = le::GetI16(b, o + 16);
    d.Reserved = le::GetU8(b, o + 18);
    d.ItemNo = le::GetU8(b, o + 19);
    d.Channel = le::GetI16(b, o + 20);
    d.MeasFunc = le::GetI16(b, o + 22);
    d.Range = le::GetI16(b, o + 24);
    d.Reserved2 = le::GetI16(b, o + 26);
    return d;
}

// Six bytes: the timed-save flag as int16, then the interval in seconds as int32.
void PutSave(Bytes b, std::size_t o, const SaveConfig& s) {
    le::PutI16(b, o, s.TimerSave);
    le::PutI32(b, o + 2, s.IntervalSeconds);
}

SaveConfig GetSave(ConstBytes b, std::size_t o) {
    return SaveConfig{le::GetI16(b, o), le::GetI32(b, o + 2)};
}

// Thirty bytes, mirrored by GetScanRun at identical offsets.
void PutScanRun(Bytes b, std::size_t o, const ScanRunConfigRecord& s) {
    le::PutI16(b, o + 0, s.AutoStartMode);
    le::PutI32(b, o + 2, s.AutoStartTime);
    le::PutI16(b, o + 6, s.AutoEndMode);
    le::PutI32(b, o + 8, s.AutoEndTime);
    le::PutI32(b, o + 12, s.AutoLoopCount);
    le::PutI32(b, o + 16, s.TableLoopInterval);
    le::PutI16(b, o + 20, s.ManualExecRule);
    le::PutI16(b, o + 22, s.ExtExecRule);
    le::PutI16(b, o + 24, s.ExtTriggerEdge);
    le::PutI32(b, o + 26, s.Reserved);
}

ScanRunConfigRecord GetScanRun(ConstBytes b, std::size_t o) {
    ScanRunConfigRecord s;
    s.AutoStartMode = le::GetI16(b, o + 0);
    s.AutoStartTime = le::GetI32(b, o + 2);
    s.AutoEndMode = le::GetI16(b, o + 6);
    s.AutoEndTime = le::GetI32(b, o + 8);
    s.AutoLoopCount = le::GetI32(b, o + 12);
    s.TableLoopInterval = le::GetI32(b, o + 16);
    s.ManualExecRule = le::GetI16(b, o + 20);
    s.ExtExecRule = le::GetI16(b, o + 22);
    s.ExtTriggerEdge = le::GetI16(b, o + 24);
    s.Reserved = le::GetI32(b, o + 26);
    return s;
}

// One 41-byte task slot. GetTask reads the same offsets back, so a field moved in one must move in
// the other.
void PutTask(Bytes b, std::size_t o, const TaskRecord& t) {
    le::PutI16(b, o + 0, t.Enabled);
    le::PutI16(b, o + 2, t.ItemNo);
    le::PutI16(b, o + 4, t.Channel);
    le::PutI16(b, o + 6, t.MeasFunc);
    le::PutI16(b, o + 8, t.Range);
    le::PutI16(b, o + 10, t.Resolution);
    le::PutI16(b, o + 12, t.Kind);
    le::PutI16(b, o + 14, t.Params.SampleCount);
    le::PutI32(b, o + 16, t.Params.SampleInterval);
    le::PutI32(b, o + 20, t.Params.StartTime);
    le::PutI32(b, o + 24, t.Params.LastInterval);
    le::PutI16(b, o + 28, t.Params.GroupNo);
    le::PutU8(b, o + 30, t.Params.UpLimitOn);
    le::PutU8(b, o + 31, t.Params.DnLimitOn);
    le::PutF32(b, o + 32, t.Params.UpLimit);
    le::PutF32(b, o + 36, t.Params.DnLimit);
    le::PutU8(b, o + 40, t.State);
}

TaskRecord GetTask(ConstBytes b, std::size_t o) {
    TaskRecord t;
    t.Enabled = le::GetI16(b, o + 0);
    t.ItemNo = le::GetI16(b, o + 2);
    t.Channel = le::GetI16(b, o + 4);
    t.MeasFunc = le::GetI16(b, o + 6);
    t.Range = le::GetI16(b, o + 8);
    t.Resolution = le::GetI16(b, o + 10);
    t.Kind = le::GetI16(b, o + 12);
    t.Params.SampleCount = le::GetI16(b, o + 14);
    t.Params.SampleInterval = le::GetI32(b, o + 16);
    t.Params.StartTime = le::GetI32(b, o + 20);
    t.Params.LastInterval = le::GetI32(b, o + 24);
    t.Params.GroupNo = le::GetI16(b, o + 28);
    t.Params.UpLimitOn = le::GetU8(b, o + 30);
    t.Params.DnLimitOn = le::GetU8(b, o + 31);
    t.Params.UpLimit = le::GetF32(b, o + 32);
    t.Params.DnLimit = le::GetF32(b, o + 36);
    t.State = le::GetU8(b, o + 40);
    return t;
}

bool InRange(int value, int low, int high) {
    // Both ends are inclusive.
    return value >= low && value <= high;
}

bool IsSoundSave(const SaveConfig& save) {
    // The flag must be exactly one of the two flag codes, and an interval of zero passes.
    return (save.TimerSave == FlagTrue || save.TimerSave == FlagFalse) && save.IntervalSeconds >= 0;
}

// The datalog settings offer DCV, DCI, 2WR and 4WR, with the ranges of each (range 0 is the
// smallest: the datalog has no AUTO), hold the high resistance ranges of the connected meter's
// range family to the slow rates, keep the end count and end time within what the meter stores
// at the rate, and let only the slow rates run without an end: a fast run is read out only
// after it has ended.
bool IsSoundDataLog(const DataLogConfigRecord& d, const SaveConfig& save) {
    const bool datalogFunction = d.MeasFunc == FuncDCV || d.MeasFunc == FuncDCI ||
                                 d.MeasFunc == Func2WR || d.MeasFunc == Func4WR;
    // The upper bound of the rate depends on the function, the range and RangeSet. An infinite
    // stop is accepted only where RateAllowsInfinite says the chosen rate allows it.
    return InRange(d.StartMode, StartAuto, StartTimer) &&
           InRange(d.StopMode, StopTime, StopInfinite) &&
           (d.StopMode != StopInfinite || RateAllowsInfinite(d.RateIndex)) &&
           InRange(d.RateIndex, 0, LastAllowedRate(d.MeasFunc, d.Range, RangeSet)) &&
           datalogFunction && InRange(d.Range, 0, MaxRangePosition(d.MeasFunc) - 1) &&
           d.ItemNo == kDatalogItemNo && InRange(d.Channel, 0, kMaxDatalogChannel) &&
           InRange(d.TriggerDelay, 0, kMaxTriggerDelay) &&
           InRange(d.EndCount, 1, DatalogMaxCount) &&
           InRange(d.EndTime, 1, DatalogMaxEndTimeAt(d.RateIndex)) && IsSoundSave(save);
}

// Only the used rows are checked: the rows behind the counts are stale and nothing reads them.
bool IsSoundTask(const TaskRecord& t, int kind, int row) {
    const TaskParams& p = t.Params;
    // The ItemNo and Kind of a record must name the very slot it was read from, so a record copied
    // into another slot is refused. A task's range may reach MaxRangePosition itself, one position
    // more than the datalog accepts.
    return t.ItemNo == row && t.Kind == kind && InRange(t.Channel, 1, kMaxTaskChannel) &&
           InRange(t.MeasFunc, 0, MeasFunctionCount - 1) &&
           InRange(t.Range, 0, MaxRangePosition(t.MeasFunc)) &&
           InRange(t.Resolution, 0, kMaxResolution) && InRange(p.SampleCount, 1, 100) &&
           InRange(p.SampleInterval, 0, kMaxTaskInterval) &&
           InRange(p.LastInterval, 0, kMaxTaskInterval) && InRange(p.GroupNo, 0, kMaxGroupNo) &&
           InRange(t.State, StateWaiting, StateIdle) && std::isfinite(p.UpLimit) &&
           std::isfinite(p.DnLimit);
}

bool IsSoundScan(const ProjectFileRecord& r) {
    const ScanRunConfigRecord& s = r.ScanRun;
    if (!InRange(s.AutoStartMode, ScanStartByButton, ScanStartAtTime) ||
        !InRange(s.AutoEndMode, ScanEndByButton, ScanEndAfterLoops) ||
        !InRange(s.ManualExecRule, ExecOneItem, ExecAllItems) ||
        !InRange(s.ExtExecRule, ExecOneItem, ExecAllItems) ||
        !InRange(s.ExtTriggerEdge, EdgeRising, EdgeFalling) || s.TableLoopInterval < 0 ||
        !InRange(s.AutoLoopCount, 1, kMaxAutoLoops) || !IsSoundSave(r.ScanSave))
        return false;

    int total = 0;
    for (int kind = 0; kind < UsedTaskKinds; ++kind) {
        // Each used kind's count lies in 0..MaxTaskCount, and the sum over the used kinds must not
        // exceed MaxTaskCount either. The count slot after the last used kind must be zero.
        if (!InRange(r.TaskCount[kind], 0, MaxTaskCount)) return false;
        total += r.TaskCount[kind];
    }
    if (total > MaxTaskCount || r.TaskCount[UsedTaskKinds] != 0) return false;

    for (int kind = 0; kind < UsedTaskKinds; ++kind)
        for (int row = 0; row < r.TaskCount[kind]; ++row)
            if (!IsSoundTask(r.Tasks[kind][row], kind, row)) return false;
    return true;
}

bool English() {
    // A LanguageIndex of 0 selects the Chinese texts, and any other value selects the English
    // ones.
    return LanguageIndex != 0;
}

void ShowExclamation(const QString& chinese, const QString& english, const QString& chineseTitle,
                     const QString& englishTitle) {
    platform::ui::MsgBox(English() ? english : chinese, platform::ui::Buttons::OK,
                         platform::ui::Icon::Exclamation, English() ? englishTitle : chineseTitle);
}

void ShowFileInvalid() {
    ShowExclamation(QStringLiteral("文件无效！"), QStringLiteral("The file is invalid! "),
                    QStringLiteral("警告"), QStringLiteral("Warnning"));
}

void ShowScanUnsupported() {
    ShowExclamation(QStringLiteral("该型号的万用表不支持扫描！"),
                    QStringLiteral("This DMM type can not support scan!"), QStringLiteral("警告"),
                    QStringLiteral("Warnning"));
}

void ShowSaveFailed() {
    ShowExclamation(QStringLiteral("文件保存失败！"), QStringLiteral("Save file unsuccessfully!"),
                    QStringLiteral("错误"), QStringLiteral("Error"));
}

ProjectFileRecord CurrentProject() {
    // A copy of the project globals as they stand, for the .mpj writer.
    ProjectFileRecord r;
    r.ProjectType = ProjectType;
    r.DataLog = DataLogConfig;
    r.DataLogSave = DataLogSave;
    r.ScanRun = ScanRunConfig;
    r.ScanSave = ScanSave;
    r.TaskCount = TaskCount;
    r.Tasks = Tasks;
    return r;
}

QByteArray ScanTransferFile() {
    // Rebuilds the scan image from the current tasks, then copies it into a zero-filled buffer of
    // ScanTransferFileSize, so any bytes past the end of the image are written as zeros.
    BuildTaskTransferBlocks(ProjectModeScan);
    QByteArray bytes(ScanTransferFileSize, '\0');
    std::memcpy(bytes.data(), ScanTransferImage.data(), ScanTransferImage.size());
    return bytes;
}

QByteArray DatalogTransferFile() {
    // The .clt file is exactly the bytes of DatalogWireSettings after the rebuild, with no
    // padding.
    BuildTaskTransferBlocks(ProjectModeDatalog);
    return QByteArray(reinterpret_cast<const char*>(DatalogWireSettings.data()),
                      static_cast<qsizetype>(DatalogWireSettings.size()));
}

// Files come from the Windows program's dialogs as well as ours: either separator ends the folder.
void SetProjectPath(const QString& path) {
    // For example, "C:\\data\\run.mpj" gives the folder "C:\\data", and a bare "run.mpj" gives an
    // empty folder while ProjectPath still keeps the whole name.
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    ProjectFolder = cut >= 0 ? path.left(cut) : QString();
    ProjectPath = path;
}

}  // namespace

QByteArray EncodeProjectFile(const ProjectFileRecord& r) {
    // The buffer starts zero-filled, so any byte that no Put writes stays zero in the file.
    QByteArray bytes(ProjectFileSize, '\0');
    const Bytes b(reinterpret_cast<std::uint8_t*>(bytes.data()), ProjectFileSize);
    std::memcpy(b.data(), ProjectFileMarker, kMarkerSize);
    le::PutU8(b, kProjectTypeOffset, r.ProjectType);
    PutDataLog(b, kDataLogOffset, r.DataLog);
    PutSave(b, kDataLogSaveOffset, r.DataLogSave);
    PutScanRun(b, kScanRunOffset, r.ScanRun);
    PutSave(b, kScanSaveOffset, r.ScanSave);
    // Every count slot is written, including the unused one that IsSoundScan requires to be zero.
    for (int kind = 0; kind < TaskKindSlots; ++kind)
        le::PutI16(b, kTaskCountOffset + 2 * kind, r.TaskCount[kind]);
    // Rows outer and kinds inner, matching TaskOffset. Stale rows beyond the counts are written
    // too, so they survive a save and a load unchanged.
    for (int row = 0; row < MaxTaskCount; ++row)
        for (int kind = 0; kind < TaskKindSlots; ++kind)
            PutTask(b, TaskOffset(kind, row), r.Tasks[kind][row]);
    return bytes;
}

bool DecodeProjectFile(const QByteArray& bytes, ProjectFileRecord& record) {
    if (static_cast<std::size_t>(bytes.size()) != ProjectFileSize) return false;
    const ConstBytes b(reinterpret_cast<const std::uint8_t*>(bytes.constData()), ProjectFileSize);
    // Only the 20 marker characters are compared, not the terminating zero of the literal.
    if (std::memcmp(b.data(), ProjectFileMarker, kMarkerSize) != 0) return false;

    // Decoding goes into a local record, so the caller's record is untouched on every refusal.
    ProjectFileRecord r;
    r.ProjectType = le::GetU8(b, kProjectTypeOffset);
    r.DataLog = GetDataLog(b, kDataLogOffset);
    r.DataLogSave = GetSave(b, kDataLogSaveOffset);
    r.ScanRun = GetScanRun(b, kScanRunOffset);
    r.ScanSave = GetSave(b, kScanSaveOffset);
    for (int kind = 0; kind < TaskKindSlots; ++kind)
        r.TaskCount[kind] = le::GetI16(b, kTaskCountOffset + 2 * kind);
    for (int row = 0; row < MaxTaskCount; ++row)
        for (int kind = 0; kind < TaskKindSlots; ++kind)
            r.Tasks[kind][row] = GetTask(b, TaskOffset(kind, row));

    // Only the half that the type selects is checked, and its other half is taken as read. Any
    // type code other than the two modes refuses the file.
    const bool sound =
        (r.ProjectType == ProjectModeDatalog && IsSoundDataLog(r.DataLog, r.DataLogSave)) ||
        (r.ProjectType == ProjectModeScan && IsSoundScan(r));
    if (!sound) return false;
    record = r;
    return true;
}

bool WriteProjectFile(const QString& path) {
    // The last four characters, lowercased: "Plan.MPJ" gives ".mpj". A path shorter than four
    // characters matches none of the endings.
    const QString ending = path.right(4).toLower();
    if (ending == QLatin1String(".mpj")) return WriteProjectRecord(path, CurrentProject());
    QByteArray bytes;
    if (ending == QLatin1String(".clt"))
        bytes = DatalogTransferFile();
    else if (ending == QLatin1String(".cst"))
        bytes = ScanTransferFile();
    else
        return false;
    return platform::files::ReplaceFile(path, bytes.constData(),
                                        static_cast<std::size_t>(bytes.size()));
}

bool WriteProjectRecord(const QString& path, const ProjectFileRecord& record) {
    const QByteArray bytes = EncodeProjectFile(record);
    return platform::files::ReplaceFile(path, bytes.constData(),
                                        static_cast<std::size_t>(bytes.size()));
}

bool SaveProjectFile(const QString& path) {
    // Every false shows the message, including an unknown ending, where nothing was attempted.
    if (WriteProjectFile(path)) return true;
    ShowSaveFailed();
    return false;
}

bool LoadProjectFile(const QString& path, const std::function<void()>& accepted) {
    QByteArray bytes;
    // Whatever was read is judged by DecodeProjectFile alone, and any size other than
    // ProjectFileSize is refused there.
    platform::files::ReadRegularFile(path, ProjectFileSize, bytes);

    ProjectFileRecord record;
    if (!DecodeProjectFile(bytes, record)) {
        ShowFileInvalid();
        return false;
    }
    // Scan projects are accepted only while DeviceModel is 3, and any other model refuses them
    // before anything changes.
    if (record.ProjectType == ProjectModeScan && DeviceModel != 3) {
        ShowScanUnsupported();
        return false;
    }
    // The hook runs before any global is touched, so whatever it resets is then overwritten by the
    // file.
    if (accepted) accepted();

    // The path changes only after acceptance, so a refused file leaves the open project's path in
    // place.
    SetProjectPath(path);
    ProjectType = record.ProjectType;
    // A datalog project leaves the scan settings, counts and tasks as they stood.
    if (record.ProjectType == ProjectModeDatalog) {
        DataLogConfig = record.DataLog;
        DataLogSave = record.DataLogSave;
        SetSaveTimerFromConfig(DataLogSave);
        return true;
    }
    ScanRunConfig = record.ScanRun;
    ScanSave = record.ScanSave;
    SetSaveTimerFromConfig(ScanSave);
    TaskCount = record.TaskCount;
    // The sum of the four named kinds' counts.
    TotalTaskCount = static_cast<std::int16_t>(TaskCount[KindAuto] + TaskCount[KindManual] +
                                               TaskCount[KindExt] + TaskCount[KindTimer]);
    Tasks = record.Tasks;
    return true;
}

void SetSaveTimerFromConfig(const SaveConfig& save) {
    SaveTimerEnabled = save.TimerSave;
    // For example, 150 seconds gives 2 minutes and 30000 ms. With timed save on, 120 seconds gives
    // 2 minutes and 1000 ms; with the flag at FlagFalse, 120 seconds gives 0 ms.
    SaveTimerMinutes = save.IntervalSeconds / 60;
    const std::int32_t remainder = save.IntervalSeconds % 60;
    SaveTimerMs = (save.TimerSave != FlagFalse && remainder == 0) ? 1000 : remainder * 1000;
}
