#include "logger/views/GraphLayout.h"

#include <algorithm>

namespace {

// The least picture that still reads: the value labels, the unit and the legend over the plot,
// and the range's times under it, each whole.
const QSize LeastPicture(230, 120);

struct Columns {
    std::vector<QRect> tools;  // inside the frame
    QSize size;                // of the frame
};

// The tools top to bottom in columns no higher than height; a tool that does not fit under the
// one before starts the next column.
Columns StackTools(const GraphLayoutInput& in, int height) {
    int columnWidth = 0;
    for (const QSize& tool : in.tools)
        columnWidth = std::max(columnWidth, tool.width());
    Columns columns;
    int x = 0;
    int y = 0;
    for (const QSize& tool : in.tools) {
        if (y > 0 && y + tool.height() > height) {
            x += columnWidth + in.spacing;
            y = 0;
        }
        columns.tools.emplace_back(QPoint(x + (columnWidth - tool.width()) / 2, y), tool);
        columns.size = columns.size.expandedTo(QSize(x + columnWidth, y + tool.height()));
        y += tool.height() + in.spacing;
    }
    return columns;
}

int TallestTool(const GraphLayoutInput& in) {
    int tallest = 0;
    for (const QSize& tool : in.tools)
        tallest = std::max(tallest, tool.height());
    return tallest;
}

}  // namespace

GraphLayout LayOutGraph(const GraphLayoutInput& in) {
    GraphLayout layout;
    // A window lower or narrower than its parts (maximised in a small area before the area
    // scrolls to it) is laid out as if it had their room: what passes its edges is cut, but no
    // part lies over another. The bars keep room for the arrow buttons at both ends.
    const int leastBar = 2 * in.barExtent;
    const int height =
        std::max(in.window.height() - in.margin - in.spacing, leastBar + in.barExtent);
    const Columns columns = StackTools(in, height);
    const int width = std::max(in.window.width(), in.margin + leastBar + in.barExtent + in.spacing +
                                                      columns.size.width() + in.spacing);
    layout.toolFrame =
        QRect(QPoint(width - in.spacing - columns.size.width(), in.margin), columns.size);
    layout.tools = columns.tools;

    const int pictureWidth = layout.toolFrame.left() - in.spacing - in.barExtent - in.margin;
    const int pictureHeight = height - in.barExtent;
    layout.picture = QRect(in.margin, in.margin, pictureWidth, pictureHeight);
    layout.horizontalBar =
        QRect(layout.picture.left(), layout.picture.bottom() + 1, pictureWidth, in.barExtent);
    layout.verticalBar =
        QRect(layout.picture.right() + 1, layout.picture.top(), in.barExtent, pictureHeight);
    const QSize button(in.barExtent, in.barExtent);
    const QRect& h = layout.horizontalBar;
    const QRect& v = layout.verticalBar;
    layout.upButton = QRect(v.topLeft(), button);
    layout.downButton = QRect(QPoint(v.left(), v.bottom() + 1 - in.barExtent), button);
    layout.leftButton = QRect(h.topLeft(), button);
    layout.rightButton = QRect(QPoint(h.right() + 1 - in.barExtent, h.top()), button);
    return layout;
}

QSize GraphMinimumSize(const GraphLayoutInput& in) {
    const int leastHeight =
        in.margin + std::max(LeastPicture.height() + in.barExtent, TallestTool(in)) + in.spacing;
    // The tools take more columns in a lower window, so the least width is that of this height.
    const int height = std::max(in.window.height(), leastHeight);
    const int toolsWidth = StackTools(in, height - in.margin - in.spacing).size.width();
    return {in.margin + LeastPicture.width() + in.barExtent + in.spacing + toolsWidth + in.spacing,
            leastHeight};
}
