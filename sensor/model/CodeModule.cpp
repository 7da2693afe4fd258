/*
 * Holds the program-wide project and link state and the procedures that create, change, lay out in
 * the tree and close projects, each kept in one of ten slots. Every per-slot array is indexed by
 * the same slot number, and g_ProjectUsed says which slots hold a project; loops over slots check
 * it before reading anything else. A new project goes through takeDialogChoice and then
 * SetUpProjectSlot, which resets its plots and curve, opens its window, places its tree nodes
 * after the last open group and snapshots its file text. Unsaved changes are found by comparing
 * the file text the project would write now with that snapshot, and every closing path asks about
 * them before any window closes.
 */
#include "sensor/model/CodeModule.h"

#include "platform/ui/Ui.h"
#include "sensor/model/SensorProjectFile.h"
#include "sensor/model/SensorWindows.h"
#include "sensor/model/StringFunction.h"

#include <algorithm>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

// The slot-in-use flag. A released slot keeps most of its old records until the next
// SetUpProjectSlot overwrites them.
std::array<bool, MaxProjects> g_ProjectUsed;
std::array<SensorProj, MaxProjects> g_SensorProj;
std::array<RefTable, MaxProjects> g_RefPoints;
std::array<RefTable, MaxProjects> g_RefPointsUndo;
std::array<RefCurve, MaxProjects> g_RefCurve;
std::array<ProjInfo, MaxProjects> g_ProjInfo;
std::array<WaveView, MaxProjects> g_ValueView;
std::array<WaveView, MaxProjects> g_MeasView;
std::array<double, MaxProjects> g_ValueMax;
std::array<double, MaxProjects> g_ValueMin;
std::array<double, MaxProjects> g_MeasMax;
std::array<double, MaxProjects> g_MeasMin;

// Raised by SetUpProjectSlot and lowered by ReleaseProjectSlot; ProjectLimitReached compares it
// with MaxProjects.
std::int16_t g_ProjectCount;
std::int16_t g_CurProject;
// Counts projects in the tree. It is raised even when g_ShowProjectWindow kept the nodes from
// being added, and lowered by RemoveProjectNodes.
std::int16_t g_TreeProjectCount;
bool g_ProjectSetupDone;
bool g_ShowProjectWindow = true;
bool g_ProjectSheetFirstLoad = true;
QString g_ProjectGroupText;
QString g_RefCurveTitle;
QString g_EditDataTitle;
QString g_MeasureCurveTitle;

std::int32_t g_RefCount;
std::int32_t g_EditRow;
std::int16_t g_EditModify;
RefFlags g_RefSelected;
std::int32_t g_ModelPointCount;

bool g_Measuring;
bool g_OverloadAccepted;
std::int32_t g_MissedReadings;
bool g_InstrumentSensorMode;
bool g_ClosingAll;
bool g_NewProjectMode;
bool g_EditProjectMode;
bool g_Connected;
std::int16_t g_InstrumentModel;
std::int32_t g_CurrentLang;
std::int32_t g_WaveLineMode;

