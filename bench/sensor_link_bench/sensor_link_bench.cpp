#include "sensor/link/Measurement.h"

#include <benchmark/benchmark.h>

namespace {

// One acquisition tick's work on both plots, without the meter and the drawing: a whole recording
// of MaxRecordSamples samples per iteration, so the time per item is the cost of one tick.
void BM_RecordFullLength(benchmark::State& state) {
    WaveView meas, value;
    double measMax = 0, measMin = 0, valueMax = 0, valueMin = 0;
    for (auto _ : state) {
        for (WaveView* v : {&meas, &value}) {
            v->PointsPerScreen = DefaultPointsPerScreen;
            v->Period = 1.0;
            v->Position = -1;
            v->Count = 0;
        }
        for (int i = 0; i < MaxRecordSamples; ++i) {
            const double reading = (i % 200) * 0.01;
            AppendRecordedSample(meas, reading);
            UpdateExtent(meas, measMax, measMin, reading, true);
            AppendRecordedSample(value, 50 * reading);
            UpdateExtent(value, valueMax, valueMin, 50 * reading, true);
        }
        benchmark::DoNotOptimize(meas.Samples.data());
        benchmark::DoNotOptimize(value.Samples.data());
    }
    state.SetItemsProcessed(state.iterations() * MaxRecordSamples);
}
BENCHMARK(BM_RecordFullLength)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
