#include "sensor/model/CodeModule.h"

#include "tests/sensor/model/ModelTestSupport.h"

#include <cstring>
#include <limits>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

namespace {

using Creation = ModelTest;

TEST_F(Creation, TheFirstProjectTakesSlotZeroWithItsWindowTreeNodesAndDefaults) {
    const int slot = NewProject(Choice("DCV", "mV"));
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(g_ProjectUsed[0]);
    EXPECT_EQ(g_ProjectCount, 1);
    EXPECT_EQ(g_TreeProjectCount, 1);
    EXPECT_TRUE(g_ProjectSetupDone);

    const ProjInfo& info = g_ProjInfo[0];
    EXPECT_EQ(info.Name, "Project-1");
    EXPECT_EQ(info.FirstNode, 2);
    EXPECT_FALSE(info.CurveApplied);
    EXPECT_FALSE(info.Saved);
    EXPECT_TRUE(info.SavePath.isEmpty());
    // The tree vector is 0-based while FirstNode is 1-based, so Project-1 at node 2 sits at index
    // 1.
    EXPECT_EQ(windows.tree, (std::vector<QString>{"Project Group", "Project-1", "Reference Curve",
                                                  "Edit Data", "Measure Curve"}));

    const ProjectWindowTexts& t = windows.setUp.at(0);
    EXPECT_EQ(t.Caption, "Project-1");
    EXPECT_EQ(t.Headers[0], "NO.");
    EXPECT_EQ(t.Headers[1], "Unit: mV");
    EXPECT_EQ(t.Headers[2], "Unit: kg");
    EXPECT_EQ(t.Headers[3], "Arithmetic");
    EXPECT_EQ(t.Headers[4], "Segment dot? ");
    EXPECT_EQ(t.XUnitLabel, "X:  mV");
    EXPECT_EQ(t.YUnitLabel, "Y:  kg");
    EXPECT_EQ(t.SampleText, "1.0");
    EXPECT_EQ(t.TimerIntervalMs, 1000);
    EXPECT_EQ(t.Record, "Start");
    EXPECT_EQ(t.Fast, "× 2");

    const WaveView& value = g_ValueView[0];
    const WaveView& meas = g_MeasView[0];
    EXPECT_EQ(value.YUnit, "kg");
    EXPECT_EQ(meas.YUnit, "mV");
    EXPECT_EQ(value.OrdinateColor, 0xFF00FFu);
    EXPECT_EQ(meas.OrdinateColor, 0xFFFFFFu);
    // Both plots show 61 points over 60 at a period of 1, with the X unit S.
    for (const WaveView* w : {&value, &meas}) {
        EXPECT_EQ(w->PointsPerScreen, 61);
        EXPECT_DOUBLE_EQ(w->ViewEnd, 60);
        EXPECT_DOUBLE_EQ(w->Period, 1.0);
        EXPECT_EQ(w->XUnit, "S");
        EXPECT_TRUE(w->GridOn);
        EXPECT_EQ(w->GridColor, 0xFF00u);
        EXPECT_EQ(w->VZoom, 1);
        EXPECT_EQ(w->ShowFlag, 1);
    }
    // The reference curve keeps room for 500 points but counts none yet.
    const RefCurve& c = g_RefCurve[0];
    EXPECT_EQ(c.Pts.size(), 500u);
    EXPECT_EQ(c.N, 0);
    EXPECT_EQ(c.GridColor, 0xFF0000u);
    EXPECT_EQ(c.LinePointColor, 0x400040u);

    // The language is applied last, after the menus and tool bar.
    EXPECT_EQ(windows.languages, std::vector<int>{1});
    EXPECT_EQ(windows.calls.back(), "LoadLanguageMain");
    EXPECT_EQ(windows.toolbarRefreshes, 1);
    EXPECT_EQ(windows.menuRefreshes, 1);
}

TEST_F(Creation, AFreedSlotIsTakenAgainWithItsNodeAtTheEndOfTheTree) {
    NewProject();
    NewProject();
    // Closing slot 0 moves slot 1's nodes down from 6 to 2. The reused slot 0 is then appended at
    // node 6, which is index 5 in the vector, and is named Project-1 again.
    windows.CloseProjectWindow(0);
    EXPECT_EQ(g_ProjInfo[1].FirstNode, 2);

    const int slot = NewProject();
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(g_ProjInfo[0].Name, "Project-1");
    EXPECT_EQ(g_ProjInfo[0].FirstNode, 6);
    EXPECT_EQ(windows.tree[5], "Project-1");
    EXPECT_EQ(g_ProjectCount, 2);
}

TEST_F(Creation, TheSensorTypeAndUnitMapToTheRecord) {
    struct Case {
        const char* type;
        const char* subType;
        std::int16_t model;
        std::int32_t code;
        bool standard;
        std::uint8_t kind;
    };
    // TC is plain type code 10 on the QT7758 but a standard thermocouple with code 0 on the
    // QT7768. RTD and THERM are standard on every model, with the wiring giving code 4 or 5 and a
    // thermistor always giving 4.
    const Case cases[] = {
        {"DCV", "", ModelOther, 0, false, 0},         {"DCI", "", ModelQT7768, 2, false, 0},
        {"2WR", "", ModelOther, 4, false, 0},         {"4WR", "", ModelOther, 5, false, 0},
        {"Frequency", "", ModelOther, 9, false, 0},   {"TC", "K", ModelQT7758, 10, false, 0},
        {"TC", "K", ModelQT7768, 0, true, StdKindTC}, {"RTD", "RTD-2WR", ModelOther, 4, true, 1},
        {"RTD", "RTD-4WR", ModelQT7768, 5, true, 1},  {"THERM", "10K", ModelQT7768, 4, true, 2},
    };
    for (const Case& c : cases) {
        // The model is reset each round, so every case lands in slot 0.
        ResetSensorModel();
        g_CurrentLang = 1;
        g_InstrumentModel = c.model;
        SensorPropertyInput in = Choice(c.type, "C");
        in.CombSubType = QString::fromLatin1(c.subType);
        in.Comboa = QStringLiteral("Pt391");
        in.TextR0 = QStringLiteral("100.5ohm");
        const int slot = NewProject(in);
        const SensorProj& p = g_SensorProj[slot];
        SCOPED_TRACE(std::string(c.type) + " " + c.subType);
        EXPECT_EQ(p.TypeCode, c.code);
        EXPECT_EQ(p.StdSensor, c.standard);
        if (!c.standard) continue;
        EXPECT_EQ(p.StdKind, c.kind);
        EXPECT_EQ(p.UnitBytes[0], 'C');
        EXPECT_EQ(p.NameBytes[0], 'P');
    }
    // The parameters of each standard kind.
    EXPECT_EQ(g_SensorProj[0].ThermistorOhms, 10000);
    g_InstrumentModel = ModelQT7768;
    SensorPropertyInput tc = Choice("TC", "C");
    tc.CombSubType = QStringLiteral("S");
    // Subtype S gives thermocouple type 6. Pt392 gives alpha 3, and the leading spaces of "  99.5"
    // do not stop the number from being read.
    EXPECT_EQ(g_SensorProj[NewProject(tc)].TcType, 6);
    SensorPropertyInput rtd = Choice("RTD", "C");
    rtd.Comboa = QStringLiteral("Pt392");
    rtd.TextR0 = QStringLiteral("  99.5");
    const SensorProj& r = g_SensorProj[NewProject(rtd)];
    EXPECT_EQ(r.RtdAlpha, 3);
    EXPECT_FLOAT_EQ(r.RtdR0, 99.5f);
    // An R0 beyond single precision stays a number the project file can hold.
    rtd.TextR0 = QStringLiteral("1e39");
    EXPECT_EQ(g_SensorProj[NewProject(rtd)].RtdR0, std::numeric_limits<float>::max());
}

TEST_F(Creation, InputUnitsGiveTheirScaleAndOutputUnitsTheirMode) {
    const std::pair<const char*, float> scales[] = {
        {"V", 1.0f},      {"mV", 1000.0f}, {"uA", 1000000.0f}, {"MHz", 0.000001f},
        {"kohm", 0.001f}, {"C", 1.0f},     {"mv", 1.0f}};
    // The scale is how many input units make one base unit, so mV gives 1000 and MHz 0.000001. The
    // match is case-sensitive: mv, like C, falls back to 1.
    for (const auto& [unit, scale] : scales)
        EXPECT_EQ(InScaleFor(QString::fromLatin1(unit)), scale) << unit;

    SensorPropertyInput none = Choice();
    // Choosing None leaves the output unit empty in mode 0, and the header keeps "Unit: " with
    // nothing after it.
    none.CombOutunit = QStringLiteral("None");
    const int a = NewProject(none);
    EXPECT_TRUE(g_SensorProj[a].OutUnit.isEmpty());
    EXPECT_EQ(g_SensorProj[a].UnitMode, 0);
    EXPECT_EQ(windows.setUp.at(a).Headers[2], "Unit: ");
    EXPECT_TRUE(g_ValueView[a].YUnit.isEmpty());

    SensorPropertyInput typed = Choice();
    // A typed unit replaces the list choice and sets mode 1.
    typed.OptDefault = false;
    typed.OptUser = true;
    typed.TxtUnit = QStringLiteral("Nm");
    const int b = NewProject(typed);
    EXPECT_EQ(g_SensorProj[b].OutUnit, "Nm");
    EXPECT_EQ(g_SensorProj[b].UnitMode, 1);

    typed.OptYes = true;
    EXPECT_EQ(g_SensorProj[NewProject(typed)].IsThermocouple, 1);
}

TEST_F(Creation, AShorterNameLeavesZeroBytesAfterItInTheSameSlot) {
    SensorPropertyInput longer = Choice("RTD", "C", "ABCDEFGHI");
    NewProject(longer);
    windows.CloseProjectWindow(0);
    // Tip_5 reuses slot 0 after the nine-letter name, so bytes 5 onward must be zero rather than
    // leftovers of ABCDEFGHI.
    NewProject(Choice("RTD", "C", "Tip_5"));
    const auto& bytes = g_SensorProj[0].NameBytes;
    EXPECT_EQ(std::memcmp(bytes.data(), "Tip_5", 5), 0);
    for (std::size_t i = 5; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(Creation, TheEleventhProjectIsRefusedAndNothingChanges) {
    for (int i = 0; i < 10; ++i)
        NewProject();
    // The window calls are counted before the refused attempt, which shows that no window was
    // touched.
    const auto calls = windows.calls.size();
    testenv::Ui().expectBox(QStringLiteral("You can create only 10 projects as maximum limit! "));
    EXPECT_FALSE(NewSensorProject(Choice()));
    EXPECT_EQ(g_ProjectCount, 10);
    EXPECT_EQ(windows.calls.size(), calls);
    EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Information);
}

TEST_F(Creation, TreeNodesFollowThePaneAndTheirFailureIsReported) {
    // With the project pane hidden no nodes are added and only the group node remains, yet the
    // tree project count still rises.
    g_ShowProjectWindow = false;
    NewProject();
    EXPECT_EQ(windows.tree.size(), 1u);
    EXPECT_EQ(g_TreeProjectCount, 1);

    g_ShowProjectWindow = true;
    // A node failure is shown in a box with no icon, and the project is still created.
    windows.nodeFailure = QStringLiteral("Invalid object");
    testenv::Ui().expectBox(QStringLiteral("Invalid object"));
    NewProject();
    EXPECT_TRUE(g_ProjectUsed[1]);
    EXPECT_EQ(g_TreeProjectCount, 2);
    EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::None);
}

TEST_F(Creation, TextsThatCanNotBeStoredAreRefusedWhereEntered) {
    // A comma, a double quote or a leading space is refused, whether in the name or in a typed
    // unit; each refusal shows the same message and creates nothing.
    const char* bad[] = {"a,b", "a\"b", " ab"};
    for (const char* text : bad) {
        SensorPropertyInput name = Choice();
        name.Txtname = QString::fromLatin1(text);
        SensorPropertyInput typed = Choice();
        typed.OptDefault = false;
        typed.OptUser = true;
        typed.TxtUnit = QString::fromLatin1(text);
        for (const SensorPropertyInput& in : {name, typed}) {
            testenv::Ui().expectBox(QStringLiteral("can not contain comma"));
            EXPECT_FALSE(NewSensorProject(in)) << text;
        }
    }
    EXPECT_EQ(g_ProjectCount, 0);
    // A comma in the list unit that is not the one in use does not matter.
    SensorPropertyInput typed = Choice();
    typed.OptDefault = false;
    typed.OptUser = true;
    typed.TxtUnit = QStringLiteral("Nm");
    typed.CombOutunit = QStringLiteral("a,b");
    EXPECT_TRUE(NewSensorProject(typed));
}

TEST_F(Creation, FileNewNeedsTheLinkAndSetsTheListOfTheActiveProject) {
    // Without a connection, File New only shows the warning, but it has already set the
    // new-project mode.
    g_Connected = false;
    testenv::Ui().expectBox(QStringLiteral("Please connect to the instrument! "));
    FileNewCommand();
    EXPECT_TRUE(g_NewProjectMode);
    EXPECT_FALSE(g_EditProjectMode);
    EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);

