/*
 * Defines the program-wide variables that DataDefine.h declares and the procedures that set them.
 * InitGlobalDefaults gives a new project its values: ring size, shown columns, default datalog and
 * scan settings through SetNewProjectSettings, the default folder, the converter gain tables and
 * zeroed run counters. It leaves the task records, the edit copies, the language and the
 * instrument link as they are. ResetGlobalState instead returns the variables to their start
 * values, frees the ring's storage and forgets run labels. LanguageText picks one of two strings
 * by LanguageIndex, and Warnning uses it for box titles.
 */
#include "logger/core/DataDefine.h"

#include "logger/core/Function.h"
#include "logger/core/RunLabels.h"

#include <QDir>

// 0 matches neither ProjectModeDatalog (2) nor ProjectModeScan (4), so no mode is chosen until
// InitGlobalDefaults sets one.
std::uint8_t ProjectType = 0;
std::int16_t ProjectOpen = FlagFalse;
QString ProjectPath;
QString ProjectFolder;
std::int16_t ProjectModified = FlagFalse;

DataLogConfigRecord DataLogConfig;
DataLogConfigRecord DataLogConfigEdit;
SaveConfig DataLogSave;
SaveConfig DataLogSaveEdit;

ScanRunConfigRecord ScanRunConfig;
ScanRunConfigRecord ScanRunConfigEdit;
SaveConfig ScanSave;
SaveConfig ScanSaveEdit;
TaskTable Tasks;
TaskCountTable TaskCount{};
std::int16_t TotalTaskCount = 0;

std::int16_t SelectedIndex = 0;
std::int16_t CurrentKind = 0;
std::int16_t TaskEditMode = 0;
std::int16_t EditFormInitialized = FlagFalse;
std::int16_t BaseFrmLoaded = FlagFalse;
// Indexed by kind slot, then column, holding FlagTrue or FlagFalse.
std::array<std::array<std::int16_t, TaskListColumns>, TaskKindSlots> ColumnShown{};
std::array<std::int16_t, TaskListColumns> TextColumnShown{};
QString SelectedItemCaption;
std::uint8_t DisplayPrefix = 0;
float DisplayValue = 0;

std::int16_t AcquisitionRunning = FlagFalse;
std::int16_t DatalogActive = FlagFalse;
std::int16_t DatalogStarted = FlagFalse;
std::int32_t DatalogMissCount = 0;
std::int32_t ScanMissCount = 0;
std::int32_t ScanEndsSeen = 0;
// -1 means no buffer has been read in this run yet.
std::int32_t LastScanBuffer = -1;
ScanReadState ScanRead;
std::array<ScanBufferTally, UsedTaskKinds> ScanTallies;
DatalogTimes DatalogRunTimes;
std::int32_t RunAnimationTick = 0;
std::vector<SampleRecord> SampleRing;
std::int32_t SampleRingSize = 0;
std::int32_t SampleRingCount = 0;
std::int32_t SampleRingStart = 0;
std::int32_t SampleRingEnd = 0;
std::int64_t StoredSampleTotal = 0;
std::int64_t SavedSampleCount = 0;
SampleRecord CurrentSample;
std::array<std::uint8_t, DatalogReplySize> DatalogStatusBytes{};
// The same 300-byte reply size seen as 32-bit words, which gives 75 elements.
std::array<std::int32_t, DatalogReplySize / 4> DatalogCountReply{};

std::array<std::uint8_t, DatalogWireSize> DatalogWireSettings{};
std::array<std::uint8_t, ScanTransferImageSize> ScanTransferImage{};
InstrumentTimeRecord InstrumentTime;

std::int16_t SaveTimerEnabled = FlagFalse;
std::int32_t SaveTimerMs = 0;
std::int32_t SaveTimerMinutes = 0;
std::int32_t SaveTimerCountdown = 0;
std::uint8_t SaveFormatCode = 0;
QString SaveFilePath;
QString TimedSaveFilePath;
std::uint8_t TimedSaveFormatCode = 0;
bool SaveJobRunning = false;
std::uint8_t SaveProcessOperation = 0;

QString InstrumentTypeText;
std::int16_t RangeSet = 0;
std::uint8_t DeviceModel = 0;
QString ScanCardName;
GainTable ScaleGain0{};
GainTable AdcGain0{};
GainTable ScaleGain1{};
GainTable AdcGain1{};

std::int32_t GraphCount = 0;
std::array<GraphSettingRecord, GraphSlotCount> GraphSettings{};
std::int16_t GraphPropertyIndex = 0;

