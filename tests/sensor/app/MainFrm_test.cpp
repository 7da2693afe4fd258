/*
 * Tests the main window through the LinkTest fixture, here named MainWindow, whose `main` pointer
 * holds the window under test. The areas covered are kept placement, the starting state, the
 * stored language, menu items that depend on open projects, the close and exit questions, the view
 * toggles, toolbar dispatch, the arrangement of project windows, and Qt's own dialogs. A new start
 * is simulated by destroying `main` and making a new MainFrm, with stored settings written in
 * between. Message boxes and modal dialogs go through testenv::Ui(), which is given each expected
 * box text and the answer to return before the call that raises it, and which keeps the boxes
 * shown.
 */
#include "platform/settings/SettingsStore.h"
#include "sensor/windows/ProjectSheetFrm.h"

#include "tests/sensor/link/LinkTestSupport.h"
#include "tests/support/FileChecks.h"
#include "tests/support/KilledSaves.h"
#include "tests/support/RealUi.h"
#include "tests/support/WindowWalk.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using platform::settings::GetSetting;
using platform::settings::SaveSetting;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

namespace {

using MainWindow = LinkTest;

// The items that need an open project, menus and toolbar together.
std::vector<QAction*> ProjectItems(MainFrm& m) {
    // Each of these items must be disabled while no project is open and enabled once one is; the
    // tests loop over the list to check both states at once.
    return {m.mnuFileSave,
            m.mnuFileSaveAs,
            m.mnuFileSaveAllProject,
            m.mnuFileCloseAllProjects,
            m.mnuSettingsSensorOption,
            m.mnuToolsSensorOption,
            m.mnuToolsEnableSensor,
            m.mnuWindowCascade,
            m.mnuWindowTileHorizontal,
            m.mnuWindowTileVertical,
            m.ToolButton("Save"),
            m.ToolButton("Options"),
            m.ToolButton("TileHorizontal"),
            m.ToolButton("TileVertical"),
            m.ToolButton("CasadeWindows")};
}

// These items must stay enabled whatever the number of open projects, including none.
std::vector<QAction*> AlwaysItems(MainFrm& m) {
    return {m.mnuFileNew,
            m.mnuFileOpen,
            m.mnuFileExit,
            m.mnuToolsConnect,
            m.mnuToolsDisconnect,
            m.mnuHelpContents,
            m.mnuHelpAbout,
            m.ToolButton("New"),
            m.ToolButton("Open"),
            m.ToolButton("Connect"),
            m.ToolButton("DisConnect"),
            m.ToolButton("Help")};
}

// The first window is destroyed before the second is made, so whatever the first does on closing
// happens before the new one reads its placement.
TEST_F(MainWindow, TheNextStartOpensTheWindowWhereItWasLeft) {
    main->show();
    main->setGeometry(QRect(50, 40, 640, 480));
    const QRect placed = main->geometry();
    main.reset();
    main = std::make_unique<MainFrm>();
    main->show();
    EXPECT_EQ(main->geometry(), placed);

    // The maximized state is checked on the new window before it is shown. showNormal must then
    // bring back the earlier normal rectangle of 640 x 480 at 50,40, so the kept placement carries
    // both the state and the normal geometry.
    main->showMaximized();
    main.reset();
    main = std::make_unique<MainFrm>();
    EXPECT_TRUE(main->windowState() & Qt::WindowMaximized);
    main->showNormal();
    EXPECT_EQ(main->geometry(), placed);
}

// The window, frame and all, stands within the free area of the screen: a first start and a
// place kept from a larger screen, or from one that is gone, are fitted into it.
TEST_F(MainWindow, TheWindowOpensWithinItsScreen) {
    // Qt's available geometry leaves out areas the system reserves, such as a task bar, so this is
    // the area the window must fit in.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // Writes a placement taken from QWidget::saveGeometry of a throwaway widget, base64-encoded,
    // under the key the test expects MainFrm to read on start.
    const auto keptPlace = [](const QRect& placed) {
        QWidget left;
        left.setGeometry(placed);
        SaveSetting(QStringLiteral("Tallowprobe"), QStringLiteral("Window"),
                    QStringLiteral("Placement"),
                    QString::fromLatin1(left.saveGeometry().toBase64()));
    };
    // An invalid QRect means no placement is written before the window is made.
    const struct {
        const char* start;
        QRect kept;  // empty: a first start
    } starts[] = {
        {"first start", QRect()},
        {"kept from a larger screen", QRect(60, 40, free.width() + 600, free.height() + 300)},
        {"kept on a screen that is gone", QRect(free.right() + 500, 200, 640, 480)},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.start);
        main.reset();
        if (s.kept.isValid()) keptPlace(s.kept);
        main = std::make_unique<MainFrm>();
        main->show();
        // frameGeometry includes the title bar and borders, so the whole window must fit, not only
        // its client area. On failure, the frame's position and size are printed.
        EXPECT_TRUE(free.contains(main->frameGeometry()))
            << main->frameGeometry().x() << "," << main->frameGeometry().y() << " "
            << main->frameGeometry().width() << "x" << main->frameGeometry().height();
        // Fitting must not leave a small window: on a free width of 1920, the window must be at
        // least 1440 wide (integer arithmetic, 1920 * 3 / 4).
        EXPECT_GE(main->width(), free.width() * 3 / 4);
    }
}