    g_Connected = true;
    // On the QT7768 a standard RTD project disables its list, while a DCV project keeps it
    // enabled.
    g_InstrumentModel = ModelQT7768;
    windows.propertyDialog = [] { NewSensorProject(Choice("RTD", "C")); };
    FileNewCommand();
    EXPECT_EQ(g_ProjectCount, 1);
    EXPECT_FALSE(windows.listEnabled.at(0));

    windows.propertyDialog = [] { NewSensorProject(Choice("DCV", "V")); };
    FileNewCommand();
    EXPECT_TRUE(windows.listEnabled.at(1));
}

TEST_F(Creation, ChineseTextsInTheChineseSetting) {
    g_CurrentLang = 0;
    NewProject(Choice("DCV", "mV"));
    EXPECT_EQ(windows.setUp.at(0).Headers,
              (std::array<QString, 5>{QStringLiteral("序号"), QStringLiteral("单位： mV"),
                                      QStringLiteral("单位： kg"), QStringLiteral("算法"),
                                      QStringLiteral("分段点? ")}));
    EXPECT_EQ(windows.setUp.at(0).Record, QStringLiteral("开始"));
    // A change of the sensor's properties names the unit columns the same way.
    windows.active = 0;
    ASSERT_TRUE(ApplySensorProperties(Choice("2WR", "ohm")));
    EXPECT_EQ(windows.reset.at(0).Headers[1], QStringLiteral("单位： ohm"));
    EXPECT_EQ(windows.reset.at(0).Headers[2], QStringLiteral("单位： kg"));
    // An unknown language such as 7 leaves every header empty.
    g_CurrentLang = 7;
    NewProject();
    for (const QString& h : windows.setUp.at(1).Headers)
        EXPECT_TRUE(h.isEmpty());
}

