/*
 * Tests for a project's window as the main window shows it. The tab strip picks a page in a stack
 * of scroll areas, and each page sets the text of the main window's status panel 1. The edit-data
 * list divides its viewport width among its columns, and the sample-period box keeps its width as
 * the window grows. At small frame sizes no control covers another, and a page that does not fit
 * scrolls. Each test connects a modelled meter through the fixture, makes a project and reaches
 * its window with Form(slot).
 */
#include "tests/sensor/windows/WindowsTestSupport.h"
#include "tests/support/WindowWalk.h"

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>

namespace {

using ProjectWindow = WindowsTest;

TEST_F(ProjectWindow, EachPageSetsTheStatusTextAndTheListFillsItsPage) {
    ConnectModel("qt7768");
    main->show();
    // The returned slot is what Form takes to reach that project's window.
    const int slot = ProjectWithRows({{0, 0, true}, {1, 5}});
    SensorProjFrm& f = Form(slot);
    EXPECT_EQ(f.TabStrip->tabData(0).toString(), QStringLiteral("SensorSpecifyCurve"));
    EXPECT_EQ(f.TabStrip->tabData(2).toString(), QStringLiteral("SensorMeasureCurve"));

    f.TabStrip->setCurrentIndex(0);
    EXPECT_EQ(f.CurrentPage(), f.SpecifyCurvePic);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("The data has not been apllied"));
    // Panel 1 is rewritten on a page change, so the effect of Apply shows only once page 0 is
    // entered again; page 2 leaves the panel empty in between.
    main->mnuPopEditDataApply_Click();
    f.TabStrip->setCurrentIndex(2);
    EXPECT_EQ(main->PanelText(1), QString());
    f.TabStrip->setCurrentIndex(0);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("The data has been apllied"));

    f.TabStrip->setCurrentIndex(1);
    EXPECT_EQ(f.CurrentPage(), f.EditDataPic);
    EXPECT_EQ(main->PanelText(1), QString());
    const int w = f.EditDataView->viewport()->width();
    // The shares use integer division: with a 600-pixel viewport, column 0 is 100 and column 2 is
    // 120.
    EXPECT_EQ(f.EditDataView->columnWidth(0), w / 6);
    EXPECT_EQ(f.EditDataView->columnWidth(2), w / 5);
    // With 600 pixels the last column gets at least 600 / 7 = 85, since it stretches over the
    // rest.
    EXPECT_GE(f.EditDataView->columnWidth(4), w / 7);  // the last column takes what is left
}

// A new project's window opens on its list, whose columns share the list's width from the first
// showing on, and again whenever the list changes size.
TEST_F(ProjectWindow, TheListsColumnsShareItsWidthFromItsFirstShowing) {
    ConnectModel("qt7758");
    main->resize(1024, 768);
    main->show();
    const int slot = ProjectWithRows({{0, 0, true}, {1, 5}});
    SensorProjFrm& f = Form(slot);
    // Settles pending layout before each check; `when` labels which of the two moments failed.
    const auto expectShares = [&](const char* when) {
        walk::Settle();
        ASSERT_EQ(f.CurrentPage(), f.EditDataPic) << when;
        const int w = f.EditDataView->viewport()->width();
        // Rules out a list not yet laid out, where shares of a tiny width would match trivially.
        EXPECT_GT(w, 500) << when;
        EXPECT_EQ(f.EditDataView->columnWidth(0), w / 6) << when;
        EXPECT_EQ(f.EditDataView->columnWidth(1), w / 5) << when;
        EXPECT_EQ(f.EditDataView->columnWidth(3), w / 5) << when;
    };
    expectShares("first shown");
    // Enlarging the main window resizes the list, so the second check proves the shares are taken
    // again.
    main->resize(1400, 900);
    expectShares("main window enlarged");
}

TEST_F(ProjectWindow, TheSamplePeriodBoxKeepsItsWidthOnAnySize) {
    ConnectModel("qt7758");
    main->resize(1024, 768);
    main->show();
    SensorProjFrm& f = Form(NewProject());
    // The sample-period box is on page 2, so that page must be current before its width means
    // anything.
    f.TabStrip->setCurrentIndex(2);
    QCoreApplication::processEvents();
    const int width = f.TxtSample->width();
    // At the least wide enough to show "00.0" in the box's own font.
    EXPECT_GE(width, f.TxtSample->fontMetrics().horizontalAdvance(QStringLiteral("00.0")));
    main->resize(1600, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.TxtSample->width(), width);
}

// However small the window (tiled with others), every control of every page keeps its size and
// place, over none of the others; a page that no longer fits scrolls.
TEST_F(ProjectWindow, NoControlCoversAnotherAtAnySizeAndASmallPageScrolls) {
    ConnectModel("qt7758");
    main->resize(1024, 768);
    main->show();
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    auto* frame = qobject_cast<QMdiSubWindow*>(f.parentWidget());
    ASSERT_NE(frame, nullptr);
    // The subwindow is set to normal state so that the resizes below take effect.
    frame->showNormal();
    // The walker gathers faults over every size and page and is checked once, at the end.
    walk::WindowWalk walker(walk::Language::English, {});
    for (const QSize size : {QSize(200, 140), QSize(360, 260), QSize(640, 480), QSize(760, 560)}) {
        frame->resize(size);
        for (int page = 0; page < 3; ++page) {
            f.TabStrip->setCurrentIndex(page);
            walk::Settle();
            walker.Walk(
                *frame,
                QStringLiteral("%1x%2, page %3").arg(size.width()).arg(size.height()).arg(page));
            const auto* scroll = qobject_cast<QScrollArea*>(f.Pages->currentWidget());
            ASSERT_NE(scroll, nullptr);
            // A scroll bar is required only in a direction where the page's least size exceeds the
            // viewport; otherwise nothing is asserted.
            const QSize least = f.CurrentPage()->minimumSizeHint();
            const QSize shown = scroll->viewport()->size();
            if (least.width() > shown.width()) {
                EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible()) << page;
            }
            if (least.height() > shown.height()) {
                EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << page;
            }
        }
    }
    EXPECT_TRUE(walker.Faults().empty()) << walker.Report().toStdString();
}

TEST_F(ProjectWindow, EscapeLeavesThePropertyDialogOpen) {
    ConnectModel("qt7768");
    // The dialog reads this global when it loads, so it must be set before Form_Load.
    g_NewProjectMode = true;
    SensorPropertyFrm d;
    d.Form_Load();
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.ComdCancel_Click();
    EXPECT_FALSE(d.isVisible());
    // Cancel hides the dialog but leaves the new-project mode as it was set.
    EXPECT_TRUE(g_NewProjectMode);
}

}  // namespace
