#include "logger/tasks/TaskListLayout.h"

#include <algorithm>

namespace {

// A list lower than this shows no more than its header and a row or two.
constexpr int LeastListHeight = 80;

struct Flow {
    std::vector<QRect> buttons;  // in the strip's inner coordinates
    int height = 0;              // of the tab row and the button rows together
};

// The width of button i and the buttons after it in its group, with the spacing between them.
int GroupWidth(const TaskListLayoutInput& in, std::size_t i) {
    int width = in.buttons[i].width();
    for (std::size_t j = i + 1; j < in.buttons.size() && in.groups[j] == in.groups[i]; ++j)
        width += in.spacing + in.buttons[j].width();
    return width;
}

// The buttons in rows of a given width: the first row starts beside the tabs, the others span
// the whole width. A group that does not fit where it would start goes to the next row whole;
// Configure, the last, is pushed to the right end of its row.
Flow FlowButtons(const TaskListLayoutInput& in, int width) {
    Flow flow;
    const int tabsWidth = std::min(in.tabs.width(), width);
    int rowTop = 0;
    int rowHeight = in.tabs.height();
    int x = tabsWidth + in.spacing;
    for (std::size_t i = 0; i < in.buttons.size(); ++i) {
        const QSize size = in.buttons[i];
        const bool startsGroup = i == 0 || in.groups[i] != in.groups[i - 1];
        const int needs = startsGroup ? GroupWidth(in, i) : size.width();
        if (x > 0 && x + needs > width) {
            rowTop += rowHeight + in.spacing;
            rowHeight = 0;
            x = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        const bool last = i + 1 == in.buttons.size();
        const int left = last ? std::max(x, width - size.width()) : x;
        flow.buttons.emplace_back(QPoint(left, rowTop), size);
        x = left + size.width() + in.spacing;
    }
    flow.height = rowTop + rowHeight;
    return flow;
}

// The widest thing that cannot shrink: a button, or a group of buttons.
int WidestPart(const TaskListLayoutInput& in) {
    int widest = 0;
    for (std::size_t i = 0; i < in.buttons.size(); ++i)
        widest = std::max(widest, GroupWidth(in, i));
    return widest;
}

}  // namespace
TaskListLayout LayOutTaskList(const TaskListLayoutInput& in) {
    TaskListLayout layout;
    layout.strip = QRect(in.margin, in.margin, std::max(0, in.window.width() - 2 * in.margin),
                         std::max(0, in.window.height() - 2 * in.margin));
    const QRect inner = layout.strip.adjusted(in.padding, in.padding, -in.padding, -in.padding);
    const Flow flow = FlowButtons(in, inner.width());

    const int listHeight = std::max(0, inner.height() - flow.height);
    layout.list = QRect(inner.left(), inner.top(), inner.width(), listHeight);
    const int rowsTop = layout.list.bottom() + 1;
    layout.tabs =
        QRect(inner.left(), rowsTop, std::min(in.tabs.width(), inner.width()), in.tabs.height());

    QRect frame;
    for (const QRect& button : flow.buttons)
        frame |= button.translated(inner.left(), rowsTop);
    layout.buttonFrame = frame;
    for (const QRect& button : flow.buttons)
        layout.buttons.push_back(
            button.translated(inner.left() - frame.left(), rowsTop - frame.top()));
    return layout;
}

QSize TaskListMinimumSize(const TaskListLayoutInput& in) {
    const int frame = 2 * (in.margin + in.padding);
    const int width = WidestPart(in);
    return {width + frame, FlowButtons(in, width).height + LeastListHeight + frame};
}
