#pragma once

// Tarnwick's program-wide state: the records of a project, the codes that name things everywhere,
// and the variables that windows, timers and procedures read and write directly. Everything runs on
// the one user-interface thread, so nothing here is locked.
//
// Flags are 16-bit values holding FlagTrue (-1) or FlagFalse (0); some readers compare with -1
// exactly. Dates are whole seconds since 1980-01-01 00:00:00 local time, 32-bit signed.

#include "logger/core/DatalogTimes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Codes and limits
// ---------------------------------------------------------------------------------------------

constexpr std::int16_t FlagTrue = -1;
constexpr std::int16_t FlagFalse = 0;

enum ProjectMode : std::uint8_t { ProjectModeDatalog = 2, ProjectModeScan = 4 };

enum MeasFunction : std::int16_t {
    FuncDCV = 0,
    FuncACV = 1,
    FuncDCI = 2,
    FuncACI = 3,
    Func2WR = 4,
    Func4WR = 5,
    FuncCONTI = 6,
    FuncDIODE = 7,
    FuncRATIO = 8,
    FuncFREQ = 9,
    FuncPERIOD = 10,
    FuncCAP = 11,
    FuncSENSOR = 12,
};
constexpr int MeasFunctionCount = 13;

enum TaskKind : std::int16_t { KindAuto = 0, KindManual = 1, KindExt = 2, KindTimer = 3 };
// The task arrays keep a fifth kind slot that nothing ever uses.
constexpr int TaskKindSlots = 5;
constexpr int UsedTaskKinds = 4;
// The most tasks of all kinds together, and the rows of each kind.
constexpr int MaxTaskCount = 100;

enum TaskState : std::uint8_t { StateWaiting = 0, StateRunning = 1, StateOver = 2, StateIdle = 3 };

enum DataLogStartMode : std::uint8_t { StartAuto = 0, StartExt = 1, StartTimer = 2 };
enum DataLogStopMode : std::uint8_t { StopTime = 0, StopCount = 1, StopInfinite = 2 };
enum ScanStartMode : std::int16_t { ScanStartByButton = 0, ScanStartAtTime = 1 };
enum ScanEndMode : std::int16_t { ScanEndByButton = 0, ScanEndAtTime = 1, ScanEndAfterLoops = 2 };
enum ExecRule : std::int16_t { ExecOneItem = 0, ExecOneGroup = 1, ExecAllItems = 2 };
enum TriggerEdge : std::int16_t { EdgeRising = 0, EdgeFalling = 1 };

enum SaveFormat : std::uint8_t {
    SaveDatalogText = 0,
    SaveDatalogAccess = 1,
    SaveScanText = 2,
    SaveScanAccess = 3,
    SaveDatalogCsv = 4,
    SaveScanCsv = 5,
};

// Rates of the datalog, from one reading per 10 minutes (0) to 50,000 per second (12).
constexpr int SampleRateCount = 13;

// Item codes: the datalog channel is 100 + its item number; a scan task 200 + 100 x kind + row.
constexpr std::int16_t DatalogItemBase = 100;
constexpr std::int16_t ScanItemBase = 200;

// Readings that are no reading: overloads as the meter reports them, the conversion's own mark,
// and the threshold below which any stored value means over range.
constexpr float PlusOverloadValue = -8888.0f;
constexpr float MinusOverloadValue = -7777.0f;
constexpr float OverRangeSentinel = -8888.888f;
constexpr float OverRangeThreshold = -4000.0f;

constexpr std::int32_t SampleRingCapacity = 2097152;

// Columns of the task lists and of the text list of readings.
constexpr int TaskListColumns = 11;

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

struct DataLogConfigRecord {
    std::uint8_t StartMode = 0;  // DataLogStartMode
    std::int32_t StartTime = 0;
    std::int16_t TriggerDelay = 0;
    std::uint8_t StopMode = 0;  // DataLogStopMode
    std::int32_t EndCount = 0;
    std::int32_t EndTime = 0;
    std::int16_t RateIndex = 0;
    std::uint8_t Reserved = 0;
    std::uint8_t ItemNo = 0;
    std::int16_t Channel = 0;
    std::int16_t MeasFunc = 0;
    std::int16_t Range = 0;
    std::int16_t Reserved2 = 0;

    bool operator==(const DataLogConfigRecord&) const = default;
};

struct SaveConfig {
    std::int16_t TimerSave = FlagFalse;
    std::int32_t IntervalSeconds = 0;

