// A redraw gives the picture that the graphs drew through QPainter alone, pixel for pixel: the
// grid and the wave are drawn here as they were then, and each redraw of a few rings and windows
// is compared with it.

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "logger/views/GraphData.h"
#include "logger/views/GraphDraw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// The reference: the grid and the wave as QPainter drew every line of them
// ---------------------------------------------------------------------------------------------

const QColor kGridColour(0, 128, 0);
// Length in pixels of each scale tick drawn off the frame or a grid line.
constexpr int kTickLength = 3;
constexpr double kCoordinateLimit = 1.0e6;

// Coordinates are clamped to plus or minus a million before rounding, so a point far off the plot
// still fits an int. std::nearbyint rounds halves to even in the default rounding mode: Px(2.5) is
// 2 and Px(3.5) is 4.
int Px(double v) {
    return static_cast<int>(std::nearbyint(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)));
}

QFont LabelFont() {
    QFont font;
    font.setPixelSize(12);
    return font;
}

// Opaque mode paints the text's box black behind the glyphs. The 2000 x 100 box is wide enough
// that a single line, aligned top-left, is not clipped.
void Write(QPainter& p, const GridText& text, QRgb colour) {
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor(qRgb(0, 0, 0)));
    p.setPen(QColor(colour));
    p.drawText(QRect(text.Box.left(), text.Box.top(), 2000, 100),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text.Text);
}

// Draws a three-pixel tick from (x, y), to the right or downward when positive. For example, a
// horizontal positive tick at (10, 5) ends at (13, 5).
void ScaleLine(QPainter& p, int x, int y, bool horizontal, bool positive) {
    const int d = positive ? kTickLength : -kTickLength;
    p.drawLine(x, y, horizontal ? x + d : x, horizontal ? y : y + d);
}

// Besides drawing, this fills pic.Texts with every label drawn and stores the time labels in the
// model, as the redraw under test does. The steps run in this order: frame, time labels, vertical
// grid lines and ticks, horizontal lines and ticks, value labels, unit caption, range times.
void ReferenceGrid(GraphPicture& pic, GraphModel& m, QImage& layer) {
    layer.fill(qRgb(0, 0, 0));
    QPainter p(&layer);
    p.setFont(LabelFont());
    p.setPen(kGridColour);
    p.drawLine(pic.Left, pic.Top, pic.Right, pic.Top);
    p.drawLine(pic.Right, pic.Top, pic.Right, pic.Bottom);
    p.drawLine(pic.Right, pic.Bottom, pic.Left, pic.Bottom);
    p.drawLine(pic.Left, pic.Bottom, pic.Left, pic.Top);

    pic.Texts.clear();
    const TimeGrid grid = ComputeTimeGrid(m, pic.Left, pic.PlotWidth);
    m.TimeLabels = grid.Labels;
    for (const GridText& label :
         PlaceTimeLabels(grid, pic.Left, pic.Bottom, pic.LayerWidth, p.fontMetrics())) {
        Write(p, label, qRgb(255, 255, 255));
        pic.Texts.push_back(label);
    }
    // Eleven grid positions give ten divisions. A line is drawn only where the position is not
    // left of the frame. Each division then gets ten ticks spaced PlotWidth / 100 apart, and ticks
    // on or past the frame's edges are skipped. With a PlotWidth of 800, the ticks fall every 8
    // pixels.
    for (int i = 0; i <= 10; ++i) {
        const double x = grid.X[i];
        if (x >= pic.Left) {
            p.setPen(kGridColour);
            p.drawLine(Px(x), pic.Top, Px(x), pic.Bottom);
        }
        p.setPen(kGridColour);
        for (int j = 1; j <= 10; ++j) {
            const double xm = x + j * static_cast<double>(pic.PlotWidth) / 100;
            if (xm > pic.Left && xm < pic.Right) {
                ScaleLine(p, Px(xm), pic.Top, false, true);
                ScaleLine(p, Px(xm), pic.Bottom, false, false);
            }
        }
    }
    // Each value label is built from the previous label's text read back as a number, so any
    // rounding in the formatting carries into the next label.
    std::array<QString, 11> values;
    values[0] = FormatValueLabel(m.VBottom);
    for (int k = 1; k <= 10; ++k)
        values[k] = FormatValueLabel(values[k - 1].toDouble() + (m.VTop - m.VBottom) / 10);
    // The lines run from one tenth down to the bottom edge itself. Between each line and the one
    // above, nine ticks are drawn at PlotHeight / 100 steps. The middle tick, at j == 5, is drawn
    // a second time one pixel further in, which makes it two pixels thick.
    for (int i = 1; i <= 10; ++i) {
        const double y = pic.Top + i * static_cast<double>(pic.PlotHeight) / 10;
        p.setPen(kGridColour);
        p.drawLine(pic.Left, Px(y), pic.Right, Px(y));
        for (int j = 1; j <= 9; ++j) {
            const int yt = Px(y - j * static_cast<double>(pic.PlotHeight) / 100);
            ScaleLine(p, pic.Right, yt, true, false);
            ScaleLine(p, pic.Left, yt, true, true);
            if (j == 5) {
                ScaleLine(p, pic.Right - 1, yt, true, false);
                ScaleLine(p, pic.Left + 1, yt, true, true);
            }
        }
    }
    for (const GridText& label :
         PlaceValueLabels(values, pic.Left, pic.Top, pic.PlotHeight, p.fontMetrics())) {
        Write(p, label, qRgb(255, 255, 255));
        pic.Texts.push_back(label);
    }
    const QString unit =
        QLatin1Char('(') + pic.UnitCaption + QLatin1Char(':') + m.UnitText + QLatin1Char(')');
    // The caption sits 19.5 pixels above the plot's top, rounded. With Top at 10, that gives -9.5,
    // which rounds to -10.
    pic.UnitBox = QRect(QPoint(pic.Left, Px(pic.Top - 19.5)),
                        QSize(p.fontMetrics().horizontalAdvance(unit), p.fontMetrics().height()));
    Write(p, {unit, pic.UnitBox}, qRgb(255, 255, 0));
    pic.Texts.push_back({unit, pic.UnitBox});
    const std::array<GridText, 2> range = PlaceRangeTimes(
        DateTimeText(DateOfSeconds(m.WindowStart)), DateTimeText(DateOfSeconds(m.WindowEnd)),
        Px(pic.Left - 19.5), pic.LayerWidth, Px(pic.LayerHeight - 32.5), p.fontMetrics());
    for (const GridText& time : range) {
        Write(p, time, qRgb(255, 255, 0));
        pic.Texts.push_back(time);
    }
}

