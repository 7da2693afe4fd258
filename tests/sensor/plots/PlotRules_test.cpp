#include "sensor/plots/PageLayout.h"
#include "sensor/plots/PlotNavigation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kLabelHeight = 12;

TEST(PageLayout, TimePlotsFillTheirCanvasesButForLabelsAndBar) {
    const MeasurePageLayout l = ArrangeMeasurePage(683, 440, kLabelHeight);
    EXPECT_EQ(l.ValueCanvas, QRect(83, 10, 600, 200));
    EXPECT_EQ(l.MeasCanvas, QRect(83, 210, 600, 200));
    // 40 pixels for the value labels, 15 for the bar beside the plot; 10 above, the time labels
    // and 2 pixels below.
    EXPECT_EQ(l.ValuePlot, QRect(40, 10, 545, 176));
    EXPECT_EQ(l.MeasPlot, l.ValuePlot);
    EXPECT_EQ(l.Step, 7);  // whole pixels per minor step: 545 / 60 and 176 / 25 rounded down
    EXPECT_EQ(l.ValueBar, QRect(585, 10, 15, 176));
    EXPECT_EQ(l.Strip, QRect(83, 413, 600, 24));
    // Every size, not only whole multiples of the 60 × 25 steps, leaves no canvas unused.
    for (const auto& [sw, sh] : {std::pair{941, 580}, {1517, 842}, {400, 260}}) {
        const MeasurePageLayout m = ArrangeMeasurePage(sw, sh, kLabelHeight);
        EXPECT_EQ(m.ValueBar.right() + 1, m.ValueCanvas.width()) << sw;
        EXPECT_EQ(m.ValuePlot.bottom() + 1 + 2 + kLabelHeight, m.ValueCanvas.height()) << sh;
    }
    // Too small: the plots keep one pixel per minor step.
    const MeasurePageLayout tiny = ArrangeMeasurePage(190, 120, kLabelHeight);
    EXPECT_EQ(tiny.Step, 1);
    EXPECT_EQ(tiny.ValuePlot.size(), QSize(60, 25));
    // A window smaller than the control column gives canvases no control can take.
    EXPECT_FALSE(Placeable(ArrangeMeasurePage(50, 20, kLabelHeight).ValueCanvas));
}

TEST(PageLayout, ReferencePictureFillsItsCanvasButForItsLabels) {
    const RefPageLayout l = ArrangeRefPage(500, 300, kLabelHeight);
    EXPECT_EQ(l.Canvas, QRect(83, 10, 407, 280));
    // 30 pixels for the Y labels, 16 for half the last X label; the X labels under it.
    EXPECT_EQ(l.Plot, QRect(30, 10, 361, 256));
    EXPECT_EQ(ArrangeRefPage(90, 30, kLabelHeight).Plot.size(), QSize(50, 50));
}

// At their least areas the pages' plots keep two pixels a step, and every picture, bar and strip
// stays within what holds it.
TEST(PageLayout, AtTheLeastAreasThePlotsKeepTwoPixelsAStepWithinTheirCanvases) {
    const QSize least = LeastMeasureArea(kLabelHeight);
    const MeasurePageLayout m =
        ArrangeMeasurePage(least.width() + ControlColumnWidth, least.height(), kLabelHeight);
    EXPECT_EQ(m.Step, 2);
    for (const QRect& canvas : {m.ValueCanvas, m.MeasCanvas}) {
        const QRect inCanvas(QPoint(0, 0), canvas.size());
        EXPECT_TRUE(inCanvas.contains(m.ValuePlot.adjusted(0, 0, 0, 2 + kLabelHeight)));
        EXPECT_TRUE(inCanvas.contains(m.ValueBar));
    }
    EXPECT_FALSE(m.Strip.intersects(m.MeasCanvas));
    EXPECT_LE(m.Strip.bottom(), least.height());

    const QSize leastRef = LeastRefArea(kLabelHeight);
    const RefPageLayout r =
        ArrangeRefPage(leastRef.width() + ControlColumnWidth, leastRef.height(), kLabelHeight);
    EXPECT_GE(r.Plot.width(), 100);
    EXPECT_GE(r.Plot.height(), 100);
    EXPECT_TRUE(
        QRect(QPoint(0, 0), r.Canvas.size()).contains(r.Plot.adjusted(0, 0, 0, 2 + kLabelHeight)));
    EXPECT_LE(r.Canvas.right() - ControlColumnWidth, leastRef.width());
}

std::vector<int> zoomSequence(int points, std::optional<int> (*zoom)(int)) {
    std::vector<int> seen;
    while (const std::optional<int> next = zoom(points)) {
        seen.push_back(*next);
        points = *next;
        if (seen.size() > 30) break;
    }
    return seen;
}

