#include "sensor/plots/DispFunctionModule.h"

#include "platform/sensorformula/SensorFormula.h"
#include "sensor/model/StringFunction.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Labels are placed for characters of about 5 × 9 pixels.
constexpr double kCharWidth = 5;
constexpr double kCharHeight = 9;
// Values beyond this many pixels are clamped before they become coordinates.
constexpr double kFarPixel = 1e6;
constexpr double kPlusOverload = -8888;
constexpr double kMinusOverload = -7777;
constexpr double kOverflowReading = 9e15;

int pixel(double v) {
    return static_cast<int>(std::nearbyint(std::clamp(v, -kFarPixel, kFarPixel)));
}

// Condensed figures come closest to the 5-pixel characters the label places are made for.
const QFont& labelFont() {
    static const QFont font = [] {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(10);
        f.setStretch(QFont::SemiCondensed);
        return f;
    }();
    return font;
}

void setPixelSafe(QImage& image, int x, int y, QRgb rgb) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = rgb;
}

QRgb rgbOf(Colour c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void writeText(QPainter& p, double x, double y, const QString& text) {
    p.drawText(QRect(pixel(x), pixel(y), 1000, 100), Qt::AlignLeft | Qt::AlignTop, text);
}

// One-pixel lines take the cosmetic pen, which the raster engine draws without a stroker; like the
// line drawing the pictures were designed for, a line leaves out its end point.
void linePen(QPainter& p, Colour colour, int width) {
    QPen pen(ToQColor(colour));
    pen.setWidth(width <= 1 ? 0 : width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
}

// Where division i of n falls along an extent: the nearest whole pixel. On an extent that is a
// whole multiple of n this is i times the step; on any other the divisions stay spread over the
// extent.
int division(int i, int n, int extent) {
    return pixel(static_cast<double>(i) * extent / n);
}

// Ticks from all four edges: `across` − 1 of them across and `down` − 1 down, every fifth long.
void drawTicks(QPainter& p, int w, int h, int across, int down) {
    const int dx = pixel(static_cast<double>(w) / across);
    const int a = static_cast<int>(std::floor(dx / 4.0));
    const int b = static_cast<int>(std::floor(dx / 2.0));
    for (int i = 1; i < across; ++i) {
        const int x = division(i, across, w);
        const int len = i % 5 == 0 ? b : a;
        p.drawLine(x, 1, x, len + 1);
        p.drawLine(x, h - 2, x, h - 2 - len);
    }
    for (int i = 1; i < down; ++i) {
        const int y = division(i, down, h);
        const int len = i % 5 == 0 ? b : a;
        p.drawLine(1, y, len + 1, y);
        p.drawLine(w - 2, y, w - 2 - len, y);
    }
}

// Dotted lines: `vLines` − 1 vertical lines dotted at every 1/`vDots` of the height, and `hLines` −
// 1 horizontal ones dotted at every 1/`hDots` of the width.
void drawDottedGrid(QImage& plot, QRgb rgb, int vLines, int vDots, int hLines, int hDots) {
    const int w = plot.width();
    const int h = plot.height();
    for (int i = 1; i < vLines; ++i)
        for (int j = 1; j < vDots; ++j)
            setPixelSafe(plot, division(i, vLines, w), division(j, vDots, h), rgb);
    for (int i = 1; i < hLines; ++i)
        for (int j = 1; j < hDots; ++j)
            setPixelSafe(plot, division(j, hDots, w), division(i, hLines, h), rgb);
}

// A label and the top left corner it is written at.
struct PlacedLabel {
    QString text;
    double x;
    double y;
};

constexpr int kTimeStrides[] = {1, 2, 3, 4, 6, 12};
constexpr int kValueStrides[] = {1, 2, 3, 4, 5};
constexpr int kRefStrides[] = {1, 2, 5, 10};
// Labels side by side keep this many pixels apart, so their numbers never run together.
constexpr double kLabelGap = 3;

// Value labels start this far in from the canvas's left edge: a figure written right at the edge
// loses the part of its first stroke that smoothing puts left of its place.
constexpr double kValueLabelInset = 1;
// Between a value label and the plot's frame.
constexpr double kValueLabelGap = 1;

// The width a text takes from where it is written; the figures and unit letters of the labels
// keep their ink within it.
double inkWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// A value label no wider than the room left of the plot: one the figures of the font make wider
// is written in narrower figures, whole, rather than under the plot.
void writeValueLabel(QPainter& p, double y, const QString& text, double room) {
    QFont font = p.font();
    const int stretch = font.stretch() > 0 ? font.stretch() : 100;
    for (int narrower = stretch; narrower > 1 && inkWidth(font, text) > room;) {
        narrower = std::min(narrower - 1,
                            static_cast<int>(std::floor(narrower * room / inkWidth(font, text))));
        font.setStretch(std::max(narrower, 1));
    }
    p.save();
    p.setFont(font);
    writeText(p, kValueLabelInset, y, text);
    p.restore();
}

// Writes the labels of one axis, in the order of their places, as many as fit without touching:
// across runs left to right, otherwise the places run upwards, left of a plot that starts at
// plotLeft, and a value label level with the first label under the plot (keepClear) ends before
// it.
void writeAxis(QPainter& p, const std::vector<PlacedLabel>& labels, bool across,
               std::span<const int> strides, double plotLeft = 0,
               const QRectF& keepClear = QRectF()) {
    const QFontMetrics metrics(labelFont());
    std::vector<LabelSpan> spans;
    spans.reserve(labels.size());
    for (const PlacedLabel& l : labels) {
        if (across) {
            const double x = pixel(l.x);
            spans.push_back({x, x + metrics.horizontalAdvance(l.text)});
        } else {
            const double y = pixel(l.y);
            spans.push_back({-(y + metrics.height()), -y});
        }
    }
    const int stride = LabelStride(spans, strides, across ? kLabelGap : 0);
    const int last = static_cast<int>(labels.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        if (i != last && (stride == 0 || (last - i) % stride != 0)) continue;
        if (across) {
            writeText(p, labels[i].x, labels[i].y, labels[i].text);
            continue;
        }
        const double y = pixel(labels[i].y);
        const bool level = !keepClear.isEmpty() && y < keepClear.bottom() &&
                           y + metrics.height() > keepClear.top();
        const double right = level ? std::min(plotLeft, keepClear.left()) : plotLeft;
        writeValueLabel(p, labels[i].y, labels[i].text, right - kValueLabelInset - kValueLabelGap);
    }
}

// Where the first of the labels under a plot is written, as writeAxis writes it; empty when there
// is none.
QRectF firstLabelBox(const std::vector<PlacedLabel>& labels) {
    if (labels.size() < 2) return {};
    const QFontMetrics metrics(labelFont());
    const PlacedLabel& first = labels.front();
    return QRectF(pixel(first.x), pixel(first.y), metrics.horizontalAdvance(first.text),
                  metrics.height());
}

// The composing surface takes the picture's current image into its own pixels, so neither image
// is allocated again while the picture keeps its size.
void copyPixels(const QImage& from, QImage& to) {
    std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
}

// Bresenham's line from (x0, y0) up to but not including (x1, y1). A segment reaching beyond the
// picture is first cut to it, so a far-off value costs no more than one across the picture.
void drawLineTo(QImage& im, int x0, int y0, int x1, int y1, QRgb rgb) {
    const int w = im.width();
    const int h = im.height();
    const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    if (!inside(x0, y0) || !inside(x1, y1)) {
        // Liang-Barsky against the picture widened by one pixel.
        double t0 = 0;
        double t1 = 1;
        const double dx = x1 - x0;
        const double dy = y1 - y0;
        const double p[] = {-dx, dx, -dy, dy};
        const double q[] = {x0 + 1.0, w - x0 + 0.0, y0 + 1.0, h - y0 + 0.0};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) return;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (t0 > t1) return;
        const int cx0 = pixel(x0 + t0 * dx);
        const int cy0 = pixel(y0 + t0 * dy);
        const bool endCut = t1 < 1;
        x1 = pixel(x0 + t1 * dx);
        y1 = pixel(y0 + t1 * dy);
        x0 = cx0;
        y0 = cy0;
        if (endCut) setPixelSafe(im, x1, y1, rgb);
    }
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        setPixelSafe(im, x0, y0, rgb);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void drawPolyline(QImage& im, const std::vector<QPoint>& points, QRgb rgb) {
    for (std::size_t i = 1; i < points.size(); ++i)
        drawLineTo(im, points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), rgb);
}

bool isOverRange(double v) {
    return v == kPlusOverload || v == kMinusOverload || std::fabs(v) == kOverflowReading;
}

}  // namespace