std::uint8_t LanguageIndex = 0;
std::int16_t BeepOnAlarm = FlagFalse;
std::uint8_t IoTypeIndex = 0;

std::uint32_t VisaResourceManager = 0;
std::uint32_t InstrumentSession = 0;
QString InstrumentResourceName;
QString ChosenResourceName;
QString LastQueryReply;
std::int32_t LastVisaStatus = 0;

CalibrationTableData CalibrationTable{};
std::int16_t CalibrationLayoutFlag = FlagFalse;
QString IdnReply;
bool CalibrationTableValid = false;

// One slot beyond RecentProjectLimit, so 11 entries for a limit of 10.
std::array<RecentProjectEntry, RecentProjectLimit + 1> RecentProjectList;
std::uint8_t RecentProjectCount = 0;

namespace {

// The converter scaling of each function row and range, fixed by the meter's design.
void SetGainTables() {
    // Each reciprocal is worked out in double and then narrowed to float at compile time.
    constexpr float dciLow = static_cast<float>(1 / 11.025);
    constexpr float dciMid = static_cast<float>(1 / 1.025);
    // Table 1 shifts the DCV and resistance rows one range to the left against table 0. For
    // example, DCV range 1 scales by 1 under RangeSet 0 but by 10 under RangeSet 1. Ranges a row
    // lacks hold 0.
    ScaleGain0 = {{{1, 1, 10, 100, 1000, 0, 0},
                   {dciLow, dciLow, dciMid, 40, 40, 0, 0},
                   {1000, 1000, 10000, 100000, 500000, 5000000, 5000000}}};
    AdcGain0 = {{{16, 2, 2, 2, 4, 0, 0}, {64, 8, 16, 64, 16, 0, 0}, {16, 2, 2, 2, 2, 2, 2}}};
    ScaleGain1 = {{{1, 10, 100, 1000, 1000, 0, 0},
                   {dciLow, dciLow, dciMid, 40, 40, 0, 0},
                   {1000, 10000, 100000, 500000, 5000000, 5000000, 0}}};
    AdcGain1 = {{{2, 2, 2, 4, 4, 0, 0}, {64, 8, 16, 64, 16, 0, 0}, {2, 2, 2, 2, 2, 2, 0}}};
}

// Where new projects go unless the user picks another folder.
QString DefaultProjectFolder() {
    return QDir::homePath() + QStringLiteral("/Kestrelview Works/");
}

}  // namespace

// Only the fields named here are written; a record's other fields keep whatever they held.
void SetNewProjectSettings(DataLogConfigRecord& datalog, ScanRunConfigRecord& scan) {
    scan.AutoStartMode = ScanStartByButton;
    scan.AutoStartTime = PresentSeconds();
    scan.AutoEndMode = ScanEndAfterLoops;
    scan.AutoLoopCount = 1;
    // The default end falls 10 seconds after the default start, in the same whole-second date
    // units.
    scan.AutoEndTime = PresentSeconds() + 10;
    scan.TableLoopInterval = 60;
    scan.ManualExecRule = ExecOneItem;
    scan.ExtExecRule = ExecOneItem;
    scan.ExtTriggerEdge = EdgeFalling;

    datalog.ItemNo = 1;
    datalog.StartMode = StartAuto;
    datalog.TriggerDelay = 1;
    datalog.StopMode = StopCount;
    datalog.EndCount = 10000;
    datalog.EndTime = 30;
    datalog.MeasFunc = FuncDCV;
    datalog.Range = 1;
}

void InitGlobalDefaults() {
    // Only the size is set, to 2097152 records of 16 bytes (32 MiB); nothing is allocated here.
    SampleRingSize = SampleRingCapacity;

    TotalTaskCount = 0;
    TaskCount.fill(0);

    TaskEditMode = 0;
    // Rows are 1-based, so 255 marks that no row is selected.
    SelectedIndex = 255;

    // Only columns 0 to 7 of the 11 are switched on, and only kinds 0 to 3. Columns 8 to 10 and
    // kind slot 4 keep their previous values.
    for (int kind = 0; kind < UsedTaskKinds; ++kind)
        for (int column = 0; column <= 7; ++column)
            ColumnShown[kind][column] = FlagTrue;
    for (int column = 0; column <= 7; ++column)
        TextColumnShown[column] = FlagTrue;

    SetNewProjectSettings(DataLogConfig, ScanRunConfig);

    ProjectFolder = DefaultProjectFolder();

    EditFormInitialized = FlagFalse;
    ProjectOpen = FlagFalse;
    ProjectType = ProjectModeDatalog;
    GraphCount = 0;

    // Timed saving is off with a zero interval for both modes; DataLogSaveEdit and ScanSaveEdit
    // are not touched.
    DataLogSave = SaveConfig{FlagFalse, 0};
    ScanSave = SaveConfig{FlagFalse, 0};

    SetGainTables();

    // The ring keeps its storage (it is allocated once and reused); only its contents are
    // forgotten.
    DatalogMissCount = 0;
    ScanMissCount = 0;
    ScanEndsSeen = 0;
    LastScanBuffer = -1;
    ScanRead = {};
    ScanTallies = {};
    SampleRingCount = 0;
    SampleRingStart = 0;
    SampleRingEnd = 0;

    ScanCardName = QStringLiteral("First One");
    BeepOnAlarm = FlagTrue;
    IoTypeIndex = 0;
    AcquisitionRunning = FlagFalse;
}

