#include "sensor/windows/ProjectSheetFrm.h"

#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorWindows.h"

#include <QCloseEvent>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

// The nodes in the order they stand: each node, then its children.
void collect(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out) {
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

}  // namespace

ProjectSheetFrm::ProjectSheetFrm(QWidget* parent)
    : QDockWidget(parent), ProjectSheetTree(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("ProjectSheet"));
    ProjectSheetTree->setHeaderHidden(true);
    setWidget(ProjectSheetTree);
    connect(ProjectSheetTree, &QTreeWidget::itemDoubleClicked, this, [] { ActivateNodeProject(); });
}

void ProjectSheetFrm::Form_Load() {
    if (!g_ProjectSheetFirstLoad) return Rebuild();
    ProjectSheetTree->clear();
    new QTreeWidgetItem(ProjectSheetTree, {g_ProjectGroupText});
}

void ProjectSheetFrm::Rebuild() {
    ProjectSheetTree->clear();
    auto* root = new QTreeWidgetItem(ProjectSheetTree, {g_ProjectGroupText});
    root->setExpanded(true);
    std::vector<int> used;
    for (int slot = 0; slot < MaxProjects; ++slot)
        if (g_ProjectUsed[slot]) used.push_back(slot);
    std::sort(used.begin(), used.end(),
              [](int a, int b) { return g_ProjInfo[a].FirstNode < g_ProjInfo[b].FirstNode; });
    for (int slot : used)
        addNodes(g_ProjInfo[slot].Name);
}

void ProjectSheetFrm::Form_Unload() {
    ProjectSheetTree->clear();
    g_ShowProjectWindow = false;
    g_ProjectSheetFirstLoad = false;
    Windows().RefreshMenuState();
}

void ProjectSheetFrm::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QDockWidget::closeEvent(event);
}

void ProjectSheetFrm::addNodes(const QString& name) {
    QTreeWidgetItem* root = ProjectSheetTree->topLevelItem(0);
    if (!root) return;
    auto* project = new QTreeWidgetItem(root, {name});
    for (const QString* title : {&g_RefCurveTitle, &g_EditDataTitle, &g_MeasureCurveTitle})
        new QTreeWidgetItem(project, {*title});
    project->setExpanded(true);
}

QString ProjectSheetFrm::AddProjectNodes(const QString& name) {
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
    if (!node || !node->parent()) return;
    delete node;
}

int ProjectSheetFrm::SelectedNodeIndex() const {
    const QTreeWidgetItem* current = ProjectSheetTree->currentItem();
    if (!current) return 0;
    const std::vector<QTreeWidgetItem*> all = nodes(ProjectSheetTree);
    const auto it = std::find(all.begin(), all.end(), current);
    return it == all.end() ? 0 : static_cast<int>(it - all.begin()) + 1;
}

QTreeWidgetItem* ProjectSheetFrm::Node(int index) const {
    const std::vector<QTreeWidgetItem*> all = nodes(ProjectSheetTree);
    return index >= 1 && index <= static_cast<int>(all.size()) ? all[index - 1] : nullptr;
}

int ProjectSheetFrm::NodeCount() const {
    return static_cast<int>(nodes(ProjectSheetTree).size());
}
