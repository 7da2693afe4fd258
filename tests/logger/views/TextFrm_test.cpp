// The text list: its two layouts, the rows the acquisition finds by their text, and the refusals
// while a run is active.

#include "logger/views/TextFrm.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/ui/DataLogFrm.h"
#include "platform/ui/QtTranslations.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/RealUi.h"
#include "tests/support/WindowWalk.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Reads every column's header text in column order, hidden columns included, so a layout can be
// compared whole whatever TextColumnShown says.
QStringList Headers(const QTreeWidget& list) {
    QStringList headers;
    for (int column = 0; column < list.columnCount(); ++column)
        headers << list.headerItem()->text(column);
    return headers;
}

// Each test starts from RunStateTest's reset globals and a datalog project; a test that wants the
// scan layout sets ProjectType itself before it builds its TextFrm.
class TextFrmTest : public runfixtures::RunStateTest {
protected:
    void SetUp() override {
        RunStateTest::SetUp();
        ProjectType = ProjectModeDatalog;
    }

    // Appends a task at the next free row of its kind's table and keeps TaskCount and
    // TotalTaskCount in step; the row index is also stored as the task's second field.
    void AddTask(std::int16_t kind, std::int16_t function, std::uint8_t state = StateWaiting) {
        // Post-increment: the first task of a kind lands in row 0, the second in row 1.
        const std::int16_t row = TaskCount[kind]++;
        Tasks[kind][row] = {FlagTrue, row, 1, function, 0, 0, kind, {}, state};
        ++TotalTaskCount;
    }
};

TEST_F(TextFrmTest, ADatalogProjectHasOneRowAndTheUnitOfItsFunctionInTheValueHeader) {
    struct Case {
        std::int16_t function, channel;
        const char *value, *channelName;
    };
    // The expected channel names are 800 plus the channel number, so channel 0 gives CH800 and
    // channel 16 gives CH816.
    const Case cases[] = {
        {FuncDCV, 0, "Value(V)", "CH800"},
        {FuncDCI, 16, "Value(A)", "CH816"},
        {Func2WR, 3, "Value(Ohm)", "CH803"},
        {Func4WR, 3, "Value(Ohm)", "CH803"},
    };
    // One form serves all cases, so each refresh must rebuild the headers and the single row from
    // DataLogConfig rather than keep the previous case's texts.
    TextFrm form;
    EXPECT_EQ(form.windowTitle(), "Task List");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        DataLogConfig.MeasFunc = c.function;
        DataLogConfig.Channel = c.channel;
        DataLogConfig.Range = 1;
        DataLogConfig.RateIndex = 4;
        // Stale text in the value cell; the refresh below must clear it to "".
        form.SetCell(1, 6, "old");
        form.RefreshTextListView();
        EXPECT_EQ(Headers(*form.TextListView),
                  (QStringList{"ScanItem", "Channel", "Measure", "Range", "LogRate", "Time",
                               QString::fromLatin1(c.value)}));
        ASSERT_EQ(form.RowCount(), 1);
        EXPECT_EQ(form.Cell(1, 0), "Item 101");
        EXPECT_EQ(form.Cell(1, 1), c.channelName);
        EXPECT_EQ(form.Cell(1, 2), MeasFunctionName(c.function));
        EXPECT_EQ(form.Cell(1, 3), RangeName(c.function, 1));
        EXPECT_EQ(form.Cell(1, 4), "1Sa/s");
        EXPECT_EQ(form.Cell(1, 5), "");
        EXPECT_EQ(form.Cell(1, 6), "");
    }
}

