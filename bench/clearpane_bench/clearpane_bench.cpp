#include "clearpane/Clearpane.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

namespace {

// A badge on a see-through background: an ellipse filling the picture, light grey corners, and a
// band of fully transparent pixels across its middle.
QImage Badge(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgb(Clearpane::DefaultMaskColor));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 200));
    p.drawEllipse(0, 0, width, height);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(0, height / 2 - height / 20, width, height / 10, Qt::transparent);
    return image;
}

// The shape of one picture, built from its pixels.
void BM_PictureRegion(benchmark::State& state) {
    const QImage picture =
        Badge(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QColor mask = QColor::fromRgb(Clearpane::DefaultMaskColor);
    for (auto _ : state)
        benchmark::DoNotOptimize(Clearpane::PictureRegion(picture, mask));
}
BENCHMARK(BM_PictureRegion)
    ->Args({1920, 1080})
    ->Args({10000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What the user waits for each time the shaped host comes to the front again with the same
// picture.
void BM_Activation(benchmark::State& state) {
    QWidget host;
    host.setProperty("picture",
                     Badge(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    auto* pane = new Clearpane(&host);
    host.show();
    for (auto _ : state) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&host, &activate);
    }
    benchmark::DoNotOptimize(pane->isDisabled());
}
BENCHMARK(BM_Activation)->Args({1920, 1080})->Args({10000, 10000})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
