// The text list: its two layouts, the rows the acquisition finds by their text, and the refusals
// while a run is active.

#include "logger/views/TextFrm.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/ui/DataLogFrm.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/RealUi.h"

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

QStringList Headers(const QTreeWidget& list) {
    QStringList headers;
    for (int column = 0; column < list.columnCount(); ++column)
        headers << list.headerItem()->text(column);
    return headers;
}

class TextFrmTest : public runfixtures::RunStateTest {
protected:
    void SetUp() override {
        RunStateTest::SetUp();
        ProjectType = ProjectModeDatalog;
    }

    void AddTask(std::int16_t kind, std::int16_t function, std::uint8_t state = StateWaiting) {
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
    const Case cases[] = {
        {FuncDCV, 0, "Value(V)", "CH800"},
        {FuncDCI, 16, "Value(A)", "CH816"},
        {Func2WR, 3, "Value(Ohm)", "CH803"},
        {Func4WR, 3, "Value(Ohm)", "CH803"},
    };
    TextFrm form;
    EXPECT_EQ(form.windowTitle(), "Task List");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        DataLogConfig.MeasFunc = c.function;
        DataLogConfig.Channel = c.channel;
        DataLogConfig.Range = 1;
        DataLogConfig.RateIndex = 4;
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
    EXPECT_EQ(form.Cell(1, 1), "DCV");
    EXPECT_EQ(form.Cell(1, 2), "AUTO");
    EXPECT_EQ(form.Cell(1, 3), TaskStateName(StateRunning));
    EXPECT_EQ(form.Cell(5, 1), "CAP");
    EXPECT_EQ(form.Cell(5, 2), "TIMER");
    EXPECT_EQ(form.Cell(4, 2), "EXT_TRIGGER");
    EXPECT_EQ(form.Cell(3, 4), "");

    // A column that is not shown keeps its place, so the status is still cell 3.
    TextColumnShown[2] = FlagFalse;
    form.RefreshTextListView();
    EXPECT_TRUE(form.TextListView->isColumnHidden(2));
    EXPECT_EQ(form.Cell(1, 2), "");
    EXPECT_EQ(form.Cell(1, 3), TaskStateName(StateRunning));
    form.SetCell(2, ScanTotalColumn, " 4");
    EXPECT_EQ(form.Cell(2, ScanTotalColumn), " 4");
    form.SetCell(9, ScanTotalColumn, " 4");
    EXPECT_EQ(form.Cell(9, ScanTotalColumn), "");
}

TEST_F(TextFrmTest, ItCannotBeClosedWhileARunIsActive) {
    TextFrm form;
    AcquisitionRunning = FlagTrue;
    testenv::Ui().expectBox("You can't close this form when the tasks are running!");
    QCloseEvent refused;
    QCoreApplication::sendEvent(&form, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Warnning");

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
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);

    ProjectType = ProjectModeScan;
    form.TextListView_DblClick();
    EXPECT_EQ(testenv::Ui().boxes().size(), 1u);
}

// In a datalog project a double click anywhere in the list opens the datalog settings, on the row
// or on the empty area below it; the dialog runs in its real modal loop.
TEST_F(TextFrmTest, ADoubleClickAnywhereInTheListOpensTheDatalogSettings) {
    TextFrm form;
    form.resize(600, 400);
    form.show();
    QWidget* area = form.TextListView->viewport();
    const std::pair<const char*, QPoint> places[] = {
        {"row", form.TextListView->visualItemRect(form.TextListView->topLevelItem(0)).center()},
        {"empty area", QPoint(area->width() / 2, area->height() - 10)}};
    for (const auto& [what, place] : places) {
        SCOPED_TRACE(what);
        bool opened = false;
        testenv::ExpectModalRun([&opened](QDialog& dialog) {
            opened = true;
            QTest::mouseClick(static_cast<DataLogFrm&>(dialog).CancelButton, Qt::LeftButton);
        });
        testenv::DoubleClick(area, place);
        EXPECT_TRUE(opened);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    }
    UnloadDataLogFrm();
}

TEST_F(TextFrmTest, AClickedRowIsKeptForTheGraphButton) {
    TextFrm form;
    form.TextListView_ItemClick(form.TextListView->topLevelItem(0));
    EXPECT_EQ(SelectedItemCaption, "Item 101");
}

TEST_F(TextFrmTest, TheListKeepsItsMarginsAndStaysPutInATinyWindow) {
    TextFrm form;
    const double perPixel = 1440.0 / form.logicalDpiX();
    form.resize(static_cast<int>(9000 / perPixel), static_cast<int>(6000 / perPixel));
    form.Form_Resize();
    const QRect laidOut = form.TextListView->geometry();
    EXPECT_NEAR(laidOut.left() * perPixel, 100, perPixel);
    EXPECT_NEAR(laidOut.width() * perPixel, 9000 - 500, perPixel);
    EXPECT_NEAR(laidOut.height() * perPixel, 6000 - 800, perPixel);

    form.resize(static_cast<int>(400 / perPixel), static_cast<int>(6000 / perPixel));
    form.Form_Resize();
    EXPECT_EQ(form.TextListView->geometry(), laidOut);
}

TEST_F(TextFrmTest, ColumnsFollowTheShownListAndNeverCutTheirTexts) {
    DataLogConfig.RateIndex = 12;
    TextFrm form;
    const QFontMetrics metrics(form.TextListView->font());
    // Built before it is shown, at no real size: the texts still fit.
    form.resize(200, 150);
    form.RefreshTextListView();
    for (int column = 0; column < 7; ++column) {
        const QString header = form.TextListView->headerItem()->text(column);
        const QString cell = form.Cell(1, column);
        EXPECT_GT(form.TextListView->columnWidth(column),
                  std::max(metrics.horizontalAdvance(header), metrics.horizontalAdvance(cell)))
            << column;
    }
    EXPECT_GT(form.TextListView->columnWidth(DatalogTimeColumn),
              metrics.horizontalAdvance(DateTimeText(CurrentDateValue())));

    // Shown at a large size, the list shares its width among the columns.
    form.resize(1400, 900);
    form.show();
    QCoreApplication::processEvents();
    const int share = form.TextListView->contentsRect().width() / 7;
    for (int column = 0; column < 7; ++column)
        EXPECT_GE(form.TextListView->columnWidth(column), share) << column;
}

TEST_F(TextFrmTest, ClosingTheListClosesItsWindow) {
    QMdiArea area;
    auto* form = new TextFrm;
    QPointer<QMdiSubWindow> frame = area.addSubWindow(form);
    area.show();
    frame->show();
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(frame->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());

    // While a run is active both stay.
    auto* running = new TextFrm;
    QPointer<QMdiSubWindow> runningFrame = area.addSubWindow(running);
    runningFrame->show();
    AcquisitionRunning = FlagTrue;
    testenv::Ui().expectBox("You can't close this form when the tasks are running!");
    EXPECT_FALSE(running->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(runningFrame.isNull());
    EXPECT_TRUE(runningFrame->isVisible());
    AcquisitionRunning = FlagFalse;
}

}  // namespace