    bool operator==(const SaveConfig&) const = default;
};

struct ScanRunConfigRecord {
    std::int16_t AutoStartMode = 0;  // ScanStartMode
    std::int32_t AutoStartTime = 0;
    std::int16_t AutoEndMode = 0;  // ScanEndMode
    std::int32_t AutoEndTime = 0;
    std::int32_t AutoLoopCount = 0;
    std::int32_t TableLoopInterval = 0;
    std::int16_t ManualExecRule = 0;  // ExecRule
    std::int16_t ExtExecRule = 0;     // ExecRule
    std::int16_t ExtTriggerEdge = 0;  // TriggerEdge
    std::int32_t Reserved = 0;

    bool operator==(const ScanRunConfigRecord&) const = default;
};

// Timing, group and limit settings of a task.
struct TaskParams {
    std::int16_t SampleCount = 0;
    std::int32_t SampleInterval = 0;
    std::int32_t StartTime = 0;
    std::int32_t LastInterval = 0;
    std::int16_t GroupNo = 0;
    // A limit is checked only when its switch is exactly 1.
    std::uint8_t UpLimitOn = 0;
    std::uint8_t DnLimitOn = 0;
    float UpLimit = 0;  // base unit of the task's function
    float DnLimit = 0;

    bool operator==(const TaskParams&) const = default;
};

struct TaskRecord {
    std::int16_t Enabled = FlagFalse;
    std::int16_t ItemNo = 0;  // always its row in Tasks
    std::int16_t Channel = 0;
    std::int16_t MeasFunc = 0;
    std::int16_t Range = 0;  // 0 = AUTO
    std::int16_t Resolution = 0;
    std::int16_t Kind = 0;  // always the kind of its row in Tasks
    TaskParams Params;
    std::uint8_t State = 0;  // TaskState

    bool operator==(const TaskRecord&) const = default;
};

// A date as the meter takes it; the last byte is unused.
struct InstrumentTimeRecord {
    std::int16_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Second = 0;
    std::uint8_t Unused = 0;

    bool operator==(const InstrumentTimeRecord&) const = default;
};

// Made as (ItemCode, Time, Value); the value is held before the time so that a record packs into
// 16 bytes, since the ring holds two million of them.
struct SampleRecord {
    std::int16_t ItemCode = 0;
    float Value = 0;  // below OverRangeThreshold: over range
    double Time = 0;  // date value, whole seconds

    SampleRecord() = default;
    SampleRecord(std::int16_t itemCode, double time, float value)
        : ItemCode(itemCode), Value(value), Time(time) {}
    bool operator==(const SampleRecord&) const = default;
};
static_assert(sizeof(SampleRecord) == 16);

// How one graph window draws: its item, its function and its point and line settings. Colours are
// 0x00BBGGRR values.
struct GraphSettingRecord {
    QString ItemName;
    std::int16_t MeasFunc = 0;
    std::int32_t DotColor = 0;
    std::int16_t DotPixel = 1;
    std::int16_t LineEnable = FlagFalse;
    std::int32_t LineColor = 0;

    bool operator==(const GraphSettingRecord&) const = default;
};
constexpr int GraphSlotCount = 16;

using TaskTable = std::array<std::array<TaskRecord, MaxTaskCount>, TaskKindSlots>;
using TaskCountTable = std::array<std::int16_t, TaskKindSlots>;

// Sizes of the transfer images.
constexpr std::size_t DatalogWireSize = 21;
constexpr std::size_t ScanTransferImageSize = 16444;

// ---------------------------------------------------------------------------------------------
// Program-wide variables
// ---------------------------------------------------------------------------------------------

// Project
extern std::uint8_t ProjectType;  // ProjectMode
extern std::int16_t ProjectOpen;
extern QString ProjectPath;
extern QString ProjectFolder;
extern std::int16_t ProjectModified;

// Datalog settings: committed, and the datalog dialog's working copies
extern DataLogConfigRecord DataLogConfig;
extern DataLogConfigRecord DataLogConfigEdit;
extern SaveConfig DataLogSave;
extern SaveConfig DataLogSaveEdit;

// Scan settings and the task table (kind 0 to 4 by row 0 to 99)
extern ScanRunConfigRecord ScanRunConfig;
extern ScanRunConfigRecord ScanRunConfigEdit;
extern SaveConfig ScanSave;
extern SaveConfig ScanSaveEdit;
extern TaskTable Tasks;
extern TaskCountTable TaskCount;
extern std::int16_t TotalTaskCount;