namespace {

// Pairs an input unit with its scale factor. For example "mV" gives 1000 and "kHz" gives 0.001.
struct UnitScale {
    const char* unit;
    float scale;
};

// Matching is exact and case-sensitive, so "mv" is not found and InScaleFor gives 1 for it.
constexpr UnitScale kInScaleTable[] = {
    {"V", 1.0f},      {"A", 1.0f},        {"Hz", 1.0f},       {"ohm", 1.0f},
    {"mV", 1000.0f},  {"mA", 1000.0f},    {"mHz", 1000.0f},   {"kHz", 0.001f},
    {"kohm", 0.001f}, {"MHz", 0.000001f}, {"uA", 1000000.0f},
};

struct CodeOfText {
    const char* text;
    int code;
};

// These are the sub-type texts of the property dialog and the codes stored in the project. The
// thermistor codes are resistances in ohms, and the largest, 30000, still fits the int16
// ThermistorOhms.
constexpr CodeOfText kTcTypes[] = {{"B", 0}, {"E", 1}, {"J", 2}, {"K", 3},
                                   {"N", 4}, {"R", 5}, {"S", 6}, {"T", 7}};
constexpr CodeOfText kRtdAlphas[] = {{"Pt385", 0}, {"Pt389", 1}, {"Pt391", 2}, {"Pt392", 3}};
constexpr CodeOfText kThermistors[] = {
    {"2.2K", 2200}, {"3K", 3000}, {"5K", 5000}, {"10K", 10000}, {"30K", 30000}};

// A sub-type that matches no entry leaves the field as it was.
template <typename Field, std::size_t N>
void setFromList(Field& field, const CodeOfText (&list)[N], const QString& text) {
    // The loop does not stop at a match. With distinct texts at most one entry matches.
    for (const CodeOfText& entry : list)
        if (text == QLatin1String(entry.text)) field = static_cast<Field>(entry.code);
}

// Narrows a character to one Latin-1 byte. Any character above 0xFF becomes '?'.
std::uint8_t characterByte(QChar c) {
    return c.unicode() <= 0xFF ? static_cast<std::uint8_t>(c.unicode()) : std::uint8_t('?');
}

void setInstrumentImages(SensorProj& p) {
    // Zeroed first so a shorter new name leaves no bytes of an older one. A name longer than 20
    // characters is cut to 20 with no terminating zero.
    p.NameBytes.fill(0);
    const int count = std::min<int>(p.Name.size(), static_cast<int>(p.NameBytes.size()));
    for (int i = 0; i < count; ++i)
        p.NameBytes[i] = characterByte(p.Name[i]);
    p.UnitBytes.fill(0);
    if (!p.InUnit.isEmpty()) p.UnitBytes[0] = characterByte(p.InUnit[0]);
}

// The sensor definition from the dialog's choice, the same for a new and a changed project.
void takeDialogChoice(SensorProj& p, const SensorPropertyInput& in) {
    p.InUnit = in.CombInunit;
    p.Name = in.Txtname;
    // Cleared first so that switching a standard sensor to a plain type leaves it non-standard.
    // The sub-type fields of the earlier choice stay as they were.
    p.StdSensor = false;
    const QString& type = in.Combtype;
    if (type == QLatin1String("DCV")) {
        p.TypeCode = SensorDCV;
    } else if (type == QLatin1String("DCI")) {
        p.TypeCode = SensorDCI;
    } else if (type == QLatin1String("2WR")) {
        p.TypeCode = Sensor2WR;
    } else if (type == QLatin1String("4WR")) {
        p.TypeCode = Sensor4WR;
    } else if (type == QLatin1String("Frequency")) {
        p.TypeCode = SensorFrequency;
    } else if (type == QLatin1String("TC")) {
        // On the QT7768 a thermocouple is read as DC volts and converted by the meter as a
        // standard sensor. Other models get SensorThermocouple, which the software model converts.
        if (g_InstrumentModel == ModelQT7768) {
            p.TypeCode = SensorDCV;
            p.StdSensor = true;
            p.StdKind = StdKindTC;
            setInstrumentImages(p);
            setFromList(p.TcType, kTcTypes, in.CombSubType);
        } else {
            p.TypeCode = SensorThermocouple;
        }
    } else if (type == QLatin1String("RTD")) {
        // Any sub-type text other than "RTD-2WR" gives the 4-wire measurement.
        p.TypeCode = in.CombSubType == QLatin1String("RTD-2WR") ? Sensor2WR : Sensor4WR;
        p.StdSensor = true;
        p.StdKind = StdKindRTD;
        setInstrumentImages(p);
        p.RtdR0 = ToSingle(LeadingNumberWithRadix(in.TextR0));
        setFromList(p.RtdAlpha, kRtdAlphas, in.Comboa);
    } else if (type == QLatin1String("THERM")) {
        p.TypeCode = Sensor2WR;
        p.StdSensor = true;
        p.StdKind = StdKindTherm;
        setInstrumentImages(p);
        setFromList(p.ThermistorOhms, kThermistors, in.CombSubType);
    }
    // When neither option is set, UnitMode and OutUnit keep their earlier values.
    if (in.OptDefault) {
        p.UnitMode = 0;
        // "None" is stored as an empty unit.
        p.OutUnit = in.CombOutunit == QLatin1String("None") ? QString() : in.CombOutunit;
    } else if (in.OptUser) {
        p.UnitMode = 1;
        p.OutUnit = in.TxtUnit;
    }
    // Derived from InUnit, which was set at the top, so it always matches the new input unit.
    p.InScale = InScaleFor(p.InUnit);
    p.IsThermocouple = in.OptYes ? 1 : 0;
}

// Rejects text that the project file could not store and read back unchanged. For example "Temp,
// probe" fails on its comma. Empty text passes.
bool storable(const QString& text) {
    if (text.startsWith(QLatin1Char(' '))) return false;
    for (QChar c : text)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n'))
            return false;
    return true;
}

ProjectWindowTexts windowTexts(int slot, bool withButtons) {
    const SensorProj& p = g_SensorProj[slot];
    ProjectWindowTexts t;
    t.Caption = g_ProjInfo[slot].Name;
    // A language the program does not know names no column; the captions applied next do.
    if (g_CurrentLang == 0 || g_CurrentLang == 1) t.Headers = RefListHeaders(p);
    t.XUnitLabel = QStringLiteral("X:  ") + p.InUnit;
    t.YUnitLabel = QStringLiteral("Y:  ") + ValueUnit(p);
    t.TimerIntervalMs = DefaultSampleMs;
    // For the default 1000 ms this gives "1.0".
    t.SampleText = QString::number(DefaultSampleMs / 1000.0, 'f', 1);
    if (withButtons) {
        t.Record = LangText("Start", "开始");
        t.End = LangText("End", "结束");
        t.Replay = LangText("Replay", "回放");
        t.Pause = LangText("Pause", "暂停");
        t.Stop = LangText("Stop", "停止");
        t.Low = QStringLiteral("/ 2");
        t.Fast = QStringLiteral("× 2");
        t.Color = LangText("Color Setting", "颜色设置");
        t.ZoomIn = LangText("Zoomin", "放大");
        t.ZoomOut = LangText("Zoomout", "缩小");
    }
    return t;
}

// The scales and time window of a plot, as creation and a property change leave them.
void resetPlotScales(WaveView& w, const QString& yUnit) {
    w.Count = 0;
    w.Position = 0;
    w.ValueTop = 0;
    w.ValueBottom = 0;
    w.ViewStart = 0;
    w.PointsPerScreen = DefaultPointsPerScreen;
    // With 61 points at 1.0 s per point the window spans 0 to 60 s, so the first screen holds
    // exactly one sample per second.
    w.ViewEnd = DefaultSampleMs / 1000.0 * (w.PointsPerScreen - 1);
    w.XUnit = QStringLiteral("S");
    w.YUnit = yUnit;
    w.Period = DefaultSampleMs / 1000.0;
    w.FirstVisible = 0;
    w.LastVisible = 0;
    w.ShowFlag = 1;
    w.VZoom = 1;
}

void resetPlotLooks(WaveView& w, Colour ordinate) {
    w.GridOn = true;
    // In the 0x00BBGGRR format, 0xFF00 is green, 0xFFFF is yellow and 0xFFFF00 is cyan.
    w.GridColor = 0xFF00;
    w.LinkOn = true;
    w.PointColor = 0xFFFF;
    w.AbscissaColor = 0xFFFF00;
    w.OrdinateColor = ordinate;
}

void clearCurvePoints(RefCurve& c) {
    // Both vectors are refilled to the full 500 records, and N = 0 marks none of them valid.
    c.Pts.assign(MaxRefPoints, CurvePoint{});
    c.Codes.assign(MaxRefPoints, CurveCode{});
    c.N = 0;
    c.YMax = 0;
    c.YMin = 0;
    c.XMin = 0;
    c.XMax = 0;
}

void resetCurveLooks(RefCurve& c) {
    c.GridOn = true;
    c.GridColor = 0xFF0000;
    c.SegmentPointColor = 0xFF00;
    c.LeastPointColor = 0xFF;
    c.LinePointColor = 0x400040;
    c.AbscissaColor = 0;
    c.OrdinateColor = 0xFF00FF;
}

// The tree index the next project node receives: each open project holds its node and NodeSpan
// page nodes after the root.
std::int16_t nextFirstNode() {
    // Picks the open project whose group sits lowest in the tree, not the highest slot. With no
    // project open the first group starts at index 2. With one group at 2 and NodeSpan 3, which
    // occupies nodes 2 to 5, the next group starts at 2 + 3 + 1 = 6.
    int largest = -1;
    for (int i = 0; i < MaxProjects; ++i)
        if (g_ProjectUsed[i] &&
            (largest < 0 || g_ProjInfo[i].FirstNode > g_ProjInfo[largest].FirstNode))
            largest = i;
    if (largest < 0) return 2;
    return static_cast<std::int16_t>(g_ProjInfo[largest].FirstNode + g_ProjInfo[largest].NodeSpan +
                                     1);
}

bool nodeInGroup(int slot, int index) {
    const ProjInfo& info = g_ProjInfo[slot];
    // A group covers FirstNode through FirstNode + NodeSpan inclusive, so nodes 2 to 5 for a group
    // at 2.
    return info.FirstNode <= index && index < info.FirstNode + info.NodeSpan + 1;
}

int slotOfNode(int index) {
    for (int i = 0; i < MaxProjects; ++i)
        if (g_ProjectUsed[i] && nodeInGroup(i, index)) return i;
    return -1;
}

void showTreeFailure(const QString& description) {
    // An empty description means the tree call succeeded, and no message is shown.
    if (!description.isEmpty()) MsgBox(description);
}

}  // namespace

