#pragma once

#include "platform/sensorformula/SensorFormula.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Tallowprobe's program-wide state: the ten project slots with their records, and the variables of
// the model and of a running measurement. Windows, timers and file procedures read and write these
// directly, all on the user-interface thread.

inline constexpr int MaxProjects = 10;
inline constexpr int MaxRefPoints = 500;
inline constexpr int RefTableRows = MaxRefPoints + 1;  // row 0 never holds a point
inline constexpr int DefaultPointsPerScreen = 61;
inline constexpr int DefaultNodeSpan = 3;
inline constexpr int DefaultSampleMs = 1000;
inline constexpr int MaxRecordSamples = 524288;

// The settings store application of every Tallowprobe setting.
inline constexpr const char* SensorSettingsApp = "Tallowprobe";

// Colours are 0x00BBGGRR, red in the low byte.
using Colour = std::uint32_t;

// SensorTypeCode: the quantity the meter measures.
enum SensorTypeCode : std::int32_t {
    SensorDCV = 0,
    SensorACV = 1,
    SensorDCI = 2,
    SensorACI = 3,
    Sensor2WR = 4,
    Sensor4WR = 5,
    SensorContinuity = 6,
    SensorDiode = 7,
    SensorRatio = 8,
    SensorFrequency = 9,
    SensorThermocouple = 10,  // converted by the software model
};

// StdSensorKind.
enum StdSensorKind : std::uint8_t { StdKindTC = 0, StdKindRTD = 1, StdKindTherm = 2 };

// InstrumentModelCode.
enum InstrumentModelCode : std::int16_t { ModelOther = 0, ModelQT7758 = 1, ModelQT7768 = 2 };

// RefAlgorithm.
enum RefAlgorithm : std::int16_t { AlgorithmLine = 0, AlgorithmLeast = 1 };

struct SensorProj {
    QString Name;
    std::int32_t TypeCode = 0;
    std::uint8_t IsThermocouple = 0;
    QString InUnit;
    QString OutUnit;            // empty for "None"
    std::uint8_t UnitMode = 0;  // 0 from the list, 1 typed
    float InScale = 0;
    bool StdSensor = false;
    std::array<std::uint8_t, 20> NameBytes{};
    std::array<std::uint8_t, 16> UnitBytes{};
    std::uint8_t StdKind = 0;
    std::uint8_t RtdAlpha = 0;
    std::int16_t ThermistorOhms = 0;
    float RtdR0 = 0;
    std::uint8_t TcType = 0;
};

struct RefPoint {
    bool Used = false;
    double X = 0;
    QString InUnitText;
    double Y = 0;
    QString OutUnitText;
    bool SegmentPoint = false;
    std::int16_t Algorithm = AlgorithmLine;
};

using RefTable = std::array<RefPoint, RefTableRows>;
using RefFlags = std::array<bool, RefTableRows>;

// The records handed to the sensor-formula library.
using CurvePoint = SEN_CurvePoint;
using CurveCode = SEN_CurveCode;

// The reference-curve picture state of a slot. Its drawing surfaces belong to the drawing code.
struct RefCurve {
    std::vector<CurvePoint> Pts;
    std::vector<CurveCode> Codes;
    std::int32_t N = 0;
    bool GridOn = false;
    Colour GridColor = 0;
    Colour LinePointColor = 0;
    Colour LeastPointColor = 0;
    Colour SegmentPointColor = 0;
    Colour AbscissaColor = 0;
    Colour OrdinateColor = 0;
    double YMax = 0;
    double YMin = 0;
    double XMin = 0;
    double XMax = 0;
};

// Bookkeeping of a slot. The tree node itself belongs to the project pane; FirstNode locates it.
struct ProjInfo {
    std::int16_t FirstNode = 0;
    std::int16_t NodeSpan = DefaultNodeSpan;
    bool Saved = false;
    // What the project's own file holds as the last Save or Open left it, or, for a project never
    // saved, as the project was created: the project has unsaved changes while its file written
    // now would differ from it. Save As writes a copy and leaves it as it was.
    QByteArray FileText;
    QString SavePath;
    QString OpenPath;
    QString Name;
    bool CurveApplied = false;
};

struct WaveSample {
    double Index = 0;
    double Value = 0;
};

// The value of a sample whose reading never came. The sample keeps its tick's place, so every
// later sample keeps its time (Index × Period); the plots draw nothing there and the measured-data
// file writes its time with no reading.
inline constexpr double MissedReadingValue = std::numeric_limits<double>::quiet_NaN();
inline bool IsMissedReading(double value) {
    return std::isnan(value);
}