using PropertyChange = ModelTest;

TEST_F(PropertyChange, RewritesTheDefinitionAndResetsPlotsButKeepsTableFileAndName) {
    g_InstrumentModel = ModelQT7768;
    const int rtd = NewProject(Choice("RTD", "C"));
    const int slot = NewProject(Choice("DCV", "V"));
    // Table rows and an undo row are set here so that the change can be seen to keep them.
    SetRows(slot, {{1, 10, true}, {2, 20}});
    g_RefPointsUndo[slot][1].Used = true;
    g_RefPointsUndo[slot][1].X = 7;
    g_ProjInfo[slot].CurveApplied = true;
    g_ProjInfo[slot].SavePath = QStringLiteral("/data/p.spj");
    g_ProjInfo[slot].OpenPath = QStringLiteral("/data/p.spj");
    g_MeasView[slot].VZoom = 8;
    g_MeasView[slot].Period = 2.5;
    g_MeasView[slot].GridOn = false;
    g_RefCurve[slot].N = 2;
    g_RefCurve[slot].GridColor = 0x123456;

    windows.active = slot;
    SensorPropertyInput in = Choice("DCV", "mV", "Other");
    // The change rewrites the sensor record and keeps the reference table, its undo copy, the save
    // path and the project name. It clears the applied flag and the open path, resets the measure
    // plot's zoom and period but keeps its grid setting, and empties the reference curve while
    // keeping its grid colour.
    ASSERT_TRUE(ApplySensorProperties(in));

    const SensorProj& p = g_SensorProj[slot];
    EXPECT_FLOAT_EQ(p.InScale, 1000.0f);
    // The sensor's name and the project's name are separate, and only the sensor's name follows
    // the input.
    EXPECT_EQ(p.Name, "Other");
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{1, 2}));
    EXPECT_TRUE(g_RefPointsUndo[slot][1].Used);
    EXPECT_FALSE(g_ProjInfo[slot].CurveApplied);
    EXPECT_EQ(g_ProjInfo[slot].SavePath, "/data/p.spj");
    EXPECT_TRUE(g_ProjInfo[slot].OpenPath.isEmpty());
    EXPECT_EQ(g_ProjInfo[slot].Name, "Project-2");
    EXPECT_EQ(g_MeasView[slot].VZoom, 1);
    EXPECT_DOUBLE_EQ(g_MeasView[slot].Period, 1.0);
    EXPECT_FALSE(g_MeasView[slot].GridOn);
    EXPECT_EQ(g_MeasView[slot].YUnit, "mV");
    EXPECT_EQ(g_RefCurve[slot].N, 0);
    EXPECT_EQ(g_RefCurve[slot].GridColor, 0x123456u);
    EXPECT_TRUE(g_SensorProj[rtd].StdSensor);

    const ProjectWindowTexts& t = windows.reset.at(slot);
    EXPECT_EQ(t.Headers[1], "Unit: mV");
    EXPECT_EQ(t.Caption, "Project-2");
    EXPECT_TRUE(t.Record.isEmpty()) << "button captions are left as they are";
    EXPECT_EQ(windows.tree[g_ProjInfo[slot].FirstNode - 1], "Project-2");

    // A standard project changed to DCV is no standard sensor any more.
    windows.active = rtd;
    ASSERT_TRUE(ApplySensorProperties(Choice("DCV", "V")));
    EXPECT_FALSE(g_SensorProj[rtd].StdSensor);
}

