#pragma once

#include <QWidget>

// The project-tree pane, docked at the main window's side. An empty pane until the tree is built.
class BrowserFrm : public QWidget {
    Q_OBJECT

public:
    explicit BrowserFrm(QWidget* parent = nullptr) : QWidget(parent) {}

    // Rebuilds the project tree from the project; nothing to rebuild until the tree is built.
    void tsktreeview_gene() {}
};
