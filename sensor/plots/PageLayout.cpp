#include "sensor/plots/PageLayout.h"

#include <algorithm>

namespace {

constexpr int kCanvasTop = 10;
constexpr int kPlotLeft = 40;
constexpr int kPlotTop = 10;
constexpr int kStripHeight = 24;
constexpr int kStripFromFoot = 27;
constexpr int kBarWidth = 15;
constexpr int kRefPlotLeft = 30;
// Right of the reference picture: half the widest X label, which stands centred on the right edge.
constexpr int kRefRightRoom = 16;
// Between a plot's bottom edge and the top of the labels under it.
constexpr int kLabelGap = 2;
// The smallest plots: one pixel per minor step.
constexpr int kWaveStepsX = 60;
constexpr int kWaveStepsY = 25;
constexpr int kRefSteps = 50;
// Above and below the canvases: their top, and the time strip at the foot with its gap.
constexpr int kMeasureRoom = 40;
// Right and below the reference canvas.
constexpr int kRefCanvasRight = 10;
constexpr int kRefCanvasRoom = 20;
// The least plots: two pixels per minor step.
constexpr int kLeastStep = 2;

// Whole pixels per step, rounded down, also below zero.
int wholeSteps(int room, int steps) {
    return room < 0 && room % steps ? room / steps - 1 : room / steps;
}

}  // namespace

MeasurePageLayout ArrangeMeasurePage(int sw, int sh, int labelHeight) {
    MeasurePageLayout l;
    const int canvasHeight = (sh - kMeasureRoom) / 2;
    const int canvasWidth = sw - ControlColumnWidth;
    l.ValueCanvas = QRect(ControlColumnWidth, kCanvasTop, canvasWidth, canvasHeight);
    l.MeasCanvas = QRect(ControlColumnWidth, kCanvasTop + canvasHeight, canvasWidth, canvasHeight);
    // The bar stands right of the plot and ends at the canvas's right edge.
    const int width = canvasWidth - kPlotLeft - kBarWidth;
    const int height = canvasHeight - kPlotTop - kLabelGap - labelHeight;
    const int a = wholeSteps(width, kWaveStepsX);
    const int b = wholeSteps(height, kWaveStepsY);
    l.Step = a >= 1 && b >= 1 ? std::min(a, b) : 1;
    l.ValuePlot =
        QRect(kPlotLeft, kPlotTop, std::max(width, kWaveStepsX), std::max(height, kWaveStepsY));
    l.MeasPlot = l.ValuePlot;
    l.Strip = QRect(ControlColumnWidth, sh - kStripFromFoot, canvasWidth, kStripHeight);
    l.ValueBar = QRect(l.ValuePlot.left() + l.ValuePlot.width(), l.ValuePlot.top(), kBarWidth,
                       l.ValuePlot.height());
    l.MeasBar = l.ValueBar;
    return l;
}

RefPageLayout ArrangeRefPage(int sw, int sh, int labelHeight) {
    RefPageLayout l;
    l.Canvas = QRect(ControlColumnWidth, kCanvasTop, sw - ControlColumnWidth - kRefCanvasRight,
                     sh - kRefCanvasRoom);
    const int width = l.Canvas.width() - kRefPlotLeft - kRefRightRoom;
    const int height = l.Canvas.height() - kPlotTop - kLabelGap - labelHeight;
    l.Plot = QRect(kRefPlotLeft, kPlotTop, std::max(width, kRefSteps), std::max(height, kRefSteps));
    return l;
}

QSize LeastMeasureArea(int labelHeight) {
    const int canvasHeight = kPlotTop + kLeastStep * kWaveStepsY + kLabelGap + labelHeight;
    return QSize(kPlotLeft + kLeastStep * kWaveStepsX + kBarWidth,
                 2 * canvasHeight + kMeasureRoom + 1);
}

QSize LeastRefArea(int labelHeight) {
    return QSize(kRefCanvasRight + kRefPlotLeft + kLeastStep * kRefSteps + kRefRightRoom,
                 kRefCanvasRoom + kPlotTop + kLeastStep * kRefSteps + kLabelGap + labelHeight);
}