// Task list and editor
extern std::int16_t SelectedIndex;  // 1-based row in the shown list; 255 = none
extern std::int16_t CurrentKind;
extern std::int16_t TaskEditMode;  // 0 Add, 1 Edit, 2 Insert
extern std::int16_t EditFormInitialized;
// True while the task list window is loaded. Only its load and unload set it: a new project's
// defaults leave it alone, since the window lives on through them and follows the language.
extern std::int16_t BaseFrmLoaded;
extern std::array<std::array<std::int16_t, TaskListColumns>, TaskKindSlots> ColumnShown;
extern std::array<std::int16_t, TaskListColumns> TextColumnShown;
extern QString SelectedItemCaption;
extern std::uint8_t DisplayPrefix;
extern float DisplayValue;

// Run and samples
extern std::int16_t AcquisitionRunning;
extern std::int16_t DatalogActive;
extern std::int16_t DatalogStarted;
extern std::int32_t DatalogMissCount;
// Scan ticks in a row on which the meter gave no answer; 0 at Start.
extern std::int32_t ScanMissCount;
// Scan ticks in a row on which the meter said its scan had stopped and no result waited: the end
// is its word once a second tick says it again, not on one status that may be garbled.
extern std::int32_t ScanEndsSeen;
// The scan buffer read last in the run (-1 before the first read): each read takes the first
// buffer with results after it, so a buffer that always has results keeps no other waiting.
extern std::int32_t LastScanBuffer;
// A scan buffer read spread over ticks. The meter wants a pause after the final chunk's buffer
// is selected and another after that chunk has been read; the poll does not wait them out, a
// later tick goes on once the pause has passed. The window answers meanwhile, so a request may
// go to the meter between the select and the read.
enum class ScanReadStep : std::uint8_t { None, FinalSelected, Settling };
struct ScanReadState {
    ScanReadStep step = ScanReadStep::None;
    std::int32_t buffer = 0;
    std::int32_t rest = 0;   // records the final chunk asks for
    std::int64_t since = 0;  // the clock's ticks when the step began
    // InstrumentRequestCount() just after the select: any other number says that something else
    // went to the meter since.
    std::uint64_t requests = 0;
};
extern ScanReadState ScanRead;
// What the reads of one scan buffer know since its last status. The meter counts a result as read
// once it has sent it, whether or not it arrived, and its status gives only the results waiting.
// A read that failed, or came short without the meter's end mark, leaves the results it asked
// for and did not bring in doubt: lost on their way, or still waiting. The next status tells at
// least how many were lost: those the status before counted, less what arrived since, less those
// waiting now. Once the scan has stopped nothing new comes to the buffer, and that is all of them.
struct ScanBufferTally {
    std::int64_t waiting = 0;  // the last status's count, less what arrived since
    bool stopped = false;      // that status came after the scan had stopped
    std::int64_t inDoubt = 0;  // results reads since that status asked for and did not bring
    std::int64_t unsure = 0;   // results in doubt that no status could tell, for good
};
// Per buffer, in kind order; empty at the start of a scan run.
extern std::array<ScanBufferTally, UsedTaskKinds> ScanTallies;
// When the meter took the readings of the datalog run: its start and its counts bound the moment
// of its first reading (DatalogTimes.h).
extern DatalogTimes DatalogRunTimes;
extern std::int32_t RunAnimationTick;
extern std::vector<SampleRecord> SampleRing;
extern std::int32_t SampleRingSize;
extern std::int32_t SampleRingCount;
extern std::int32_t SampleRingStart;
extern std::int32_t SampleRingEnd;
// Readings of the run stored in the ring, and already in the timed-save file, counted from the
// start of the run: they go on growing once the ring overwrites its oldest records.
extern std::int64_t StoredSampleTotal;
extern std::int64_t SavedSampleCount;
extern SampleRecord CurrentSample;
// Reply areas of the datalog status (byte 0: nonzero when no datalog runs) and count requests
// (element 0: the readings waiting); the run control and the poll set element 0 themselves too.
constexpr std::size_t DatalogReplySize = 300;
extern std::array<std::uint8_t, DatalogReplySize> DatalogStatusBytes;
extern std::array<std::int32_t, DatalogReplySize / 4> DatalogCountReply;

