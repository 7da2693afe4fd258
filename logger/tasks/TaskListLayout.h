#pragma once

// Where the task list window puts its parts, in pixels, for a window of a given size. The tab row
// runs along the bottom of the strip under the list; the command buttons stand beside the tabs
// and, where the row has no room for them, go on in rows below it, so no button is ever narrower
// than its caption or hidden; buttons of one group (Up and Down) change rows together, and
// Configure keeps the right end of its row. Tabs wider than the strip scroll. The list takes what
// is left above. No widget here.

#include <QRect>
#include <QSize>

#include <vector>

struct TaskListLayoutInput {
    QSize window;
    QSize tabs;                  // the tab row, all tabs together
    std::vector<QSize> buttons;  // each button's natural size, Configure last
    std::vector<int> groups;     // each button's group: a group changes rows as a whole
    int margin = 7;              // from the window's edges to the strip
    int padding = 3;             // from the strip's edges to the list, tabs and buttons
    int spacing = 4;             // between buttons, and between the tabs and the buttons
};

struct TaskListLayout {
    QRect strip;
    QRect list;
    QRect tabs;
    // The frame holding the buttons, and each button inside it.
    QRect buttonFrame;
    std::vector<QRect> buttons;
};

TaskListLayout LayOutTaskList(const TaskListLayoutInput& in);

// The smallest window in which every button and tab shows whole and the list keeps a few rows.
QSize TaskListMinimumSize(const TaskListLayoutInput& in);