TEST_F(MainWindow, StartsInEnglishNotConnectedAndWithoutProjects) {
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tallowprobe For QT7700 Series"));
    EXPECT_EQ(g_CurrentLang, 1);
    EXPECT_EQ(main->PanelText(2), QStringLiteral("Unconnected"));
    EXPECT_FALSE(main->ConnectedLampShown());
    EXPECT_FALSE(main->CheckLinkTimer->Enabled());
    EXPECT_EQ(main->CheckLinkTimer->Interval(), 1000);
    EXPECT_TRUE(main->CommTimer->Enabled());
    EXPECT_TRUE(main->TimerInit->Enabled());
    EXPECT_TRUE(g_ShowProjectWindow);
    EXPECT_EQ(main->mnuToolsConnect->text(), QStringLiteral("&Connect to Multimeter"));
    EXPECT_TRUE(main->mnuHelpLang_English->isChecked());
    EXPECT_FALSE(main->mnuHelpLang_Chinese->isChecked());
    for (QAction* a : ProjectItems(*main))
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QAction* a : AlwaysItems(*main))
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(main->mnuSettings->menuAction()->isVisible());
    EXPECT_FALSE(main->mnuFilePageSetup->isVisible());

    // The init timer's handler is called directly instead of waiting for it. After one run it
    // turns its own timer off and labels node 1 of the project sheet as the group root.
    main->TimerInit_Timer();
    EXPECT_FALSE(main->TimerInit->Enabled());
    EXPECT_EQ(main->ProjectSheet->Node(1)->text(0), QStringLiteral("Project Group"));
}