// After this runs, the gain tables hold zeros, SampleRingSize is 0 and SelectedIndex is 0 rather
// than 255. InitGlobalDefaults must run again to get a new project's values.
void ResetGlobalState() {
    ProjectType = 0;
    ProjectOpen = FlagFalse;
    ProjectPath.clear();
    ProjectFolder.clear();
    ProjectModified = FlagFalse;

    DataLogConfig = {};
    DataLogConfigEdit = {};
    DataLogSave = {};
    DataLogSaveEdit = {};

    ScanRunConfig = {};
    ScanRunConfigEdit = {};
    ScanSave = {};
    ScanSaveEdit = {};
    Tasks = {};
    TaskCount.fill(0);
    TotalTaskCount = 0;

    SelectedIndex = 0;
    CurrentKind = 0;
    TaskEditMode = 0;
    EditFormInitialized = FlagFalse;
    BaseFrmLoaded = FlagFalse;
    ColumnShown = {};
    TextColumnShown = {};
    SelectedItemCaption.clear();
    DisplayPrefix = 0;
    DisplayValue = 0;

    AcquisitionRunning = FlagFalse;
    DatalogActive = FlagFalse;
    DatalogStarted = FlagFalse;
    DatalogMissCount = 0;
    ScanMissCount = 0;
    ScanEndsSeen = 0;
    LastScanBuffer = -1;
    ScanRead = {};
    ScanTallies = {};
    DatalogRunTimes = {};
    RunAnimationTick = 0;
    // clear() empties the vector; together with the zeroed counters, no sample remains.
    SampleRing.clear();
    SampleRingSize = 0;
    SampleRingCount = 0;
    SampleRingStart = 0;
    SampleRingEnd = 0;
    StoredSampleTotal = 0;
    // The run labels are dropped at the same point as the sample counts, so neither outlives the
    // other.
    ForgetRunLabels();
    SavedSampleCount = 0;
    CurrentSample = {};
    DatalogStatusBytes.fill(0);
    DatalogCountReply.fill(0);

    DatalogWireSettings.fill(0);
    ScanTransferImage.fill(0);
    InstrumentTime = {};

    SaveTimerEnabled = FlagFalse;
    SaveTimerMs = 0;
    SaveTimerMinutes = 0;
    SaveTimerCountdown = 0;
    SaveFormatCode = 0;
    SaveFilePath.clear();
    TimedSaveFilePath.clear();
    TimedSaveFormatCode = 0;
    SaveJobRunning = false;
    SaveProcessOperation = 0;

    InstrumentTypeText.clear();
    RangeSet = 0;
    DeviceModel = 0;
    ScanCardName.clear();
    ScaleGain0 = {};
    AdcGain0 = {};
    ScaleGain1 = {};
    AdcGain1 = {};

    GraphCount = 0;
    GraphSettings = {};
    GraphPropertyIndex = 0;

    LanguageIndex = 0;
    BeepOnAlarm = FlagFalse;
    IoTypeIndex = 0;

    VisaResourceManager = 0;
    InstrumentSession = 0;
    InstrumentResourceName.clear();
    ChosenResourceName.clear();
    LastQueryReply.clear();
    LastVisaStatus = 0;

    CalibrationTable.fill(0);
    CalibrationLayoutFlag = FlagFalse;
    IdnReply.clear();
    CalibrationTableValid = false;

    // All 11 slots are emptied, including the spare one past the limit.
    RecentProjectList.fill({});
    RecentProjectCount = 0;
}

// Any LanguageIndex other than 0 picks English, so an unknown stored value reads as English.
QString LanguageText(const QString& chinese, const QString& english) {
    return LanguageIndex == 0 ? chinese : english;
}

QString Warnning() {
    return LanguageText(QStringLiteral("警告"), QStringLiteral("Warnning"));
}