// One time plot of a slot. Its drawing surfaces belong to the drawing code.
struct WaveView {
    std::vector<WaveSample> Samples;
    std::int32_t Count = 0;
    std::int32_t Position = 0;
    bool GridOn = false;
    Colour GridColor = 0;
    bool LinkOn = false;
    Colour PointColor = 0;
    Colour AbscissaColor = 0;
    Colour OrdinateColor = 0;
    double ValueTop = 0;
    double ValueBottom = 0;
    double ViewStart = 0;
    double ViewEnd = 0;
    QString XUnit;
    QString YUnit;
    double Period = 0;
    std::int32_t PointsPerScreen = 0;
    std::int32_t FirstVisible = 0;
    std::int32_t LastVisible = 0;
    std::int16_t ShowFlag = 0;
    std::int32_t VZoom = 0;
};

// Per-slot records.
extern std::array<bool, MaxProjects> g_ProjectUsed;
extern std::array<SensorProj, MaxProjects> g_SensorProj;
extern std::array<RefTable, MaxProjects> g_RefPoints;
extern std::array<RefTable, MaxProjects> g_RefPointsUndo;
extern std::array<RefCurve, MaxProjects> g_RefCurve;
extern std::array<ProjInfo, MaxProjects> g_ProjInfo;
extern std::array<WaveView, MaxProjects> g_ValueView;  // sensor values (wave 1)
extern std::array<WaveView, MaxProjects> g_MeasView;   // readings (wave 2)
extern std::array<double, MaxProjects> g_ValueMax;
extern std::array<double, MaxProjects> g_ValueMin;
extern std::array<double, MaxProjects> g_MeasMax;
extern std::array<double, MaxProjects> g_MeasMin;

// Projects and the project tree.
extern std::int16_t g_ProjectCount;
extern std::int16_t g_CurProject;
extern std::int16_t g_TreeProjectCount;
extern bool g_ProjectSetupDone;
extern bool g_ShowProjectWindow;
extern bool g_ProjectSheetFirstLoad;
extern QString g_ProjectGroupText;
extern QString g_RefCurveTitle;
extern QString g_EditDataTitle;
extern QString g_MeasureCurveTitle;

// Reference-table editing.
extern std::int32_t g_RefCount;
extern std::int32_t g_EditRow;
extern std::int16_t g_EditModify;
extern RefFlags g_RefSelected;
extern std::int32_t g_ModelPointCount;

// Measurement, link and dialogs.
extern bool g_Measuring;
extern bool g_OverloadAccepted;
// Ticks of the current recording whose reading could not be read; nothing was stored for them.
extern std::int32_t g_MissedReadings;
extern bool g_InstrumentSensorMode;
extern bool g_ClosingAll;
extern bool g_NewProjectMode;
extern bool g_EditProjectMode;
extern bool g_Connected;
extern std::int16_t g_InstrumentModel;
extern std::int32_t g_CurrentLang;  // 1 English, otherwise Chinese
extern std::int32_t g_WaveLineMode;

// Brings every variable above back to its state at start-up: records zeroed, no project open, every
// NodeSpan 3, the project pane shown, and the library's model released.
void ResetSensorModel();

// The text of the current language: English when g_CurrentLang is 1, Chinese otherwise.
QString LangText(const char* english, const char* chinese);

// InScaleTable: the factor that brings a raw reading into the input unit.
float InScaleFor(const QString& inUnit);

// The unit of a project's sensor values: its output unit, or the input unit of a standard sensor,
// whose readings the meter has converted itself.
QString ValueUnit(const SensorProj& p);

// The reference list's column headers for a project, in the current language: number, input
// unit, output unit, algorithm and segment point. Every window that writes them takes them here,
// so they read alike however the list came to be filled.
std::array<QString, 5> RefListHeaders(const SensorProj& p);

// The slot whose window is the main window's active child, -1 when none.
int ActiveProjectSlot();

// --- Creating and changing projects -------------------------------------------------------------

// The sensor property dialog's choice, as its controls hold it when it commits.
struct SensorPropertyInput {
    QString Txtname;
    QString Combtype;  // "DCV", "DCI", "2WR", "4WR", "Frequency", "TC", "RTD", "THERM"
    QString CombSubType;
    QString CombInunit;
    QString Comboa;
    QString TextR0;
    bool OptDefault = true;
    bool OptUser = false;
    QString CombOutunit;
    QString TxtUnit;
    bool OptYes = false;
};

// False, after its own message, when a name or unit text could not be stored in the project file
// and read back as it was (a comma, a double quote, a line break or a leading blank).
bool CheckStorableTexts(const SensorPropertyInput& input);

