#pragma once

#include <QDockWidget>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// The docked project pane: a tree with the root, and for every open project its node followed by
// its three page nodes. Nodes are numbered from 1 (the root) in the order they stand.
class ProjectSheetFrm : public QDockWidget {
    Q_OBJECT

public:
    explicit ProjectSheetFrm(QWidget* parent = nullptr);

    QTreeWidget* ProjectSheetTree;

    // Builds the tree: the root alone on the first load, else the root and every open project.
    void Form_Load();
    // The root and the nodes of every open project, in the order of their first nodes.
    void Rebuild();
    // The pane was closed with its own close control.
    void Form_Unload();

    QString AddProjectNodes(const QString& name);
    QString SetNodeText(int index, const QString& text);
    void RemoveNode(int index);
    int SelectedNodeIndex() const;
    // The node at an index, or nullptr.
    QTreeWidgetItem* Node(int index) const;
    int NodeCount() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addNodes(const QString& name);
};
