/*
 * Tests the point editor, EditDataFrm, which adds and modifies the reference rows of a project in
 * g_RefPoints. Each dialog is built the way the program builds it: g_EditRow, g_EditModify and,
 * for Add, g_RefCount are set, then Form_Load is called. In Modify mode, the selection in the
 * project's list says which rows the dialog changes. VolTxt holds a row's input value X and
 * TemperateTxt its output Y. The tests type into these boxes, step with the arrows and the scroll
 * bar, then check the stored rows, the project list, the undo button and each message box
 * announced beforehand.
 */
#include "tests/sensor/windows/WindowsTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

using PointEditor = WindowsTest;

// Rows are counted from 1, and LastRefPointIndex is 0 for an empty table. An empty table therefore
// opens at row 1, and ten rows open at row 11.
std::unique_ptr<EditDataFrm> AddDialog(int slot) {
    g_RefCount = LastRefPointIndex(g_RefPoints[slot]);
    g_EditRow = g_RefCount + 1;
    g_EditModify = 0;
    auto d = std::make_unique<EditDataFrm>();
    d->Form_Load();
    return d;
}

// Only the row and the mode are set, so a caller wanting a Modify of its own rows must select them
// in the list first.
std::unique_ptr<EditDataFrm> ModifyDialog(int row) {
    g_EditRow = row;
    g_EditModify = 1;
    auto d = std::make_unique<EditDataFrm>();
    d->Form_Load();
    return d;
}

// Both boxes are cleared first, so the key clicks replace what the dialog showed instead of
// appending to it.
void Type(EditDataFrm& d, const char* x, const char* y) {
    d.VolTxt->clear();
    d.TemperateTxt->clear();
    QTest::keyClicks(d.VolTxt, QString::fromUtf8(x));
    QTest::keyClicks(d.TemperateTxt, QString::fromUtf8(y));
}

// X runs 0, 10 … 90 and Y runs 0, 2 … 18. Only the first row is a segment point.
std::vector<Row> TenRows() {
    std::vector<Row> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({i * 10.0, i * 2.0, i == 0});
    return rows;
}

// A new row starts with segment option 1 checked and no algorithm chosen. Choosing segment option
// 0 shows the algorithm options, and OK with none of them chosen stores AlgorithmLeast.
TEST_F(PointEditor, AddingToAnEmptyTableStoresASegmentPointWithLeastWhenNoneIsChosen) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows({});
    auto d = AddDialog(slot);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("EditData - Add Data"));
    EXPECT_EQ(d->Row(), 1);
    EXPECT_TRUE(d->SegmentOpt[1]->isChecked());
    EXPECT_FALSE(d->MathOpt[0]->isChecked() || d->MathOpt[1]->isChecked());
    Type(*d, "1.5", "20");
    d->SegmentOpt[0]->click();
    EXPECT_FALSE(d->MathOpt[0]->isHidden());
    d->OkCmd_Click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(g_RefPoints[slot][1].SegmentPoint);
    EXPECT_EQ(g_RefPoints[slot][1].Algorithm, AlgorithmLeast);
    EXPECT_EQ(Form(slot).EditDataView->topLevelItemCount(), 1);
    EXPECT_TRUE(Form(slot).UndoAresBtn->isEnabled());
}

TEST_F(PointEditor, SteppingThroughNewRowsWritesThemAllSorted) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows(TenRows());
    auto d = AddDialog(slot);
    EXPECT_EQ(d->Row(), 11);
    // Row 11 is the first free row: Down cannot go below it, and Up from an empty row stays put.
    d->UpDown1_DownClick();
    EXPECT_EQ(d->Row(), 11);
    d->UpDown1_UpClick();
    EXPECT_EQ(d->Row(), 11);  // no stepping on from an empty row
    Type(*d, "45", "9");
    d->UpDown1_UpClick();
    EXPECT_EQ(d->Row(), 12);
    Type(*d, "85", "1");
    d->OkCmd_Click();
    // The rows are stored sorted: 45 lands between 40 and 50 and 85 between 80 and 90. The list
    // then selects the row entered last, shown with one decimal.
    EXPECT_EQ(Xs(g_RefPoints[slot]),
              (std::vector<double>{0, 10, 20, 30, 40, 45, 50, 60, 70, 80, 85, 90}));
    QTreeWidget* list = Form(slot).EditDataView;
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(1), QStringLiteral("85.0"));
}