// The first reading of each distinct second is placed from its distance to the window end. Later
// readings in the same second advance by the change in their fraction of a second. With a
// PlotWidth of 800 and one second a division, that is 80 pixels a second.
void ReferenceWave(GraphPicture& pic, const GraphModel& m, const GraphLook& look) {
    pic.WaveDC.fill(qRgb(0, 0, 0));
    QPainter p(&pic.WaveDC);
    p.setPen(QPen(QColor(look.LineColor), 1));
    const double pixelsPerSecond =
        static_cast<double>(pic.PlotWidth) / (m.SecondsPerDivision * 10.0);
    const double span = m.VTop - m.VBottom;
    double x = 0;
    int px = 0;
    int py = 0;
    bool first = true;
    // The last index is held inside the stored times, so a window end past the data cannot read
    // beyond them.
    const auto last =
        std::min<std::int32_t>(m.WaveLastIndex, static_cast<std::int32_t>(m.WaveTime.size()) - 1);
    for (std::int32_t i = std::max(m.WaveFirstIndex, 0); i <= last; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const GraphSeconds t = m.WaveTime[at];
        // A zero time ends the wave.
        if (t == 0) break;
        if (first || t != m.WaveTime[at - 1])
            x = pic.Right + static_cast<double>(t - m.WindowEnd) * pixelsPerSecond;
        else
            x += (m.WaveFrac[at] - m.WaveFrac[at - 1]) * pixelsPerSecond;
        const float value = m.WaveValue[at];
        const bool overRange = value < OverRangeThreshold;
        // An over-range reading, or a zero span, is drawn on the plot's top edge.
        const double y = overRange || span == 0 ? pic.Top
                                                : pic.Bottom - (value / m.UnitScale - m.VBottom) *
                                                                   pic.PlotHeight / span;
        const int ix = Px(x);
        const int iy = Px(y);
        // Lines join each point to the previous one only when lines are enabled. Dots or
        // over-range flags are drawn for every point either way.
        if (look.LineEnable && !first) p.drawLine(ix, iy, px, py);
        if (overRange)
            DrawOverRangeFlag(pic.WaveDC, ix, iy, look.DotColor);
        else
            DrawRound(pic.WaveDC, ix, iy, look.DotPixel, look.DotColor);
        px = ix;
        py = iy;
        first = false;
    }
}