TEST_F(TextFrmTest, AScanProjectListsItsTasksByKindWithTheirItemCodes) {
    ProjectType = ProjectModeScan;
    TextFrm form;
    EXPECT_EQ(Headers(*form.TextListView), (QStringList{"ScanItem", "Measure", "Trigger", "Status",
                                                        "Time", "Value", "Total", "Limit "}));
    EXPECT_EQ(form.RowCount(), 0);

    // Tasks are added with the kinds mixed; the list still groups them by kind. Auto takes codes
    // 200 and 201, Manual 300, Ext 400 and Timer 500 and 501, whatever the insertion order.
    AddTask(KindTimer, FuncCAP);
    AddTask(KindAuto, FuncDCV, StateRunning);
    AddTask(KindExt, FuncFREQ);
    AddTask(KindAuto, Func2WR);
    AddTask(KindManual, FuncACI);
    AddTask(KindTimer, FuncDCI);
    form.RefreshTextListView();
    const QStringList rows = {"Item200", "Item201", "Item300", "Item400", "Item500", "Item501"};
    ASSERT_EQ(form.RowCount(), rows.size());
    for (int row = 1; row <= form.RowCount(); ++row)
        EXPECT_EQ(form.Cell(row, 0), rows[row - 1]);
    // Row 1 is the first Auto task, added second above, so its status shows the StateRunning it
    // was given.
    EXPECT_EQ(form.Cell(1, 1), "DCV");
    EXPECT_EQ(form.Cell(1, 2), "AUTO");
    EXPECT_EQ(form.Cell(1, 3), TaskStateName(StateRunning));
    EXPECT_EQ(form.Cell(5, 1), "CAP");
    EXPECT_EQ(form.Cell(5, 2), "TIMER");
    EXPECT_EQ(form.Cell(4, 2), "EXT_TRIGGER");
    // Row 3 is the Manual task, and column 4 is its Time. Before any reading is written it is
    // empty.
    EXPECT_EQ(form.Cell(3, 4), "");

    // A column that is not shown keeps its place, so the status is still cell 3.
    TextColumnShown[2] = FlagFalse;
    form.RefreshTextListView();
    // The hidden column is only hidden: cells to its right keep their indexes, and the hidden cell
    // is written empty.
    EXPECT_TRUE(form.TextListView->isColumnHidden(2));
    EXPECT_EQ(form.Cell(1, 2), "");
    EXPECT_EQ(form.Cell(1, 3), TaskStateName(StateRunning));
    form.SetCell(2, ScanTotalColumn, " 4");
    EXPECT_EQ(form.Cell(2, ScanTotalColumn), " 4");
    // Row 9 is beyond the six rows. The write is ignored and the read gives "" instead of failing.
    form.SetCell(9, ScanTotalColumn, " 4");
    EXPECT_EQ(form.Cell(9, ScanTotalColumn), "");
}