// Typed in as a user does, in the dialog's own modal run: the output value last, then a step.
TEST_F(PointEditor, ARowSteppedToIsEnteredFromItsInputBox) {
    ConnectModel("qt7768");
    main->show();
    // Add opens at row 3. Typing 5 there and pressing Up goes to row 4; 7 with Down goes back to
    // row 3; 9 with the bar goes to row 4. Each step must put the focus back in the input box.
    ProjectWithRows({{1, 2, true}, {3, 4}});
    // The input value typed, then the step: Up, Down and the scroll bar.
    const std::pair<const char*, std::function<void(EditDataFrm&)>> steps[] = {
        {"5", [](EditDataFrm& d) { QTest::mouseClick(d.UpDown1Up, Qt::LeftButton); }},
        {"7", [](EditDataFrm& d) { QTest::mouseClick(d.UpDown1Down, Qt::LeftButton); }},
        {"9", [](EditDataFrm& d) { d.HScroll1->setValue(d.Row() + 1); }},
    };
    std::vector<std::pair<int, bool>> entered;  // row stepped to, focus in its input box
    OnModal<EditDataFrm>([&](EditDataFrm& d) {
        // The single shot runs once exec's modal loop is running, so the keys pass through the
        // dialog's own run. reject then ends that run.
        QTimer::singleShot(0, &d, [&] {
            d.activateWindow();
            QCoreApplication::processEvents();
            for (const auto& [x, step] : steps) {
                d.VolTxt->setFocus();
                d.VolTxt->clear();
                QTest::keyClicks(d.VolTxt, QString::fromLatin1(x));
                d.TemperateTxt->setFocus();
                QTest::keyClicks(d.TemperateTxt, QStringLiteral("6"));
                step(d);
                entered.emplace_back(d.Row(), QApplication::focusWidget() == d.VolTxt);
            }
            d.reject();
        });
        d.exec();
    });
    main->mnuPopEditDataAdd_Click();
    EXPECT_EQ(entered, (std::vector<std::pair<int, bool>>{{4, true}, {3, true}, {4, true}}));
}