TEST(PlotNavigation, HorizontalZoomStepsAndLimits) {
    EXPECT_EQ(zoomSequence(61, ZoomInPoints), (std::vector<int>{31, 16, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(zoomSequence(2, ZoomOutPoints),
              (std::vector<int>{3, 4, 5, 6, 7, 16, 31, 61, 121, 241, 481, 961, 1921, 3841}));
    // 10 points per screen lies between the steps and stays.
    EXPECT_EQ(ZoomInPoints(10), 10);
    EXPECT_EQ(ZoomOutPoints(10), 10);
    EXPECT_EQ(ZoomInPoints(18), 9);   // 8.5 rounds to 8
    EXPECT_EQ(ZoomInPoints(20), 11);  // 9.5 rounds to 10

    WaveView v;
    v.FirstVisible = 100;
    v.Period = 0.5;
    v.ViewStart = 50;
    SetPointsPerScreen(v, 31);
    EXPECT_EQ(v.LastVisible, 130);
    EXPECT_DOUBLE_EQ(v.ViewEnd, 65);
    EXPECT_DOUBLE_EQ(v.ViewStart, 50);
}

TEST(PlotNavigation, VerticalZoomAndScroll) {
    EXPECT_EQ(ZoomInVertical(256), 512);
    EXPECT_EQ(ZoomInVertical(512), std::nullopt);
    EXPECT_EQ(ZoomOutVertical(1), std::nullopt);
    EXPECT_EQ(ZoomOutVertical(4), 2);

    WaveView v;
    v.VZoom = 1;
    const std::pair<int, std::pair<double, double>> cases[] = {
        {50, {0, 10}}, {25, {5, 15}}, {0, {10, 20}}};
    for (const auto& [position, band] : cases) {
        ASSERT_TRUE(ScrollVertical(v, position, 50, 0, 10));
        EXPECT_DOUBLE_EQ(v.ValueBottom, band.first) << position;
        EXPECT_DOUBLE_EQ(v.ValueTop, band.second) << position;
    }
    v.VZoom = 2;
    ASSERT_TRUE(ScrollVertical(v, 100, 100, 0, 10));
    EXPECT_DOUBLE_EQ(v.ValueTop, 5);
    // Without a recorded spread or a bar there is nothing to scroll.
    EXPECT_FALSE(ScrollVertical(v, 10, 50, 3, 3));
    EXPECT_FALSE(ScrollVertical(v, 0, 0, 0, 10));
    EXPECT_DOUBLE_EQ(v.ValueTop, 5);
}

TEST(PlotNavigation, TimeBarCoversLongRecordingsInSteps) {
    EXPECT_EQ(FirstVisibleForTimeBar(500, 32768, 32768), 500);
    EXPECT_EQ(FirstVisibleForTimeBar(16384, 40000, 40000), 32768);
    EXPECT_EQ(FirstVisibleForTimeBar(19999, 40000, 40000), 39998);
    EXPECT_EQ(FirstVisibleForTimeBar(30840, 524288, 524288), 30840 * 17);
    WaveView v;
    v.PointsPerScreen = 61;
    v.Period = 2;
    ShowFrom(v, 10);
    EXPECT_EQ(v.LastVisible, 70);
    EXPECT_DOUBLE_EQ(v.ViewStart, 20);
    EXPECT_DOUBLE_EQ(v.ViewEnd, 140);
}

TEST(PlotNavigation, CursorReadsTimeAndValueAndKeepsItsLabelsInside) {
    WaveView v;
    v.ViewStart = 0;
    v.ViewEnd = 60;
    v.ValueTop = 10;
    v.ValueBottom = 0;
    const CursorReadout middle = ReadCursor(v, QStringLiteral("kg"), 150, 40, 300, 200);
    EXPECT_EQ(middle.Time, QStringLiteral("30.0s"));
    EXPECT_EQ(middle.Value, QStringLiteral("10.0kg"));
    EXPECT_EQ(middle.Left, 165);
    EXPECT_EQ(middle.TimeTop, 60);
    EXPECT_EQ(middle.ValueTop, 45);
    EXPECT_EQ(ReadCursor(v, QString(), 150, 160, 300, 200).Value, QStringLiteral("0.0"));

    const CursorReadout corner = ReadCursor(v, QStringLiteral("kg"), 250, 170, 300, 200);
    const int k = static_cast<int>(std::max(corner.Time.size(), corner.Value.size()));
    EXPECT_EQ(corner.Left, 250 - 9 * k);
    EXPECT_EQ(corner.TimeTop, 140);
    EXPECT_EQ(corner.ValueTop, 155);
}

}  // namespace
