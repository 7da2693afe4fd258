/*
 * Runs the docked project tree: a root node and, for each open project, a project node with three
 * page nodes, plus two pop-up menus whose actions call the global file and project commands. Nodes
 * are addressed by their 1-based position in a depth-first walk of the live tree, recomputed on
 * every call, so indexes shift whenever nodes are added or removed. Rebuild derives each project's
 * FirstNode from its order among used slots, and Form_Load chooses between a bare root and
 * Rebuild. A filter on the tree's viewport sends right presses to the menu and releases to
 * ProjectSheetTree_MouseUp.
 */
#include "sensor/windows/ProjectSheetFrm.h"

#include "platform/ui/Ui.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorProjectFile.h"
#include "sensor/model/SensorWindows.h"
#include "sensor/windows/LoadLanguageCode.h"
#include "sensor/windows/ProjectWindowsHost.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

// The nodes in the order they stand: each node, then its children.
void collect(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out) {
    // The parent goes in before its children, so the root is 1, the first project 2 and its pages
    // 3 to 5.
    out.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), out);
}

std::vector<QTreeWidgetItem*> nodes(const QTreeWidget* tree) {
    std::vector<QTreeWidgetItem*> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        collect(tree->topLevelItem(i), out);
    return out;
}

// The pictures of the root, a project and its three pages.
enum class Picture { Root, Project, RefCurve, EditData, MeasureCurve };

// Icons come from the widget's current style; a value outside the enum gives an empty icon.
QIcon picture(const QWidget* w, Picture p) {
    const QStyle* s = w->style();
    switch (p) {
        case Picture::Root:
            return s->standardIcon(QStyle::SP_DirIcon);
        case Picture::Project:
            return s->standardIcon(QStyle::SP_FileIcon);
        case Picture::RefCurve:
            return s->standardIcon(QStyle::SP_FileDialogContentsView);
        case Picture::EditData:
            return s->standardIcon(QStyle::SP_FileDialogDetailedView);
        case Picture::MeasureCurve:
            return s->standardIcon(QStyle::SP_MediaPlay);
    }
    return {};
}

void newProject() {
    FileNewCommand();
}

void openProject() {
    // Open runs only while a host is installed; without one the action does nothing.
    if (InstalledProjectWindowsHost()) FileOpenCommand();
}

}  // namespace

ProjectSheetFrm::ProjectSheetFrm(QWidget* parent)
    : QDockWidget(parent),
      ProjectSheetTree(new QTreeWidget(this)),
      pop_mnu1(new QMenu(this)),
      pop_mnu2(new QMenu(this)) {
    setObjectName(QStringLiteral("ProjectSheet"));
    ProjectSheetTree->setHeaderHidden(true);
    ProjectSheetTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click activates the project instead of toggling the node open or shut.
    ProjectSheetTree->setExpandsOnDoubleClick(false);
    // Mouse presses land on the viewport, not the tree itself, so the filter is installed there.
    ProjectSheetTree->viewport()->installEventFilter(this);
    setWidget(ProjectSheetTree);
    connect(ProjectSheetTree, &QTreeWidget::itemDoubleClicked, this, [] { ActivateNodeProject(); });

    // Actions start with no text; NameControls below gives them the object names under which
    // captions are set.
    mnuNewProject = pop_mnu1->addAction(QString(), [] { newProject(); });
    mnuOpenProject = pop_mnu1->addAction(QString(), [] { openProject(); });
    pop_mnu1->addSeparator();
    mnuSaveProject = pop_mnu1->addAction(QString(), [] { FileSaveCommand(); });
    mnuSaveProjectAs = pop_mnu1->addAction(QString(), [] { FileSaveAsCommand(); });
    mnuSaveAllProjects = pop_mnu1->addAction(QString(), [] { FileSaveAllCommand(); });
    pop_mnu1->addSeparator();
    mnuCloseProject = pop_mnu1->addAction(QString(), [] { CloseSelectedProject(); });
    mnuCloseAllProjects = pop_mnu1->addAction(QString(), [] { CloseAllProjects(); });
    mnuPop2NewProject = pop_mnu2->addAction(QString(), [] { newProject(); });
    mnuPop2OpenProject = pop_mnu2->addAction(QString(), [] { openProject(); });
    pop_mnu2->addSeparator();
    mnuPop2SaveAllProjects = pop_mnu2->addAction(QString(), [] { FileSaveAllCommand(); });
    pop_mnu2->addSeparator();
    mnuPop2CloseAllProjects = pop_mnu2->addAction(QString(), [] { CloseAllProjects(); });
    NameControls({{pop_mnu1, "pop_mnu1"},
                  {mnuNewProject, "mnuNewProject"},
                  {mnuOpenProject, "mnuOpenProject"},
                  {mnuSaveProject, "mnuSaveProject"},
                  {mnuSaveProjectAs, "mnuSaveProjectAs"},
                  {mnuSaveAllProjects, "mnuSaveAllProjects"},
                  {mnuCloseProject, "mnuCloseProject"},
                  {mnuCloseAllProjects, "mnuCloseAllProjects"},
                  {pop_mnu2, "pop_mnu2"},
                  {mnuPop2NewProject, "mnuPop2NewProject"},
                  {mnuPop2OpenProject, "mnuPop2OpenProject"},
                  {mnuPop2SaveAllProjects, "mnuPop2SaveAllProjects"},
                  {mnuPop2CloseAllProjects, "mnuPop2CloseAllProjects"}});
}