TEST_F(MainWindow, ProjectItemsFollowTheNumberOfOpenProjects) {
    // NewProject returns the slot of the project it opened. With one project the sheet holds 5
    // nodes: the group root and 4 for the project.
    const int slot = NewProject();
    for (QAction* a : ProjectItems(*main))
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(main->ActiveProjectSlot(), slot);
    EXPECT_EQ(main->ProjectSheet->NodeCount(), 5);

    // The confirmation text must match exactly. Cancel leaves the project open, and OK removes it.
    testenv::Ui().expectBox(QStringLiteral("The action will remove this project!"), Answer::Cancel);
    main->CloseProjectWindow(slot);
    EXPECT_EQ(g_ProjectCount, 1);
    testenv::Ui().expectBox(QStringLiteral("The action will remove this project!"), Answer::OK);
    main->CloseProjectWindow(slot);
    // The count and node checks that follow are made after DeleteClosedWindows, so they see the
    // window removed.
    DeleteClosedWindows();
    EXPECT_EQ(g_ProjectCount, 0);
    EXPECT_EQ(main->ProjectSheet->NodeCount(), 1);
    for (QAction* a : ProjectItems(*main))
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

// A stored "0" selects Chinese when the window is made. Each language command switches the texts
// and the help file and writes its own value back: "1" for English, "0" for Chinese.
TEST_F(MainWindow, TheStoredLanguageIsUsedAndTheLanguageCommandsStoreTheirChoice) {
    main.reset();
    SaveSetting(QStringLiteral("Tallowprobe"), QStringLiteral("Language"),
                QStringLiteral("Currentlang"), QStringLiteral("0"));
    main = std::make_unique<MainFrm>();
    EXPECT_EQ(g_CurrentLang, 0);
    EXPECT_EQ(main->mnuToolsConnect->text(), QStringLiteral("连接万用表"));
    EXPECT_EQ(g_ProjectGroupText, QStringLiteral("工程组"));
    EXPECT_TRUE(main->mnuHelpLang_Chinese->isChecked());

    const int slot = NewProject();
    main->mnuHelpLang_English_Click();
    EXPECT_EQ(g_CurrentLang, 1);
    EXPECT_EQ(main->mnuToolsConnect->text(), QStringLiteral("&Connect to Multimeter"));
    EXPECT_EQ(main->DeviceChoice->LabelInfo->text(), QStringLiteral("Please choice a device."));
    // FirstNode + 3 is the fourth of the project's own nodes. It was made while Chinese was in
    // use, so this shows that switching renames nodes that already exist.
    EXPECT_EQ(main->ProjectSheet->Node(g_ProjInfo[slot].FirstNode + 3)->text(0),
              QStringLiteral("Measure Curve"));
    EXPECT_TRUE(main->mnuHelpLang_English->isChecked());
    EXPECT_FALSE(main->mnuHelpLang_Chinese->isChecked());
    EXPECT_TRUE(main->HelpFile.endsWith(QStringLiteral("/Tallowprobe Help_EN.chm")));
    EXPECT_EQ(GetSetting(QStringLiteral("Tallowprobe"), QStringLiteral("Language"),
                         QStringLiteral("Currentlang")),
              QStringLiteral("1"));
    main->mnuHelpLang_Chinese_Click();
    EXPECT_TRUE(main->HelpFile.endsWith(QStringLiteral("/Tallowprobe Help.chm")));
    EXPECT_EQ(GetSetting(QStringLiteral("Tallowprobe"), QStringLiteral("Language"),
                         QStringLiteral("Currentlang")),
              QStringLiteral("0"));
}

// LeaveKilledSave leaves the kind of file an interrupted save leaves. Making the window must
// remove it.
TEST_F(MainWindow, StartingRemovesWhatSavesThatNeverFinishedLeft) {
    main.reset();
    const QString folder = testenv::TempFolder() + QStringLiteral("/stick");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString leftover =
        killedsaves::LeaveKilledSave(folder + QStringLiteral("/probe.spj"), "a killed save's");
    // The user's own files stay, however like ours their names.
    const QStringList kept = {folder + QStringLiteral("/probe.spj.Ab12Cd"),
                              folder + QStringLiteral("/probe.backup.talvo-save"),
                              folder + QStringLiteral("/probe.spj.Ab12Cd.talvo-save")};
    // These names look like temporary save files, with a random-looking suffix or the save ending,
    // but they belong to the user and must survive the start.
    for (const QString& path : kept)
        filechecks::Write(path, "the user's");
    main = std::make_unique<MainFrm>();
    EXPECT_FALSE(QFile::exists(leftover));
    // QFile::remove returning true proves each file still existed, and it also removes them for
    // later tests.
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::remove(path)) << path.toStdString();
}

TEST_F(MainWindow, AStoredLanguageThatIsNeitherChineseNorEnglishReadsAsEnglish) {
    // Out of range both ways, and not a number at all: each must fall back to English, value 1.
    for (const char* stored : {"2", "-1", "x"}) {
        main.reset();
        SaveSetting(QStringLiteral("Tallowprobe"), QStringLiteral("Language"),
                    QStringLiteral("Currentlang"), QString::fromLatin1(stored));
        main = std::make_unique<MainFrm>();
        EXPECT_EQ(g_CurrentLang, 1) << stored;
        EXPECT_EQ(main->mnuToolsConnect->text(), QStringLiteral("&Connect to Multimeter"))
            << stored;
        EXPECT_TRUE(main->mnuHelpLang_English->isChecked()) << stored;
    }
}

