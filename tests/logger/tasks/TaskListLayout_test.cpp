// Where the task list window puts its tabs, buttons and list, from wide to narrow windows.

#include "logger/tasks/TaskListLayout.h"

#include <gtest/gtest.h>

namespace {

// Four tabs, Add, Insert, Delete and Edit of one width, Up and Down as a pair, Configure.
TaskListLayoutInput Input(QSize window, int buttonWidth = 80) {
    TaskListLayoutInput in;
    in.window = window;
    in.tabs = QSize(300, 26);
    for (int i = 0; i < 4; ++i)
        in.buttons.emplace_back(buttonWidth, 39);
    in.buttons.emplace_back(60, 39);
    in.buttons.emplace_back(70, 39);
    in.buttons.emplace_back(95, 39);
    in.groups = {0, 1, 2, 3, 4, 4, 5};
    return in;
}

int Rows(const TaskListLayout& layout) {
    std::vector<int> tops;
    for (const QRect& b : layout.buttons)
        if (std::find(tops.begin(), tops.end(), b.top()) == tops.end()) tops.push_back(b.top());
    return static_cast<int>(tops.size());
}

TEST(TaskListLayout, EveryButtonKeepsItsSizeAndStaysInsideWhateverTheWidth) {
    struct Case {
        QSize window;
        int rows;  // of buttons
        bool besideTabs;
    };
    const Case cases[] = {
        {{1339, 657}, 1, true},  // maximised: one row beside the tabs
        {{800, 500}, 2, true},   // Configure goes below
        {{480, 500}, 3, true},   // Add beside the tabs, the rest below
        {{380, 500}, 2, false},  // the tabs alone in their row
        {{200, 600}, 4, false},  // narrower than the tabs: they scroll
    };
    for (const Case& c : cases) {
        const TaskListLayoutInput in = Input(c.window);
        const TaskListLayout layout = LayOutTaskList(in);
        const QRect window(QPoint(0, 0), c.window);
        ASSERT_EQ(layout.buttons.size(), in.buttons.size());
        EXPECT_EQ(Rows(layout), c.rows) << c.window.width();
        std::vector<QRect> placed = {layout.list, layout.tabs};
        for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
            const QRect button = layout.buttons[i].translated(layout.buttonFrame.topLeft());
            EXPECT_EQ(button.size(), in.buttons[i]) << c.window.width() << " button " << i;
            EXPECT_TRUE(layout.strip.contains(button)) << c.window.width() << " button " << i;
            for (const QRect& other : placed)
                EXPECT_FALSE(button.intersects(other)) << c.window.width() << " button " << i;
            placed.push_back(button);
        }
        EXPECT_TRUE(window.contains(layout.strip));
        EXPECT_TRUE(layout.strip.contains(layout.tabs)) << c.window.width();
        EXPECT_FALSE(layout.tabs.intersects(layout.list));
        EXPECT_GT(layout.list.height(), 100) << c.window.width();
        const QRect first = layout.buttons.front().translated(layout.buttonFrame.topLeft());
        EXPECT_EQ(first.top() == layout.tabs.top(), c.besideTabs) << c.window.width();
        // Configure keeps the right end of its row; Up and Down share a row.
        const QRect configure = layout.buttons.back().translated(layout.buttonFrame.topLeft());
        EXPECT_EQ(configure.right(), layout.strip.right() - in.padding) << c.window.width();
        EXPECT_EQ(layout.buttons[4].top(), layout.buttons[5].top()) << c.window.width();
    }
}

TEST(TaskListLayout, TheListTakesTheHeightTheTabsAndButtonsLeave) {
    const TaskListLayout layout = LayOutTaskList(Input({1000, 600}));
    EXPECT_EQ(layout.list.top(), layout.strip.top() + 3);
    EXPECT_EQ(layout.tabs.top(), layout.list.bottom() + 1);
    EXPECT_EQ(layout.buttonFrame.bottom(), layout.strip.bottom() - 3);
}

TEST(TaskListLayout, TheLeastSizeHoldsTheWidestButtonsAndSomeOfTheList) {
    // Captions of another language make the buttons wider, and the window's least size with them.
    for (int buttonWidth : {80, 140}) {
        const TaskListLayoutInput in = Input({100, 100}, buttonWidth);
        const QSize least = TaskListMinimumSize(in);
        TaskListLayoutInput fitted = in;
        fitted.window = least;
        const TaskListLayout layout = LayOutTaskList(fitted);
        for (std::size_t i = 0; i < layout.buttons.size(); ++i)
            EXPECT_TRUE(
                layout.strip.contains(layout.buttons[i].translated(layout.buttonFrame.topLeft())))
                << buttonWidth << " button " << i;
        EXPECT_GE(layout.list.height(), 80) << buttonWidth;
        EXPECT_LT(least.width(), in.tabs.width()) << buttonWidth;
    }
}

}  // namespace