using Closing = ModelTest;

TEST_F(Closing, RemovingAProjectsNodesMovesTheLaterGroupsDown) {
    NewProject();
    NewProject();
    NewProject();
    // Three projects start at nodes 2, 6 and 10. Closing slot 1 moves slot 2 to node 6 and leaves
    // 1 + 2 × 4 = 9 nodes.
    EXPECT_EQ(g_ProjInfo[2].FirstNode, 10);
    windows.CloseProjectWindow(1);
    EXPECT_EQ(g_ProjInfo[0].FirstNode, 2);
    EXPECT_EQ(g_ProjInfo[2].FirstNode, 6);
    EXPECT_EQ(g_TreeProjectCount, 2);
    EXPECT_EQ(windows.tree.size(), 9u);
    EXPECT_EQ(windows.tree[5], "Project-3");
    EXPECT_TRUE(g_ProjInfo[1].Name.isEmpty());
    EXPECT_FALSE(g_ProjectUsed[1]);
    EXPECT_EQ(g_ProjectCount, 2);
}

TEST_F(Closing, ClosingClearsNameAppliedAndPointsButKeepsPathsAndDefinition) {
    const int slot = NewProject(Choice("DCV", "mV", "Kept"));
    SetRows(slot, {{1, 1, true}, {2, 2}});
    g_ProjInfo[slot].CurveApplied = true;
    g_ProjInfo[slot].SavePath = QStringLiteral("/x/y.spj");
    // Releasing a slot clears only what names and shows the project; the save path and the sensor
    // record stay in the slot.
    ReleaseProjectSlot(slot);
    EXPECT_TRUE(g_ProjInfo[slot].Name.isEmpty());
    EXPECT_FALSE(g_ProjInfo[slot].CurveApplied);
    EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 0);
    EXPECT_EQ(g_ProjInfo[slot].SavePath, "/x/y.spj");
    EXPECT_EQ(g_SensorProj[slot].Name, "Kept");
}