TEST_F(MainWindow, ClosingWithoutProjectsAsksNothingAndReleasesTheModel) {
    // Two points, (0,0) and (1,10), build a model in which 0.5 measures as 5, halfway between 0
    // and 10.
    SEN_NewBuild_Z(2, std::array<SEN_CurvePoint, 2>{{{0, 0}, {1, 10}}}.data(),
                   std::array<SEN_CurveCode, 2>{{{0, 1}, {0, 0}}}.data());
    ASSERT_DOUBLE_EQ(SEN_Meas_Z(0.5), 5);
    EXPECT_TRUE(main->close());
    // After closing, 0.5 comes back unchanged, which the test takes as the model being released.
    // With no project open, close asks nothing and returns true.
    EXPECT_DOUBLE_EQ(SEN_Meas_Z(0.5), 0.5);
}

TEST_F(MainWindow, TheCloseQuestionCanKeepEverything) {
    NewProject();
    NewProject();
    // The expected text ends in a space, and the comparison is exact.
    testenv::Ui().expectBox(QStringLiteral("The action will remove all projects! "),
                            Answer::Cancel);
    // On Cancel, close returns false, both projects stay, and g_ClosingAll is back to false, so a
    // later close asks again.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(g_ProjectCount, 2);
    EXPECT_FALSE(g_ClosingAll);
    EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("Warning"));

    testenv::Ui().expectBox(QStringLiteral("The action will remove all projects! "), Answer::OK);
    EXPECT_TRUE(main->close());
    EXPECT_EQ(g_ProjectCount, 0);
}

TEST_F(MainWindow, ExitAsksWhatTheCloseBoxAsks) {
    NewProject();
    testenv::Ui().expectBox(QStringLiteral("The action will remove all projects! "),
                            Answer::Cancel);
    main->mnuFileExit->trigger();
    EXPECT_EQ(g_ProjectCount, 1);
    EXPECT_FALSE(g_ClosingAll);

    testenv::Ui().expectBox(QStringLiteral("The action will remove all projects! "), Answer::OK);
    main->mnuFileExit->trigger();
    EXPECT_EQ(g_ProjectCount, 0);
    // Two boxes in all: one question for each trigger of Exit, and nothing else shown.
    EXPECT_EQ(testenv::Ui().boxes().size(), 2u);
}

TEST_F(MainWindow, AboutAndAMissingHelpFile) {
    // The About box must carry this version text, the program's title and no icon.
    testenv::Ui().expectBox(QStringLiteral("Version:00.04.00.00\n\r"));
    main->mnuHelpAbout_Click();
    EXPECT_EQ(testenv::Ui().boxes().back().title,
              QStringLiteral("About Tallowprobe For QT7700 Series"));
    EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::None);

    // The language is English by default, so the missing file named is the English help. The box
    // offers only OK.
    testenv::Ui().expectBox(QStringLiteral("Tallowprobe Help_EN.chm"));
    main->tbToolBar_ButtonClick(QStringLiteral("Help"));
    EXPECT_EQ(testenv::Ui().boxes().back().buttons, Buttons::OK);
}

TEST_F(MainWindow, ViewCommandsToggleTheBarsAndThePane) {
    main->mnuViewToolbar_Click();
    EXPECT_FALSE(main->mnuViewToolbar->isChecked());
    EXPECT_TRUE(main->tbToolBar->isHidden());
    main->mnuViewToolbar_Click();
    EXPECT_TRUE(main->mnuViewToolbar->isChecked());
    main->mnuViewStatusBar_Click();
    EXPECT_FALSE(main->mnuViewStatusBar->isChecked());

    const int slot = NewProject();
    main->mnuViewProjectWindow_Click();
    EXPECT_FALSE(g_ShowProjectWindow);
    EXPECT_FALSE(main->mnuViewProjectWindow->isChecked());
    // While the pane is hidden, projects add no nodes. Showing it again rebuilds the tree: 9
    // nodes, the root plus 4 for each of the 2 projects.
    NewProject();  // no nodes are added while the pane is hidden
    main->mnuViewProjectWindow_Click();
    EXPECT_TRUE(main->mnuViewProjectWindow->isChecked());
    EXPECT_EQ(main->ProjectSheet->NodeCount(), 9);
    EXPECT_EQ(main->ProjectSheet->Node(g_ProjInfo[slot].FirstNode)->text(0), g_ProjInfo[slot].Name);

    // Closing the pane with its own close control takes the check mark away.
    main->ProjectSheet->close();
    EXPECT_FALSE(g_ShowProjectWindow);
    EXPECT_FALSE(main->mnuViewProjectWindow->isChecked());
}