QColor ToQColor(Colour c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Colour FromQColor(const QColor& c) {
    return static_cast<Colour>(c.red()) | static_cast<Colour>(c.green()) << 8 |
           static_cast<Colour>(c.blue()) << 16;
}

int AxisLabelHeight() {
    return QFontMetrics(labelFont()).height();
}

int LabelStride(std::span<const LabelSpan> spans, std::span<const int> strides, double gap) {
    const int last = static_cast<int>(spans.size()) - 1;
    for (const int stride : strides) {
        bool clear = true;
        for (int i = last; clear && i - stride >= 0; i -= stride)
            clear = spans[i - stride].end + gap <= spans[i].start;
        if (clear) return stride;
    }
    return 0;
}

// --- Time plots ----------------------------------------------------------------------------------

QString WaveTimeLabel(double viewStart, double step, int i) {
    return FormatPattern(viewStart + i * step, step == std::floor(step) ? "0" : "0.0##");
}

void DrawWaveGrid(bool gridOn, QImage& plot, Colour gridColor, Colour backColor) {
    if (plot.isNull()) return;
    plot.fill(ToQColor(backColor));
    const int w = plot.width();
    const int h = plot.height();
    {
        QPainter p(&plot);
        linePen(p, gridColor, 2);
        p.drawLine(1, 0, 1, h - 1);
        p.drawLine(0, 1, w - 1, 1);
        p.drawLine(w - 1, 1, w - 1, h - 1);
        p.drawLine(1, h - 1, w - 1, h - 1);
        linePen(p, gridColor, 1);
        drawTicks(p, w, h, 60, 25);
    }
    if (gridOn) drawDottedGrid(plot, rgbOf(gridColor), 12, 25, 5, 60);
}

void DrawWaveAxisLabels(QImage& canvas, const QRect& plotRect, Colour abscissaColor,
                        Colour ordinateColor, double viewStart, double viewEnd, double valueTop,
                        double valueBottom, const QString& xUnit, const QString& yUnit) {
    if (canvas.isNull()) return;
    canvas.fill(Qt::black);
    const int left = plotRect.left();
    const int top = plotRect.top();
    const int w = plotRect.width();
    const int h = plotRect.height();
    const double ts = (viewEnd - viewStart) / 12;
    const double vs = (valueTop - valueBottom) / 3;
    // The time labels under the twelve divisions, then the unit under the right edge. An axis
    // without a range (an empty plot, a recording whose readings were all alike) names no value:
    // the same one at every division would name a scale the plot does not have. Its unit stays.
    std::vector<PlacedLabel> times;
    for (int i = 0; i <= 12; ++i) {
        if (i < 12 && viewEnd == viewStart) continue;
        const QString s = i < 12 ? WaveTimeLabel(viewStart, ts, i) : xUnit;
        times.push_back({s, left + division(i, 12, w) - s.size() * kCharWidth / 2, top + h + 2.0});
    }
    // The value labels from the bottom edge up to the first grid line, then the unit level with
    // the top edge.
    std::vector<PlacedLabel> values;
    for (int i = 0; i <= 5; ++i) {
        if (i < 5 && valueTop == valueBottom) continue;
        const QString s =
            i < 5 ? FormatWaveAxisLabel(GeneralNumberText(valueBottom + (i - 1) * vs, 15)) : yUnit;
        values.push_back({s, 0, top + division(5 - i, 5, h) - kCharHeight / 2});
    }
    QPainter p(&canvas);
    p.setFont(labelFont());
    p.setPen(ToQColor(abscissaColor));
    writeAxis(p, times, true, kTimeStrides);
    p.setPen(ToQColor(ordinateColor));
    writeAxis(p, values, false, kValueStrides, left, firstLabelBox(times));
}

void DrawWaveCurve(QImage& plot, QImage& curveDC, Colour pointColor, int firstVisible,
                   int lastVisible, double valueTop, double valueBottom,
                   const std::vector<WaveSample>& samples, int position, bool linkOn) {
    if ((firstVisible == lastVisible && valueTop == valueBottom) || position < 1) return;
    if (plot.isNull() || curveDC.size() != plot.size() || curveDC.format() != plot.format()) return;
    const int w = plot.width();
    const int h = plot.height();
    const int f = std::max(firstVisible, 0);
    const int l = std::min({position, lastVisible, static_cast<int>(samples.size()) - 1});
    const double range = valueTop == valueBottom ? 0.1 : valueTop - valueBottom;
    const double k = ((h - 1) * 3.0 / 5.0) / range;
    const double step =
        lastVisible == firstVisible ? 0.0 : (w - 1.0) / (lastVisible - firstVisible);
    const auto at = [&](int i) {
        const WaveSample& s = samples[static_cast<std::size_t>(i)];
        const int x = pixel((s.Index - f) * step);
        const int y = isOverRange(s.Value) ? 0 : pixel((valueTop - s.Value) * k + h / 5.0);
        return QPoint(x, y);
    };

    const auto missed = [&](int i) {
        return IsMissedReading(samples[static_cast<std::size_t>(i)].Value);
    };

    copyPixels(plot, curveDC);
    const QRgb rgb = rgbOf(pointColor);
    if (linkOn) {
        // A missed reading breaks the line: each run of samples between misses is joined on its
        // own, and a run of one that a miss cut off is its dot.
        std::vector<QPoint> points;
        points.reserve(static_cast<std::size_t>(std::max(l - f + 1, 0)));
        const auto drawRun = [&] {
            if (points.size() == 1 && l > f)
                setPixelSafe(curveDC, points[0].x(), points[0].y(), rgb);
            drawPolyline(curveDC, points, rgb);
            points.clear();
        };
        for (int i = f; i <= l; ++i) {
            if (missed(i))
                drawRun();
            else
                points.push_back(at(i));
        }
        drawRun();
    } else {
        for (int i = f; i <= l; ++i) {
            if (missed(i)) continue;
            const QPoint pt = at(i);
            setPixelSafe(curveDC, pt.x(), pt.y(), rgb);
        }
    }
    std::swap(plot, curveDC);
}

void DrawWavePicture(WaveImages& im, const WaveView& v) {
    if (!im.Plot.isNull()) im.Plot.fill(Qt::black);
    DrawWaveAxisLabels(im.Canvas, im.PlotRect, v.AbscissaColor, v.OrdinateColor, v.ViewStart,
                       v.ViewEnd, v.ValueTop, v.ValueBottom, v.XUnit, v.YUnit);
    DrawWaveGrid(v.GridOn, im.Plot, v.GridColor, 0);
    DrawWaveCurve(im.Plot, im.CurveDC, v.PointColor, v.FirstVisible, v.LastVisible, v.ValueTop,
                  v.ValueBottom, v.Samples, v.Position, v.LinkOn);
}

// --- Reference picture ---------------------------------------------------------------------------

void DrawRefGrid(bool gridOn, QImage& plot, Colour gridColor, Colour backColor) {
    if (plot.isNull()) return;
    plot.fill(ToQColor(backColor));
    const int w = plot.width();
    const int h = plot.height();
    {
        QPainter p(&plot);
        linePen(p, gridColor, 1);
        p.drawLine(0, 0, 0, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
        drawTicks(p, w, h, 50, 50);
    }
    if (gridOn) drawDottedGrid(plot, rgbOf(gridColor), 10, 50, 10, 50);
}

void DrawRefAxisLabels(QImage& canvas, const QRect& plotRect, Colour abscissaColor,
                       Colour ordinateColor, double xMin, double xMax, double yMax, double yMin,
                       Colour canvasBack) {
    if (canvas.isNull()) return;
    canvas.fill(ToQColor(canvasBack));
    const int left = plotRect.left();
    const int top = plotRect.top();
    const int w = plotRect.width();
    const int h = plotRect.height();
    const double xs = (xMax - xMin) / 10;
    const double ys = (yMax - yMin) / 10;
    std::vector<PlacedLabel> xLabels;
    std::vector<PlacedLabel> yLabels;
    for (int i = 0; i <= 10; ++i) {
        const QString x = FormatRefAxisLabel(GeneralNumberText(xMin + i * xs, 15));
        xLabels.push_back(
            {x, left + division(i, 10, w) - x.size() * kCharWidth / 2, top + h + 2.0});
        yLabels.push_back({FormatRefAxisLabel(GeneralNumberText(yMin + i * ys, 15)), 0,
                           top + division(10 - i, 10, h) - kCharHeight / 2});
    }
    QPainter p(&canvas);
    p.setFont(labelFont());
    if (xMax > xMin) {
        p.setPen(ToQColor(abscissaColor));
        writeAxis(p, xLabels, true, kRefStrides);
    }
    if (yMax > yMin) {
        p.setPen(ToQColor(ordinateColor));
        writeAxis(p, yLabels, false, kRefStrides, left,
                  xMax > xMin ? firstLabelBox(xLabels) : QRectF());
    }
}

bool DrawSensorModelCurve(RefImages& im, const RefCurve& c) {
    QImage& plot = im.Plot;
    const int n = std::min({c.N, static_cast<int>(c.Pts.size()), static_cast<int>(c.Codes.size())});
    if (plot.isNull() || n < 1) return true;
    const double xMin = c.XMin;
    const double xMax = c.XMax;
    const int w = plot.width();
    const int h = plot.height();
    if (!(xMax > xMin) || !std::isfinite(xMax - xMin)) return false;
    const double kx = w / (xMax - xMin);
    if (c.Pts[0].X > xMax || c.Pts[n - 1].X < xMin) return true;

    int first = 0;
    while (first < n && c.Pts[first].X < xMin)
        ++first;
    int last = -1;
    while (last + 1 < n && c.Pts[last + 1].X <= xMax)
        ++last;
    const auto column = [&](double x) { return (x - xMin) * kx; };
    const auto fits = [](double v) { return std::isfinite(v) && std::fabs(v) < kFarPixel; };
    if (!fits(column(c.Pts[0].X)) || !fits(column(c.Pts[n - 1].X))) return false;
    const int c0 = first > 0 ? 0 : pixel(column(c.Pts[0].X));
    const int c1 = last < n - 1 ? w - 1 : pixel(column(c.Pts[n - 1].X));
    if (im.MemDC.size() != plot.size() || im.MemDC.format() != plot.format()) return true;

    // One model evaluation per column.
    std::vector<double> ys;
    ys.reserve(static_cast<std::size_t>(std::max(0, c1 - c0 + 1)));
    double top = c.YMax;
    double bottom = c.YMin;
    for (int col = c0; col <= c1; ++col) {
        const double y = SEN_Meas_Z(col * (xMax - xMin) / w + xMin);
        if (!std::isfinite(y)) return false;
        ys.push_back(y);
        top = std::max(top, y);
        bottom = std::min(bottom, y);
    }
    if (!(top > bottom) || !std::isfinite(top - bottom)) return false;
    const double ky = h / (top - bottom);
    const auto row = [&](double y) { return (top - y) * ky; };
    for (int i = first; i <= last; ++i)
        if (!fits(row(c.Pts[i].Y)) || !fits(column(c.Pts[i].X))) return false;

    copyPixels(plot, im.MemDC);
    {
        // Runs of one algorithm, cut at the columns of the segment points.
        struct Run {
            int start;
            std::uint8_t algorithm;
        };
        std::vector<Run> runs;
        int firstSegment = -1;
        for (int i = 0; i < n; ++i)
            if (c.Codes[i].Segment == 1) {
                firstSegment = i;
                break;
            }
        const bool firstInView = firstSegment >= 0 && pixel(column(c.Pts[firstSegment].X)) <= c0;
        runs.push_back({c0, firstInView ? c.Codes[firstSegment].Algorithm : SEN_AlgorithmLine});
        for (int i = 0; i < n; ++i) {
            if (c.Codes[i].Segment != 1) continue;
            const double at = column(c.Pts[i].X);
            if (!fits(at)) continue;
            const int col = pixel(at);
            if (col > c0 && col < c1) runs.push_back({col, c.Codes[i].Algorithm});
        }
        std::vector<QPoint> points;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const int start = runs[r].start;
            const int end = r + 1 < runs.size() ? runs[r + 1].start : c1;
            const QRgb rgb = rgbOf(runs[r].algorithm == SEN_AlgorithmLeast ? c.LeastPointColor
                                                                           : c.LinePointColor);
            points.clear();
            for (int col = start; col <= end; ++col)
                points.emplace_back(col, pixel(row(ys[static_cast<std::size_t>(col - c0)])));
            if (points.size() == 1)
                setPixelSafe(im.MemDC, points[0].x(), points[0].y(), rgb);
            else
                drawPolyline(im.MemDC, points, rgb);
        }
    }
    for (int i = first; i <= last; ++i) {
        int cx = pixel(column(c.Pts[i].X));
        int cy = pixel(row(c.Pts[i].Y));
        if (cx == 0) cx = 1;
        if (cx == w) cx = w - 2;
        if (cy == 0) cy = 1;
        if (cy == h) cy = h - 2;
        const Colour colour = c.Codes[i].Segment == 1                      ? c.SegmentPointColor
                              : c.Codes[i].Algorithm == SEN_AlgorithmLeast ? c.LeastPointColor
                                                                           : c.LinePointColor;
        const QRgb rgb = rgbOf(colour);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                setPixelSafe(im.MemDC, cx + dx, cy + dy, rgb);
    }
    if (top > c.YMax || bottom < c.YMin)
        DrawRefAxisLabels(im.Canvas, im.PlotRect, c.AbscissaColor, c.OrdinateColor, xMin, xMax, top,
                          bottom, im.CanvasBack);
    std::swap(plot, im.MemDC);
    return true;
}

bool DrawRefPicture(RefImages& im, const RefCurve& c, bool drawCurve) {
    DrawRefAxisLabels(im.Canvas, im.PlotRect, c.AbscissaColor, c.OrdinateColor, c.XMin, c.XMax,
                      c.YMax, c.YMin, im.CanvasBack);
    DrawRefGrid(c.GridOn, im.Plot, c.GridColor, RefPlotBackColor);
    return !drawCurve || DrawSensorModelCurve(im, c);
}

QImage ComposeRefPicture(const RefImages& im) {
    QImage out = im.Canvas.copy();
    if (out.isNull()) return out;
    QPainter p(&out);
    p.drawImage(im.PlotRect.topLeft(), im.Plot);
    return out;
}

// --- Picture boxes -------------------------------------------------------------------------------

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (Image && !Image->isNull())
        p.drawImage(0, 0, *Image);
    else
        p.fillRect(rect(), Qt::black);
}

WavePlot::WavePlot(QWidget* parent) : PictureBox(parent) {}

void WavePlot::Redrawn() {
    ++redraws_;
    update();
}

void WavePlot::mousePressEvent(QMouseEvent* e) {
    if (MouseDown) MouseDown(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

void WavePlot::mouseMoveEvent(QMouseEvent* e) {
    if (MouseMove)
        MouseMove(e->buttons() & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton,
                  e->position().toPoint().x(), e->position().toPoint().y());
}

void WavePlot::mouseReleaseEvent(QMouseEvent* e) {
    if (MouseUp) MouseUp(e->button());
}
