/*
 * Drives the reference-table commands of a sensor project form through the WindowsTest fixture:
 * context menu enabling, double-click add or modify, delete with undo and redo, Apply, and CSV
 * import. Each expected message box, file choice or modal script is set up before the call that
 * raises it. Results are read both from the widgets and from the globals g_RefPoints and
 * g_ProjInfo indexed by project slot.
 */
#include "tests/sensor/windows/WindowsTestSupport.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace {

using RefCommands = WindowsTest;

// Row i holds X = i and Y = 3i, and only row 0 has its flag set. For example, Rows(3) gives
// (0,0,true), (1,3), (2,6).
std::vector<Row> Rows(int n) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({i * 1.0, i * 3.0, i == 0});
    return rows;
}

// Which of Add, Modify, Delete, Delete All and Apply the menu offers, as 1 and 0.
std::string Offered(const MainFrm& m) {
    // Characters follow the order of the list, so "10000" means only Add is enabled.
    std::string s;
    for (QAction* a : {m.mnuPopEditDataAdd, m.mnuPopEditDataChange, m.mnuPopEditDataDelete,
                       m.mnuPopEditDataDeleteAll, m.mnuPopEditDataApply})
        s += a->isEnabled() ? '1' : '0';
    return s;
}

// An empty table offers only Add, and a full table offers everything but Add. The menu is hidden
// after each show so that the next show starts fresh.
TEST_F(RefCommands, TheMenuOffersWhatTheTableAllows) {
    ConnectModel("qt7768");
    const int empty = ProjectWithRows({});
    Form(empty).ShowRefDataPopupMenu();
    EXPECT_EQ(Offered(*main), "10000");
    main->mnuPopEditData->hide();

    const int full = ProjectWithRows(Rows(MaxRefPoints));
    Form(full).ShowRefDataPopupMenu();
    EXPECT_EQ(Offered(*main), "01111");
    main->mnuPopEditData->hide();

    // A temperature task shows a box instead of the menu, shows it again for Add, and does nothing
    // for Modify.
    NewProject(Choice("TC", "C", "K"));
    testenv::Ui().expectBox(QStringLiteral("Temperature sensor task does not need a reference"));
    Form(g_CurProject).ShowRefDataPopupMenu();
    EXPECT_FALSE(main->mnuPopEditData->isVisible());
    testenv::Ui().expectBox(QStringLiteral("Temperature sensor task does not need a reference"));
    main->mnuPopEditDataAdd_Click();
    main->mnuPopEditDataChange_Click();  // silently nothing
}

TEST_F(RefCommands, ADoubleClickAddsBelowTheRowsAndModifiesOnARow) {
    ConnectModel("qt7768");
    main->show();
    const int slot = ProjectWithRows({});
    SensorProjFrm& f = Form(slot);
    int shownRow = 0;
    // Packs the mode and the row into one number. 1 is an add at row 1, and 1002 is a modify of
    // row 2, the second item, because rows count from 1.
    const auto note = [&](EditDataFrm& d) { shownRow = g_EditModify * 1000 + d.Row(); };
    OnModal<EditDataFrm>(note);
    f.EditDataView_MouseDown(Qt::LeftButton, {5, 5});
    f.EditDataView_DblClick();
    EXPECT_EQ(shownRow, 1);

    SetRows(slot, Rows(3));
    RefreshRefLists();
    QTreeWidgetItem* second = f.EditDataView->topLevelItem(1);
    f.EditDataView->setCurrentItem(second);
    const QRect rect = f.EditDataView->visualItemRect(second);
    ASSERT_FALSE(rect.isEmpty());
    OnModal<EditDataFrm>(note);
    f.EditDataView_MouseDown(Qt::LeftButton, rect.center());
    f.EditDataView_DblClick();
    EXPECT_EQ(shownRow, 1002);

    OnModal<EditDataFrm>(note);
    // A point two row heights below the third item hits no row, so the double-click adds after the
    // last row, as row 4.
    f.EditDataView_MouseDown(Qt::LeftButton, {5, rect.bottom() + 2 * rect.height() + 5});
    f.EditDataView_DblClick();
    EXPECT_EQ(shownRow, 4);

    // No modal script is set here, so the double-click must not open the editor.
    SetRows(slot, Rows(MaxRefPoints));
    RefreshRefLists();
    f.EditDataView->scrollToTop();
    f.EditDataView_MouseDown(Qt::LeftButton, {5, 100000});
    f.EditDataView_DblClick();  // a full table takes no more points
}