TEST_F(Closing, DoubleClickingANodeActivatesItsProjectOnItsPage) {
    NewProject();
    NewProject();
    NewProject();
    windows.CloseProjectWindow(1);
    // After slot 1 closes, slot 2 owns nodes 6 to 9. Each pair gives slot and page: a project node
    // or Reference Curve node opens page 1, Edit Data page 2 and Measure Curve page 3.
    const std::pair<int, std::pair<int, int>> cases[] = {
        {6, {2, 1}}, {9, {2, 3}}, {3, {0, 1}}, {4, {0, 2}}};
    for (const auto& [node, expected] : cases) {
        windows.selectedNode = node;
        ActivateNodeProject();
        EXPECT_EQ(windows.activations.back(), expected) << node;
    }
    const auto count = windows.activations.size();
    // Node 0, the group node 1 and node 10, past the end, activate nothing.
    for (int node : {0, 1, 10}) {
        windows.selectedNode = node;
        ActivateNodeProject();
    }
    EXPECT_EQ(windows.activations.size(), count);
}

TEST_F(Closing, DuringARecordingOnlyTheRecordingProjectsNodesAreQuiet) {
    NewProject();
    NewProject();
    windows.active = 0;
    g_Measuring = true;
    windows.selectedNode = 3;
    // While slot 0 records, clicking one of its own nodes does nothing and shows nothing; a node
    // of another project brings an OK box. Neither one activates.
    ActivateNodeProject();
    EXPECT_TRUE(testenv::Ui().boxes().empty());
    windows.selectedNode = 6;
    testenv::Ui().expectBox(QStringLiteral("Current project is running! "));
    ActivateNodeProject();
    EXPECT_TRUE(windows.activations.empty());
    EXPECT_EQ(testenv::Ui().boxes().back().buttons, Buttons::OK);
}

