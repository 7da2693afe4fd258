/*
 * Tests for the project pane, whose tree lists the group node first, then one project node and its
 * three page nodes for each open project in slot order. Each project's FirstNode index in
 * g_ProjInfo is checked against that tree, also after projects close while the pane is hidden or
 * unloaded. The tests also cover which popup menu the selection picks, how a double click or right
 * click acts on a node's project, the Shift-click version box, and how the highlight tracks the
 * front window and its page.
 */
#include "sensor/windows/ProjectSheetFrm.h"

#include "tests/sensor/windows/WindowsTestSupport.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

using ProjectPane = WindowsTest;

// The tree as text: each node's text, page nodes indented.
QStringList Tree(const ProjectSheetFrm& pane) {
    // Node indices run from 1 to NodeCount. A node with a grandparent is a page node and gets two
    // leading spaces, the same form Expected uses. The group node and the project nodes are not
    // indented.
    QStringList out;
    for (int i = 1; i <= pane.NodeCount(); ++i) {
        const QTreeWidgetItem* node = pane.Node(i);
        out.push_back(node->parent() && node->parent()->parent()
                          ? QStringLiteral("  ") + node->text(0)
                          : node->text(0));
    }
    return out;
}

// What the tree must show for the open projects, in slot order.
QStringList Expected() {
    // Each used slot adds four entries after the group node. With the group node at index 1, the
    // first project starts at 2 and the next one at 2 + 4 = 6.
    QStringList out{g_ProjectGroupText};
    for (int slot = 0; slot < MaxProjects; ++slot) {
        if (!g_ProjectUsed[slot]) continue;
        out << g_ProjInfo[slot].Name << QStringLiteral("  Reference Curve")
            << QStringLiteral("  Edit Data") << QStringLiteral("  Measure Curve");
    }
    return out;
}

bool FirstNodesMatch(const ProjectSheetFrm& pane) {
    for (int slot = 0; slot < MaxProjects; ++slot) {
        if (!g_ProjectUsed[slot]) continue;
        // A null node (an index past the end) counts as a mismatch, just like a node whose text is
        // wrong.
        const QTreeWidgetItem* node = pane.Node(g_ProjInfo[slot].FirstNode);
        if (!node || node->text(0) != g_ProjInfo[slot].Name) return false;
    }
    return true;
}

void Select(ProjectSheetFrm& pane, int index) {
    // The current item is the selection that the pane's menu and activation code read.
    pane.ProjectSheetTree->setCurrentItem(pane.Node(index));
}

TEST_F(ProjectPane, TheTreeStaysWithTheProjectsWhileThePaneIsHiddenOrClosed) {
    ConnectModel("qt7768");
    ProjectSheetFrm& pane = *main->ProjectSheet;
    const int a = NewProject();
    NewProject();
    // The first click hides the pane, so project c is made and project a is closed while it is
    // hidden. The click below shows it again.
    main->mnuViewProjectWindow_Click();  // hidden
    const int c = NewProject();
    testenv::Ui().expectBox(QStringLiteral("The action will remove this project!"));
    main->CloseProjectWindow(a);
    main->mnuViewProjectWindow_Click();
    EXPECT_EQ(Tree(pane), Expected());
    EXPECT_TRUE(FirstNodesMatch(pane));

    // Closing the pane unloads it; shown again it holds every open project.
    pane.close();
    EXPECT_FALSE(g_ShowProjectWindow);
    NewProject();
    // No box is expected for this close, unlike the close of a above, which runs with the flag
    // clear.
    g_ClosingAll = true;
    main->CloseProjectWindow(c);
    g_ClosingAll = false;
    DeleteClosedWindows();
    main->mnuViewProjectWindow_Click();
    EXPECT_EQ(Tree(pane), Expected());
    EXPECT_TRUE(FirstNodesMatch(pane));
    // Two projects remain, in slots 0 and 1. Slot 0 starts after the group node at 2, and slot 1
    // starts four nodes later at 6.
    EXPECT_EQ(g_ProjInfo[0].FirstNode, 2);
    EXPECT_EQ(g_ProjInfo[1].FirstNode, 6);
}

TEST_F(ProjectPane, ClosingTheFirstProjectMovesTheOthersUp) {
    ConnectModel("qt7768");
    ProjectSheetFrm& pane = *main->ProjectSheet;
    const int a = NewProject();
    const int b = NewProject();
    const int c = NewProject();
    g_ClosingAll = true;
    main->CloseProjectWindow(a);
    g_ClosingAll = false;
    // Closing slot a's four nodes moves b from 6 to 2 and c from 10 to 6.
    EXPECT_EQ(g_ProjInfo[b].FirstNode, 2);
    EXPECT_EQ(g_ProjInfo[c].FirstNode, 6);
    EXPECT_EQ(Tree(pane), Expected());
}

TEST_F(ProjectPane, TheSelectionChoosesTheMenu) {
    ConnectModel("qt7768");
    ProjectSheetFrm& pane = *main->ProjectSheet;
    // With no project open, the group menu still appears, but only New Project is enabled in it.
    pane.ShowProjectTreeMenu();
    EXPECT_EQ(pane.LastMenu(), pane.pop_mnu2);
    EXPECT_FALSE(pane.mnuPop2SaveAllProjects->isEnabled());
    EXPECT_FALSE(pane.mnuPop2CloseAllProjects->isEnabled());
    EXPECT_TRUE(pane.mnuPop2NewProject->isEnabled());
    pane.pop_mnu2->hide();

    NewProject();
    // Node 1 is the group node, so it gets pop_mnu2. Node 4 is a page node of the project at node
    // 2, so it gets pop_mnu1.
    Select(pane, 1);
    pane.ShowProjectTreeMenu();
    EXPECT_EQ(pane.LastMenu(), pane.pop_mnu2);
    EXPECT_TRUE(pane.mnuPop2CloseAllProjects->isEnabled());
    pane.pop_mnu2->hide();
    Select(pane, 4);
    pane.ShowProjectTreeMenu();
    EXPECT_EQ(pane.LastMenu(), pane.pop_mnu1);
    pane.pop_mnu1->hide();
}