// The wave ORed onto the grid over the whole plot, the legend, the crosshair, and the copy.
QImage ReferenceRedraw(GraphModel& m, const GraphLook& look, QSize size, bool cursor) {
    GraphPicture pic;
    pic.ItemLabels[0] = m.Caption;
    pic.CursorActive = cursor;
    pic.CursorX = size.width() / 3;
    pic.CursorY = size.height() / 2;
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    // With AutoFit, the vertical range is refitted to the data before anything is drawn, so the
    // labels and the wave both use the fitted range.
    if (m.AutoFit) m.FitVRangeToData();
    pic.InitPic(picture.size());
    QImage grid(pic.LayerWidth, pic.LayerHeight, QImage::Format_RGB32);
    ReferenceGrid(pic, m, grid);
    ReferenceWave(pic, m, look);
    pic.CompositeDC = grid.copy();
    // The wave layer is ORed onto the grid only inside the plot rectangle, clipped to the layer,
    // so wave pixels outside the plot never reach the picture.
    for (int y = std::clamp(pic.Top, 0, pic.LayerHeight);
         y < std::clamp(pic.Top + pic.PlotHeight, 0, pic.LayerHeight); ++y)
        for (int x = std::clamp(pic.Left, 0, pic.LayerWidth);
             x < std::clamp(pic.Left + pic.PlotWidth, 0, pic.LayerWidth); ++x)
            pic.CompositeDC.setPixel(x, y, pic.CompositeDC.pixel(x, y) | pic.WaveDC.pixel(x, y));
    {
        // The legend goes 35 pixels in from the plot width, or 6 pixels past the unit caption if
        // that is further right. Its text is the line colour inverted per channel, and its
        // background is the line colour, or the dot colour when lines are off.
        const int left = std::max(pic.PlotWidth - 35, pic.UnitBox.right() + 6);
        const QRgb background = look.LineEnable ? look.LineColor : look.DotColor;
        const QRgb text = qRgb(255 - qRed(look.LineColor), 255 - qGreen(look.LineColor),
                               255 - qBlue(look.LineColor));
        QPainter p(&pic.CompositeDC);
        p.setFont(LabelFont());
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(QColor(background));
        p.setPen(QColor(text));
        p.drawText(QRect(left, 13, 2000, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   pic.ItemLabels[0]);
    }
    pic.DrawCursor(m, look);
    // Source mode copies the composite over the grey picture as it is, at a one-pixel offset,
    // without blending.
    QPainter p(&picture);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(1, 1, pic.CompositeDC);
    return picture;
}

// The redraw as it stands; waved counts the pixels its wave layer holds.
QImage Redraw(GraphModel& m, const GraphLook& look, QSize size, bool cursor, int& waved) {
    GraphPicture pic;
    pic.ItemLabels[0] = m.Caption;
    pic.CursorActive = cursor;
    pic.CursorX = size.width() / 3;
    pic.CursorY = size.height() / 2;
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    pic.ReDrawPic(m, look, picture);
    waved = 0;
    // Counting the non-black wave pixels lets the test require a wave, so two pictures that both
    // lack one cannot pass as equal.
    for (int y = 0; y < pic.WaveDC.height(); ++y)
        for (int x = 0; x < pic.WaveDC.width(); ++x)
            waved += pic.WaveDC.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
    return picture;
}

// The pixels where two pictures differ, and the first of them.
struct Difference {
    int count = 0;
    QPoint first;
};
// Only a's size is walked, so both images must be at least that large. The post-increment makes
// the first differing pixel the only one recorded as first.
Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && d.count++ == 0) d.first = QPoint(x, y);
    return d;
}

// ---------------------------------------------------------------------------------------------
// One line
// ---------------------------------------------------------------------------------------------