// Transfer images and the clock record last built
extern std::array<std::uint8_t, DatalogWireSize> DatalogWireSettings;
extern std::array<std::uint8_t, ScanTransferImageSize> ScanTransferImage;
extern InstrumentTimeRecord InstrumentTime;

// Saving
extern std::int16_t SaveTimerEnabled;
extern std::int32_t SaveTimerMs;
extern std::int32_t SaveTimerMinutes;
extern std::int32_t SaveTimerCountdown;
extern std::uint8_t SaveFormatCode;  // SaveFormat
extern QString SaveFilePath;
extern std::uint8_t SaveProcessOperation;  // 0 save, 1 read out a fast datalog
// Timed saving keeps a target of its own, so that a save made during the run leaves it alone.
extern QString TimedSaveFilePath;
extern std::uint8_t TimedSaveFormatCode;  // SaveFormat
// True while the progress window runs a job; the end of a run waits for it.
extern bool SaveJobRunning;

// Instrument
extern QString InstrumentTypeText;
extern std::int16_t RangeSet;     // 0 or 1
extern std::uint8_t DeviceModel;  // 1 to 3; 3 runs scan projects
extern QString ScanCardName;
// Gain tables of the raw-sample conversion, by function row (0 DCV, 1 DCI, 2 resistance) and
// range 0 to 6; the 0 tables serve RangeSet 0, the 1 tables RangeSet 1.
using GainTable = std::array<std::array<float, 7>, 3>;
extern GainTable ScaleGain0;
extern GainTable AdcGain0;
extern GainTable ScaleGain1;
extern GainTable AdcGain1;

// Views
extern std::int32_t GraphCount;
extern std::array<GraphSettingRecord, GraphSlotCount> GraphSettings;
extern std::int16_t GraphPropertyIndex;  // the window whose settings dialog is open

// Options
extern std::uint8_t LanguageIndex;  // 0 Chinese, 1 English
extern std::int16_t BeepOnAlarm;
extern std::uint8_t IoTypeIndex;  // 0 USB

// ---------------------------------------------------------------------------------------------
// Procedures
// ---------------------------------------------------------------------------------------------

// Gives the program-wide state the values of a new project. The task records, the working copies,
// the language and the instrument state stay as they are.
void InitGlobalDefaults();
// The datalog and scan settings a new project starts with, as InitGlobalDefaults sets them, given
// to the records passed in; the fields it leaves keep their values.
void SetNewProjectSettings(DataLogConfigRecord& datalog, ScanRunConfigRecord& scan);

// Every variable back to its value at process start (zero, false, empty); for tests.
void ResetGlobalState();

// The text of the chosen language: Chinese for LanguageIndex 0, English otherwise, as a stored
// language the program does not know is read as English.
QString LanguageText(const QString& chinese, const QString& english);
// The title of the program's warning boxes, in the chosen language.
QString Warnning();

// ---------------------------------------------------------------------------------------------
// Instrument link, calibration data and remembered settings
// ---------------------------------------------------------------------------------------------

// The link: one VISA session carries all instrument traffic. Sessions are VISA handles, 0 = none.
extern std::uint32_t VisaResourceManager;
extern std::uint32_t InstrumentSession;
extern QString InstrumentResourceName;  // the resource opened
extern QString ChosenResourceName;      // the resource picked in the device chooser
extern QString LastQueryReply;          // empty when nothing was read
extern std::int32_t LastVisaStatus;     // negative: the last VISA call failed

// The meter's calibration constants in the order of its full image: 287 doubles, the parallel
// resistance last (CalculateHead.h names the places).
constexpr std::size_t CalibrationTableDoubles = 287;
using CalibrationTableData = std::array<double, CalibrationTableDoubles>;
extern CalibrationTableData CalibrationTable;
extern std::int16_t CalibrationLayoutFlag;  // the full image was read
extern QString IdnReply;                    // the whole reply to "*IDN?"
// The table holds the constants of the connected meter: its last calibration read succeeded.
extern bool CalibrationTableValid;

// Recent projects, most recent first; the list has room for one more than it keeps.
struct RecentProjectEntry {
    QString Name;
    QString Path;

    bool operator==(const RecentProjectEntry&) const = default;
};
constexpr int RecentProjectLimit = 10;
extern std::array<RecentProjectEntry, RecentProjectLimit + 1> RecentProjectList;
extern std::uint8_t RecentProjectCount;
