#include "sensor/plots/DispFunctionModule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr Colour kGreen = 0xFF00;
constexpr Colour kYellow = 0xFFFF;

QImage surface(int w, int h) {
    return QImage(w, h, SurfaceFormat);
}

bool isColour(const QImage& im, int x, int y, Colour c) {
    return im.pixel(x, y) == ToQColor(c).rgb();
}

std::vector<WaveSample> samples(std::initializer_list<double> values) {
    std::vector<WaveSample> out;
    for (double v : values)
        out.push_back({static_cast<double>(out.size()), v});
    return out;
}

// A plot with the frame and ticks only, and the same plot after the samples are drawn on it.
struct Drawn {
    QImage grid;
    QImage plot;
};

Drawn drawCurve(int w, int h, const std::vector<WaveSample>& s, int first, int last, double top,
                double bottom, int position, bool link) {
    Drawn d{surface(w, h), surface(w, h)};
    DrawWaveGrid(false, d.grid, kGreen, 0);
    d.plot = d.grid.copy();
    QImage curveDC = surface(w, h);
    DrawWaveCurve(d.plot, curveDC, kYellow, first, last, top, bottom, s, position, link);
    return d;
}

TEST(TimePlots, SamplesSpanTheWidthAndTheValueBand) {
    std::vector<WaveSample> s;
    for (int i = 0; i <= 60; ++i)
        s.push_back({static_cast<double>(i), i == 60 ? 10.0 : 0.0});
    const Drawn d = drawCurve(60, 25, s, 0, 60, 10, 0, 60, false);
    EXPECT_TRUE(isColour(d.plot, 0, 19, kYellow));   // sample 0, value 0: 14.4 + 5 rounded
    EXPECT_TRUE(isColour(d.plot, 59, 5, kYellow));   // sample 60, value 10 on the line H/5
    EXPECT_TRUE(isColour(d.plot, 29, 19, kYellow));  // sample 30 at 29.5, rounded to even
}

TEST(TimePlots, OverRangeSamplesSitOnTheTopEdge) {
    const auto s = samples({5, -8888, 5, 9e15, -7777});
    const Drawn dots = drawCurve(60, 25, s, 0, 4, 10, 0, 4, false);
    for (int x : {15, 44, 59})  // step 59 / 4 = 14.75
        EXPECT_TRUE(isColour(dots.plot, x, 0, kYellow)) << x;
    EXPECT_TRUE(isColour(dots.plot, 0, 12, kYellow));
    const Drawn line = drawCurve(60, 25, s, 0, 4, 10, 0, 4, true);
    // The spike runs from the first sample's height up to the edge and back.
    for (int y = 1; y < 12; ++y) {
        bool onSpike = false;
        for (int x = 0; x < 30; ++x)
            onSpike = onSpike || isColour(line.plot, x, y, kYellow);
        EXPECT_TRUE(onSpike) << y;
    }
}

// A missed reading is a gap: no dot and no line through it. A sample alone between gaps is still
// seen, as its dot.
TEST(TimePlots, MissedReadingsAreGapsInTheCurve) {
    const double gap = MissedReadingValue;
    const auto s = samples({0, 0, gap, gap, 0, gap, 0, 0});
    // 71 pixels over 7 steps: the samples stand 10 pixels apart, all on the row of 0.
    for (const bool link : {false, true}) {
        const Drawn d = drawCurve(71, 25, s, 0, 7, 10, 0, 7, link);
        const auto drawnIn = [&](int from, int to) {
            for (int x = from; x <= to; ++x)
                for (int y = 0; y < 25; ++y)
                    if (isColour(d.plot, x, y, kYellow)) return true;
            return false;
        };
        for (int x : {0, 40, 60})
            EXPECT_TRUE(isColour(d.plot, x, 19, kYellow)) << link << " " << x;
        EXPECT_FALSE(drawnIn(11, 39)) << link;
        EXPECT_FALSE(drawnIn(41, 59)) << link;
        EXPECT_EQ(drawnIn(1, 9), link);
        EXPECT_EQ(drawnIn(61, 69), link);
    }
}

TEST(TimePlots, NothingIsDrawnBeforeTheFirstSampleOrOnAFlatPoint) {
    const auto s = samples({1, 2, 3});
    const Drawn empty = drawCurve(120, 50, s, 0, 60, 3, 1, 0, true);
    EXPECT_EQ(empty.plot, empty.grid);
    const Drawn flat = drawCurve(120, 50, s, 5, 5, 2, 2, 2, true);
    EXPECT_EQ(flat.plot, flat.grid);
    // A flat band is drawn with a range of 0.1: every sample on the first grid line.
    const Drawn band = drawCurve(120, 50, samples({2, 2, 2}), 0, 2, 2, 2, 2, false);
    EXPECT_TRUE(isColour(band.plot, 119, 10, kYellow));
}