void ProjectSheetFrm::Form_Load() {
    // While all projects are closing, the tree is left as it is.
    if (g_ClosingAll) return;
    // The first load shows the root alone. Later loads, including those after Form_Unload, rebuild
    // every open project.
    if (!g_ProjectSheetFirstLoad) return Rebuild();
    ProjectSheetTree->clear();
    auto* root = new QTreeWidgetItem(ProjectSheetTree, {g_ProjectGroupText});
    root->setIcon(0, picture(this, Picture::Root));
}

void ProjectSheetFrm::Rebuild() {
    ProjectSheetTree->clear();
    auto* root = new QTreeWidgetItem(ProjectSheetTree, {g_ProjectGroupText});
    root->setIcon(0, picture(this, Picture::Root));
    int k = 0;
    for (int slot = 0; slot < MaxProjects; ++slot) {
        // Unused slots do not advance k, so FirstNode counts only open projects.
        if (!g_ProjectUsed[slot]) continue;
        ProjInfo& info = g_ProjInfo[slot];
        // With a NodeSpan of 3, the open projects get FirstNode 2, 6 and 10: the root takes 1, and
        // each project takes its own node plus three pages.
        info.FirstNode = static_cast<std::int16_t>((info.NodeSpan + 1) * k + 2);
        addNodes(info.Name);
        ++k;
    }
    root->setExpanded(true);
}

void ProjectSheetFrm::Form_Unload() {
    ProjectSheetTree->clear();
    g_ShowProjectWindow = false;
    // Clearing the flag makes the next Form_Load rebuild the projects instead of showing only the
    // root.
    g_ProjectSheetFirstLoad = false;
    Windows().RefreshMenuState();
}

void ProjectSheetFrm::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QDockWidget::closeEvent(event);
}

bool ProjectSheetFrm::eventFilter(QObject* watched, QEvent* event) {
    // Only viewport events are handled here; anything else takes the dock widget's usual path.
    if (watched != ProjectSheetTree->viewport()) return QDockWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The menu is that of the node clicked: it becomes the selected node, which the menu and
        // Close Project act on. A press beside every node keeps the selection.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QTreeWidgetItem* node = ProjectSheetTree->itemAt(at))
            ProjectSheetTree->setCurrentItem(node);
        ShowProjectTreeMenu();
        // Consuming the press keeps the tree from handling it, so only the line above changes the
        // selection.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        ProjectSheetTree_MouseUp(e->button(), e->modifiers());
    }
    // Returning false lets the tree still handle releases and every non-right press.
    return false;
}

