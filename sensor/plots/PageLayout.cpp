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

// The largest step at which steps × step fits in room, at least 1.
int stepFor(int roomX, int stepsX, int roomY, int stepsY) {
    const int a = roomX / stepsX;
    const int b = roomY / stepsY;
    // Rounded down, also below zero.
    const int fa = roomX < 0 && roomX % stepsX ? a - 1 : a;
    const int fb = roomY < 0 && roomY % stepsY ? b - 1 : b;
    return fa >= 1 && fb >= 1 ? std::min(fa, fb) : 1;
}

}  // namespace

MeasurePageLayout ArrangeMeasurePage(int sw, int sh, int border) {
    MeasurePageLayout l;
    const int canvasHeight = (sh - 40) / 2;
    const int canvasWidth = sw - ControlColumnWidth;
    l.ValueCanvas = QRect(ControlColumnWidth, kCanvasTop, canvasWidth, canvasHeight);
    l.MeasCanvas = QRect(ControlColumnWidth, kCanvasTop + canvasHeight, canvasWidth, canvasHeight);
    const int innerWidth = canvasWidth - 2 * border;
    const int innerHeight = canvasHeight - 2 * border;
    l.Step = stepFor(innerWidth - 55, 60, innerHeight - 20, 25);
    l.ValuePlot = QRect(kPlotLeft, kPlotTop, 60 * l.Step, 25 * l.Step);
    l.MeasPlot = l.ValuePlot;
    l.Strip = QRect(ControlColumnWidth, sh - kStripFromFoot, canvasWidth, kStripHeight);
    l.ValueBar = QRect(l.ValuePlot.left() + l.ValuePlot.width() - 1, l.ValuePlot.top(), kBarWidth,
                       l.ValuePlot.height());
    l.MeasBar = l.ValueBar;
    return l;
}

RefPageLayout ArrangeRefPage(int sw, int sh, int border) {
    RefPageLayout l;
    l.Canvas = QRect(ControlColumnWidth, kCanvasTop, sw - ControlColumnWidth - 10, sh - 20);
    const int innerWidth = l.Canvas.width() - 2 * border;
    const int innerHeight = l.Canvas.height() - 2 * border;
    l.Step = stepFor(innerWidth - 30, 50, innerHeight - 20, 50);
    l.Plot = QRect(kRefPlotLeft, kPlotTop, 50 * l.Step, 50 * l.Step);
    return l;
}
