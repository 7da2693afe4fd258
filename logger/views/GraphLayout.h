#pragma once

// Where a graph window puts its parts, in pixels, for a window of a given size: the plot picture
// at the top left with its scroll bars under it and beside it, and the column of tools (zoom
// buttons, settings, the Refresh and FitZoom boxes, the cursor readings) at the right edge. The
// tools never cover the plot: where the window is too low for one column they go on in a second
// one, and the plot takes what width is left. No widget here.

#include <QRect>
#include <QSize>

#include <vector>

struct GraphLayoutInput {
    QSize window;
    std::vector<QSize> tools;  // the tools' natural sizes, top to bottom
    int barExtent = 16;        // the scroll bars' thickness
    int margin = 10;           // from the window's top and left edges to the picture
    int spacing = 4;           // between tools, and between the parts
};

struct GraphLayout {
    QRect picture;
    QRect horizontalBar;
    QRect verticalBar;
    // The arrow buttons on the bars' ends.
    QRect upButton;
    QRect downButton;
    QRect leftButton;
    QRect rightButton;
    // The frame holding the tools, and each tool inside it.
    QRect toolFrame;
    std::vector<QRect> tools;
};

GraphLayout LayOutGraph(const GraphLayoutInput& in);

// The smallest window that shows every tool whole beside a plot that still reads; its width is
// the least for the window's height, as a lower window needs more columns of tools.
QSize GraphMinimumSize(const GraphLayoutInput& in);
