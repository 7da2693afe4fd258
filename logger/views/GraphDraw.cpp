/*
 * Renders a trend graph into two 32-bit images: the grid, labels and texts go onto a composite
 * layer, and the points and joining lines go onto a separate wave layer, which is OR-ed into the
 * composite inside the plot frame before the legend and cursor go on top. ReDrawPic fixes the
 * order: geometry from InitPic, the choice of composite in ComposeInside, then grid, wave, copy,
 * legend, cursor, and a final copy only when the composite is not the picture's own pixels. Most
 * lines and texts are written straight into scan lines, falling back to QPainter when a line
 * leaves the layer or a text's pixels depend on what lies beneath it. The wave layer remembers the
 * box it last drew, so the next redraw blacks out only that box.
 */
#include "logger/views/GraphDraw.h"

#include "logger/core/Function.h"
#include "platform/numbers/Rounding.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace {

using platform::numbers::FloorDiv;

// The composite's ground: CopyWave ORs wave pixels onto it, so over black a wave pixel keeps its
// own colour.
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kYellow = qRgb(255, 255, 0);
const QColor kGridColour(0, 128, 0);
const QColor kDottedColour(128, 255, 0);
// Label positions assume characters of this width, as the system font has.
constexpr int kCharWidth = 7;
// The least room between two texts side by side.
constexpr int kLabelGap = 6;
// A tick runs this many pixels from its start, and DrawThinLine includes both ends, so each tick
// sets four pixels.
constexpr int kTickLength = 3;
// Keeps far-away points within what the painter takes; they are clipped anyway.
constexpr double kCoordinateLimit = 1.0e6;

// Rounds to the nearest pixel in the default rounding mode, where halves go to the even integer:
// Px(2.5) is 2 and Px(3.5) is 4. The clamp keeps the int conversion defined for huge values.
int Px(double v) {
    return static_cast<int>(std::nearbyint(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)));
}

// The font of every grid and legend text; the text cache drops its sprites whenever the painter's
// font differs from the one they were rendered in.
QFont LabelFont() {
    QFont font;
    font.setPixelSize(12);
    return font;
}

// Used only for the cursor readout, which is written through the painter and never cached.
QFont GraphFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    return font;
}