// Every slope and direction, ends on the layer's edges included, as QPainter sets them.
TEST(GraphThinLineTest, ALineSetsThePixelsQPainterSets) {
    // Odd sizes keep the layer from being a power of two in either direction.
    QImage drawn(97, 61, QImage::Format_RGB32);
    QImage expected(drawn.size(), QImage::Format_RGB32);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> x(0, drawn.width() - 1);
    std::uniform_int_distribution<int> y(0, drawn.height() - 1);
    std::uniform_int_distribution<int> near(-4, 4);
    const QRgb colour = qRgb(255, 255, 0);
    int differing = 0;
    // Every third line is long, steep or short in turn. Every 50th spans the full width, and every
    // 50th offset by 25 runs from the bottom row to the top row.
    for (int n = 0; n < 6000; ++n) {
        QPoint a(x(random), y(random));
        QPoint b(x(random), y(random));
        if (n % 3 == 1) b = a + QPoint(near(random), y(random) - a.y());  // steep, nearly upright
        if (n % 3 == 2) b = a + QPoint(near(random), near(random));       // short
        if (n % 50 == 0) a.setX(0), b.setX(drawn.width() - 1);
        if (n % 50 == 25) a.setY(drawn.height() - 1), b.setY(0);
        // The far end is clamped into the layer, since ends outside it are refused, as checked
        // below.
        b.setX(std::clamp(b.x(), 0, drawn.width() - 1));
        b.setY(std::clamp(b.y(), 0, drawn.height() - 1));
        drawn.fill(Qt::black);
        expected.fill(Qt::black);
        ASSERT_TRUE(DrawThinLine(drawn, a, b, colour));
        {
            QPainter p(&expected);
            p.setPen(QPen(QColor(colour), 1));
            p.drawLine(a, b);
        }
        // Only the first five differing lines are reported; all of them are counted.
        if (!(drawn == expected) && ++differing <= 5)
            ADD_FAILURE() << a.x() << "," << a.y() << " to " << b.x() << "," << b.y();
    }
    EXPECT_EQ(differing, 0);

    // An end outside the layer is QPainter's to clip; nothing is drawn here.
    drawn.fill(Qt::black);
    expected.fill(Qt::black);
    EXPECT_FALSE(DrawThinLine(drawn, {-1, 5}, {10, 5}, colour));
    // drawn.height() is one row past the last, so this end lies outside the layer.
    EXPECT_FALSE(DrawThinLine(drawn, {5, 5}, {5, drawn.height()}, colour));
    EXPECT_TRUE(drawn == expected);
}

// ---------------------------------------------------------------------------------------------
// Rings and windows
// ---------------------------------------------------------------------------------------------

class GraphPixelsTest : public testing::Test {
protected:
    void SetUp() override {
        // The sample ring, its size and the project mode are globals, so each test starts from
        // reset defaults.
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
    }

    // A datalog ring of size records, perSecond a second from start, values from value(k).
    static void DatalogRing(std::int32_t size, std::int32_t count, std::int32_t perSecond,
                            GraphSeconds start, const std::function<float(std::int32_t)>& value) {
        ProjectType = ProjectModeDatalog;
        SampleRingSize = size;
        SampleRing.assign(static_cast<std::size_t>(size), SampleRecord{});
        EmptySampleRing();
        std::vector<SampleRecord> records;
        for (std::int32_t k = 0; k < count; ++k)
            records.emplace_back(101, DateOfSeconds(start + k / perSecond), value(k));
        AppendDatalogRecords(records);
    }

    static GraphModel Datalog(int level, GraphSeconds windowStart) {
        GraphModel m;
        m.Caption = QStringLiteral("Item101");
        m.FuncCode = FuncDCV;
        m.V_ValueInit(FuncDCV);
        m.VZoomCiInit(FuncDCV);
        m.SetTimeBase(level);
        m.WindowStart = windowStart;
        m.WindowEnd = windowStart;
        // The window end starts at the window start and is moved on ten divisions of the chosen
        // time base.
        m.ShiftDivisions(m.WindowEnd, 10);
        return m;
    }

    // Redraws the model as it stands and as the reference draws it, and compares the pictures.
    static void ExpectSamePicture(const GraphModel& model, const GraphLook& look, QSize size,
                                  bool cursor = false) {
        // The model is compressed and reread once, and the reference copies it after that, so both
        // pictures start from the same wave arrays.
        GraphModel drawn = model;
        drawn.F_Compress_CommonDataMemory();
        drawn.ReReadData();
        GraphModel reference = drawn;
        int waved = 0;
        const QImage picture = Redraw(drawn, look, size, cursor, waved);
        EXPECT_GT(waved, 0);
        const QImage expected = ReferenceRedraw(reference, look, size, cursor);
        const Difference d = Compare(picture, expected);
        EXPECT_EQ(d.count, 0) << "first at " << d.first.x() << ", " << d.first.y();
        // The reference may refit the range under AutoFit, so the two ranges are compared as well
        // as the pixels.
        EXPECT_EQ(drawn.VBottom, reference.VBottom);
        EXPECT_EQ(drawn.VTop, reference.VTop);
    }
};

