/*
 * Times the sensor module's hot paths: building the reference-table model from 500 points and
 * evaluating it, redrawing the two time plots and their axis labels, drawing the reference curve,
 * and writing a measured-data CSV of the largest record. FullTable feeds both the model benchmarks
 * and the reference picture, and widestPlot feeds the plot redraws. SEN_Free is called before
 * every SEN_NewBuild_Z, and the benchmarks that evaluate or draw build the model once before their
 * timed loop. Each drawing surface is sized from a page layout arranged for a 1000 × 620 drawing
 * area.
 */
#include "platform/files/FileOutput.h"
#include "platform/sensorformula/SensorFormula.h"
#include "sensor/plots/DispFunctionModule.h"
#include "sensor/plots/ExchangeFiles.h"
#include "sensor/plots/PageLayout.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A full reference table: 500 points in ten segments of 50, linear and least squares in turn.
struct Table {
    std::vector<SEN_CurvePoint> points;
    std::vector<SEN_CurveCode> codes;
};

// x runs from 0 to 49.9 in steps of 0.1, with y = 25x + 3 sin x. Segments whose index i / 50 is
// even use the line algorithm and odd ones use least squares; for example, i = 120 falls in
// segment 2 and so uses the line algorithm.
Table FullTable() {
    Table t;
    for (int i = 0; i < 500; ++i) {
        const double x = i * 0.1;
        t.points.push_back({x, 25.0 * x + 3.0 * std::sin(x)});
        // Only i = 0, 50, …, 450 get the flag 1, marking the first point of each segment.
        const bool segment = i % 50 == 0;
        const std::uint8_t algorithm = (i / 50) % 2 == 0 ? SEN_AlgorithmLine : SEN_AlgorithmLeast;
        t.codes.push_back({algorithm, static_cast<std::uint8_t>(segment ? 1 : 0)});
    }
    return t;
}

void BM_BuildModel500(benchmark::State& state) {
    const Table t = FullTable();
    for (auto _ : state) {
        // Frees the model left by the previous iteration, so each timed build starts from the same
        // state.
        SEN_Free();
        benchmark::DoNotOptimize(SEN_NewBuild_Z(500, t.points.data(), t.codes.data()));
    }
}
BENCHMARK(BM_BuildModel500);

void BM_MeasZ(benchmark::State& state) {
    const Table t = FullTable();
    SEN_Free();
    SEN_NewBuild_Z(500, t.points.data(), t.codes.data());
    // Inputs spread over the table and a little beyond both ends.
    std::vector<double> xs;
    // The 1024 inputs run from -2.0 to about 52.94, past both ends of the table's 0 to 49.9.
    for (int i = 0; i < 1024; ++i)
        xs.push_back(-2.0 + i * 0.0537);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SEN_Meas_Z(xs[k]));
        // Because 1024 is a power of two, the mask wraps k from 1023 back to 0 and cycles through
        // xs without a branch.
        k = (k + 1) & 1023;
    }
}
BENCHMARK(BM_MeasZ);

// A plot at its widest zoom: 3841 samples across, joined by lines.
WaveView widestPlot() {
    WaveView v;
    for (int i = 0; i < 3841; ++i)
        v.Samples.push_back({static_cast<double>(i), 5 + 4 * std::sin(i * 0.01) + (i % 7) * 0.1});
    // With the position at the last index and the visible range 0 to 3840, all 3841 samples fit on
    // one screen. The samples lie between 1 and 9.6, inside the 0 to 10 value range.
    v.Count = v.Position = 3840;
    v.FirstVisible = 0;
    v.LastVisible = 3840;
    v.PointsPerScreen = 3841;
    v.Period = 1;
    v.ViewEnd = 3840;
    v.ValueTop = 10;
    v.ValueBottom = 0;
    v.GridOn = v.LinkOn = true;
    v.GridColor = 0xFF00;
    v.PointColor = 0xFFFF;
    v.AbscissaColor = 0xFFFF00;
    v.OrdinateColor = 0xFF00FF;
    v.XUnit = QStringLiteral("S");
    v.YUnit = QStringLiteral("V");
    return v;
}

WaveImages surfacesOf(const QRect& canvas, const QRect& plot) {
    WaveImages im;
    // Canvas covers the whole canvas rectangle, while Plot and CurveDC match the plot rectangle,
    // whose placement PlotRect keeps.
    im.Canvas = QImage(canvas.size(), SurfaceFormat);
    im.Plot = QImage(plot.size(), SurfaceFormat);
    im.CurveDC = QImage(plot.size(), SurfaceFormat);
    im.PlotRect = plot;
    return im;
}

// Both time plots of a project window of 1000 × 700 pixels, whose measurement page leaves a
// drawing area of about 1000 × 620.
void BM_RedrawTimePlots(benchmark::State& state) {
    const MeasurePageLayout l = ArrangeMeasurePage(1000, 620, AxisLabelHeight());
    WaveImages value = surfacesOf(l.ValueCanvas, l.ValuePlot);
    WaveImages meas = surfacesOf(l.MeasCanvas, l.MeasPlot);
    const WaveView v = widestPlot();
    for (auto _ : state) {
        DrawWavePicture(value, v);
        DrawWavePicture(meas, v);
        // Reading the plot's pixels keeps the drawing from being discarded as unused.
        benchmark::DoNotOptimize(meas.Plot.constBits());
    }
    state.counters["plot_px"] = l.ValuePlot.width();
}
BENCHMARK(BM_RedrawTimePlots)->Unit(benchmark::kMicrosecond);