TEST_F(PointEditor, ValueBoxesRefuseWhatCannotBeStored) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows({});
    auto d = AddDialog(slot);
    // Each key is refused that would not leave a number: the second dot and the x are dropped,
    // leaving 1.23.
    QTest::keyClicks(d->VolTxt, QStringLiteral("1.2.3x"));
    EXPECT_EQ(d->VolTxt->text(), QStringLiteral("1.23"));

    // The value a key would make is judged, so no refused value is left standing.
    d->VolTxt->clear();
    // A key whose resulting value is too large or too small brings the box and empties the input.
    // "-0" is taken.
    testenv::Ui().expectBox(QStringLiteral("The data is exceeded,please rewrite! "));
    QTest::keyClicks(d->VolTxt, QStringLiteral("999999999"));
    EXPECT_EQ(d->VolTxt->text(), QString());
    testenv::Ui().expectBox(QStringLiteral("The data is exceeded,please rewrite! "));
    QTest::keyClicks(d->VolTxt, QStringLiteral("0.0000000001"));
    EXPECT_EQ(d->VolTxt->text(), QString());
    QTest::keyClicks(d->VolTxt, QStringLiteral("-0"));
    EXPECT_EQ(d->VolTxt->text(), QStringLiteral("-0"));

    // The twelve characters are accepted; a thirteenth key brings the length box and empties the
    // input.
    d->VolTxt->clear();
    QTest::keyClicks(d->VolTxt, QStringLiteral("12345678.123"));
    testenv::Ui().expectBox(QStringLiteral("limited not more than 12! "));
    QTest::keyClicks(d->VolTxt, QStringLiteral("3"));
    EXPECT_EQ(d->VolTxt->text(), QString());

    d->TemperateTxt->setText(QStringLiteral("1"));
    d->TemperateTxt->selectAll();
    // Pasting text that is not accepted leaves the box's earlier value, and the clipboard keeps
    // its text.
    QApplication::clipboard()->setText(QStringLiteral("1e99"));
    d->TemperateTxt->paste();
    EXPECT_EQ(d->TemperateTxt->text(), QStringLiteral("1"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1e99"));
}

// X 30 is already in the ten rows, so Return brings the duplicate box. Nothing is accepted or
// stored, and undo stays disabled.
TEST_F(PointEditor, EnterCannotStoreADuplicateInputValue) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows(TenRows());
    auto d = AddDialog(slot);
    QTest::keyClicks(d->TemperateTxt, QStringLiteral("7"));
    QTest::keyClicks(d->VolTxt, QStringLiteral("30"));
    testenv::Ui().expectBox(QStringLiteral("One reference dot has two value! "));
    QTest::keyClick(d->VolTxt, Qt::Key_Return);
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 10);
    EXPECT_FALSE(Form(slot).UndoAresBtn->isEnabled());

    testenv::Ui().expectBox(QStringLiteral("One reference dot has two value! "));
    // Leaving the input box runs the same duplicate check and clears the typed value.
    d->VolTxt_LostFocus();
    EXPECT_EQ(d->VolTxt->text(), QString());
}

TEST_F(PointEditor, RowsStoredWhileSteppingAreCheckedOnOk) {
    ConnectModel("qt7768");
    // The project is DCI in mA, where 230 passes the limit the box reports but 150 and 220 do not.
    const int slot = ProjectWithRows({{0, 0, true}, {100, 5}}, Choice("DCI", "mA"));
    auto d = AddDialog(slot);
    Type(*d, "230", "9");
    testenv::Ui().expectBox(QStringLiteral("The data is exceeded,please rewrite! "));
    d->UpDown1_UpClick();  // the limit is told, the row stored all the same
    Type(*d, "150", "7");
    testenv::Ui().expectBox(QStringLiteral("The data is exceeded,please rewrite! "));
    // OK checks the rows stored while stepping. It finds 230 beyond the limit, returns to row 3 to
    // show it, and stores nothing, so only two points remain.
    d->OkCmd_Click();
    EXPECT_EQ(d->Row(), 3);
    EXPECT_EQ(d->VolTxt->text(), QStringLiteral("230.0"));
    EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 2);

    d->VolTxt->clear();
    QTest::keyClicks(d->VolTxt, QStringLiteral("220"));
    // With row 3 corrected to 220, OK stores both stepped rows, sorted after the existing two.
    d->OkCmd_Click();
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{0, 100, 150, 220}));
}

TEST_F(PointEditor, ModifyingSeveralRowsChangesOnlyTheirSegmentAndAlgorithm) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows(TenRows());
    QTreeWidget* list = Form(slot).EditDataView;
    // List items 2, 4 and 6 are rows 3, 5 and 7. Modifying several rows disables the input box, so
    // only the segment and algorithm options apply.
    for (int i : {2, 4, 6})
        list->topLevelItem(i)->setSelected(true);
    auto d = ModifyDialog(3);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("EditData - Modify Data"));
    EXPECT_FALSE(d->VolTxt->isEnabled());
    d->SegmentOpt[0]->click();
    d->MathOpt[1]->click();
    d->OkCmd_Click();
    for (int r = 1; r <= 10; ++r) {
        const bool chosen = r == 3 || r == 5 || r == 7;
        // Row 1 stays a segment point, and the untouched rows keep AlgorithmLine.
        EXPECT_EQ(g_RefPoints[slot][r].SegmentPoint, chosen || r == 1) << r;
        EXPECT_EQ(g_RefPoints[slot][r].Algorithm, chosen ? AlgorithmLeast : AlgorithmLine) << r;
        EXPECT_DOUBLE_EQ(g_RefPoints[slot][r].X, (r - 1) * 10.0);
    }
}

