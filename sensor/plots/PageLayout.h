#pragma once

#include <QRect>

// Where a project window's pictures stand on its measurement and reference pages. The plots are
// whole multiples of a step, so the ticks and grid of the drawing fall on whole pixels: a time
// plot is 60 × 25 steps, the reference picture 50 × 50.

// Width of the control-panel column left of the pictures.
inline constexpr int ControlColumnWidth = 83;

struct MeasurePageLayout {
    QRect ValueCanvas;  // in the drawing area
    QRect MeasCanvas;
    QRect ValuePlot;  // in its canvas
    QRect MeasPlot;
    QRect ValueBar;  // in the value canvas
    QRect MeasBar;
    QRect Strip;   // the time bar's strip, in the drawing area
    int Step = 1;  // pixels per minor step of the time plots
};

// sw × sh: the inner size of the measurement drawing area; border: the canvases' border width.
MeasurePageLayout ArrangeMeasurePage(int sw, int sh, int border = 0);

struct RefPageLayout {
    QRect Canvas;  // in the drawing area
    QRect Plot;    // in the canvas
    int Step = 1;
};

RefPageLayout ArrangeRefPage(int sw, int sh, int border = 0);

// A rectangle a control can take: no negative width or height.
inline bool Placeable(const QRect& r) {
    return r.width() >= 0 && r.height() >= 0;
}
