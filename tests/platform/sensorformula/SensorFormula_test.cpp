/*
 * Tests a C library that builds a piecewise curve from X,Y points and maps any X through it with
 * SEN_Meas_Z. Each point carries a code pair: whether it starts a segment, and that segment's
 * algorithm, either joined lines or a least-squares line. SEN_NewBuild_Z replaces the model and
 * returns a status, and SEN_Free drops it. Without a model, SEN_Meas_Z returns its input
 * unchanged, which is how these tests show that a failed build leaves nothing behind.
 */
#include "platform/sensorformula/SensorFormula.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Short aliases so the tables stay readable; test expectations further down show that any code
// other than 0 is taken as least squares.
constexpr std::uint8_t L = SEN_AlgorithmLine;
constexpr std::uint8_t Q = SEN_AlgorithmLeast;

// One table row: `segment` marks the first point of a new segment, and `algorithm` counts only on
// such a point.
struct Pt {
    double x;
    double y;
    bool segment = false;
    std::uint8_t algorithm = L;
};

// Splits the rows into the two parallel arrays the library takes. It frees first, so a refused
// build is checked against no model rather than the previous test's.
std::uint8_t Build(const std::vector<Pt>& table) {
    std::vector<SEN_CurvePoint> points;
    std::vector<SEN_CurveCode> codes;
    for (const Pt& p : table) {
        points.push_back({p.x, p.y});
        codes.push_back({p.algorithm, static_cast<std::uint8_t>(p.segment ? 1 : 0)});
    }
    SEN_Free();
    return SEN_NewBuild_Z(static_cast<std::int32_t>(table.size()), points.data(), codes.data());
}

// Frees on teardown so no model outlives its test.
class SensorFormula : public testing::Test {
protected:
    void TearDown() override { SEN_Free(); }
};

struct Case {
    double x;
    double expected;
    const char* what;
};

// 1e-9 absorbs rounding in the interpolation and the fit.
void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_NEAR(SEN_Meas_Z(c.x), c.expected, 1e-9) << c.what;
}

TEST_F(SensorFormula, LinearTableGivesNodesMidpointsAndExtrapolatesWithTheOutermostPairs) {
    ASSERT_EQ(Build({{0, 0, true}, {10, 100}, {20, 150}, {40, 250}}), SEN_Built);
    // Extrapolation uses the outermost pair's slope: below 0 the slope is 10, so -10 gives -100;
    // above 40 it is 5, so 50 gives 300.
    ExpectCases({
        {0, 0, "first node"},
        {10, 100, "inner node"},
        {40, 250, "last node"},
        {5, 50, "midpoint of the first pair"},
        {15, 125, "midpoint of the second pair"},
        {30, 200, "midpoint of the last pair"},
        {-10, -100, "below: slope of the first pair"},
        {50, 300, "above: slope of the last pair"},
    });
}

TEST_F(SensorFormula, LinearSegmentsJoinContinuouslyAndLeastSquaresSegmentsFitALine) {
    // Segment 1 (linear) from 0, segment 2 (least squares) from 10, segment 3 (linear) from 30.
    // The least-squares points lie on y = 2x + 1 plus residuals 1, -2, 2, -2, 1, which the fit
    // cancels out, so its line is y = 2x + 1 and it misses every one of its own points.
    ASSERT_EQ(Build({{0, 0, true},
                     {5, 10},
                     {10, 22, true, Q},
                     {14, 27},
                     {18, 39},
                     {22, 43},
                     {26, 54},
                     {30, 70, true},
                     {40, 90}}),
              SEN_Built);
    // 7.5 lies on the line from (5,10) to (10,22), slope 2.4: 10 + 2.5 * 2.4 = 16. From 10 the
    // fitted line rules: 2 * 18 + 1 = 37 and 2 * 29 + 1 = 59. The residuals sum to zero and weigh
    // out against X (10 - 28 + 36 - 44 + 26 = 0), so the fit is exact.
    ExpectCases({
        {7.5, 16, "the linear segment runs on into the next segment's first point"},
        {9.999999, 22 - 0.000001 * 2.4, "just before the join"},
        {10, 21, "the join takes the fitted line"},
        {18, 37, "a point of the least-squares segment: the fitted line, not the point"},
        {29, 59, "the fit reaches up to the next segment point"},
        {30, 70, "the next linear segment starts at its own point"},
        {35, 80, "linear midpoint"},
        {50, 110, "extrapolated above"},
        {-5, -10, "extrapolated below"},
    });
}

TEST_F(SensorFormula, LeastSquaresNeedsFivePointsInEverySegment) {
    // Four points in a least-squares segment are refused.
    EXPECT_EQ(Build({{0, 0, true, Q}, {1, 1}, {2, 2}, {3, 3}}), SEN_TooFewPoints);
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(7.5), 7.5) << "a failed build leaves no model";

    EXPECT_EQ(Build({{0, 0, true, Q}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}), SEN_Built);
    // The fit of y = x reaches beyond its points: 10 gives 10.
    EXPECT_NEAR(SEN_Meas_Z(10), 10, 1e-12);

    // Five in the first segment, but the second least-squares segment has only two.
    EXPECT_EQ(Build({{0, 0, true, Q}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5, true, Q}, {6, 6}}),
              SEN_TooFewPoints);
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(3), 3);

    // Only the segment point's algorithm counts; the other points' codes are ignored.
    EXPECT_EQ(Build({{0, 0, true, L}, {1, 1, false, Q}, {2, 2, false, Q}}), SEN_Built);
    EXPECT_EQ(Build({{0, 0, true, 7}, {1, 1}, {2, 2}}), SEN_TooFewPoints)
        << "any algorithm code but 0 is least squares";
}