TEST(TimePlots, GridDotsOnlyWhenTheGridIsOn) {
    // 600 × 250: minor steps of 10 pixels, short ticks 2 and long ticks 5 pixels long.
    QImage on = surface(600, 250);
    QImage off = surface(600, 250);
    DrawWaveGrid(true, on, kGreen, 0);
    DrawWaveGrid(false, off, kGreen, 0);
    // A dot of the third vertical grid line, away from every tick.
    EXPECT_TRUE(isColour(on, 150, 120, kGreen));
    EXPECT_TRUE(isColour(off, 150, 120, 0));
    EXPECT_TRUE(isColour(on, 120, 150, kGreen));  // on the third horizontal line
    for (const QImage* im : {&on, &off}) {
        EXPECT_TRUE(isColour(*im, 1, 120, kGreen));  // frame
        EXPECT_TRUE(isColour(*im, 598, 120, kGreen));
        EXPECT_TRUE(isColour(*im, 50, 5, kGreen));  // long tick from the top edge
        EXPECT_TRUE(isColour(*im, 50, 7, 0));
        EXPECT_TRUE(isColour(*im, 10, 2, kGreen));  // short tick
        EXPECT_TRUE(isColour(*im, 10, 4, 0));
        EXPECT_TRUE(isColour(*im, 50, 244, kGreen));  // and from the bottom edge
    }
}

TEST(TimePlots, TicksAndGridKeepTheirDivisionsOnAnyWidth) {
    // Widths that are no multiple of 60: the twelve major divisions still span the plot, each
    // long tick on its dotted grid line, the last one inside the picture.
    for (const int w : {700, 613, 1381}) {
        QImage plot = surface(w, 180);
        DrawWaveGrid(true, plot, kGreen, 0);
        const int longTick = static_cast<int>(std::nearbyint(w / 60.0)) / 2;
        for (int major = 1; major < 12; ++major) {
            const int x = static_cast<int>(std::nearbyint(major * w / 12.0));
            EXPECT_TRUE(isColour(plot, x, longTick, kGreen)) << w << " tick " << major;
            EXPECT_TRUE(
                isColour(plot, x, static_cast<int>(std::nearbyint(12 * 180 / 25.0)), kGreen))
                << w << " grid " << major;
        }
    }
}

TEST(TimePlots, TimeLabelsShowDecimalsOnlyForAFractionalStep) {
    EXPECT_EQ(WaveTimeLabel(0, 5, 0), QStringLiteral("0"));
    EXPECT_EQ(WaveTimeLabel(0, 5, 11), QStringLiteral("55"));
    EXPECT_EQ(WaveTimeLabel(0, 2.5, 0), QStringLiteral("0.0"));
    EXPECT_EQ(WaveTimeLabel(0, 2.5, 1), QStringLiteral("2.5"));
    EXPECT_EQ(WaveTimeLabel(0, 2.5, 2), QStringLiteral("5.0"));
    EXPECT_EQ(WaveTimeLabel(1.5, 1.0 / 12, 1), QStringLiteral("1.583"));
}

TEST(TimePlots, LabelsAreWrittenAroundThePlot) {
    QImage canvas = surface(600, 200);
    DrawWaveAxisLabels(canvas, QRect(40, 10, 420, 175), 0xFFFF00, 0xFF00FF, 0, 60, 10, 0,
                       QStringLiteral("S"), QStringLiteral("ohm"));
    int cyan = 0;
    int magenta = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QColor c = canvas.pixelColor(x, y);
            if (c.blue() > 128 && c.green() > 128 && c.red() < 64 && y > 185) ++cyan;
            if (c.blue() > 128 && c.red() > 128 && c.green() < 64 && x < 40) ++magenta;
        }
    EXPECT_GT(cyan, 100);    // time labels under the plot
    EXPECT_GT(magenta, 50);  // value labels and unit left of it
}