void ProjectSheetFrm::ShowProjectTreeMenu() {
    const int index = SelectedNodeIndex();
    // 0 means nothing is selected and 1 is the root; both get the root menu.
    if (index <= 1) {
        // Two or more nodes means at least one project hangs under the root.
        const bool projects = NodeCount() >= 2;
        mnuPop2SaveAllProjects->setEnabled(projects);
        mnuPop2CloseAllProjects->setEnabled(projects);
        lastMenu_ = pop_mnu2;
    } else {
        lastMenu_ = pop_mnu1;
    }
    // The menu pops up at the cursor without blocking; lastMenu_ records which one was shown.
    lastMenu_->popup(QCursor::pos());
}

void ProjectSheetFrm::ProjectSheetTree_MouseUp(Qt::MouseButton button,
                                               Qt::KeyboardModifiers modifiers) {
    // Only a left release with Shift alone qualifies, with the keypad flag ignored; Shift with
    // Ctrl does nothing.
    if (button != Qt::LeftButton || (modifiers & ~Qt::KeypadModifier) != Qt::ShiftModifier) return;
    // The build's version exists only in English.
    platform::ui::MsgBox(QStringLiteral("Version 00.04.00.00.02"), platform::ui::Buttons::OK,
                         platform::ui::Icon::Information, QStringLiteral("Version"));
}

void ProjectSheetFrm::addNodes(const QString& name) {
    // Projects hang under the first top-level item; without a root, nothing is added.
    QTreeWidgetItem* root = ProjectSheetTree->topLevelItem(0);
    if (!root) return;
    auto* project = new QTreeWidgetItem(root, {name});
    project->setIcon(0, picture(this, Picture::Project));
    const std::pair<const QString*, Picture> pages[] = {
        {&g_RefCurveTitle, Picture::RefCurve},
        {&g_EditDataTitle, Picture::EditData},
        {&g_MeasureCurveTitle, Picture::MeasureCurve}};
    for (const auto& [title, image] : pages) {
        auto* page = new QTreeWidgetItem(project, {*title});
        page->setIcon(0, picture(this, image));
    }
    root->setExpanded(true);
    project->setExpanded(true);
}

QString ProjectSheetFrm::AddProjectNodes(const QString& name) {
    // An empty string means success, and any other text is the failure message.
    if (ProjectSheetTree->topLevelItemCount() == 0)
        return QStringLiteral("The project tree has no root.");
    addNodes(name);
    return {};
}

QString ProjectSheetFrm::SetNodeText(int index, const QString& text) {
    QTreeWidgetItem* node = Node(index);
    if (!node) return QStringLiteral("The project tree has no node %1.").arg(index);
    node->setText(0, text);
    return {};
}

void ProjectSheetFrm::RemoveNode(int index) {
    QTreeWidgetItem* node = Node(index);
    // The root is never removed. Deleting a project node also deletes its page nodes, and every
    // later index drops by the count removed.
    if (!node || !node->parent()) return;
    delete node;
}

int ProjectSheetFrm::SelectedNodeIndex() const {
    const QTreeWidgetItem* current = ProjectSheetTree->currentItem();
    // A current item that is not selected counts as no selection and gives 0.
    if (!current || !current->isSelected()) return 0;
    const std::vector<QTreeWidgetItem*> all = nodes(ProjectSheetTree);
    const auto it = std::find(all.begin(), all.end(), current);
    // Adding 1 turns the vector position into the tree's 1-based index.
    return it == all.end() ? 0 : static_cast<int>(it - all.begin()) + 1;
}

void ProjectSheetFrm::SelectNode(int index) {
    if (QTreeWidgetItem* node = Node(index)) ProjectSheetTree->setCurrentItem(node);
}

QTreeWidgetItem* ProjectSheetFrm::Node(int index) const {
    const std::vector<QTreeWidgetItem*> all = nodes(ProjectSheetTree);
    // Index 0, a negative index or one past the last node gives nullptr.
    return index >= 1 && index <= static_cast<int>(all.size()) ? all[index - 1] : nullptr;
}

int ProjectSheetFrm::NodeCount() const {
    // The count includes the root, so an empty tree gives 0 and a tree holding only the root gives
    // 1.
    return static_cast<int>(nodes(ProjectSheetTree).size());
}
