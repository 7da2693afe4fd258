/*
 * Tests how a project's reference rows become the conversion model. Building hands the used rows
 * and their segment and algorithm codes to the sensor library. Applying checks the rows, builds,
 * marks at most one project applied and draws through the fake windows. Each test starts from
 * ModelTest's reset state, takes its slots from NewProject and reads the library's model back
 * through SEN_Meas_Z.
 */
#include "sensor/model/CodeModule.h"

#include "tests/sensor/model/ModelTestSupport.h"

using platform::ui::Icon;

namespace {

using ConversionModel = ModelTest;

// The first build fails with SEN_TooFewPoints, yet the points and codes are already handed over:
// Least reads as algorithm 1, Line as 0, and a segment point as segment 1.
TEST_F(ConversionModel, TheBuildHandsTheUsedRowsAndTheirCodesToTheLibrary) {
    const int slot = NewProject();
    SetRows(slot, {{0, 5, true, AlgorithmLeast}, {5, 6}, {10, 9, true, AlgorithmLine}});
    g_RefPoints[slot][2].Algorithm = AlgorithmLeast;  // a plain point's algorithm is carried too
    EXPECT_EQ(BuildSensorModel(slot), SEN_TooFewPoints);
    EXPECT_EQ(g_ModelPointCount, 3);

    const RefCurve& c = g_RefCurve[slot];
    ASSERT_EQ(c.Pts.size(), 3u);
    EXPECT_DOUBLE_EQ(c.Pts[0].X, 0);
    EXPECT_DOUBLE_EQ(c.Pts[2].Y, 9);
    EXPECT_EQ(c.Codes[0].Algorithm, 1);
    EXPECT_EQ(c.Codes[0].Segment, 1);
    EXPECT_EQ(c.Codes[1].Algorithm, 1);
    EXPECT_EQ(c.Codes[1].Segment, 0);
    EXPECT_EQ(c.Codes[2].Algorithm, 0);
    EXPECT_EQ(c.Codes[2].Segment, 1);

    // With the second row's algorithm set to Line the build succeeds, and 5.5 is the straight line
    // through (0, 5) and (5, 6) at 2.5: 5 + 2.5 × (6 − 5) / 5.
    g_RefPoints[slot][1].Algorithm = AlgorithmLine;
    EXPECT_EQ(BuildSensorModel(slot), SEN_Built);
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(2.5), 5.5);
}

TEST_F(ConversionModel, ApplyMarksOnlyTheAppliedProjectAndShowsItsCurve) {
    const int a = NewProject();
    const int b = NewProject();
    SetRows(a, {{0, 0, true}, {10, 100}});
    SetRows(b, {{0, 5, true}, {5, 15}, {10, 20}});
    ASSERT_TRUE(ApplyReferenceData(a));
    EXPECT_TRUE(g_ProjInfo[a].CurveApplied);
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(5), 50);

    // Applying b clears a's flag, and the extremes come from b's three rows. Each successful apply
    // draws the axis labels and the curve once, so two applies give two of each.
    ASSERT_TRUE(ApplyReferenceData(b));
    EXPECT_FALSE(g_ProjInfo[a].CurveApplied);
    EXPECT_TRUE(g_ProjInfo[b].CurveApplied);
    const RefCurve& c = g_RefCurve[b];
    EXPECT_EQ(c.N, 3);
    EXPECT_DOUBLE_EQ(c.XMin, 0);
    EXPECT_DOUBLE_EQ(c.XMax, 10);
    EXPECT_DOUBLE_EQ(c.YMin, 5);
    EXPECT_DOUBLE_EQ(c.YMax, 20);
    EXPECT_EQ(windows.axisDraws, 2);
    EXPECT_EQ(windows.curveDraws, 2);
}

TEST_F(ConversionModel, ApplyRefusesWhatCanNotBecomeAModel) {
    const int slot = NewProject();
    struct Case {
        std::vector<Row> rows;
        bool measuring;
        const char* message;
    };
    // Each case is refused with an exclamation box and the message of the rule it breaks. A
    // running measurement is refused even with valid rows, and an empty table fails the
    // segment-point rule before the count rule. No refusal draws the axes.
    const Case cases[] = {
        {{{0, 0, true}, {1, 1}}, true, "Currently the software only allows one measurement"},
        {{{0, 0, false}, {1, 1, true}}, false, "The first point must be a segment point! "},
        {{{0, 0, true}}, false, "At least 2 points are required! "},
        {{}, false, "The first point must be a segment point! "},
    };
    for (const Case& c : cases) {
        SetRows(slot, c.rows);
        g_Measuring = c.measuring;
        testenv::Ui().expectBox(QString::fromLatin1(c.message));
        EXPECT_FALSE(ApplyReferenceData(slot)) << c.message;
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
    }
    EXPECT_EQ(windows.axisDraws, 0);
}

// A failed build has already dropped the library's model, so the project that was applied before
// must not stay applied: it would record through no model.
TEST_F(ConversionModel, AFailedBuildLeavesNoProjectApplied) {
    const int a = NewProject();
    const int b = NewProject();
    SetRows(a, {{0, 0, true}, {10, 100}});
    ASSERT_TRUE(ApplyReferenceData(a));
    SetRows(b, {{0, 0, true, AlgorithmLeast}, {1, 1}, {2, 2}, {3, 3}});

    testenv::Ui().expectBox(
        QStringLiteral("The number of least squares dot must be more than 5! "));
    // Four least-squares points are too few, so this build fails after a's model was already in
    // place.
    EXPECT_FALSE(ApplyReferenceData(b));
    for (const ProjInfo& info : g_ProjInfo)
        EXPECT_FALSE(info.CurveApplied);
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(5), 5) << "the library holds no model";
}

// A table whose Y never changes is built and the call returns true, but the warning is shown, no
// project is marked applied, and only the axes are drawn.
TEST_F(ConversionModel, AFlatTableIsBuiltButNotApplied) {
    const int slot = NewProject();
    SetRows(slot, {{0, 4, true}, {1, 4}, {2, 4}});
    testenv::Ui().expectBox(QStringLiteral("Simulation data is not meaningful"));
    EXPECT_TRUE(ApplyReferenceData(slot));
    EXPECT_FALSE(g_ProjInfo[slot].CurveApplied);
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(1.5), 4) << "the model stays built";
    EXPECT_EQ(windows.axisDraws, 1);
    EXPECT_EQ(windows.curveDraws, 0);
}

}  // namespace