TEST_F(Closing, CloseAllAsksOnceAndSkipsTheProjectsWhoseCloseIsCancelled) {
    CloseAllProjects();
    EXPECT_TRUE(testenv::Ui().boxes().empty()) << "no project, no question";

    NewProject();
    NewProject();
    NewProject();
    testenv::Ui().expectBox(QStringLiteral("The action will remove all projects! "),
                            Answer::Cancel);
    CloseAllProjects();
    EXPECT_EQ(g_ProjectCount, 3);
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Warning");

    // Slot 1's window refuses to close, so only slots 0 and 2 go, and g_ClosingAll is cleared
    // afterwards.
    windows.keepOpen = {1};
    testenv::Ui().expectBox(QStringLiteral("The action will remove all projects! "), Answer::OK);
    CloseAllProjects();
    EXPECT_EQ(windows.closed, (std::vector<int>{0, 2}));
    EXPECT_EQ(g_ProjectCount, 1);
    EXPECT_FALSE(g_ClosingAll);

    // Slot 1 now starts at node 2, so selecting node 2 closes it.
    windows.selectedNode = 2;
    windows.keepOpen.clear();
    CloseSelectedProject();
    EXPECT_EQ(g_ProjectCount, 0);
}

TEST_F(Closing, FreeSlotsAndPages) {
    // The lowest free slot is returned, and -1 once all ten are used.
    EXPECT_EQ(FindFreeProjectSlot(), 0);
    NewProject();
    NewProject();
    EXPECT_EQ(FindFreeProjectSlot(), 2);
    windows.CloseProjectWindow(0);
    EXPECT_EQ(FindFreeProjectSlot(), 0);
    for (int i = 0; i < 9; ++i)
        NewProject();
    EXPECT_EQ(FindFreeProjectSlot(), -1);

    // Page 3 is taken, while pages 4 and 0 are ignored, so the page stays 3.
    ShowProjectPage(1, 3);
    ShowProjectPage(1, 4);
    ShowProjectPage(1, 0);
    EXPECT_EQ(windows.pages.at(1), 3);
}

}  // namespace
