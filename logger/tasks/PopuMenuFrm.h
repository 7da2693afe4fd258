#pragma once

#include <QWidget>

class QAction;
class QMenu;

// The hidden window that holds the popup menus. It is loaded the first time one of its menus is
// used, and loading it empties the MessageLog. Until the task list is built it holds only the
// message pane's menu.
class PopuMenuFrm : public QWidget {
    Q_OBJECT

public:
    // The window, loaded on first use.
    static PopuMenuFrm& Instance();
    // Unloads it (shut-down); the next use loads it again.
    static void Unload();

    QMenu* PopupMsgText;
    QAction* clear;
    QAction* copy;
    // Over the project pane's trees.
    QMenu* PopupTskTreeView;
    QAction* Refresh;

private:
    PopuMenuFrm();
    void Form_Load();
};
