#include "sensor/link/Measurement.h"

#include <benchmark/benchmark.h>

namespace {

// One acquisition tick's work on both plots, without the meter and the drawing: a whole recording
// of `samples` samples per iteration, started afresh as Record starts one, so the time per item is
// the cost of one tick with the plots' storage growing as the recording grows. The counter gives
// the storage each plot holds at the end.
void recordOnce(benchmark::State& state, int samples) {
    WaveView meas, value;
    double measMax = 0, measMin = 0, valueMax = 0, valueMin = 0;
    for (auto _ : state) {
        for (WaveView* v : {&meas, &value}) {
            v->PointsPerScreen = DefaultPointsPerScreen;
            v->Period = 1.0;
            v->Position = -1;
            v->Count = 0;
        }
        for (int i = 0; i < samples; ++i) {
            const double reading = (i % 200) * 0.01;
            AppendRecordedSample(meas, reading);
            UpdateExtent(meas, measMax, measMin, reading, true);
            AppendRecordedSample(value, 50 * reading);
            UpdateExtent(value, valueMax, valueMin, 50 * reading, true);
        }
        benchmark::DoNotOptimize(meas.Samples.data());
        benchmark::DoNotOptimize(value.Samples.data());
    }
    state.SetItemsProcessed(state.iterations() * samples);
    state.counters["bytes_per_plot"] =
        static_cast<double>(meas.Samples.capacity() * sizeof(WaveSample));
}

// The longest recording: MaxRecordSamples samples.
void BM_RecordFullLength(benchmark::State& state) {
    recordOnce(state, MaxRecordSamples);
}
BENCHMARK(BM_RecordFullLength)->Unit(benchmark::kMillisecond);

// An hour at one sample a second, as most recordings are.
void BM_RecordOneHour(benchmark::State& state) {
    recordOnce(state, 3600);
}
BENCHMARK(BM_RecordOneHour)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