void ResetSensorModel() {
    g_ProjectUsed.fill(false);
    // Every record is replaced by its default, so every NodeSpan returns to DefaultNodeSpan.
    g_SensorProj.fill(SensorProj{});
    for (RefTable& t : g_RefPoints)
        t.fill(RefPoint{});
    for (RefTable& t : g_RefPointsUndo)
        t.fill(RefPoint{});
    g_RefCurve.fill(RefCurve{});
    g_ProjInfo.fill(ProjInfo{});
    g_ValueView.fill(WaveView{});
    g_MeasView.fill(WaveView{});
    g_ValueMax.fill(0);
    g_ValueMin.fill(0);
    g_MeasMax.fill(0);
    g_MeasMin.fill(0);

    g_ProjectCount = 0;
    g_CurProject = 0;
    g_TreeProjectCount = 0;
    g_ProjectSetupDone = false;
    g_ShowProjectWindow = true;
    g_ProjectSheetFirstLoad = true;
    g_ProjectGroupText.clear();
    g_RefCurveTitle.clear();
    g_EditDataTitle.clear();
    g_MeasureCurveTitle.clear();

    g_RefCount = 0;
    g_EditRow = 0;
    g_EditModify = 0;
    g_RefSelected.fill(false);
    g_ModelPointCount = 0;

    g_Measuring = false;
    g_OverloadAccepted = false;
    g_MissedReadings = 0;
    g_InstrumentSensorMode = false;
    g_ClosingAll = false;
    g_NewProjectMode = false;
    g_EditProjectMode = false;
    g_Connected = false;
    g_InstrumentModel = ModelOther;
    g_CurrentLang = 0;
    g_WaveLineMode = 0;

    ProjectDialogFileName().clear();
    SEN_Free();
}