// Text with its cells filled in the background colour, from its top-left corner.
void Write(QPainter& p, int x, int y, const QString& text, QRgb colour, QRgb background) {
    // Opaque mode makes drawText fill the text's cells with the background colour rather than
    // leave the ground showing.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor(background));
    p.setPen(QColor(colour));
    // The rectangle is only a layout box: top-left alignment starts the text at (x, y), and
    // anything past the box is cut off.
    p.drawText(QRect(x, y, 2000, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// What a time label says of a clock reading: its second, minute or hour.
QString ClockLabel(GraphSeconds clock, char timeUnit) {
    // Hours wrap at 24: a clock of 90000 seconds gives hour 25, which is shown as 1h.
    if (timeUnit == 'h') return QString::number(FloorMod(FloorDiv(clock, 3600), 24)) + u'h';
    const GraphSeconds unit = UnitSeconds(timeUnit);
    // Minutes and seconds wrap at 60; the suffix is m for the 'n' unit and s for any other.
    return QString::number(FloorMod(FloorDiv(clock, unit), 60)) + (timeUnit == 'n' ? u'm' : u's');
}

}  // namespace

// What Write puts into a layer for each text, kept: QPainter lays a text out and rasterises it
// anew each time, which costs a redraw more than everything else on the grid. A text is kept
// only when every pixel it sets is the same whatever lay beneath, which two renderings over
// different grounds show; any other is written through the painter each time.
class GraphTextCache {
public:
    // Looks up, or renders once, the sprite for this text in these two colours. An inexact sprite
    // sends the text through the painter. An exact one is copied span by span, clipped to the
    // layer's rows and columns, with no painter work at all. Raw QRgb writes rely on the layer
    // being a 32-bit format, as the composite is.
    void Write(QImage& layer, QPainter& painter, int x, int y, const QString& text, QRgb colour,
               QRgb background) {
        // Sprites hold pixels rendered in the old font, so any font change makes all of them
        // stale.
        if (painter.font() != font_) {
            sprites_.clear();
            font_ = painter.font();
        }
        // Labels are few but the times change; the store never grows far.
        if (sprites_.size() > kMostSprites) sprites_.clear();
        // The key holds the text and both colours, so the same text in another colour gets a
        // sprite of its own.
        const Key key{text, colour, background};
        auto found = sprites_.find(key);
        if (found == sprites_.end())
            found = sprites_.emplace(key, Render(text, colour, background)).first;
        const Sprite& sprite = found->second;
        if (!sprite.exact) {
            ::Write(painter, x, y, text, colour, background);
            return;
        }
        for (const Span& span : sprite.spans) {
            const int row = y + span.dy;
            if (row < 0 || row >= layer.height()) continue;
            // Clipping on the left skips the run's first pixels: with x = 1 and dx = -2, from is 0
            // and the copy starts (0 - 1 + 2) = 1 pixel into the run.
            const int from = std::max(x + span.dx, 0);
            const int to = std::min(x + span.dx + span.length, layer.width());
            if (from >= to) continue;
            auto* out = reinterpret_cast<QRgb*>(layer.scanLine(row));
            std::copy_n(sprite.pixels.begin() + static_cast<std::ptrdiff_t>(span.first) +
                            (from - x - span.dx),
                        to - from, out + from);
        }
    }

private:
    // The store is cleared when it holds more than this many entries, before the lookup, so it
    // never holds more than 513.
    static constexpr std::size_t kMostSprites = 512;
    struct Key {
        QString text;
        QRgb colour;
        QRgb background;
        // A strict weak order, as std::map needs: text first, then colour, then background.
        bool operator<(const Key& other) const {
            return std::tie(text, colour, background) <
                   std::tie(other.text, other.colour, other.background);
        }
    };
    // A row's run of set pixels, from (dx, dy) of the text's corner.
    struct Span {
        int dx;
        int dy;
        int length;
        // Index in Sprite::pixels of this run's first colour; the run's colours follow it in
        // order.
        std::size_t first;
    };
    struct Sprite {
        // False means the text must be drawn through the painter; a default Sprite is what Render
        // returns on every rejection.
        bool exact = false;
        std::vector<Span> spans;
        std::vector<QRgb> pixels;
    };

    // Draws the text twice, one line height in from the top and left of an image two line heights
    // wider than the text and three lines tall, over two different grounds. A pixel that is equal
    // in both renderings was set by the text alone. Runs of such pixels become spans; any blended
    // or cut-off pixel rejects the whole text.
    Sprite Render(const QString& text, QRgb colour, QRgb background) const {
        const QFontMetrics metrics(font_);
        const int margin = metrics.height();
        const QSize size(metrics.horizontalAdvance(text) + 2 * margin, 3 * metrics.height());
        const QRgb grounds[2] = {qRgb(1, 2, 3), qRgb(254, 253, 252)};
        QImage drawn[2];
        for (int k = 0; k < 2; ++k) {
            drawn[k] = QImage(size, QImage::Format_RGB32);
            drawn[k].fill(grounds[k]);
            QPainter painter(&drawn[k]);
            painter.setFont(font_);
            ::Write(painter, margin, margin, text, colour, background);
        }
        Sprite sprite;
        for (int row = 0; row < size.height(); ++row) {
            const auto* a = reinterpret_cast<const QRgb*>(drawn[0].constScanLine(row));
            const auto* b = reinterpret_cast<const QRgb*>(drawn[1].constScanLine(row));
            // The column advances inside the loop, either by one over bare ground or past a whole
            // run.
            for (int column = 0; column < size.width();) {
                // The grounds differ, so a pixel the text set is the same in both.
                if (a[column] == grounds[0] && b[column] == grounds[1]) {
                    ++column;
                    continue;
                }
                if (a[column] != b[column]) return {};  // blended with the ground
                // Nothing may reach the edge, which might have cut it.
                if (row == 0 || column == 0 || row == size.height() - 1) return {};
                // Since the grounds differ, a pixel where the two renderings agree cannot be
                // ground, so the run covers exactly the text's pixels on this row.
                const int start = column;
                while (column < size.width() && a[column] == b[column])
                    ++column;
                // A run that reaches the last column may have been cut off, like one touching the
                // other edges.
                if (column == size.width()) return {};
                // Offsets are from the point where the text was drawn, so the spans apply at any
                // (x, y): with a margin of 15, a run starting at row 15, column 20 gets dx 5, dy
                // 0.
                sprite.spans.push_back(
                    {start - margin, row - margin, column - start, sprite.pixels.size()});
                sprite.pixels.insert(sprite.pixels.end(), a + start, a + column);
            }
        }
        sprite.exact = true;
        return sprite;
    }

    QFont font_;
    std::map<Key, Sprite> sprites_;
};

namespace {

// Pixels outside the layer are dropped, so markers near an edge are cut off rather than wrapped
// into the next row.
void SetPixel(QImage& layer, int x, int y, QRgb colour) {
    if (x < 0 || y < 0 || x >= layer.width() || y >= layer.height()) return;
    reinterpret_cast<QRgb*>(layer.scanLine(y))[x] = colour;
}

// The grid's lines: straight into the layer, and through the painter where they leave it.
class GridLines {
public:
    GridLines(QImage& layer, QPainter& painter) : layer_(layer), painter_(painter) {}
    // The fast path draws only when both ends lie inside the layer; otherwise the painter draws
    // the whole line and clips it.
    void Line(int x1, int y1, int x2, int y2) {
        if (DrawThinLine(layer_, {x1, y1}, {x2, y2}, kGridColour.rgb())) return;
        painter_.setPen(kGridColour);
        painter_.drawLine(x1, y1, x2, y2);
    }
    // A positive tick runs toward larger coordinates: Tick(Left, y, true, true) goes from Left to
    // Left + 3, into the plot, and Tick(Right, y, true, false) goes to Right - 3.
    void Tick(int x, int y, bool horizontal, bool positive) {
        const int d = positive ? kTickLength : -kTickLength;
        Line(x, y, horizontal ? x + d : x, horizontal ? y : y + d);
    }

private:
    QImage& layer_;
    QPainter& painter_;
};

void Triangle(QPainter& p, QPoint a, QPoint b, QPoint c) {
    p.drawLine(a, b);
    p.drawLine(b, c);
    p.drawLine(c, a);
}

// Moves a row's last label in from the edge where it would pass it. The label before it moves
// along only as far as it must to keep the room between them as it was, or the usual room where
// that was more; so no label moves further than the one after it.
void KeepWithinRightEdge(std::vector<GridText>& labels, int edge) {
    // Walks from the last label to the first. room is the column just past where the current label
    // may end; a label moves left only when room - width is less than where it was placed.
    // Example: edge 400, last label at 380 and 30 wide moves to 370; the one before it ends at
    // 360, so the old gap is 19, the kept gap is min(19, 6) = 6, and room becomes 364.
    int room = edge;
    for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
        const int placed = label->Box.left();
        label->Box.moveLeft(std::min(placed, room - label->Box.width()));
        const auto before = std::next(label);
        if (before == labels.rend()) break;
        // Measured from where this label was placed, before it moved, so a label pushed left keeps
        // no more than the gap it had.
        const int gap = placed - before->Box.right() - 1;
        room = label->Box.left() - std::min(gap, kLabelGap);
    }
}

}  // namespace

// Ten divisions of SecondsPerDivision seconds each. The lines are set on clock boundaries that are
// multiples of the division length counted from the top of the hour, starting one division before
// the first boundary at or after the range start.
TimeGrid ComputeTimeGrid(const GraphModel& m, double left, double plotWidth) {
    TimeGrid grid;
    const int spd = m.SecondsPerDivision;
    // The lines fall on the clock's boundaries as it read where the range starts.
    const GraphSeconds start = m.ClockOf(m.WindowStart);
    GraphSeconds t0 = start;
    // Searches start through start + spd for a second whose offset in its hour is a multiple of
    // spd. With spd 60 and a start 205 seconds into the hour, i = 35 gives offset 240 and t0 =
    // start + 35. If no second qualifies, t0 stays at start.
    for (int i = 0; i <= spd; ++i) {
        const GraphSeconds t = start + i;
        if (FloorMod(t, 3600) % spd == 0) {
            t0 = t;
            break;
        }
    }

    const GraphSeconds firstLine = t0 - spd - start;
    grid.X[0] = left + plotWidth * static_cast<double>(firstLine) / (10.0 * spd);
    for (int i = 1; i <= 10; ++i)
        grid.X[i] = grid.X[i - 1] + plotWidth / 10;

    // Each line names the clock as it read in the stretch of readings the line lies in: past a
    // place where the clock was set back, the clock of the range's start is no longer the one
    // the readings there were taken on.
    for (int i = 0; i <= 10; ++i)
        grid.Labels[i] = ClockLabel(m.ClockOf(m.WindowStart + firstLine + i * spd), m.TimeUnit);
    return grid;
}

// Of the candidates 1, 2, 5 and 10, stride takes the first whose spacing clears the widest label
// plus the gap; if none does, it ends at 10. Example: spacing 50 and widest 60 need 66, so 1 fails
// and 2 (100) is taken.
std::vector<GridText> PlaceTimeLabels(const TimeGrid& grid, int left, int bottom, int layerWidth,
                                      const QFontMetrics& metrics) {
    int widest = 0;
    for (const QString& label : grid.Labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const double spacing = grid.X[1] - grid.X[0];
    int stride = 1;
    for (const int candidate : {1, 2, 5, 10}) {
        stride = candidate;
        if (spacing * candidate >= widest + kLabelGap) break;
    }
    std::vector<GridText> labels;
    for (int i = 0; i < static_cast<int>(grid.X.size()); ++i) {
        if (grid.X[i] < left || i % stride != 0) continue;
        const QString& text = grid.Labels[static_cast<std::size_t>(i)];
        // Each label starts one character width left of its line, just under the plot's lower
        // edge.
        labels.push_back({text, QRect(Px(grid.X[i] - kCharWidth), bottom,
                                      metrics.horizontalAdvance(text), metrics.height())});
    }
    KeepWithinRightEdge(labels, layerWidth);
    return labels;
}

// Label k sits on the line (10 - k) tenths of the plot height below top.
std::vector<GridText> PlaceValueLabels(const std::array<QString, 11>& texts, int left, int top,
                                       int plotHeight, const QFontMetrics& metrics) {
    const double spacing = plotHeight / 10.0;
    // A plot lower than two labels keeps only its top one.
    int stride = 0;
    // The loop keeps the smallest candidate that fits. Example: with a line height of 15 and a
    // plot 60 high, the spacing is 6, so 10 (60) and 5 (30) clear 16 but 2 (12) does not, and the
    // stride is 5.
    for (const int candidate : {10, 5, 2, 1})
        if (spacing * candidate >= metrics.height() + 1) stride = candidate;
    std::vector<GridText> labels;
    for (int k = 10; k >= 0; --k) {
        // The top label, k = 10, is always kept; the others need the stride to divide their index
        // from the bottom.
        if (k != 10 && (stride == 0 || k % stride != 0)) continue;
        const QString& text = texts[static_cast<std::size_t>(k)];
        const int width = metrics.horizontalAdvance(text);
        const double y = top + (10 - k) * spacing;
        labels.push_back(
            {text, QRect(left - kCharWidth - width, Px(y - 13), width, metrics.height())});
    }
    return labels;
}

std::array<GridText, 2> PlaceRangeTimes(const QString& start, const QString& end, int startLeft,
                                        int layerWidth, int top, const QFontMetrics& metrics) {
    const QSize startSize(metrics.horizontalAdvance(start), metrics.height());
    const QSize endSize(metrics.horizontalAdvance(end), metrics.height());
    const QRect first(QPoint(startLeft, top), startSize);
    QRect last(QPoint(layerWidth - endSize.width(), top), endSize);
    // Touching means the end's left comes less than kLabelGap after the start's right: a start
    // ending at 200 and an end starting at 204 put the end one line lower.
    if (last.left() < first.right() + kLabelGap) last.moveTop(top + metrics.height());
    return {GridText{start, first}, GridText{end, last}};
}

// Made on first use; the shared_ptr lets copies of a GraphPicture share one cache.
GraphTextCache& GraphPicture::TextCache() {
    if (!textCache_) textCache_ = std::make_shared<GraphTextCache>();
    return *textCache_;
}

void GraphPicture::InitPic(QSize picture) {
    // The layers are the picture less a one-pixel border on each side, and never smaller than 1 by
    // 1.
    LayerWidth = std::max(picture.width() - 2, 1);
    LayerHeight = std::max(picture.height() - 2, 1);
    // Ten pixels are kept right of the plot and fifty below it for the time labels and range
    // times.
    Right = LayerWidth - 10;
    Bottom = LayerHeight - 50;
    PlotWidth = Right - Left;
    PlotHeight = Bottom - Top;
    const QSize size(LayerWidth, LayerHeight);
    // At the same size the wave layer and its drawn box are kept. A new layer's pixels are
    // undefined, so the drawn box is set to the whole layer and DrawWave blacks out all of it
    // first.
    if (WaveDC.size() == size) return;
    WaveDC = QImage(size, QImage::Format_RGB32);
    waveDrawn_ = WaveDC.rect();
}

bool GraphPicture::ComposeInside(QImage& picture) {
    const bool inside = picture.format() == QImage::Format_RGB32 &&
                        picture.width() == LayerWidth + 2 && picture.height() == LayerHeight + 2;
    if (inside) {
        // The composite wraps the picture's own memory one row down and one pixel in, with the
        // picture's line stride, so drawing on the composite draws into the picture and its border
        // is left alone.
        const qsizetype line = picture.bytesPerLine();
        CompositeDC = QImage(picture.bits() + line + static_cast<qsizetype>(sizeof(QRgb)),
                             LayerWidth, LayerHeight, line, QImage::Format_RGB32);
    } else if (composesInside_ || CompositeDC.size() != WaveDC.size()) {
        CompositeDC = QImage(WaveDC.size(), QImage::Format_RGB32);
    }
    composesInside_ = inside;
    return inside;
}

// Fills the composite black, then draws the frame, the time labels, the vertical lines with their
// minor ticks, the horizontal lines with their ticks, the value labels, the unit, and the range's
// start and end times. Each text is also recorded in Texts with its box. This must run before
// DrawWave and CopyWave, since the fill would erase the wave.
void GraphPicture::DrawGrid(GraphModel& m) {
    CompositeDC.fill(kBlack);
    QPainter p(&CompositeDC);
    p.setFont(LabelFont());
    GridLines lines(CompositeDC, p);
    GraphTextCache& texts = TextCache();
    lines.Line(Left, Top, Right, Top);
    lines.Line(Right, Top, Right, Bottom);
    lines.Line(Right, Bottom, Left, Bottom);
    lines.Line(Left, Bottom, Left, Top);

    Texts.clear();
    const TimeGrid grid = ComputeTimeGrid(m, Left, PlotWidth);
    // The model receives the labels as a side effect of drawing.
    m.TimeLabels = grid.Labels;
    for (const GridText& label : PlaceTimeLabels(grid, Left, Bottom, LayerWidth, p.fontMetrics())) {
        texts.Write(CompositeDC, p, label.Box.left(), label.Box.top(), label.Text, kWhite, kBlack);
        Texts.push_back(label);
    }
    for (int i = 0; i <= 10; ++i) {
        const double x = grid.X[i];
        // Lines left of the plot are skipped, but their minor ticks that fall inside the plot are
        // still drawn.
        if (x >= Left) lines.Line(Px(x), Top, Px(x), Bottom);
        for (int j = 1; j <= 10; ++j) {
            // Ten minor ticks per division at hundredths of the plot width; only those strictly
            // inside the frame are drawn, at both the top and bottom edges.
            const double xm = x + j * static_cast<double>(PlotWidth) / 100;
            if (xm > Left && xm < Right) {
                lines.Tick(Px(xm), Top, false, true);
                lines.Tick(Px(xm), Bottom, false, false);
            }
        }
    }

    std::array<QString, 11> values;
    values[0] = FormatValueLabel(m.VBottom);
    for (int k = 1; k <= 10; ++k)
        values[k] = FormatValueLabel(values[k - 1].toDouble() + (m.VTop - m.VBottom) / 10);
    for (int i = 1; i <= 10; ++i) {
        // i = 10 redraws the bottom edge of the frame; nine ticks go up from each line toward the
        // one above it.
        const double y = Top + i * static_cast<double>(PlotHeight) / 10;
        lines.Line(Left, Px(y), Right, Px(y));
        for (int j = 1; j <= 9; ++j) {
            const int yt = Px(y - j * static_cast<double>(PlotHeight) / 100);
            lines.Tick(Right, yt, true, false);
            lines.Tick(Left, yt, true, true);
            // The middle tick is drawn twice, one pixel apart, so it is two pixels thick.
            if (j == 5) {
                lines.Tick(Right - 1, yt, true, false);
                lines.Tick(Left + 1, yt, true, true);
            }
        }
    }
    for (const GridText& label : PlaceValueLabels(values, Left, Top, PlotHeight, p.fontMetrics())) {
        texts.Write(CompositeDC, p, label.Box.left(), label.Box.top(), label.Text, kWhite, kBlack);
        Texts.push_back(label);
    }

    const QString unit =
        QLatin1Char('(') + UnitCaption + QLatin1Char(':') + m.UnitText + QLatin1Char(')');
    // The unit line sits above the plot's top edge.
    UnitBox = QRect(QPoint(Left, Px(Top - 19.5)),
                    QSize(p.fontMetrics().horizontalAdvance(unit), p.fontMetrics().height()));
    texts.Write(CompositeDC, p, UnitBox.left(), UnitBox.top(), unit, kYellow, kBlack);
    Texts.push_back({unit, UnitBox});
    // The range times go on the row below the time labels, with the start beginning left of the
    // plot.
    const std::array<GridText, 2> range =
        PlaceRangeTimes(DateTimeText(DateOfSeconds(m.ClockOf(m.WindowStart))),
                        DateTimeText(DateOfSeconds(m.ClockOf(m.WindowEnd))), Px(Left - 19.5),
                        LayerWidth, Px(LayerHeight - 32.5), p.fontMetrics());
    for (const GridText& time : range) {
        texts.Write(CompositeDC, p, time.Box.left(), time.Box.top(), time.Text, kYellow, kBlack);
        Texts.push_back(time);
    }
}

// Despite its name it draws a square 2h pixels wide, with h = ceil(size / 2), from x - h to x + h
// - 1: size 2 gives 2 by 2, and size 3 gives 4 by 4.
void DrawRound(QImage& layer, int x, int y, int size, QRgb colour) {
    if (size <= 1) {
        SetPixel(layer, x, y, colour);
        return;
    }
    const int h = size / 2 + (size % 2);  // floor(size / 2 + 0.5)
    for (int yy = y - h; yy < y + h; ++yy)
        for (int xx = x - h; xx < x + h; ++xx)
            SetPixel(layer, xx, yy, colour);
}

bool DrawThinLine(QImage& layer, QPoint a, QPoint b, QRgb colour) {
    const QRect inside = layer.rect();
    // With both ends inside, every pixel between them is inside too, so the writes below need no
    // bounds checks.
    if (!inside.contains(a) || !inside.contains(b)) return false;
    auto* bits = reinterpret_cast<QRgb*>(layer.bits());
    // The line stride in pixels rather than bytes, as the pointer arithmetic below steps in QRgb.
    const qsizetype stride = layer.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    // One pixel per step along the longer axis, both ends included, drawn from the end with the
    // lower coordinate on that axis. The other coordinate moves by a 16.16 fixed-point slope
    // truncated toward zero and starts half a step on when it rises, as QPainter's own does.
    const bool steep = std::abs(b.x() - a.x()) < std::abs(b.y() - a.y());
    if (steep ? a.y() > b.y() : a.x() > b.x()) std::swap(a, b);
    const int major = steep ? b.y() - a.y() : b.x() - a.x();
    const int minor = steep ? b.x() - a.x() : b.y() - a.y();
    const auto slope =
        major == 0 ? 0
                   : static_cast<std::int32_t>((static_cast<std::int64_t>(minor) << 16) / major);
    std::int64_t position = (static_cast<std::int64_t>(steep ? a.x() : a.y()) << 16) +
                            (slope > 0 ? slope - slope / 2 : 0);
    if (steep) {
        QRgb* row = bits + static_cast<qsizetype>(a.y()) * stride;
        for (int i = 0; i <= major; ++i, row += stride, position += slope)
            row[position >> 16] = colour;
    } else {
        QRgb* column = bits + a.x();
        for (int i = 0; i <= major; ++i, ++column, position += slope)
            column[static_cast<qsizetype>(position >> 16) * stride] = colour;
    }
    return true;
}

// An X of five pixels centred on (x, y), each one bounds-checked.
void DrawOverRangeFlag(QImage& layer, int x, int y, QRgb colour) {
    SetPixel(layer, x - 1, y - 1, colour);
    SetPixel(layer, x + 1, y - 1, colour);
    SetPixel(layer, x, y, colour);
    SetPixel(layer, x - 1, y + 1, colour);
    SetPixel(layer, x + 1, y + 1, colour);
}

// Blacks out what the last wave drew, then plots each sample from WaveFirstIndex up to the first
// zero time or the last index. Lines between successive points and each point's marker are drawn
// straight into the layer, and the box of everything drawn is recorded for the next clear and for
// CopyWave.
void GraphPicture::DrawWave(const GraphModel& m, const GraphLook& look) {
    // Beyond what the last wave drew the layer is black already.
    for (int y = waveDrawn_.top(); y <= waveDrawn_.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(WaveDC.scanLine(y));
        std::fill(row + waveDrawn_.left(), row + waveDrawn_.right() + 1, kBlack);
    }
    // The box starts empty (left past right) and grows with each mark.
    int drawnLeft = LayerWidth;
    int drawnTop = LayerHeight;
    int drawnRight = -1;
    int drawnBottom = -1;
    const auto drawn = [&](int left, int top, int right, int bottom) {
        drawnLeft = std::min(drawnLeft, left);
        drawnTop = std::min(drawnTop, top);
        drawnRight = std::max(drawnRight, right);
        drawnBottom = std::max(drawnBottom, bottom);
    };
    // A line that leaves the layer is the painter's to clip; it is made for the first such line.
    std::optional<QPainter> clipping;
    const double pixelsPerSecond = static_cast<double>(PlotWidth) / (m.SecondsPerDivision * 10.0);
    const double span = m.VTop - m.VBottom;
    double x = 0;
    int px = 0;
    int py = 0;
    bool first = true;
    // The last index is capped by the array size, so a WaveLastIndex past the data reads nothing
    // beyond it.
    const auto last =
        std::min<std::int32_t>(m.WaveLastIndex, static_cast<std::int32_t>(m.WaveTime.size()) - 1);
    for (std::int32_t i = std::max(m.WaveFirstIndex, 0); i <= last; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const GraphSeconds t = m.WaveTime[at];
        // A zero time ends the samples; any after it are not drawn.
        if (t == 0) break;
        if (first || t != m.WaveTime[at - 1]) {
            // A new second places x by its distance from WindowEnd, which sits at Right. With 10
            // pixels a second, t = WindowEnd - 5 is Right - 50. Samples within the same second
            // advance x by their fraction difference instead.
            x = Right + static_cast<double>(t - m.WindowEnd) * pixelsPerSecond;
        } else {
            x += (m.WaveFrac[at] - m.WaveFrac[at - 1]) * pixelsPerSecond;
        }
        const float value = m.WaveValue[at];
        const bool overRange = value < OverRangeThreshold;
        // Over-range samples and a zero-height value range are drawn on the top edge.
        const double y = overRange || span == 0
                             ? Top
                             : Bottom - (value / m.UnitScale - m.VBottom) * PlotHeight / span;
        const int ix = Px(x);
        const int iy = Px(y);
        if (look.LineEnable && !first) {
            // A clipped line keeps within a pixel of its ends' box; two are allowed.
            const int reach = DrawThinLine(WaveDC, {ix, iy}, {px, py}, look.LineColor) ? 0 : 2;
            if (reach > 0) {
                if (!clipping) {
                    clipping.emplace(&WaveDC);
                    clipping->setPen(QPen(QColor(look.LineColor), 1));
                }
                clipping->drawLine(ix, iy, px, py);
            }
            drawn(std::min(ix, px) - reach, std::min(iy, py) - reach, std::max(ix, px) + reach,
                  std::max(iy, py) + reach);
        }
        if (overRange) {
            DrawOverRangeFlag(WaveDC, ix, iy, look.DotColor);
            drawn(ix - 1, iy - 1, ix + 1, iy + 1);
        } else {
            DrawRound(WaveDC, ix, iy, look.DotPixel, look.DotColor);
            // The same h as DrawRound, so the box matches the square drawn, from ix - h to ix + h
            // - 1.
            const int h = look.DotPixel <= 1 ? 0 : look.DotPixel / 2 + look.DotPixel % 2;
            drawn(ix - h, iy - h, ix + std::max(h - 1, 0), iy + std::max(h - 1, 0));
        }
        px = ix;
        py = iy;
        first = false;
    }
    // When nothing was drawn this is an empty rectangle, so the next clear and CopyWave do
    // nothing.
    waveDrawn_ = QRect(QPoint(drawnLeft, drawnTop), QPoint(drawnRight, drawnBottom))
                     .intersected(WaveDC.rect());
}

void GraphPicture::CopyWave() {
    // Only where the wave drew: elsewhere it is black and would change nothing.
    const int x0 = std::clamp(Left, waveDrawn_.left(), waveDrawn_.right() + 1);
    const int x1 = std::clamp(Left + PlotWidth, waveDrawn_.left(), waveDrawn_.right() + 1);
    const int y0 = std::clamp(Top, waveDrawn_.top(), waveDrawn_.bottom() + 1);
    const int y1 = std::clamp(Top + PlotHeight, waveDrawn_.top(), waveDrawn_.bottom() + 1);
    for (int y = y0; y < y1; ++y) {
        auto* to = reinterpret_cast<QRgb*>(CompositeDC.scanLine(y));
        const auto* from = reinterpret_cast<const QRgb*>(WaveDC.constScanLine(y));
        for (int x = x0; x < x1; ++x)
            to[x] |= from[x];
    }
}

// Writes the first item's caption in a box over the plot's top-right part and records the box in
// LegendRects[0], which the window uses to hit-test clicks that open the settings. The background
// is the line colour when lines are on, else the dot colour. The text is always the line colour
// inverted, in each channel.
void GraphPicture::DrawItemLabel(const GraphLook& look) {
    // Over the plot's right part, but never over the unit in a narrow plot.
    const int left = std::max(PlotWidth - 35, UnitBox.right() + kLabelGap);
    LegendRects[0] = QRect(QPoint(left, 13), QPoint(left + 70, 31));
    const QRgb background = look.LineEnable ? look.LineColor : look.DotColor;
    const QRgb text =
        qRgb(255 - qRed(look.LineColor), 255 - qGreen(look.LineColor), 255 - qBlue(look.LineColor));
    QPainter p(&CompositeDC);
    p.setFont(LabelFont());
    TextCache().Write(CompositeDC, p, LegendRects[0].left(), LegendRects[0].top(), ItemLabels[0],
                      text, background);
    Texts.push_back({ItemLabels[0], QRect(LegendRects[0].topLeft(),
                                          QSize(p.fontMetrics().horizontalAdvance(ItemLabels[0]),
                                                p.fontMetrics().height()))});
}

void GraphPicture::DrawCursor(const GraphModel& m, const GraphLook& look) {
    // With no cursor nothing is drawn; the plot shows the cursor only while CursorActive is set.
    if (!CursorActive) return;
    const int cx = CursorX;
    const int cy = CursorY;
    QPainter p(&CompositeDC);
    p.setPen(QPen(QColor(look.LineColor), 1));
    Triangle(p, {Left, cy - 5}, {Left, cy + 5}, {Left + 5, cy});
    Triangle(p, {Right, cy - 5}, {Right, cy + 5}, {Right - 5, cy});
    Triangle(p, {cx - 5, Top}, {cx + 5, Top}, {cx, Top + 5});
    Triangle(p, {cx - 5, Bottom}, {cx + 5, Bottom}, {cx, Bottom - 5});
    p.setPen(QPen(kDottedColour, 1, Qt::DotLine));
    p.drawLine(Left + 5, cy, Right - 5, cy);
    p.drawLine(cx, Top + 5, cx, Bottom - 5);

    // Converts the cursor column to a time. Example: PlotWidth 600 and cx = Left + 150 give 2.5
    // divisions, which is 150 seconds after WindowStart at 60 seconds per division, rounded to the
    // nearest second.
    const double divisions = (cx - Left) / (static_cast<double>(PlotWidth) / 10);
    const GraphSeconds t =
        m.WindowStart + static_cast<GraphSeconds>(std::llround(divisions * m.SecondsPerDivision));
    // The value is linear in the row, VBottom at Bottom and VTop at Top.
    const double v = m.VBottom + (m.VTop - m.VBottom) * (Bottom - cy) / PlotHeight;
    const QString line1 = QStringLiteral("X:") + DateTimeText(DateOfSeconds(m.ClockOf(t)));
    const QString line2 = QStringLiteral("Y:") + QString::number(v, 'f', 6);

    // The readout moves to the left of the cursor near the plot's right edge, unless the cursor is
    // too near the left one; it goes below the cursor near the top.
    const int tx = (cx >= Left + 286 && cx > Right - 154) ? cx - 156 : cx + 2;
    const int ty = cy < Top + 28 ? cy + 2 : cy - 30;
    p.setFont(GraphFont());
    Write(p, tx, ty, line1, kWhite, kBlack);
    Write(p, tx, ty + 13, line2, kWhite, kBlack);
}

void GraphPicture::RefreshPic(QImage& picture) const {
    QPainter p(&picture);
    // Source mode replaces the picture's pixels with the composite's, converting to the picture's
    // format, instead of blending.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(1, 1, CompositeDC);
}

void GraphPicture::ReDrawPic(GraphModel& m, const GraphLook& look, QImage& picture) {
    // Fitting comes first so that the grid labels and the wave both use the fitted range.
    if (m.AutoFit) m.FitVRangeToData();
    InitPic(picture.size());
    // This must follow InitPic, as it compares the picture with the new layer size.
    const bool inside = ComposeInside(picture);
    DrawGrid(m);
    DrawWave(m, look);
    CopyWave();
    DrawItemLabel(look);
    DrawCursor(m, look);
    if (!inside) RefreshPic(picture);
}