TEST_F(TextFrmTest, ItCannotBeClosedWhileARunIsActive) {
    TextFrm form;
    // The flag is set after construction, so the refusal is decided when the close event arrives.
    AcquisitionRunning = FlagTrue;
    testenv::Ui().expectBox("You can't close this form when the tasks are running!");
    QCloseEvent refused;
    // sendEvent delivers the event synchronously, so whether it was accepted can be read right
    // after.
    QCoreApplication::sendEvent(&form, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Warnning");

    // With the run cleared, the same form accepts a fresh close event.
    AcquisitionRunning = FlagFalse;
    QCloseEvent accepted;
    QCoreApplication::sendEvent(&form, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
}

TEST_F(TextFrmTest, ADoubleClickRefusesDuringADatalogRunAndDoesNothingInAScan) {
    TextFrm form;
    AcquisitionRunning = FlagTrue;
    testenv::Ui().expectBox("Edit Task must stop process first!");
    form.TextListView_DblClick();
    // No expectation is left pending, so the refusal box was actually shown during the datalog
    // run.
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);

    ProjectType = ProjectModeScan;
    // In a scan project the double click shows nothing, even while running, so the box count stays
    // at the one above.
    form.TextListView_DblClick();
    EXPECT_EQ(testenv::Ui().boxes().size(), 1u);
}

// In a datalog project a double click anywhere in the list opens the datalog settings, on the row
// or on the empty area below it; the dialog runs in its real modal loop.
TEST_F(TextFrmTest, ADoubleClickAnywhereInTheListOpensTheDatalogSettings) {
    TextFrm form;
    form.resize(600, 400);
    // The form is shown at a real size so the row rectangle and the viewport height used below are
    // real geometry.
    form.show();
    // Mouse events of a QTreeWidget arrive on its viewport, so both points are in viewport
    // coordinates.
    QWidget* area = form.TextListView->viewport();
    const std::pair<const char*, QPoint> places[] = {
        {"row", form.TextListView->visualItemRect(form.TextListView->topLevelItem(0)).center()},
        {"empty area", QPoint(area->width() / 2, area->height() - 10)}};
    for (const auto& [what, place] : places) {
        SCOPED_TRACE(what);
        bool opened = false;
        // The handler takes the next modal dialog, records that it opened and cancels it. Exec
        // then returns and the loop can double click again.
        testenv::ExpectModalRun([&opened](QDialog& dialog) {
            opened = true;
            QTest::mouseClick(static_cast<DataLogFrm&>(dialog).CancelButton, Qt::LeftButton);
        });
        testenv::DoubleClick(area, place);
        EXPECT_TRUE(opened);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    }
    // The settings form opened by the double clicks is unloaded so it does not carry into later
    // tests.
    UnloadDataLogFrm();
}

TEST_F(TextFrmTest, AClickedRowIsKeptForTheGraphButton) {
    TextFrm form;
    // The clicked row's first cell is stored in the global SelectedItemCaption, where the graph
    // button reads it.
    form.TextListView_ItemClick(form.TextListView->topLevelItem(0));
    EXPECT_EQ(SelectedItemCaption, "Item 101");
}

TEST_F(TextFrmTest, TheListFillsItsWindowAtEverySize) {
    TextFrm form;
    form.show();
    // 30 x 40 is smaller than any column, and the list must still take exactly the form's
    // rectangle.
    for (const QSize size : {QSize(600, 400), QSize(1200, 700), QSize(30, 40)}) {
        form.resize(size);
        // Lets the resize and layout events run before the geometry is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(form.TextListView->geometry(), form.rect()) << size.width();
    }
}

TEST_F(TextFrmTest, ColumnsFollowTheShownListAndNeverCutTheirTexts) {
    DataLogConfig.RateIndex = 12;
    TextFrm form;
    const QFontMetrics metrics(form.TextListView->font());
    // Built before it is shown, at no real size: the texts still fit.
    form.resize(200, 150);
    form.RefreshTextListView();
    // The datalog layout has seven columns. Each must be strictly wider than both its header and
    // its row text, which leaves room for the cell margins.
    for (int column = 0; column < 7; ++column) {
        const QString header = form.TextListView->headerItem()->text(column);
        const QString cell = form.Cell(1, column);
        EXPECT_GT(form.TextListView->columnWidth(column),
                  std::max(metrics.horizontalAdvance(header), metrics.horizontalAdvance(cell)))
            << column;
    }
    // A reading's time widens its column as it is written.
    form.SetTimeCell(1, DatalogTimeColumn, CurrentDateValue());
    EXPECT_GT(form.TextListView->columnWidth(DatalogTimeColumn),
              metrics.horizontalAdvance(DateTimeText(CurrentDateValue())));

    // Shown at a large size, each column keeps what it needs and they share the rest of the
    // list: every column shows whole.
    form.resize(1400, 900);
    form.show();
    QCoreApplication::processEvents();
    // The column widths must sum to no more than the viewport's width and fall short of it by at
    // most six pixels.
    int total = 0;
    for (int column = 0; column < 7; ++column)
        total += form.TextListView->columnWidth(column);
    EXPECT_LE(total, form.TextListView->viewport()->width());
    EXPECT_GT(total, form.TextListView->viewport()->width() - 7);
    // CutCells lists the cells whose text does not fit. An empty result means every header and
    // cell shows whole.
    EXPECT_TRUE(walk::CutCells(*form.TextListView, "shown").empty());

    // A reading longer than its column widens it; the others give up what they can spare.
    form.resize(560, 300);
    QCoreApplication::processEvents();
    form.SetTimeCell(1, DatalogTimeColumn, CurrentDateValue());
    form.SetCell(1, DatalogValueColumn, QStringLiteral("100000000.000000"));
    // The long value and the time are written at a narrow size, where other columns must shrink to
    // make room.
    const auto cut = walk::CutCells(*form.TextListView, "written");
    EXPECT_TRUE(cut.empty()) << walk::FaultLines(cut).toStdString();
}

// In Chinese the kinds and states of the rows are Chinese too, and a switch of language writes
// them and the times of the readings again, as the project tree does.
TEST_F(TextFrmTest, KindsStatesAndTimesFollowTheLanguage) {
    ProjectType = ProjectModeScan;
    // Here LanguageIndex 0 is Chinese and 1 is English, matching the UseQtChinese switch beside
    // it.
    LanguageIndex = 0;
    platform::ui::UseQtChinese(true);
    AddTask(KindAuto, FuncDCV);
    AddTask(KindManual, FuncDCV, StateIdle);
    AddTask(KindExt, FuncDCV, StateOver);
    AddTask(KindTimer, FuncDCV, StateRunning);
    // The tasks exist before the form is built, so construction fills the four rows: Auto, Manual,
    // Ext, Timer.
    TextFrm form;
    const double written = CurrentDateValue();
    form.SetTimeCell(2, ScanTimeColumn, written);
    // Row 2's task is stored Idle, but its cell is written Running. The expectations after the
    // language switch show that the form keeps the written state, not the task's.
    form.SetStatusCell(2, StateRunning);
    // nullopt writes "---", which stays the same in both languages.
    form.SetStatusCell(3, std::nullopt);
    const QStringList chineseKinds = {"自动", "手动", "外触发", "定时"};
    const QStringList chineseStates = {"等待", "运行", "---", "运行"};
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(form.Cell(row, ScanTriggerColumn), chineseKinds[row - 1]) << row;
        EXPECT_EQ(form.Cell(row, ScanStatusColumn), chineseStates[row - 1]) << row;
    }
    const QString chineseTime = form.Cell(2, ScanTimeColumn);
    EXPECT_EQ(chineseTime, DateTimeText(written));

    LanguageIndex = 1;
    platform::ui::UseQtChinese(false);
    // Rewrites kinds, states and reading times in the current language from what the form
    // remembers, not from the old cell texts.
    form.SetTextListCaptions();
    const QStringList englishKinds = {"AUTO", "MANUAL", "EXT_TRIGGER", "TIMER"};
    const QStringList englishStates = {"Waiting", "Running", "---", "Running"};
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(form.Cell(row, ScanTriggerColumn), englishKinds[row - 1]) << row;
        EXPECT_EQ(form.Cell(row, ScanStatusColumn), englishStates[row - 1]) << row;
    }
    EXPECT_EQ(form.Cell(2, ScanTimeColumn), DateTimeText(written));
    // The time text differs between the two languages, so the switch re-formats it rather than
    // copying it.
    EXPECT_NE(form.Cell(2, ScanTimeColumn), chineseTime);
}

TEST_F(TextFrmTest, ClosingTheListClosesItsWindow) {
    QMdiArea area;
    auto* form = new TextFrm;
    // QPointer becomes null when the subwindow is deleted, which lets the check after the deferred
    // deletes tell destroyed from merely hidden.
    QPointer<QMdiSubWindow> frame = area.addSubWindow(form);
    area.show();
    frame->show();
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(frame->isVisible());
    // Runs pending deleteLater calls, so a null frame shows that closing the form destroyed its
    // subwindow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());

    // While a run is active both stay.
    auto* running = new TextFrm;
    QPointer<QMdiSubWindow> runningFrame = area.addSubWindow(running);
    runningFrame->show();
    AcquisitionRunning = FlagTrue;
    testenv::Ui().expectBox("You can't close this form when the tasks are running!");
    // close returns false when closeEvent ignores the event. The subwindow must then survive the
    // deferred deletes and stay visible.
    EXPECT_FALSE(running->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(runningFrame.isNull());
    EXPECT_TRUE(runningFrame->isVisible());
    // Cleared so no later test inherits an active run.
    AcquisitionRunning = FlagFalse;
}

}  // namespace