// The columns of a canvas that hold ink, a colour other than its background, in some row. Text
// written in the background's own colour may still differ from it by a rounding.
std::vector<int> inkedColumns(const QImage& canvas, QRgb background) {
    const auto differs = [background](QRgb c) {
        return std::abs(qRed(c) - qRed(background)) > 2 ||
               std::abs(qGreen(c) - qGreen(background)) > 2 ||
               std::abs(qBlue(c) - qBlue(background)) > 2;
    };
    std::vector<int> columns;
    for (int x = 0; x < canvas.width(); ++x)
        for (int y = 0; y < canvas.height(); ++y)
            if (differs(canvas.pixel(x, y))) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// The value labels of both kinds of picture, the widest their rules make among them, are written
// whole: none touches the canvas's left edge, where part of its first figure would be lost, or
// reaches under the plot. The time and X labels are written in the background colour, so that the
// ink seen is the value labels' alone.
TEST(AxisLabels, ValueLabelsStandWholeLeftOfThePlot) {
    const struct {
        const char* labels;
        double top, bottom;
    } scales[] = {{"0.000 to 10.00", 10, 0},
                  {"-3.333 to 6.667", 6.667, -3.333},
                  {"-916.7m to -583.3m", -0.5833, -0.9167},
                  {"-999.000k to -150.000k", -150000, -600000},
                  {"-999.000M to -150.000M", -1.5e8, -6e8}};
    for (const auto& scale : scales) {
        SCOPED_TRACE(scale.labels);
        QImage canvas = surface(600, 200);
        const QRect plot(40, 10, 420, 175);
        DrawWaveAxisLabels(canvas, plot, 0, 0xFF00FF, 0, 60, scale.top, scale.bottom,
                           QStringLiteral("S"), QStringLiteral("kOhm"));
        const std::vector<int> inked = inkedColumns(canvas, qRgb(0, 0, 0));
        ASSERT_FALSE(inked.empty());
        EXPECT_GT(inked.front(), 0);
        EXPECT_LT(inked.back(), plot.left());
    }
    for (const auto& scale : scales) {
        SCOPED_TRACE(scale.labels);
        QImage canvas = surface(300, 300);
        const QRect plot(30, 10, 250, 250);
        DrawRefAxisLabels(canvas, plot, RefCanvasBackColor, 0xFF00FF, 0, 10, scale.top,
                          scale.bottom, RefCanvasBackColor);
        const std::vector<int> inked = inkedColumns(canvas, ToQColor(RefCanvasBackColor).rgb());
        ASSERT_FALSE(inked.empty());
        EXPECT_GT(inked.front(), 0);
        EXPECT_LT(inked.back(), plot.left());
    }
}

// The value label at the plot's bottom edge and the time label under its left edge meet at the
// corner: the value label ends before the time label begins, on every row they share.
TEST(TimePlots, TheCornerLabelsDoNotRunTogether) {
    QImage canvas = surface(600, 200);
    const QRect plot(40, 10, 420, 175);
    // The bottom edge is one step of 0.1111 below 0.9167: "805.6m"; the time label "0.0".
    DrawWaveAxisLabels(canvas, plot, 0xFFFF00, 0xFF00FF, 0, 30, 1.25, 0.9167, QStringLiteral("S"),
                       QStringLiteral("V"));
    int sharedRows = 0;
    for (int y = plot.bottom() - 10; y < canvas.height(); ++y) {
        int lastValue = -1;
        int firstTime = canvas.width();
        for (int x = 0; x < plot.left() + 10; ++x) {
            const QColor c = canvas.pixelColor(x, y);
            if (c.red() > 0) lastValue = x;
            if (c.green() > 0) firstTime = std::min(firstTime, x);
        }
        if (lastValue < 0 || firstTime == canvas.width()) continue;
        ++sharedRows;
        EXPECT_LT(lastValue, firstTime) << y;
    }
    EXPECT_GT(sharedRows, 0);
}

// A plot without a value range (nothing recorded yet, or readings all alike) names no value on
// its axis, only its unit; one without a time range no time. A plot with a range names both.
TEST(TimePlots, AnAxisWithoutARangeGetsNoLabels) {
    const QRect plot(40, 10, 420, 175);
    const auto ink = [&](double viewEnd, double top, double bottom, const char* unit) {
        QImage canvas = surface(600, 200);
        DrawWaveAxisLabels(canvas, plot, 0xFFFF00, 0xFF00FF, 0, viewEnd, top, bottom,
                           QStringLiteral(""), QString::fromLatin1(unit));
        int values = 0;
        int times = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const QColor c = canvas.pixelColor(x, y);
                values += c.red() > 0;
                times += c.green() > 0;
            }
        return std::pair(values, times);
    };
    EXPECT_EQ(ink(60, 0, 0, "").first, 0);
    EXPECT_EQ(ink(60, 2.5, 2.5, "").first, 0);
    EXPECT_GT(ink(60, 0, 0, "V").first, 0);
    EXPECT_GT(ink(60, 2.5, 0, "").first, 0);
    EXPECT_EQ(ink(0, 2.5, 0, "").second, 0);
    EXPECT_GT(ink(60, 0, 0, "").second, 0);
}

