#pragma once

#include <QRect>

// Where a project window's pictures stand on its measurement and reference pages. Each plot fills
// its label canvas but for the margins its labels and scroll bar take; the drawing places its ticks
// and grid on the nearest whole pixel of each division, so the plots need not be whole multiples of
// a step.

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
    int Step = 1;  // whole pixels per minor step of the time plots, at least 1
};

// sw × sh: the inner size of the measurement drawing area; labelHeight: the height of one line of
// axis labels, which the time labels under each plot need.
MeasurePageLayout ArrangeMeasurePage(int sw, int sh, int labelHeight);

struct RefPageLayout {
    QRect Canvas;  // in the drawing area
    QRect Plot;    // in the canvas
};

RefPageLayout ArrangeRefPage(int sw, int sh, int labelHeight);

// The least drawing areas, right of the control column, in which the plots keep two pixels a
// step and stay, with their labels, bars and the time strip, within their canvases: the pages
// scroll rather than become smaller.
QSize LeastMeasureArea(int labelHeight);
QSize LeastRefArea(int labelHeight);

// A rectangle a control can take: no negative width or height.
inline bool Placeable(const QRect& r) {
    return r.width() >= 0 && r.height() >= 0;
}