TEST_F(RefCommands, DeletingTakesAnUndoCopyThatUndoAndRedoExchange) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows(Rows(5));
    SensorProjFrm& f = Form(slot);
    // Cancelling the confirmation takes no undo copy, so Undo stays disabled.
    testenv::Ui().expectBox(QStringLiteral("This action will delete data selected"),
                            platform::ui::Answer::Cancel);
    main->mnuPopEditDataDelete_Click();
    EXPECT_FALSE(f.UndoAresBtn->isEnabled());

    testenv::Ui().expectBox(QStringLiteral("This action will delete data selected"));
    main->mnuPopEditDataDelete_Click();  // nothing selected: nothing goes, the copy is taken
    EXPECT_EQ(Xs(g_RefPoints[slot]).size(), 5u);
    EXPECT_TRUE(f.UndoAresBtn->isEnabled());

    // Items 1 and 3 hold X 1 and 3, so X 0, 2 and 4 remain.
    f.EditDataView->topLevelItem(1)->setSelected(true);
    f.EditDataView->topLevelItem(3)->setSelected(true);
    testenv::Ui().expectBox(QStringLiteral("This action will delete data selected"));
    main->mnuPopEditDataDelete_Click();
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{0, 2, 4}));

    testenv::Ui().expectBox(QStringLiteral("This action will delete all of the data"));
    main->mnuPopEditDataDeleteAll_Click();
    EXPECT_EQ(f.EditDataView->topLevelItemCount(), 0);
    EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 0);
    main->mnuPopEditDataDeleteAll_Click();  // an empty list asks nothing

    // Undo brings back the table as it was before Delete All. Undo is then disabled and Redo
    // enabled, and Redo empties the table again.
    f.UndoAresBtn->click();
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{0, 2, 4}));
    EXPECT_FALSE(f.UndoAresBtn->isEnabled());
    EXPECT_TRUE(f.RedoAresBtn->isEnabled());
    f.RedoAresBtn->click();
    EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 0);
}

// Apply is given from the reference list, whose page shows nothing of the model: the status bar
// tells that it was built.
TEST_F(RefCommands, ApplyBuildsTheModelOfTheActiveProjectOnlyAndSaysSo) {
    ConnectModel("qt7768");
    // The form opens on tab 1, the reference list, and status panel 1 is empty until Apply
    // succeeds.
    const int first = ProjectWithRows({{0, 0, true}, {1, 10}});
    ASSERT_EQ(Form(first).TabStrip->currentIndex(), 1);
    EXPECT_EQ(main->PanelText(1), QString());
    main->mnuPopEditDataApply_Click();
    EXPECT_TRUE(g_ProjInfo[first].CurveApplied);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("The data has been apllied"));
    // Opening a second project clears the panel. Its first row lacks the flag, so Apply is
    // refused, the first project's curve stays applied and the panel stays empty.
    const int second = ProjectWithRows({{0, 0}, {1, 10}});
    EXPECT_EQ(main->PanelText(1), QString());
    testenv::Ui().expectBox(QStringLiteral("The first point must be a segment point! "));
    main->mnuPopEditDataApply_Click();
    EXPECT_FALSE(g_ProjInfo[second].CurveApplied);
    EXPECT_TRUE(g_ProjInfo[first].CurveApplied);
    EXPECT_EQ(main->PanelText(1), QString());
}

// The row the editor just added is shown selected; a table imported afterwards is a new table,
// none of whose rows the user has chosen.
TEST_F(RefCommands, AnImportedTableShowsNoRowSelected) {
    ConnectModel("qt7768");
    const int slot = ProjectWithRows({{0, 0, true}});
    SensorProjFrm& f = Form(slot);
    // Typing a value of 5, leaving the field, then a value of 10 and OK adds a second row, which
    // the list shows selected.
    OnModal<EditDataFrm>([](EditDataFrm& d) {
        QTest::keyClicks(d.VolTxt, QStringLiteral("5"));
        d.VolTxt_LostFocus();
        QTest::keyClicks(d.TemperateTxt, QStringLiteral("10"));
        d.OkCmd_Click();
    });
    main->mnuPopEditDataAdd_Click();
    ASSERT_EQ(f.EditDataView->topLevelItemCount(), 2);
    EXPECT_TRUE(f.EditDataView->topLevelItem(1)->isSelected());

    const QString path = testenv::TempFolder() + QStringLiteral("/table.CSV");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds a count line followed by three rows in CRLF lines.
    file.write("3,,,\r\n0,0,True,0\r\n1,4,False,0\r\n2,9,False,0\r\n");
    file.close();
    testenv::Ui().expectFile(path);
    // Importing replaces the table with the file's three rows and clears the earlier selection.
    f.ImportAresBtn_MouseClick();
    ASSERT_EQ(f.EditDataView->topLevelItemCount(), 3);
    EXPECT_TRUE(f.EditDataView->selectedItems().isEmpty());
}

}  // namespace
