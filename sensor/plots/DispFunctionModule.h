#pragma once

#include "sensor/model/CodeModule.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <span>

// The drawing of a project window's pictures: the two time plots and the reference-curve picture.
// Everything is composed in QImages (the off-screen surfaces) that live as long as their picture
// keeps its size, and a picture box only copies its image to the screen.

// The reference plot's background; the label canvases around the pictures.
inline constexpr Colour RefPlotBackColor = 0xFFFFFF;
inline constexpr Colour RefCanvasBackColor = 0xEFEFEF;
// Every surface has this format, so one can take another's pixels by a plain copy.
inline constexpr QImage::Format SurfaceFormat = QImage::Format_RGB32;

QColor ToQColor(Colour colour);
Colour FromQColor(const QColor& colour);

// --- Axis labels ---------------------------------------------------------------------------------

// The height of one line of axis labels, in pixels.
int AxisLabelHeight();

// Where a label lies along its axis: from its first pixel to one past its last.
struct LabelSpan {
    double start;
    double end;
};
// Which labels of an axis are written: label i of spans.size() places is written when the places
// from it to the last are a multiple of the stride apart, so the last place (the unit, or the far
// end) is always written. The stride is the smallest of `strides` at which every written label
// stays `gap` pixels clear of the next; 0 when even the largest leaves two touching, and then
// only the last is written.
int LabelStride(std::span<const LabelSpan> spans, std::span<const int> strides, double gap);

// --- Time plots ----------------------------------------------------------------------------------

// The time label at division i of a plot whose divisions are `step` seconds apart: whole numbers
// for a whole step, else one to three decimals.
QString WaveTimeLabel(double viewStart, double step, int i);
// Clears plot to backColor, then frame, ticks and (gridOn) the dotted grid in gridColor.
void DrawWaveGrid(bool gridOn, QImage& plot, Colour gridColor, Colour backColor);
// Clears canvas to black and writes the time and value labels around plotRect (the plot's place
// in the canvas); where they would touch, only every second, third ... of them. An axis whose range
// is empty gets its unit only. Value labels stand whole between the canvas's left edge and the
// plot.
void DrawWaveAxisLabels(QImage& canvas, const QRect& plotRect, Colour abscissaColor,
                        Colour ordinateColor, double viewStart, double viewEnd, double valueTop,
                        double valueBottom, const QString& xUnit, const QString& yUnit);
// Draws the visible samples over plot by way of the surface curveDC (same size as plot); with a
// null surface nothing is drawn.
void DrawWaveCurve(QImage& plot, QImage& curveDC, Colour pointColor, int firstVisible,
                   int lastVisible, double valueTop, double valueBottom,
                   const std::vector<WaveSample>& samples, int position, bool linkOn);

// The images of one time plot: its label canvas, the plot and the plot's composing surface.
struct WaveImages {
    QImage Canvas;
    QImage Plot;
    QImage CurveDC;
    QRect PlotRect;  // the plot's place in the canvas
};
// Full redraw of one plot from its record.
void DrawWavePicture(WaveImages& images, const WaveView& view);

// --- Reference picture ---------------------------------------------------------------------------

void DrawRefGrid(bool gridOn, QImage& plot, Colour gridColor, Colour backColor);
// An axis whose range is empty (no table applied yet, a standard sensor, which has none) gets no
// labels: eleven times the same value would name a scale the picture does not have.
void DrawRefAxisLabels(QImage& canvas, const QRect& plotRect, Colour abscissaColor,
                       Colour ordinateColor, double xMin, double xMax, double yMax, double yMin,
                       Colour canvasBack);

struct RefImages {
    QImage Canvas;  // PicRefBack
    QImage Plot;    // PicRef
    QImage MemDC;
    QRect PlotRect;
    Colour CanvasBack = RefCanvasBackColor;
};
// Samples the model held by the sensor-formula library once per pixel column across the visible
// X range and draws it with the points over the plot's current image. False, with the plot left
// as it was, when the curve cannot be drawn (no X range, values beyond any pixel).
bool DrawSensorModelCurve(RefImages& images, const RefCurve& curve);
// The whole picture of a slot's record: labels, grid and, when drawCurve, the model curve. False
// when the curve could not be drawn.
bool DrawRefPicture(RefImages& images, const RefCurve& curve, bool drawCurve);
// The reference page as a file shows it: the canvas with the plot painted in at its place.
QImage ComposeRefPicture(const RefImages& images);

// --- Picture boxes -------------------------------------------------------------------------------

// A picture control: shows its image at its top left corner.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);
    QImage* Image = nullptr;  // not owned

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A time plot picture; it passes its mouse to the window's handlers.
class WavePlot : public PictureBox {
    Q_OBJECT

public:
    explicit WavePlot(QWidget* parent = nullptr);
    // How often the plot was redrawn.
    int Redraws() const { return redraws_; }
    void Redrawn();

    std::function<void(Qt::MouseButton, int, int)> MouseDown, MouseMove;
    std::function<void(Qt::MouseButton)> MouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int redraws_ = 0;
};