TEST(AxisLabels, AsManyAsFitWithoutTouching) {
    const auto row = [](int count, double pitch, double width) {
        std::vector<LabelSpan> spans;
        for (int i = 0; i < count; ++i)
            spans.push_back({i * pitch, i * pitch + width});
        return spans;
    };
    const int timeStrides[] = {1, 2, 3, 4, 6, 12};
    const struct {
        double pitch, width;
        int stride;
    } cases[] = {{20, 10, 1}, {12, 10, 2}, {10, 10, 2}, {5, 12, 3}, {2, 20, 12}, {1, 30, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(LabelStride(row(13, c.pitch, c.width), timeStrides, 3), c.stride)
            << c.pitch << " " << c.width;
}

// The widest run of columns (across) or rows holding ink of a label colour in a band of the canvas,
// with runs less than three pixels apart counted as one: labels that run together make one long
// run.
int widestRun(const QImage& im, const QRect& band, bool (*inked)(QColor), bool across) {
    const int n = across ? band.width() : band.height();
    int widest = 0;
    int start = -1;
    int lastInk = -10;
    for (int k = 0; k < n; ++k) {
        bool ink = false;
        for (int m = 0; m < (across ? band.height() : band.width()) && !ink; ++m)
            ink = inked(across ? im.pixelColor(band.left() + k, band.top() + m)
                               : im.pixelColor(band.left() + m, band.top() + k));
        if (!ink) continue;
        if (k - lastInk > 3) start = k;
        lastInk = k;
        widest = std::max(widest, k - start + 1);
    }
    return widest;
}

TEST(TimePlots, ASmallPlotWritesFewerLabelsNeverTouchingOnes) {
    // 120 × 40 pixels: twelve time labels such as "27.5" in 10 pixels each, five value labels in
    // 8 pixels each.
    QImage canvas = surface(200, 80);
    const QRect plot(40, 10, 120, 40);
    DrawWaveAxisLabels(canvas, plot, 0xFFFF00, 0xFF00FF, 0, 30, 10, 0, QStringLiteral("S"),
                       QStringLiteral("V"));
    const auto cyan = [](QColor c) { return c.blue() > 128 && c.green() > 128 && c.red() < 64; };
    const auto magenta = [](QColor c) { return c.blue() > 128 && c.red() > 128 && c.green() < 64; };
    const int labelHeight = AxisLabelHeight();
    const QRect timeBand(0, plot.bottom() + 1, canvas.width(), canvas.height() - plot.bottom() - 1);
    const QRect valueBand(0, 0, plot.left(), canvas.height());
    const int timeRun = widestRun(canvas, timeBand, cyan, true);
    EXPECT_GT(timeRun, 0);
    EXPECT_LE(timeRun, 30);  // no wider than two characters more than "27.5"
    const int valueRun = widestRun(canvas, valueBand, magenta, false);
    EXPECT_GT(valueRun, 0);
    EXPECT_LE(valueRun, labelHeight);
}

SEN_CurveCode code(std::uint8_t algorithm, bool segment) {
    return {algorithm, static_cast<std::uint8_t>(segment ? 1 : 0)};
}

RefCurve curveOf(std::vector<CurvePoint> pts, std::vector<CurveCode> codes) {
    RefCurve c;
    c.Pts = std::move(pts);
    c.Codes = std::move(codes);
    c.N = static_cast<int>(c.Pts.size());
    c.XMin = c.Pts.front().X;
    c.XMax = c.Pts.back().X;
    c.YMax = MaxRefY(c.Pts, c.N);
    c.YMin = MinRefY(c.Pts, c.N);
    c.GridColor = 0xFF0000;
    c.LinePointColor = 0x400040;
    c.LeastPointColor = 0xFF;
    c.SegmentPointColor = 0xFF00;
    c.OrdinateColor = 0xFF00FF;
    SEN_Free();
    SEN_NewBuild_Z(c.N, c.Pts.data(), c.Codes.data());
    return c;
}

RefImages refImages(int w, int h) {
    RefImages im;
    im.Canvas = surface(w + 60, h + 40);
    im.Plot = surface(w, h);
    im.MemDC = surface(w, h);
    im.PlotRect = QRect(30, 10, w, h);
    return im;
}

TEST(ReferencePicture, PointsAreSquaresInsideThePicture) {
    const RefCurve c = curveOf({{0, 0}, {10, 100}}, {code(0, true), code(0, false)});
    RefImages im = refImages(200, 200);
    ASSERT_TRUE(DrawRefPicture(im, c, true));
    // The second point's column is 200, one beyond the picture: its square is centred at 198.
    for (int x = 197; x <= 199; ++x)
        for (int y = 0; y <= 2; ++y)
            EXPECT_TRUE(isColour(im.Plot, x, y, c.LinePointColor)) << x << "," << y;
    // The first point, a segment point at the bottom-left corner, at (1, 198).
    EXPECT_TRUE(isColour(im.Plot, 0, 199, c.SegmentPointColor));
    EXPECT_TRUE(isColour(im.Plot, 2, 197, c.SegmentPointColor));
    // The curve runs through the middle column.
    EXPECT_TRUE(isColour(im.Plot, 100, 100, c.LinePointColor));
}

TEST(ReferencePicture, EachSegmentInItsAlgorithmsColour) {
    std::vector<CurvePoint> pts;
    std::vector<CurveCode> codes;
    for (int i = 0; i <= 10; ++i) {
        pts.push_back({static_cast<double>(i), i < 5 ? 2.0 * i : 10.0 + 0.5 * (i - 5)});
        codes.push_back(code(i >= 5 ? 1 : 0, i == 0 || i == 5));
    }
    const RefCurve c = curveOf(pts, codes);
    RefImages im = refImages(200, 200);
    ASSERT_TRUE(DrawRefPicture(im, c, true));
    const auto columnHas = [&](int x, Colour colour) {
        for (int y = 0; y < 200; ++y)
            if (isColour(im.Plot, x, y, colour)) return true;
        return false;
    };
    EXPECT_TRUE(columnHas(40, c.LinePointColor));
    EXPECT_FALSE(columnHas(40, c.LeastPointColor));
    EXPECT_TRUE(columnHas(160, c.LeastPointColor));
    EXPECT_FALSE(columnHas(160, c.LinePointColor));
}

TEST(ReferencePicture, ACurveBeyondTheTablesRangeWidensTheLabelsForThisDrawingOnly) {
    // The fitted line y = 2x - 2 runs below the lowest reference value 0 near x = 0.
    const RefCurve c =
        curveOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 10}},
                {code(1, true), code(1, false), code(1, false), code(1, false), code(1, false)});
    RefImages im = refImages(100, 100);
    ASSERT_TRUE(DrawRefPicture(im, c, true));
    QImage stored = im.Canvas.copy();
    DrawRefAxisLabels(stored, im.PlotRect, c.AbscissaColor, c.OrdinateColor, 0, 4, 10, 0,
                      im.CanvasBack);
    QImage widened = im.Canvas.copy();
    DrawRefAxisLabels(widened, im.PlotRect, c.AbscissaColor, c.OrdinateColor, 0, 4, 10, -2,
                      im.CanvasBack);
    EXPECT_NE(im.Canvas, stored);
    EXPECT_EQ(im.Canvas, widened);
    EXPECT_EQ(c.YMin, 0);
}

TEST(ReferencePicture, PointsOutsideTheRangeDrawNothingAndNoRangeFails) {
    RefCurve c = curveOf({{0, 0}, {10, 100}}, {code(0, true), code(0, false)});
    RefImages im = refImages(100, 100);
    DrawRefGrid(true, im.Plot, c.GridColor, RefPlotBackColor);
    const QImage grid = im.Plot.copy();
    c.XMin = 20;
    c.XMax = 30;
    EXPECT_TRUE(DrawSensorModelCurve(im, c));
    EXPECT_EQ(im.Plot, grid);
    c.XMin = c.XMax = 5;
    EXPECT_FALSE(DrawSensorModelCurve(im, c));
    EXPECT_EQ(im.Plot, grid);
}

TEST(ReferencePicture, TheComposedPageHoldsThePlotAtItsPlace) {
    const RefCurve c = curveOf({{0, 0}, {10, 100}}, {code(0, true), code(0, false)});
    RefImages im = refImages(100, 100);
    ASSERT_TRUE(DrawRefPicture(im, c, true));
    const QImage page = ComposeRefPicture(im);
    EXPECT_EQ(page.size(), im.Canvas.size());
    EXPECT_EQ(page.copy(im.PlotRect), im.Plot);
}

}  // namespace