TEST_F(PointEditor, ModifyStopsAtTheLastPointAndEmptiedRowsLeaveTheTable) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows({{0, 0, true}, {1, 1}, {2.123456789, 2}});
    Form(slot).EditDataView->topLevelItem(2)->setSelected(true);
    auto d = ModifyDialog(3);
    // The box shows six decimals, but the stored 2.123456789 is kept, as the final check shows.
    EXPECT_EQ(d->VolTxt->text(), QStringLiteral("2.123457"));
    // The bar stops at the last point: 40 gives row 3.
    d->HScroll1->setValue(40);
    EXPECT_EQ(d->Row(), 3);
    d->HScroll1->setValue(2);
    EXPECT_EQ(d->Row(), 2);
    // Emptying row 2's input and pressing OK removes that row, so X 1 leaves the table.
    d->VolTxt->clear();
    d->OkCmd_Click();
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{0, 2.123456789}));
}

// The arrows and the scroll bar beside them step through the same rows, each on from where the
// other left the row: in Modify the table's points, in Add the rows from the first free one on.
TEST_F(PointEditor, TheArrowsAndTheScrollBarStepThroughTheSameRows) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows(TenRows());
    using Step = std::pair<const char*, std::function<void(EditDataFrm&)>>;
    const auto up = [](EditDataFrm& d) { d.UpDown1Up->click(); };
    const auto down = [](EditDataFrm& d) { d.UpDown1Down->click(); };
    const auto bar = [](QAbstractSlider::SliderAction action) {
        return [action](EditDataFrm& d) { d.HScroll1->triggerAction(action); };
    };
    const auto fill = [](const char* x) { return [x](EditDataFrm& d) { Type(d, x, "1"); }; };
    // In Modify, the range is the table's points, 1 to 10. In Add, it runs from the first free
    // row, 11, to MaxRefPoints. An empty Add row cannot be left upward until it is filled, but can
    // be left downward.
    const struct {
        bool modify;
        int first;  // the row the editor opens at
        int least;
        int most;
        std::vector<std::pair<Step, int>> steps;  // a step, and the row it leads to
    } cases[] = {
        {true,
         4,
         1,
         10,
         {{{"up", up}, 5},
          {{"up", up}, 6},
          {{"bar on", bar(QAbstractSlider::SliderSingleStepAdd)}, 7},
          {{"down", down}, 6},
          {{"bar back", bar(QAbstractSlider::SliderSingleStepSub)}, 5},
          {{"bar to its end", bar(QAbstractSlider::SliderToMaximum)}, 10},
          {{"up from the last point", up}, 10},
          {{"down", down}, 9},
          {{"bar to its start", bar(QAbstractSlider::SliderToMinimum)}, 1},
          {{"down from the first point", down}, 1}}},
        {false,
         11,
         11,
         MaxRefPoints,
         {{{"fill", fill("45")}, 11},
          {{"up", up}, 12},
          {{"fill", fill("55")}, 12},
          {{"up", up}, 13},
          {{"bar back", bar(QAbstractSlider::SliderSingleStepSub)}, 12},
          {{"down", down}, 11},
          {{"down from the first free row", down}, 11},
          {{"bar on", bar(QAbstractSlider::SliderSingleStepAdd)}, 12}}},
    };
    for (const auto& c : cases) {
        Form(slot).EditDataView->clearSelection();
        // List items count from 0 and rows from 1, so row 4 is item 3.
        if (c.modify) Form(slot).EditDataView->topLevelItem(c.first - 1)->setSelected(true);
        auto d = c.modify ? ModifyDialog(c.first) : AddDialog(slot);
        EXPECT_EQ(d->HScroll1->minimum(), c.least) << c.modify;
        EXPECT_EQ(d->HScroll1->maximum(), c.most) << c.modify;
        EXPECT_EQ(d->HScroll1->value(), c.first) << c.modify;
        for (const auto& [step, row] : c.steps) {
            step.second(*d);
            EXPECT_EQ(d->Row(), row) << c.modify << " " << step.first;
            EXPECT_EQ(d->HScroll1->value(), row) << c.modify << " " << step.first;
        }
        // The rows stepped through show what they hold.
        if (!c.modify) {
            // The Add case ends on row 12, which holds the 55 filled in earlier and is shown with
            // one decimal.
            EXPECT_EQ(d->VolTxt->text(), QStringLiteral("55.0"));
        }
    }
}