// A fixed day converted to seconds, plus 10 hours and 7 seconds.
const GraphSeconds kStart = SecondsOfDate(45292.0) + 10 * 3600 + 7;

TEST_F(GraphPixelsTest, AFullRunOfFiftyThousandASecondHeldByTheWindow) {
    // Twelve seconds of readings at 50000 a second. The sine repeats every 50000 records, once
    // each second.
    DatalogRing(600000, 600000, 50000, kStart,
                [](std::int32_t k) { return std::sin(static_cast<float>(k % 50000) * 0.01f) * 5; });
    GraphLook look;
    ExpectSamePicture(Datalog(2, kStart), look, QSize(1000, 700));
    look.DotPixel = 1;
    look.LineColor = qRgb(0, 255, 255);
    // This window starts 40 seconds before the first reading, and the cursor is drawn.
    ExpectSamePicture(Datalog(2, kStart - 40), look, QSize(1000, 700), true);
}

TEST_F(GraphPixelsTest, AWrappedRingOfNoiseAndOverRangeReadingsInPartOfTheWindow) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-2.0f, 12.0f);
    // 26000 records in a 20000-record ring wrap it. Every 997th reading is an overload.
    DatalogRing(20000, 26000, 500, kStart,
                [&](std::int32_t k) { return k % 997 == 0 ? PlusOverloadValue : noise(random); });
    GraphLook look;
    look.DotPixel = 3;
    look.DotColor = qRgb(255, 0, 255);
    for (const int level : {1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        // The cursor is drawn only at level 3, so the plain and crosshair redraws are both tried
        // across the time bases.
        ExpectSamePicture(Datalog(level, kStart + 20), look, QSize(602, 402), level == 3);
        ExpectSamePicture(Datalog(level, kStart + 45), look, QSize(300, 200));
    }
    // A legend whose colours are any at all, those near black and white included.
    for (const QRgb line : {qRgb(254, 253, 252), qRgb(1, 2, 3), qRgb(0, 0, 0)}) {
        look.LineColor = line;
        // The mask drops the alpha byte, so the dot colour is the line colour's RGB complement:
        // (1, 2, 3) gives (254, 253, 252).
        look.DotColor = qRgb(255, 255, 255) - (line & 0xffffff);
        for (const bool lineOn : {true, false}) {
            look.LineEnable = lineOn;
            ExpectSamePicture(Datalog(2, kStart + 20), look, QSize(602, 402));
        }
    }
}

// Points beyond the plot and the picture: lines that leave it, and a range the readings miss.
TEST_F(GraphPixelsTest, ReadingsAboveAndBelowAFixedRangeAndLinesLeavingThePicture) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> swing(-40.0f, 40.0f);
    // Readings swing randomly over plus and minus 40, 40 a second for 100 seconds.
    DatalogRing(4096, 4000, 40, kStart, [&](std::int32_t) { return swing(random); });
    GraphLook look;
    for (const bool autoFit : {false, true}) {
        // Each case is drawn once with the fixed range and once refitted to the data, at a large
        // size and a small one.
        GraphModel m = Datalog(1, kStart + 30);
        m.AutoFit = autoFit;
        ExpectSamePicture(m, look, QSize(700, 500));
        ExpectSamePicture(m, look, QSize(160, 120));
    }
}

TEST_F(GraphPixelsTest, AScanItemWithItsNeighboursOutsideTheWindow) {
    ProjectType = ProjectModeScan;
    SampleRingSize = 4096;
    SampleRing.assign(static_cast<std::size_t>(SampleRingSize), SampleRecord{});
    EmptySampleRing();
    std::vector<SampleRecord> records;
    // Records cycle through item numbers 200, 201 and 202, seven records a second, with values
    // from 0 to 10.
    for (std::int32_t k = 0; k < 3000; ++k)
        records.emplace_back(static_cast<std::int16_t>(200 + k % 3), DateOfSeconds(kStart + k / 7),
                             static_cast<float>((k * 37) % 101) * 0.1f);
    AppendScanRecords(records);
    GraphModel m = Datalog(2, kStart + 100);
    m.Caption = QStringLiteral("Item201");
    GraphLook look;
    look.DotPixel = 4;
    ExpectSamePicture(m, look, QSize(800, 600));
    m.SetTimeBase(1);
    // At time base 1, the window is narrowed to ten seconds past its start.
    m.WindowEnd = m.WindowStart + 10;
    ExpectSamePicture(m, look, QSize(800, 600), true);
}

}  // namespace