TEST_F(SensorFormula, EqualXNeverDividesByZero) {
    // All X equal in a least-squares segment: the mean of the Y values everywhere.
    ASSERT_EQ(Build({{2, 1, true, Q}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}), SEN_Built);
    // With no X spread there is no slope, so the fit falls back to the mean, (1+2+3+4+5)/5 = 3.
    ExpectCases({{2, 3, "on the X"}, {-100, 3, "left of it"}, {1e6, 3, "right of it"}});

    // All X equal in a linear table: no slope anywhere, the outermost point's Y on each side.
    ASSERT_EQ(Build({{5, 1, true}, {5, 9}}), SEN_Built);
    ExpectCases({{4, 1, "left: the first point"}, {5, 9, "on it: the last"}, {6, 9, "right"}});

    // A repeated X inside a table and at both ends.
    ASSERT_EQ(Build({{0, 0, true}, {0, 1}, {10, 11}, {10, 20}, {20, 30}, {20, 40}}), SEN_Built);
    // Pairs with equal X are skipped for slopes: between (0,1) and (10,11), 5 gives 6; between
    // (10,20) and (20,30), 15 gives 25.
    ExpectCases({
        {-1, 0, "left end pair has no gap"},
        {5, 6, "between the second and third point"},
        {15, 25, "between the fourth and fifth"},
        {25, 40, "right end pair has no gap"},
    });
}

TEST_F(SensorFormula, TheLibraryCopiesAndOrdersItsInputStably) {
    // Out of order, with the segment flag on (0,0). A stable sort gives (0,0), (10,100), (10,150),
    // (20,200), so 15 lies halfway between 150 and 200.
    std::vector<SEN_CurvePoint> points = {{20, 200}, {0, 0}, {10, 100}, {10, 150}};
    std::vector<SEN_CurveCode> codes = {{L, 0}, {L, 1}, {L, 0}, {L, 0}};
    ASSERT_EQ(SEN_NewBuild_Z(4, points.data(), codes.data()), SEN_Built);
    // The caller may rewrite its arrays at once.
    points.assign(4, {0, -1});
    codes.assign(4, {Q, 1});
    ExpectCases({
        {5, 50, "ordered by X"},
        {15, 175, "the later of two equal X stays later"},
        {10, 150, "a node with a repeated X takes the later point"},
    });
}

// SEN_Free with no model is harmless, and after a build it returns 0.
TEST_F(SensorFormula, WithoutAModelTheInputComesBack) {
    SEN_Free();
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(-3.25), -3.25);
    ASSERT_EQ(Build({{0, 1, true}, {1, 2}}), SEN_Built);
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(0.5), 1.5);
    EXPECT_EQ(SEN_Free(), 0);
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(0.5), 0.5);
}

TEST_F(SensorFormula, UnusableInputIsRefusedAndLeavesNoModel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A good model is built first, so the final identity check shows each refusal cleared it.
    ASSERT_EQ(Build({{0, 0, true}, {1, 1}}), SEN_Built);
    EXPECT_EQ(Build({{0, 0, true}}), SEN_TooFewPoints);
    EXPECT_EQ(Build({{0, 0, true}, {nan, 1}}), SEN_TooFewPoints);
    EXPECT_EQ(Build({{0, inf, true}, {1, 1}}), SEN_TooFewPoints);
    // Null arrays and a negative count are refused without reading the arrays.
    EXPECT_EQ(SEN_NewBuild_Z(2, nullptr, nullptr), SEN_TooFewPoints);
    EXPECT_EQ(SEN_NewBuild_Z(-5, nullptr, nullptr), SEN_TooFewPoints);
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(4), 4);
}

// Extreme slopes and spans must not overflow to infinity or NaN anywhere, least-squares table
// included.
TEST_F(SensorFormula, EveryFiniteInputGivesAFiniteResult) {
    const std::vector<std::vector<Pt>> tables = {
        {{-DBL_MAX, DBL_MAX, true}, {DBL_MAX, -DBL_MAX}},
        {{0, -DBL_MAX, true}, {DBL_TRUE_MIN, DBL_MAX}},
        {{-DBL_MAX, DBL_MAX, true, Q},
         {-1, -DBL_MAX},
         {0, DBL_MAX},
         {DBL_TRUE_MIN, 0},
         {DBL_MAX, 1}},
    };
    const double inputs[] = {-DBL_MAX, -1e300, -1, 0, DBL_TRUE_MIN, 1, 1e300, DBL_MAX};
    for (std::size_t t = 0; t < tables.size(); ++t) {
        ASSERT_EQ(Build(tables[t]), SEN_Built) << "table " << t;
        for (double x : inputs)
            EXPECT_TRUE(std::isfinite(SEN_Meas_Z(x))) << "table " << t << " x " << x;
    }
}

}  // namespace
