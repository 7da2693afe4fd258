// Where a graph window puts its plot, scroll bars and tools, from a maximised window to a narrow
// tile and a low strip.

#include "logger/views/GraphLayout.h"

#include <gtest/gtest.h>

namespace {

// Six 40 x 40 buttons, the Refresh and FitZoom boxes and the two cursor readings.
GraphLayoutInput Input(QSize window) {
    GraphLayoutInput in;
    in.window = window;
    // The tools are pushed in the order that layout.tools is later checked against by index, so
    // each tool's expected size is the entry at the same position here.
    in.barExtent = 14;
    for (int i = 0; i < 6; ++i)
        in.tools.emplace_back(40, 40);
    in.tools.emplace_back(44, 34);
    in.tools.emplace_back(47, 34);
    in.tools.emplace_back(35, 14);
    in.tools.emplace_back(35, 14);
    return in;
}

// For each window, counts the distinct left edges of the six 40-wide buttons to learn how many
// columns the tools were stacked in. Only those buttons count, so the wider boxes and the readings
// add no column.
TEST(GraphLayout, ThePlotIsNeverUnderItsToolsAndEveryToolStaysWhole) {
    struct Case {
        QSize window;
        int columns;  // of tools
    };
    // The cases run from a maximised window, through a narrow tall tile, down to two ever lower
    // strips. As the height drops, the buttons spread from one column to two and then three.
    const Case cases[] = {{{1323, 710}, 1}, {{243, 454}, 1}, {{700, 220}, 2}, {{700, 130}, 3}};
    for (const Case& c : cases) {
        const GraphLayoutInput in = Input(c.window);
        const GraphLayout layout = LayOutGraph(in);
        const QRect window(QPoint(0, 0), c.window);
        const std::vector<QRect> parts = {layout.picture, layout.horizontalBar, layout.verticalBar};
        EXPECT_TRUE(window.contains(layout.toolFrame)) << c.window.width();
        std::vector<int> lefts;
        for (std::size_t i = 0; i < layout.tools.size(); ++i) {
            // Tool rectangles are held relative to the tool frame, so each is moved by the frame's
            // top-left corner before it is checked against the frame and the other tools.
            const QRect tool = layout.tools[i].translated(layout.toolFrame.topLeft());
            EXPECT_EQ(tool.size(), in.tools[i]) << c.window.width() << " tool " << i;
            EXPECT_TRUE(layout.toolFrame.contains(tool)) << c.window.width() << " tool " << i;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(
                    tool.intersects(layout.tools[j].translated(layout.toolFrame.topLeft())))
                    << c.window.width() << " tools " << j << " and " << i;
            // A left edge is recorded once, and only for a 40-wide button. For example, six
            // buttons at lefts 0, 44, 0, 44, 0, 44 give two columns.
            if (std::find(lefts.begin(), lefts.end(), layout.tools[i].left()) == lefts.end() &&
                in.tools[i].width() == 40)
                lefts.push_back(layout.tools[i].left());
        }
        EXPECT_EQ(static_cast<int>(lefts.size()), c.columns) << c.window.width();
        for (const QRect& part : parts) {
            EXPECT_TRUE(window.contains(part)) << c.window.width();
            EXPECT_FALSE(part.intersects(layout.toolFrame)) << c.window.width();
        }
        // The bars lie along the plot's lower and right edges.
        EXPECT_EQ(layout.horizontalBar.top(), layout.picture.bottom() + 1);
        EXPECT_EQ(layout.horizontalBar.width(), layout.picture.width());
        // QRect's right() and bottom() are the last pixel inside, one less than left plus width,
        // so an adjacent bar starts at right() + 1.
        EXPECT_EQ(layout.verticalBar.left(), layout.picture.right() + 1);
        EXPECT_EQ(layout.verticalBar.height(), layout.picture.height());
    }
}

// In a 1000 x 600 window, the plot starts 10 pixels in from the top-left corner. The tool frame
// ends with four spare columns at the right: 995 is its last pixel. Four spare columns also
// separate the vertical bar from the tools, and four spare rows lie below the horizontal bar.
TEST(GraphLayout, ThePlotTakesTheRoomTheToolsLeave) {
    const GraphLayout layout = LayOutGraph(Input({1000, 600}));
    EXPECT_EQ(layout.picture.topLeft(), QPoint(10, 10));
    EXPECT_EQ(layout.toolFrame.right(), 1000 - 4 - 1);
    EXPECT_EQ(layout.verticalBar.right() + 4 + 1, layout.toolFrame.left());
    EXPECT_EQ(layout.horizontalBar.bottom(), 600 - 4 - 1);
}

// At a width of 100 and each height, the least size is taken. expandedTo keeps the larger of it
// and the asked height, so the least width is tried at each height while the plot still has at
// least 160 x 100 pixels.
TEST(GraphLayout, TheLeastSizeKeepsAPlotThatReadsBesideEveryTool) {
    for (int height : {120, 300, 700}) {
        GraphLayoutInput in = Input({100, height});
        const QSize least = GraphMinimumSize(in);
        in.window = least.expandedTo(QSize(0, height));
        const GraphLayout layout = LayOutGraph(in);
        EXPECT_GE(layout.picture.width(), 160) << height;
        EXPECT_GE(layout.picture.height(), 100) << height;
        EXPECT_TRUE(QRect(QPoint(0, 0), in.window).contains(layout.toolFrame)) << height;
    }
}

// A window smaller than its parts, as one maximised in a small area is until the area scrolls to
// it: its parts may pass its edges, but none lies over another, and each bar keeps both its arrow
// buttons apart.
TEST(GraphLayout, AWindowSmallerThanItsPartsLaysNoPartOverAnother) {
    // Every window here is below the least size, down to 0 x 0, where parts must spill past the
    // edges.
    for (const QSize window : {QSize(250, 110), QSize(411, 148), QSize(120, 60), QSize(0, 0)}) {
        const GraphLayoutInput in = Input(window);
        const GraphLayout layout = LayOutGraph(in);
        const auto at = [&] {
            return testing::Message() << window.width() << "x" << window.height();
        };
        // The bars themselves are left out of the pairwise check because they contain their arrow
        // buttons. They are tested on their own against the plot and the tool frame.
        std::vector<QRect> parts = {layout.picture, layout.upButton, layout.downButton,
                                    layout.leftButton, layout.rightButton};
        for (const QRect& tool : layout.tools)
            parts.push_back(tool.translated(layout.toolFrame.topLeft()));
        for (std::size_t i = 0; i < parts.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(parts[i].intersects(parts[j])) << at() << " parts " << j << ", " << i;
        for (const QRect& bar : {layout.horizontalBar, layout.verticalBar}) {
            EXPECT_FALSE(bar.intersects(layout.toolFrame)) << at();
            EXPECT_FALSE(bar.intersects(layout.picture)) << at();
        }
        EXPECT_TRUE(layout.horizontalBar.contains(layout.leftButton)) << at();
        EXPECT_TRUE(layout.horizontalBar.contains(layout.rightButton)) << at();
        EXPECT_TRUE(layout.verticalBar.contains(layout.upButton)) << at();
        EXPECT_TRUE(layout.verticalBar.contains(layout.downButton)) << at();
        for (std::size_t i = 0; i < layout.tools.size(); ++i)
            EXPECT_EQ(layout.tools[i].size(), in.tools[i]) << at() << " tool " << i;
    }
}

}  // namespace