QString LangText(const char* english, const char* chinese) {
    // Any value other than 1 gives Chinese, including the reset value 0.
    return g_CurrentLang == 1 ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

float InScaleFor(const QString& inUnit) {
    for (const UnitScale& entry : kInScaleTable)
        if (inUnit == QLatin1String(entry.unit)) return entry.scale;
    return 1.0f;
}

std::array<QString, 5> RefListHeaders(const SensorProj& p) {
    const QString unit = LangText("Unit: ", "单位： ");
    return {LangText("NO.", "序号"), unit + p.InUnit, unit + p.OutUnit,
            LangText("Arithmetic", "算法"), LangText("Segment dot? ", "分段点? ")};
}

QString ValueUnit(const SensorProj& p) {
    return p.StdSensor ? p.InUnit : p.OutUnit;
}

int ActiveProjectSlot() {
    const int slot = Windows().ActiveProjectSlot();
    // Clamps whatever the window layer reports to a valid slot or -1, so callers can index the
    // arrays directly.
    return slot >= 0 && slot < MaxProjects ? slot : -1;
}

bool CheckStorableTexts(const SensorPropertyInput& in) {
    // Checks the output unit from the option the user chose: the typed unit when OptUser is set,
    // otherwise the list choice.
    const QString& outUnit = in.OptUser ? in.TxtUnit : in.CombOutunit;
    if (storable(in.Txtname) && storable(in.CombInunit) && storable(outUnit)) return true;
    MsgBox(LangText("Sensor name and unit can not contain comma, quotation mark or leading blank! ",
                    "传感器名称和单位不能包含逗号、引号或以空格开头! "),
           Buttons::OK, Icon::Exclamation);
    return false;
}

// --- Creating a project ------------------------------------------------------------------------

void FileNewCommand() {
    g_NewProjectMode = true;
    g_EditProjectMode = false;
    if (!g_Connected) {
        MsgBox(LangText("Please connect to the instrument! ", "请先连接仪器! "), Buttons::OK,
               Icon::Exclamation);
        return;
    }
    Windows().ShowSensorPropertyFrm();
    // After the dialog, the reference list is enabled only for non-standard sensors, because the
    // meter converts the readings of standard ones itself.
    if (g_ProjectCount < 1) return;
    const int slot = ActiveProjectSlot();
    if (slot >= 0) Windows().SetRefListEnabled(slot, !g_SensorProj[slot].StdSensor);
}

bool ProjectLimitReached() {
    // With 9 projects open a tenth is allowed, since 10 does not exceed 10. With 10 open the sum
    // is 11 and the request is refused.
    if (g_ProjectCount + 1 <= MaxProjects) return false;
    MsgBox(LangText("You can create only 10 projects as maximum limit! ", "最多只能创建10个工程! "),
           Buttons::OK, Icon::Information);
    return true;
}

// Everything that creating and opening a project set up in its slot besides the sensor definition
// and the reference table. `openedFrom` is the project's file when it was opened, else empty.
void SetUpProjectSlot(int slot, const QString& name, const QString& openedFrom) {
    const bool opened = !openedFrom.isEmpty();
    ProjInfo& info = g_ProjInfo[slot];
    const SensorProj& p = g_SensorProj[slot];
    info.Name = name;
    info.CurveApplied = false;

    resetPlotLooks(g_ValueView[slot], 0xFF00FF);
    resetPlotLooks(g_MeasView[slot], 0xFFFFFF);
    resetPlotScales(g_ValueView[slot], ValueUnit(p));
    resetPlotScales(g_MeasView[slot], p.InUnit);

    RefCurve& curve = g_RefCurve[slot];
    clearCurvePoints(curve);
    resetCurveLooks(curve);
    // An opened project starts with g_RefCount curve points, and a new one starts with none.
    curve.N = opened ? g_RefCount : 0;

    Windows().SetUpProjectWindow(slot, windowTexts(slot, true));

    // The snapshot is taken after the definition and table are in place. Right after creating or
    // opening a project, UnsavedChanges is therefore false, and closing it asks nothing.
    info.Saved = opened;
    info.FileText = SensorProjectFileText(p, g_RefPoints[slot]);
    info.SavePath = openedFrom;
    info.OpenPath = openedFrom;
    // Computed before the slot is marked used, so this slot's leftover FirstNode from an earlier
    // project cannot count as the last group.
    info.FirstNode = nextFirstNode();
    g_ProjectUsed[slot] = true;
    ++g_ProjectCount;

    // The node is added only while the project pane is shown, and any failure is reported by its
    // message.
    if (g_ShowProjectWindow) showTreeFailure(Windows().AddProjectNodes(slot, info.Name));
    ++g_TreeProjectCount;
    g_ProjectSetupDone = true;
    if (opened) RefreshRefLists();
    Windows().RefreshToolbarState();
    Windows().RefreshMenuState();
    Windows().LoadLanguageMain(g_CurrentLang);
}

bool NewSensorProject(const SensorPropertyInput& input) {
    if (!CheckStorableTexts(input)) return false;
    if (ProjectLimitReached()) return false;
    // Stays false if no free slot is found. Otherwise SetUpProjectSlot sets it true once the setup
    // is done.
    g_ProjectSetupDone = false;
    const int slot = FindFreeProjectSlot();
    if (slot < 0) return false;
    g_CurProject = static_cast<std::int16_t>(slot);
    takeDialogChoice(g_SensorProj[slot], input);
    // Only the Used flags are cleared, which is enough for every reader that skips unused rows.
    for (RefPoint& row : g_RefPoints[slot])
        row.Used = false;
    // Slot numbers are 0-based, so slot 0 becomes "Project-1".
    SetUpProjectSlot(slot, QStringLiteral("Project-%1").arg(slot + 1), QString());
    return true;
}

// --- Changing a project's sensor properties ------------------------------------------------------

bool ApplySensorProperties(const SensorPropertyInput& input) {
    if (!CheckStorableTexts(input)) return false;
    const int slot = ActiveProjectSlot();
    if (slot < 0) return false;
    SensorProj& p = g_SensorProj[slot];
    ProjInfo& info = g_ProjInfo[slot];
    takeDialogChoice(p, input);
    // A new sensor definition invalidates the applied model and the drawn curve, so both are
    // discarded and must be applied again.
    info.CurveApplied = false;
    resetPlotScales(g_ValueView[slot], ValueUnit(p));
    resetPlotScales(g_MeasView[slot], p.InUnit);
    clearCurvePoints(g_RefCurve[slot]);
    Windows().ResetProjectWindow(slot, windowTexts(slot, false));
    // OpenPath is cleared but SavePath and FileText are kept. UnsavedChanges then decides from the
    // file text comparison whether anything really changed.
    info.Saved = false;
    info.OpenPath.clear();
    if (g_ShowProjectWindow) showTreeFailure(Windows().SetNodeText(info.FirstNode, info.Name));
    g_ProjectSetupDone = true;
    Windows().RefreshToolbarState();
    Windows().RefreshMenuState();
    return true;
}

// --- Closing projects and pages ------------------------------------------------------------------

void ShowProjectPage(int slot, int page) {
    // Only pages 1 to 3 exist, one for each page node of the default span.
    if (slot < 0 || slot >= MaxProjects || page < 1 || page > 3) return;
    Windows().ShowPage(slot, page);
}

void RemoveProjectNodes(int slot) {
    const ProjInfo& removed = g_ProjInfo[slot];
    for (int i = 0; i < MaxProjects; ++i) {
        // Later groups move up by the removed group's size. Removing a group at 2 with span 3
        // moves a group at 6 to 2. The removed group itself is not shifted, because its FirstNode
        // is not greater than itself.
        if (g_ProjectUsed[i] && g_ProjInfo[i].FirstNode > removed.FirstNode)
            g_ProjInfo[i].FirstNode -= removed.NodeSpan + 1;
    }
    Windows().RemoveNode(removed.FirstNode);
    --g_TreeProjectCount;
}

void ActivateNodeProject() {
    const int index = Windows().SelectedNodeIndex();
    // Nodes 0 and 1 belong to no project, because project groups start at index 2.
    if (index <= 1) return;
    if (g_Measuring) {
        const int active = ActiveProjectSlot();
        // During a measurement a click inside the running project's own group does nothing. A
        // click in any other group is refused with a message.
        if (active >= 0 && nodeInGroup(active, index)) return;
        MsgBox(LangText("Current project is running! ", "工程运行期间不允许切换! "));
        return;
    }
    const int slot = slotOfNode(index);
    if (slot < 0) return;
    // The project node itself, at offset 0, opens page 1. For a group at 6, node 8 opens page 2.
    const int page = std::max(1, index - g_ProjInfo[slot].FirstNode);
    Windows().ActivateProjectWindow(slot, page);
}

void CloseSelectedProject() {
    const int index = Windows().SelectedNodeIndex();
    if (index < 2) return;
    const int slot = slotOfNode(index);
    if (slot >= 0) Windows().CloseProjectWindow(slot);
}

// Projects with unsaved changes are each asked about by name, in place of the one question for
// all; every answer comes before the first project closes, so a Cancel keeps them all.
void CloseAllProjects() {
    if (g_ProjectCount < 1) return;
    if (AnyUnsavedChanges()) {
        // All unsaved projects are asked about first. A Cancel or a failed save returns before any
        // window closes.
        if (!OfferToSaveAll()) return;
    } else if (MsgBox(LangText("The action will remove all projects! ", "此操作将移除所有工程! "),
                      Buttons::OKCancel, Icon::None, LangText("Warning", "警告")) != Answer::OK) {
        return;
    }
    // Held true only while the windows close.
    g_ClosingAll = true;
    for (int slot = 0; slot < MaxProjects; ++slot)
        if (g_ProjectUsed[slot]) Windows().CloseProjectWindow(slot);
    g_ClosingAll = false;
}

int FindFreeProjectSlot() {
    for (int slot = 0; slot < MaxProjects; ++slot)
        if (!g_ProjectUsed[slot]) return slot;
    return -1;
}

void ReleaseProjectSlot(int slot) {
    // The guard makes a repeated release a no-op, so the count is never lowered twice for one
    // slot.
    if (slot < 0 || slot >= MaxProjects || !g_ProjectUsed[slot]) return;
    g_ProjInfo[slot].Name.clear();
    g_ProjInfo[slot].CurveApplied = false;
    for (RefPoint& row : g_RefPoints[slot])
        row.Used = false;
    RemoveProjectNodes(slot);
    g_ProjectUsed[slot] = false;
    --g_ProjectCount;
    Windows().RefreshToolbarState();
    Windows().RefreshMenuState();
}

bool UnsavedChanges(int slot) {
    // Compares file contents instead of reading the Saved flag. An edit that is later undone back
    // to the saved content counts as unchanged.
    return slot >= 0 && slot < MaxProjects && g_ProjectUsed[slot] &&
           SensorProjectFileText(g_SensorProj[slot], g_RefPoints[slot]) !=
               g_ProjInfo[slot].FileText;
}

bool AnyUnsavedChanges() {
    for (int slot = 0; slot < MaxProjects; ++slot)
        if (UnsavedChanges(slot)) return true;
    return false;
}

bool OfferToSave(int slot) {
    if (!UnsavedChanges(slot)) return true;
    switch (MsgBox(
        LangText("The project \"%1\" has been changed, save it? ", "工程“%1”已被修改，是否保存？")
            .arg(g_ProjInfo[slot].Name),
        Buttons::YesNoCancel, Icon::None, LangText("Warning", "警告"))) {
        case Answer::Yes:
            return SaveProject(slot);
        case Answer::No:
            return true;
        // Cancel, or any other answer, stops the close.
        default:
            return false;
    }
}

bool OfferToSaveAll() {
    for (int slot = 0; slot < MaxProjects; ++slot)
        if (!OfferToSave(slot)) return false;
    return true;
}