TEST_F(ProjectPane, ARightClickOpensTheMenuOfTheNodeClickedAndActsOnItsProject) {
    ConnectModel("qt7768");
    main->show();
    ProjectSheetFrm& pane = *main->ProjectSheet;
    const int a = NewProject();
    const int b = NewProject();
    Select(pane, 1);
    QTreeWidget* tree = pane.ProjectSheetTree;
    // FirstNode + 2 is the project's second page node, Edit Data.
    const int clicked = g_ProjInfo[a].FirstNode + 2;
    const QRect node = tree->visualItemRect(pane.Node(clicked));
    ASSERT_FALSE(node.isEmpty());
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, node.center());
    EXPECT_EQ(pane.LastMenu(), pane.pop_mnu1);
    EXPECT_EQ(pane.SelectedNodeIndex(), clicked);
    pane.pop_mnu1->hide();
    testenv::Ui().expectBox(QStringLiteral("The action will remove this project!"));
    pane.mnuCloseProject->trigger();
    EXPECT_FALSE(g_ProjectUsed[a]);
    EXPECT_TRUE(g_ProjectUsed[b]);

    // Beside every node the selection stays and chooses the menu.
    Select(pane, 1);
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->viewport()->rect().bottomLeft());
    EXPECT_EQ(pane.LastMenu(), pane.pop_mnu2);
    pane.pop_mnu2->hide();
}

TEST_F(ProjectPane, ADoubleClickBringsAProjectForwardOnItsPage) {
    ConnectModel("qt7768");
    ProjectSheetFrm& pane = *main->ProjectSheet;
    const int a = NewProject();
    const int b = NewProject();
    ASSERT_EQ(main->ActiveProjectSlot(), b);
    // The second page node brings the window forward on tab 1. A project node, used below, brings
    // it forward on tab 0.
    Select(pane, g_ProjInfo[a].FirstNode + 2);
    ActivateNodeProject();
    EXPECT_EQ(main->ActiveProjectSlot(), a);
    EXPECT_EQ(Form(a).TabStrip->currentIndex(), 1);
    Select(pane, g_ProjInfo[b].FirstNode);
    ActivateNodeProject();
    EXPECT_EQ(main->ActiveProjectSlot(), b);
    EXPECT_EQ(Form(b).TabStrip->currentIndex(), 0);
}

TEST_F(ProjectPane, ShiftAndTheLeftButtonAloneShowTheVersion) {
    ProjectSheetFrm& pane = *main->ProjectSheet;
    testenv::Ui().expectBox(QStringLiteral("Version 00.04.00.00.02"));
    // Only the left button with Shift and nothing else held opens the box. The two calls after it
    // add none, so the box count stays at 1.
    pane.ProjectSheetTree_MouseUp(Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("Version"));
    pane.ProjectSheetTree_MouseUp(Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    pane.ProjectSheetTree_MouseUp(Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(testenv::Ui().boxes().size(), 1u);
    // Node text is never editable from the tree.
    EXPECT_EQ(pane.ProjectSheetTree->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// The highlight follows the project window in front and the page it shows, so that Close Project
// closes the project the user looks at; a node double-clicked stays highlighted.
TEST_F(ProjectPane, TheHighlightFollowsTheWindowInFront) {
    ConnectModel("qt7768");
    main->show();
    ProjectSheetFrm& pane = *main->ProjectSheet;
    const int a = NewProject();
    const int b = NewProject();
    const auto frameOf = [this](int slot) {
        return qobject_cast<QMdiSubWindow*>(Form(slot).parentWidget());
    };
    // A new project's window opens in front on its list.
    EXPECT_EQ(pane.SelectedNodeIndex(), g_ProjInfo[b].FirstNode + 2);
    main->MdiArea->setActiveSubWindow(frameOf(a));
    EXPECT_EQ(pane.SelectedNodeIndex(), g_ProjInfo[a].FirstNode + 2);
    Form(a).TabStrip->setCurrentIndex(2);
    // Tab 2 gives FirstNode + 1 + 2 = FirstNode + 3.
    EXPECT_EQ(pane.SelectedNodeIndex(), g_ProjInfo[a].FirstNode + 3);

    Select(pane, g_ProjInfo[b].FirstNode);
    ActivateNodeProject();
    EXPECT_EQ(main->ActiveProjectSlot(), b);
    EXPECT_EQ(pane.SelectedNodeIndex(), g_ProjInfo[b].FirstNode);

    main->MdiArea->setActiveSubWindow(frameOf(a));
    testenv::Ui().expectBox(QStringLiteral("The action will remove this project!"));
    // The highlight followed a's window when it came to the front, so Close Project closes a and
    // not b.
    CloseSelectedProject();
    DeleteClosedWindows();
    EXPECT_FALSE(g_ProjectUsed[a]);
    EXPECT_TRUE(g_ProjectUsed[b]);
    // b moved up and is still shown on tab 0 from its double-click, so the highlight is FirstNode
    // + 1.
    EXPECT_EQ(pane.SelectedNodeIndex(), g_ProjInfo[b].FirstNode + 1);
}

}  // namespace