// The same with value labels wider than the room left of the plots ("-600.000k"), which are
// written in narrower figures.
void BM_RedrawTimePlotsWideLabels(benchmark::State& state) {
    const MeasurePageLayout l = ArrangeMeasurePage(1000, 620, AxisLabelHeight());
    WaveImages value = surfacesOf(l.ValueCanvas, l.ValuePlot);
    WaveImages meas = surfacesOf(l.MeasCanvas, l.MeasPlot);
    WaveView v = widestPlot();
    for (WaveSample& s : v.Samples)
        s.Value = s.Value * 45000 - 600000;
    v.ValueTop = -150000;
    v.ValueBottom = -600000;
    for (auto _ : state) {
        DrawWavePicture(value, v);
        DrawWavePicture(meas, v);
        benchmark::DoNotOptimize(meas.Plot.constBits());
    }
}
BENCHMARK(BM_RedrawTimePlotsWideLabels)->Unit(benchmark::kMicrosecond);

// The labels of one time plot alone: of a range whose labels fit left of the plot (0), and of one
// whose labels are written in narrower figures (1).
void BM_WaveAxisLabels(benchmark::State& state) {
    const MeasurePageLayout l = ArrangeMeasurePage(1000, 620, AxisLabelHeight());
    QImage canvas(l.ValueCanvas.size(), SurfaceFormat);
    const bool wide = state.range(0) == 1;
    // Argument 0 labels the 0 to 10 range, and argument 1 the wide negative range used above.
    const double top = wide ? -150000 : 10;
    const double bottom = wide ? -600000 : 0;
    for (auto _ : state) {
        DrawWaveAxisLabels(canvas, l.ValuePlot, 0xFFFF00, 0xFF00FF, 0, 60, top, bottom,
                           QStringLiteral("S"), QStringLiteral("V"));
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_WaveAxisLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawReferencePicture(benchmark::State& state) {
    const Table t = FullTable();
    RefCurve c;
    c.Pts = t.points;
    c.Codes = t.codes;
    c.N = 500;
    c.XMin = c.Pts.front().X;
    c.XMax = c.Pts.back().X;
    // The value range is taken from the table itself, so the curve fills the plot vertically.
    c.YMax = MaxRefY(c.Pts, c.N);
    c.YMin = MinRefY(c.Pts, c.N);
    c.GridOn = true;
    c.GridColor = 0xFF0000;
    c.LinePointColor = 0x400040;
    c.LeastPointColor = 0xFF;
    c.SegmentPointColor = 0xFF00;
    c.OrdinateColor = 0xFF00FF;
    SEN_Free();
    SEN_NewBuild_Z(500, c.Pts.data(), c.Codes.data());
    const RefPageLayout l = ArrangeRefPage(1000, 620, AxisLabelHeight());
    RefImages im;
    im.Canvas = QImage(l.Canvas.size(), SurfaceFormat);
    im.Plot = QImage(l.Plot.size(), SurfaceFormat);
    im.MemDC = QImage(l.Plot.size(), SurfaceFormat);
    im.PlotRect = l.Plot;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawRefPicture(im, c, true));
    }
    state.counters["columns"] = l.Plot.width();
}
BENCHMARK(BM_DrawReferencePicture)->Unit(benchmark::kMicrosecond);

void BM_ExportMeasured524k(benchmark::State& state) {
    WaveView meas;
    WaveView value;
    // Readings stay within 0.001 of 1.234567, and the value is 25 × reading − 3.1; for example,
    // 1.234567 gives 27.764175.
    for (int i = 0; i < MaxRecordSamples; ++i) {
        const double reading = 1.234567 + 0.001 * std::sin(i * 0.001);
        meas.Samples.push_back({static_cast<double>(i), reading});
        value.Samples.push_back({static_cast<double>(i), 25.0 * reading - 3.1});
    }
    meas.Count = value.Count = MaxRecordSamples;
    meas.Period = value.Period = 0.1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("measured.CSV"));
    for (auto _ : state) {
        const std::string text =
            MeasuredDataFileText(meas, value, QStringLiteral("V"), QStringLiteral("kg"), FilterCsv);
        // Each iteration both formats the text and replaces the file, so the time covers both
        // steps. A failed write marks the run as an error.
        if (!platform::files::ReplaceFile(path, text.data(), text.size()))
            state.SkipWithError("not saved");
        state.counters["bytes"] = static_cast<double>(text.size());
    }
}
BENCHMARK(BM_ExportMeasured524k)->Unit(benchmark::kMillisecond);

}  // namespace

// The drawing writes labels, which needs the font database of a GUI application.
int main(int argc, char** argv) {
    // The last argument 0 keeps any QT_QPA_PLATFORM already set; otherwise, offscreen lets the
    // benchmarks run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
