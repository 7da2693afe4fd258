/*
 * Tests the reference-point table helpers. Sorting compacts used rows to the front in X order and
 * moves selection flags with their rows. LastRefPointIndex and CopyRefPoints work on rows 1 to
 * MaxRefPoints, and MinRefY and MaxRefY scan curve points. Undo and redo exchange the live table
 * with the undo copy and refresh the list and buttons.
 */
#include "sensor/model/CodeModule.h"

#include "tests/sensor/model/ModelTestSupport.h"

namespace {

using RefPointTable = ModelTest;

TEST_F(RefPointTable, SortingCompactsOrdersAndCarriesTheSelection) {
    // Slot 0 is used without creating a project, since these helpers work on the global tables
    // directly.
    RefTable& t = g_RefPoints[0];
    t[2] = {true, 3, "V", 30, "kg", true, AlgorithmLeast};
    t[5] = {true, 1, "V", 10, "kg", false, AlgorithmLine};
    t[9] = {true, 2, "V", 20, "kg", false, AlgorithmLine};
    g_RefSelected[5] = true;
    g_RefSelected[9] = false;
    g_RefSelected[400] = true;  // a stale flag beyond the points

    // The used rows 2, 5 and 9 become rows 1 to 3 in X order, each keeping its Y, units, segment
    // flag and algorithm. Row 5's selection moves to row 1, and the flags of unused rows, row 400
    // included, end up cleared.
    SortRefPoints(0);
    EXPECT_EQ(Xs(t), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(LastRefPointIndex(t), 3);
    EXPECT_DOUBLE_EQ(t[3].Y, 30);
    EXPECT_TRUE(t[3].SegmentPoint);
    EXPECT_EQ(t[3].Algorithm, AlgorithmLeast);
    EXPECT_EQ(t[3].OutUnitText, "kg");
    EXPECT_TRUE(g_RefSelected[1]);
    EXPECT_FALSE(g_RefSelected[2]);
    EXPECT_FALSE(g_RefSelected[3]);
    EXPECT_FALSE(g_RefSelected[400]);
    for (int r = 4; r <= MaxRefPoints; ++r)
        EXPECT_FALSE(t[r].Used) << r;
}

TEST_F(RefPointTable, EqualXStayAndFollowTheExchangeOrder) {
    // The order of equal X follows the exchanges the sort makes: moving the 1 to the front swaps
    // the two 2s here, while in an already ordered table they stay as they were.
    SetRows(0, {{2, 1}, {2, 2}, {1, 0}});
    SortRefPoints(0);
    const RefTable& t = g_RefPoints[0];
    EXPECT_EQ(Xs(t), (std::vector<double>{1, 2, 2}));
    EXPECT_DOUBLE_EQ(t[2].Y, 2) << "the second 2 now stands first";
    EXPECT_DOUBLE_EQ(t[3].Y, 1);

    SetRows(0, {{2, 1}, {2, 2}, {5, 0}});
    SortRefPoints(0);
    EXPECT_DOUBLE_EQ(g_RefPoints[0][1].Y, 1) << "equal X alone are never exchanged";
    EXPECT_DOUBLE_EQ(g_RefPoints[0][2].Y, 2);

    SetRows(0, {});
    SortRefPoints(0);
    EXPECT_EQ(LastRefPointIndex(g_RefPoints[0]), 0);
}

TEST_F(RefPointTable, AnAddedPointKeepsItsSelectionWhereverItSorts) {
    SetRows(0, {{1, 1}, {3, 3}, {5, 5}});
    // Selection is cleared first so that only the added row 4 is selected.
    g_RefSelected.fill(false);
    g_RefPoints[0][4] = {true, 4, {}, 4, {}, false, AlgorithmLine};
    g_RefSelected[4] = true;
    SortRefPoints(0);
    EXPECT_EQ(Xs(g_RefPoints[0]), (std::vector<double>{1, 3, 4, 5}));
    EXPECT_TRUE(g_RefSelected[3]);
    EXPECT_FALSE(g_RefSelected[4]);
}

TEST_F(RefPointTable, LastIndexCopyAndExtremes) {
    // Only row 500 is used, yet the last index is 500: the result is the highest used row, not a
    // count of rows.
    RefTable t;
    t[500].Used = true;
    EXPECT_EQ(LastRefPointIndex(t), 500);

    RefTable target;
    target[0].X = 99;
    t[0].X = 1;
    t[500].X = 7;
    // Rows 1 to MaxRefPoints are copied, and row 0 of the target is left untouched.
    CopyRefPoints(t, target);
    EXPECT_DOUBLE_EQ(target[0].X, 99) << "row 0 stays";
    EXPECT_TRUE(target[500].Used);
    EXPECT_DOUBLE_EQ(target[500].X, 7);

    const std::vector<CurvePoint> pts = {{0, 3}, {1, 7}, {2, 7}, {3, 1}};
    // Both scans start from the first point's Y, so counts of 1 and 0 give 3; an empty vector
    // gives 0.
    EXPECT_DOUBLE_EQ(MaxRefY(pts, 4), 7);
    EXPECT_DOUBLE_EQ(MinRefY(pts, 4), 1);
    EXPECT_DOUBLE_EQ(MaxRefY(pts, 1), 3);
    EXPECT_DOUBLE_EQ(MinRefY(pts, 0), 3);
    EXPECT_DOUBLE_EQ(MaxRefY({}, 0), 0) << "no element 0: nothing read";
}

TEST_F(RefPointTable, UndoAndRedoExchangeTheTablesAndTheButtons) {
    const int slot = NewProject();
    SetRows(slot, {{1, 10, true}, {2, 20}, {3, 30}});

    // An edit: snapshot, delete row 2, order.
    CopyRefPoints(g_RefPoints[slot], g_RefPointsUndo[slot]);
    g_RefPoints[slot][2].Used = false;
    SortRefPoints(slot);
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{1, 3}));

    // Undo exchanges the tables: the three pre-edit rows return, undo is turned off and redo on,
    // and the list is refilled with three rows.
    UndoRefEdit(slot);
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(windows.undoRedo.at(slot), std::make_pair(false, true));
    EXPECT_EQ(windows.lists.at(slot).size(), 3u);

    // Redo exchanges them back, so the undo copy again holds the three rows and the buttons swap.
    RedoRefEdit(slot);
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{1, 3}));
    EXPECT_EQ(Xs(g_RefPointsUndo[slot]), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(windows.undoRedo.at(slot), std::make_pair(true, false));
    EXPECT_EQ(windows.lists.at(slot).size(), 2u);
}

TEST_F(RefPointTable, AnExchangeWithANeverUsedUndoCopyEmptiesTheTableAndASecondBringsItBack) {
    const int slot = NewProject();
    SetRows(slot, {{1, 10, true}, {2, 20}});
    // The undo copy of a new project was never written, so the exchange swaps in an empty table;
    // redo swaps the rows back.
    UndoRefEdit(slot);
    EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 0);
    RedoRefEdit(slot);
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{1, 2}));
}

}  // namespace