// The work of File > New: asks for the sensor properties, which create the project.
void FileNewCommand();
// Creates a project in the first free slot from the dialog's choice. False when nothing was
// created.
bool NewSensorProject(const SensorPropertyInput& input);
// True, after its own message, when ten projects are open.
bool ProjectLimitReached();
// What creating and opening set up in a free slot whose sensor definition and reference table are
// in place: records, window, tree nodes. openedFrom: the project's file when it was opened.
void SetUpProjectSlot(int slot, const QString& name, const QString& openedFrom);
// Rewrites the active project's sensor definition from the dialog's choice. False when refused.
bool ApplySensorProperties(const SensorPropertyInput& input);

// --- Reference tables -------------------------------------------------------------------------

int LastRefPointIndex(const RefTable& table);
void CopyRefPoints(const RefTable& source, RefTable& target);
// What a reference point's input or output value may be, however it reaches the table (typed in
// the point editor or imported): 0, or a magnitude from 1E-9 to 1.2E8, compared in single
// precision.
bool ValueMagnitudeAccepted(double value);
// Compacts the used rows into 1..n and orders them by X, carrying the flags along when given.
void SortRefTable(RefTable& table, RefFlags* flags);
void SortRefPoints(int slot);
void UndoRefEdit(int slot);
void RedoRefEdit(int slot);
double MaxRefY(const std::vector<CurvePoint>& points, int n);
double MinRefY(const std::vector<CurvePoint>& points, int n);

// --- Conversion model -------------------------------------------------------------------------

std::uint8_t BuildSensorModel(int slot);
void ShowRefCurve(int slot);
// The work of the reference list's Apply command on a slot. True when the model was built.
bool ApplyReferenceData(int slot);

// --- Closing projects and pages ---------------------------------------------------------------

void ShowProjectPage(int slot, int page);
void RemoveProjectNodes(int slot);
void ActivateNodeProject();
void CloseSelectedProject();
void CloseAllProjects();
int FindFreeProjectSlot();  // -1 when every slot is used
// What closing a project window does to its slot's records once the close is agreed.
void ReleaseProjectSlot(int slot);
// Whether an open project's sensor definition or reference table differ from what its file holds
// (see ProjInfo::FileText), whichever command changed them.
bool UnsavedChanges(int slot);
bool AnyUnsavedChanges();
// Before a project with unsaved changes closes: asks, naming it, whether to save it. Yes saves it
// as File > Save does. True when the close may go on: nothing to save, saved, or No; false on
// Cancel or when the save did not happen.
bool OfferToSave(int slot);
// OfferToSave for every open project in slot order, stopping at the first that keeps the close
// from going on (false then): every answer is given before anything closes.
bool OfferToSaveAll();

// ================================================================================================
// Link and acquisition: the transport, the link state, the running measurement and the download.
// ================================================================================================

#include "platform/visa/visa.h"

class QIODevice;

// IoTransport, the value of g_IoType: any value but these two is USB.
enum IoTransport : std::uint8_t { IoUsb = 0, IoGpib = 1, IoSerial = 2 };

inline constexpr int VisaResourceListSize = 11;

// Transport settings, read once at start-up.
extern std::uint8_t g_IoType;
extern QString g_GpibAddress;
extern QString g_ComPort;
extern std::int32_t g_BaudRate;
extern std::uint8_t g_ParityDataBits;
extern QString g_HandShake;
extern QIODevice* g_SerialPort;  // the main window's serial port, open only on the serial transport

// The instrument link.
extern bool g_Connecting;
extern ViSession g_VisaRM;
extern QString g_VisaResource;
extern std::array<QString, VisaResourceListSize> g_VisaResourceList;  // only element 0 is used
extern ViSession g_VisaSession;
// Replies of g_VisaSession whose reads gave up and that no device clear took away: they come
// before the reply of the next query.
extern std::int32_t g_LateReplies;

// The measurement in progress and the last USB control transfer.
extern QString g_FuncCmd;
extern QString g_MeasQuery;
extern std::int32_t g_LastApiResult;

// The download to the instrument, prepared from the active project when the send dialog loads.
struct DownloadSource {
    std::array<std::uint8_t, 20> NameCodes{};
    std::array<std::uint8_t, 16> UnitCodes{};
    std::int32_t TypeCode = 0;
    std::vector<CurvePoint> Points;
    std::vector<CurveCode> Codes;
    std::int32_t Count = 0;
};

struct StdSensorBlock {
    std::array<std::uint8_t, 20> NameBytes{};
    std::array<std::uint8_t, 16> UnitBytes{};
    std::uint8_t StdKind = 0;
    std::uint8_t RtdAlpha = 0;
    std::int16_t ThermistorOhms = 0;
    float RtdR0 = 0;
    std::uint8_t TcType = 0;
};

extern DownloadSource g_DownloadSource;
extern StdSensorBlock g_StdSensorBlock;

// Brings the variables of this section back to their state at start-up; the session handles are
// forgotten, not closed.
void ResetLinkState();
