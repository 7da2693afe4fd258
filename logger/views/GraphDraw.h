#pragma once

// The drawing of a trend graph in two memory layers: the wave (points, joining lines, over-range
// marks) and the composite, on which the grid (frame, grid lines, ticks, time and value labels,
// unit and range texts) is drawn, the wave combined with it by a bitwise OR inside the plot, and
// the legend and crosshair drawn over them. The composite is the picture's inside, within its
// one-pixel border, so the picture needs no copy of it; a picture of another pixel format gets
// it in one copy. The wave layer is kept and reused while the picture keeps its size. Nothing here
// is a widget.

#include "logger/views/GraphData.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// A window's point and line settings, as its GraphSettingRecord holds them.
struct GraphLook {
    QRgb DotColor = qRgb(255, 0, 0);
    int DotPixel = 2;
    bool LineEnable = true;
    QRgb LineColor = qRgb(255, 255, 0);
};

// Where the eleven time grid lines fall and what they read, from the range and time base.
struct TimeGrid {
    std::array<double, 11> X{};
    std::array<QString, 11> Labels;
};
TimeGrid ComputeTimeGrid(const GraphModel& model, double left, double plotWidth);

// A text of the grid and the box it takes in the layer.
struct GridText {
    QString Text;
    QRect Box;
};

// The time labels under a plot whose left edge is at left and lower edge at bottom: one under
// every grid line where they have room, else under every second, fifth or tenth line, so no two
// labels touch. A label that would pass the right edge of a layer layerWidth wide moves in until
// it is whole, and moves the label before it along as far as it then comes too near.
std::vector<GridText> PlaceTimeLabels(const TimeGrid& grid, int left, int bottom, int layerWidth,
                                      const QFontMetrics& metrics);
// The eleven value labels (texts[k] for the line k tenths up the plot, label 0 at the bottom)
// beside a plot whose frame runs from top down plotHeight pixels, right-aligned a character's
// width left of its edge at left: on every line where they have room, else on every second,
// fifth or tenth one, counted from the bottom, so no two labels touch.
std::vector<GridText> PlaceValueLabels(const std::array<QString, 11>& texts, int left, int top,
                                       int plotHeight, const QFontMetrics& metrics);
// The times of the range's start (left) and end (right-aligned to the layer's width) on the line
// at top; where the two would touch, the end goes on the line below.
std::array<GridText, 2> PlaceRangeTimes(const QString& start, const QString& end, int startLeft,
                                        int layerWidth, int top, const QFontMetrics& metrics);

class GraphTextCache;

class GraphPicture {
public:
    // Plot geometry of the last picture drawn.
    int Left = 80;
    int Top = 30;
    int Right = 0;
    int Bottom = 0;
    int PlotWidth = 0;
    int PlotHeight = 0;
    int LayerWidth = 0;
    int LayerHeight = 0;

    QImage WaveDC;
    // The picture's inside after a redraw, while that picture lives.
    QImage CompositeDC;
    std::array<QString, 17> ItemLabels;
    // The word before the unit over the plot, in the user's language, and where it was written.
    QString UnitCaption = QStringLiteral("Unit");
    QRect UnitBox;
    std::array<QRect, 17> LegendRects;
    // Every text of the grid and the legend as the last redraw wrote them, in the layer.
    std::vector<GridText> Texts;
    bool CursorActive = false;
    int CursorX = 0;
    int CursorY = 0;

    // Sets the geometry for a picture of this size; the wave layer is made only when the size
    // changed. The picture has a one-pixel border around the layers.
    void InitPic(QSize picture);
    // Makes the composite the picture's inside where the picture's pixels allow it, else a layer
    // of its own; true for the inside.
    bool ComposeInside(QImage& picture);
    void DrawGrid(GraphModel& model);
    void DrawWave(const GraphModel& model, const GraphLook& look);
    void CopyWave();
    void DrawItemLabel(const GraphLook& look);
    void DrawCursor(const GraphModel& model, const GraphLook& look);
    // Copies a composite of its own into the picture, inside its border.
    void RefreshPic(QImage& picture) const;

    // The whole redraw in its fixed order; the picture must have its final size.
    void ReDrawPic(GraphModel& model, const GraphLook& look, QImage& picture);

private:
    GraphTextCache& TextCache();

    // The box of the wave layer that the last wave drew into; the rest of the layer is black.
    QRect waveDrawn_;
    bool composesInside_ = false;
    std::shared_ptr<GraphTextCache> textCache_;
};

// The point marker and the over-range mark, straight into a layer.
void DrawRound(QImage& layer, int x, int y, int size, QRgb colour);
void DrawOverRangeFlag(QImage& layer, int x, int y, QRgb colour);
// Sets the pixels that QPainter sets for the line from a to b with a solid pen one pixel wide and
// no antialiasing, straight into a layer of 32-bit pixels; false, with nothing drawn, when an end
// lies outside the layer, where QPainter would clip the line first.
bool DrawThinLine(QImage& layer, QPoint a, QPoint b, QRgb colour);