// While the project records (g_Measuring), Options only warns, and edit mode stays off.
TEST_F(MainWindow, SensorOptionsAreRefusedDuringTheProjectsRecording) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    ASSERT_TRUE(g_Measuring);
    testenv::Ui().expectBox(QStringLiteral("Measuring is running, the project can not be edit! "));
    main->tbToolBar_ButtonClick(QStringLiteral("Options"));
    EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("Warning"));
    EXPECT_FALSE(g_EditProjectMode);

    Form(slot).EndAresBtn_MouseClick();
    // Once recording has ended, the options dialog is closed with whatever result it holds. The
    // command must then turn on edit mode and enable the data view.
    testenv::Ui().expectModal([](QDialog& d) { return d.result(); });
    main->mnuToolsSensorOption_Click();
    EXPECT_TRUE(g_EditProjectMode);
    EXPECT_TRUE(Form(slot).EditDataView->isEnabled());
}

// For a standard sensor, the two sensor option commands differ: the one under Settings leaves the
// reference list enabled, and the one under Tools disables it.
TEST_F(MainWindow, SensorOptionsOfAStandardSensorDisableItsReferenceList) {
    auto c = ConnectTo("qt7768");
    const int slot = NewProject(Choice("RTD", "ohm", "RTD-4WR"));
    ASSERT_TRUE(g_SensorProj[slot].StdSensor);
    const auto cancel = [](QDialog& d) { return d.result(); };
    testenv::Ui().expectModal(cancel);
    main->mnuSettingsSensorOption_Click();
    EXPECT_TRUE(Form(slot).EditDataView->isEnabled());
    testenv::Ui().expectModal(cancel);
    main->mnuToolsSensorOption_Click();
    EXPECT_FALSE(Form(slot).EditDataView->isEnabled());
}

// The toolbar handler picks its action by the button's key string.
TEST_F(MainWindow, TheToolbarDispatchesByKey) {
    auto meter = Plug({"qt7768"})[0];
    main->tbToolBar_ButtonClick(QStringLiteral("Connect"));
    EXPECT_TRUE(g_Connected);
    EXPECT_EQ(g_InstrumentModel, ModelQT7768);
    // An empty key, as a separator gives, must do nothing: the disconnect after it still works.
    // The model stays at QT7768 once disconnected.
    main->tbToolBar_ButtonClick(QString());  // a separator
    main->tbToolBar_ButtonClick(QStringLiteral("DisConnect"));
    EXPECT_FALSE(g_Connected);
    EXPECT_EQ(g_InstrumentModel, ModelQT7768);
}

// Tiled side by side, two project windows share the area without overlapping or standing out of
// it, also when the main window is made smaller or larger afterwards; a window moved by hand
// stays where it was put.
TEST_F(MainWindow, TiledWindowsShareTheAreaAtEverySize) {
    auto c = ConnectTo("qt7758");
    main->resize(1024, 768);
    main->show();
    NewProject();
    NewProject();
    main->mnuWindowTileVertical_Click();
    // processEvents first, so the resize of the main window has reached the area before sizes are
    // read. Each window must be at least half the viewport minus one: on a viewport 1001 wide that
    // is 499, allowing for an odd width split in two.
    const auto expectTiled = [&](const char* when) {
        QCoreApplication::processEvents();
        const QRect area = main->MdiArea->viewport()->rect();
        const QList<QMdiSubWindow*> windows = main->MdiArea->subWindowList();
        ASSERT_EQ(windows.size(), 2);
        for (const QMdiSubWindow* w : windows) {
            EXPECT_TRUE(area.contains(w->geometry())) << when;
            EXPECT_GE(w->width(), area.width() / 2 - 1) << when;
        }
        EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry())) << when;
    };
    expectTiled("tiled");
    main->resize(900, 620);
    expectTiled("smaller");
    main->resize(1600, 1000);
    expectTiled("larger");

    // After a window is moved by hand, a resize must leave it exactly where it was put rather than
    // tiling it again.
    QMdiSubWindow* moved = main->MdiArea->subWindowList().front();
    moved->move(moved->pos() + QPoint(5, 5));
    const QRect placed = moved->geometry();
    main->resize(1024, 768);
    QCoreApplication::processEvents();
    EXPECT_EQ(moved->geometry(), placed);
}