// The boxes show a stored value rounded to six decimals. Looking at a row (Modify and OK, leaving
// its boxes, stepping through every row) changes none of its values; a typed value is stored as
// typed.
TEST_F(PointEditor, ValuesOnlyLookedAtKeepWhatWasStored) {
    ConnectModel("qt7768");
    // Several values have more than six decimals, so a box showing them rounded must not write the
    // rounded value back.
    const std::vector<Row> rows = {
        {0, 0, true}, {1e-7, 1.23456789}, {0.0000395, 0.0000395}, {1.23456789, 7}, {5, 8}};
    const int slot = ProjectWithRows(rows);
    // The three ways of looking are: nothing at all, leaving both boxes, and stepping through
    // every row and back.
    const std::function<void(EditDataFrm&)> looks[] = {
        [](EditDataFrm&) {},
        [](EditDataFrm& d) {
            d.VolTxt_LostFocus();
            d.TemperateTxt_LostFocus();
        },
        [](EditDataFrm& d) {
            for (int r = 1; r <= 5; ++r) {
                d.HScroll1->setValue(r);
                d.VolTxt_LostFocus();
            }
            d.UpDown1_DownClick();
            d.UpDown1_UpClick();
        },
    };
    for (const auto& look : looks) {
        for (int row = 1; row <= 5; ++row) {
            Form(slot).EditDataView->clearSelection();
            Form(slot).EditDataView->topLevelItem(row - 1)->setSelected(true);
            auto d = ModifyDialog(row);
            look(*d);
            d->OkCmd_Click();
            EXPECT_EQ(d->result(), QDialog::Accepted) << row;
            for (int r = 1; r <= 5; ++r) {
                EXPECT_EQ(g_RefPoints[slot][r].X, rows[r - 1].x) << row << " " << r;
                EXPECT_EQ(g_RefPoints[slot][r].Y, rows[r - 1].y) << row << " " << r;
            }
        }
    }

    Form(slot).EditDataView->clearSelection();
    Form(slot).EditDataView->topLevelItem(3)->setSelected(true);
    auto d = ModifyDialog(4);
    EXPECT_EQ(d->VolTxt->text(), QStringLiteral("1.234568"));
    d->VolTxt->clear();
    // The typed 1.2345678 is stored as 1.234568. Row 4's Y of 7 and row 2's Y of 1.23456789 keep
    // their stored values.
    QTest::keyClicks(d->VolTxt, QStringLiteral("1.2345678"));
    d->VolTxt_LostFocus();
    d->OkCmd_Click();
    EXPECT_EQ(g_RefPoints[slot][4].X, 1.234568);
    EXPECT_EQ(g_RefPoints[slot][4].Y, 7);
    EXPECT_EQ(g_RefPoints[slot][2].Y, 1.23456789);
}

TEST_F(PointEditor, CancelLeavesTheTableAlone) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows(TenRows());
    auto d = AddDialog(slot);
    Type(*d, "5", "5");
    // Stepping stores row 11 inside the dialog. Cancel drops it: the table keeps its ten points
    // and the undo table stays empty.
    d->UpDown1_UpClick();
    d->CancelCmd_Click();
    EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 10);
    EXPECT_EQ(LastRefPointIndex(g_RefPointsUndo[slot]), 0);
}

}  // namespace
