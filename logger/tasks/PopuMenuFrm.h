#pragma once

#include <QPoint>
#include <QWidget>

#include <array>
#include <cstdint>

class QAction;
class QMenu;

// The hidden window that holds the popup menus: one per task kind whose "View" submenu chooses the
// columns of that kind's task list, the message pane's clear and copy, and the project tree's
// Refresh. It is loaded the first time one of its menus is used. The menu captions are in the
// chosen language.
class PopuMenuFrm : public QWidget {
    Q_OBJECT

public:
    // The window, loaded on first use.
    static PopuMenuFrm& Instance();
    // The window while it is loaded, else null.
    static PopuMenuFrm* Loaded();
    // Unloads it (shut-down); the next use loads it again.
    static void Unload();
    // The menus' captions in the chosen language.
    void SetPopupCaptions();

    // Opens a kind's column menu at a point, its check marks showing the columns shown now.
    void PopupTaskList(std::int16_t kind, const QPoint& at);
    // A column item's click: the column of CurrentKind shown or hidden as its check mark says.
    void ColumnItem_Click(std::int16_t kind, int column);

    QMenu* PopupAutoTskListView;
    QMenu* PopupManualTskListView;
    QMenu* PopupExtTskListView;
    QMenu* PopupTimerTskListView;
    // The seven column items of each kind, for columns 1 to 7.
    std::array<std::array<QAction*, 7>, 4> ColumnItems{};
    QMenu* PopupMsgText;
    QAction* clear;
    QAction* copy;
    // Over the project pane's trees.
    QMenu* PopupTskTreeView;
    QAction* Refresh;

private:
    PopuMenuFrm();
    QMenu* kindMenu(std::int16_t kind) const;
};