// Ten project windows cascaded and tiled both ways in a main window of 800 x 600, as on a small
// screen, and in one smaller still: each stands within the area, or the area scrolls to it, and
// none is smaller than it can be. At 800 x 600 a cascade shows every window's title bar and keeps
// the window in front, the active one, wholly within the area, so its plots' buttons are in reach.
TEST_F(MainWindow, TenArrangedWindowsCanBeReachedInASmallWindow) {
    auto c = ConnectTo("qt7758");
    main->show();
    for (int i = 0; i < MaxProjects; ++i)
        NewProject();
    ASSERT_EQ(g_ProjectCount, MaxProjects);
    // The arrangements are member-function pointers, so each size is checked with each arrangement
    // through the same code.
    const std::pair<const char*, void (MainFrm::*)()> arrangements[] = {
        {"cascaded", &MainFrm::mnuWindowCascade_Click},
        {"tiled one above the other", &MainFrm::mnuWindowTileHorizontal_Click},
        {"tiled side by side", &MainFrm::mnuWindowTileVertical_Click}};
    for (const QSize size : {QSize(520, 400), QSize(800, 600)}) {
        main->setGeometry(QRect(QPoint(0, 0), size));
        for (const auto& [how, arrange] : arrangements) {
            const QString state = QStringLiteral("%1 at %2 x %3")
                                      .arg(QLatin1String(how))
                                      .arg(size.width())
                                      .arg(size.height());
            (main.get()->*arrange)();
            QCoreApplication::processEvents();
            // The state text names the arrangement and size, so each fault line tells which case
            // broke.
            const std::vector<walk::Fault> faults = walk::UnusableChildWindows(*main, state);
            EXPECT_TRUE(faults.empty()) << walk::FaultLines(faults).toStdString();
        }
    }

    // The loop leaves the window at 800 x 600. The fourth window is made active before cascading,
    // to check that the cascade keeps it active and in front.
    QMdiSubWindow* active = main->MdiArea->subWindowList()[3];
    main->MdiArea->setActiveSubWindow(active);
    main->mnuWindowCascade_Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(main->MdiArea->activeSubWindow(), active);
    const QRect area = main->MdiArea->viewport()->rect();
    const QList<QMdiSubWindow*> windows = main->MdiArea->subWindowList();
    for (const QMdiSubWindow* w : windows)
        EXPECT_TRUE(area.contains(w->geometry())) << w->windowTitle().toStdString();
    const QList<QMdiSubWindow*> stacked = main->MdiArea->subWindowList(QMdiArea::StackingOrder);
    // In Qt's stacking order the topmost window comes last, so the active window must be on top.
    EXPECT_EQ(stacked.back(), active);
    // No two windows may share a position, so each title bar stands apart from the others.
    for (qsizetype i = 0; i < windows.size(); ++i)
        for (qsizetype j = i + 1; j < windows.size(); ++j)
            EXPECT_NE(windows[i]->pos(), windows[j]->pos()) << i << " and " << j;
}

