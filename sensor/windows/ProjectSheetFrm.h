#pragma once

#include <QDockWidget>
#include <QString>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The docked project pane: a tree with the root, and for every open project its node followed by
// its three page nodes. Nodes are numbered from 1 (the root) in the order they stand.
class ProjectSheetFrm : public QDockWidget {
    Q_OBJECT

public:
    explicit ProjectSheetFrm(QWidget* parent = nullptr);

    QTreeWidget* ProjectSheetTree;
    // The project menu.
    QMenu* pop_mnu1;
    QAction* mnuNewProject;
    QAction* mnuOpenProject;
    QAction* mnuSaveProject;
    QAction* mnuSaveProjectAs;
    QAction* mnuSaveAllProjects;
    QAction* mnuCloseProject;
    QAction* mnuCloseAllProjects;
    // The root menu.
    QMenu* pop_mnu2;
    QAction* mnuPop2NewProject;
    QAction* mnuPop2OpenProject;
    QAction* mnuPop2SaveAllProjects;
    QAction* mnuPop2CloseAllProjects;

    // Builds the tree: the root alone on the first load, else the root and every open project.
    void Form_Load();
    // The root and the nodes of every open project in slot order; each project's FirstNode
    // becomes the index of its node.
    void Rebuild();
    // The pane was closed with its own close control.
    void Form_Unload();
    // Pops up the root or the project menu, by the selected node.
    void ShowProjectTreeMenu();
    void ProjectSheetTree_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    QString AddProjectNodes(const QString& name);
    QString SetNodeText(int index, const QString& text);
    void RemoveNode(int index);
    int SelectedNodeIndex() const;
    // Highlights the node at an index; an index the tree does not hold changes nothing.
    void SelectNode(int index);
    // The node at an index, or nullptr.
    QTreeWidgetItem* Node(int index) const;
    int NodeCount() const;
    // The menu the last right press popped up, for tests.
    QMenu* LastMenu() const { return lastMenu_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addNodes(const QString& name);
    QMenu* lastMenu_ = nullptr;
};