// A tiling wider than the area leaves it scrolled; a cascade from there places every window as a
// cascade from the unscrolled area does, and leaves nothing to scroll to.
TEST_F(MainWindow, ACascadeFromAScrolledAreaIsTheCascadeOfAnUnscrolledOne) {
    auto c = ConnectTo("qt7758");
    main->show();
    main->setGeometry(QRect(0, 0, 800, 600));
    for (int i = 0; i < MaxProjects; ++i)
        NewProject();
    QMdiArea* area = main->MdiArea;
    // The cascade from the unscrolled area is the baseline, recorded window by window in
    // subWindowList order.
    main->mnuWindowCascade_Click();
    QCoreApplication::processEvents();
    std::vector<QRect> cascaded;
    for (const QMdiSubWindow* w : area->subWindowList())
        cascaded.push_back(w->geometry());

    for (void (MainFrm::*tile)() :
         {&MainFrm::mnuWindowTileVertical_Click, &MainFrm::mnuWindowTileHorizontal_Click}) {
        (main.get()->*tile)();
        QCoreApplication::processEvents();
        // The bar is whichever one has a range after this tiling, horizontal first. The assert
        // makes sure the tiling did overflow the area, so that there is something to scroll.
        QScrollBar* along = area->horizontalScrollBar()->maximum() > 0 ? area->horizontalScrollBar()
                                                                       : area->verticalScrollBar();
        ASSERT_GT(along->maximum(), 0);
        along->setValue(along->maximum());
        QCoreApplication::processEvents();

        main->mnuWindowCascade_Click();
        QCoreApplication::processEvents();
        const QList<QMdiSubWindow*> windows = area->subWindowList();
        // Compared index by index with the baseline, and no scroll range may remain afterwards.
        for (qsizetype i = 0; i < windows.size(); ++i)
            EXPECT_EQ(windows[i]->geometry(), cascaded[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    }
}

// Qt's own boxes and file dialogs as a Chinese user meets them, with the window at the screen's
// top left rather than in its middle: Open refused before connecting (a short text under the
// program's title), the open dialog, and the refusal of a damaged project after it.
TEST_F(MainWindow, BoxesAndFileDialogsMeetTheUserOverTheWindowAndInTheLanguage) {
    // Boxes without a title of their own carry the program's, as its start gives them.
    const QString untitled = platform::ui::DefaultTitle();
    // The old default title is kept so it can be put back at the end for later tests.
    platform::ui::SetDefaultTitle(QStringLiteral("Tallowprobe"));
    main->show();
    main->setGeometry(QRect(0, 0, 560, 420));
    main->mnuHelpLang_Chinese_Click();
    // The open dialog starts in the home folder when no folder was used before.
    const testenv::HomeFolder home(testenv::TempFolder());
    const QString damaged = QDir(testenv::TempFolder()).filePath(QStringLiteral("damaged.spj"));
    filechecks::Write(damaged, "no project");

    std::vector<walk::Fault> faults;
    QStringList boxes;
    // Boxes have their text recorded, are checked against the window and then rejected. File
    // dialogs are checked for Chinese, then given the damaged file's path and Return. A failing
    // ASSERT in this lambda returns only from the lambda.
    testenv::RealDialogs real([&](QDialog& dialog) {
        const QString state = dialog.windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes << box->text();
            const auto found = walk::MessageBoxFaults(dialog, *main, state);
            faults.insert(faults.end(), found.begin(), found.end());
            dialog.reject();
            return;
        }
        const auto found = walk::FileDialogFaults(dialog, walk::Language::Chinese, state);
        faults.insert(faults.end(), found.begin(), found.end());
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(damaged);
        QTest::keyClick(name, Qt::Key_Return);
    });
    // Before connecting, Open shows only its refusal box. After connecting, it shows the file
    // dialog and then the refusal of the damaged file, so 3 dialogs appear in all.
    main->mnuFileOpen->trigger();
    ConnectTo("qt7758");
    main->mnuFileOpen->trigger();
    // The title is restored before the ASSERTs, since a failing one would end the test and skip
    // anything after it.
    platform::ui::SetDefaultTitle(untitled);

    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("请先连接仪器")));
    EXPECT_EQ(boxes[1], QStringLiteral("该文件不是传感器工程，未打开任何工程! "));
    EXPECT_EQ(real.Places().size(), 3u);
    EXPECT_TRUE(faults.empty()) << walk::FaultLines(faults).toStdString();
}

}  // namespace
