#include "platform/sensorformula/SensorFormula.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A full reference table: 500 points in ten segments of 50, linear and least squares in turn.
struct Table {
    std::vector<SEN_CurvePoint> points;
    std::vector<SEN_CurveCode> codes;
};

Table FullTable() {
    Table t;
    for (int i = 0; i < 500; ++i) {
        const double x = i * 0.1;
        t.points.push_back({x, 25.0 * x + 3.0 * std::sin(x)});
        const bool segment = i % 50 == 0;
        const std::uint8_t algorithm = (i / 50) % 2 == 0 ? SEN_AlgorithmLine : SEN_AlgorithmLeast;
        t.codes.push_back({algorithm, static_cast<std::uint8_t>(segment ? 1 : 0)});
    }
    return t;
}

void BM_BuildModel500(benchmark::State& state) {
    const Table t = FullTable();
    for (auto _ : state) {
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
    for (int i = 0; i < 1024; ++i)
        xs.push_back(-2.0 + i * 0.0537);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SEN_Meas_Z(xs[k]));
        k = (k + 1) & 1023;
    }
}
BENCHMARK(BM_MeasZ);

}  // namespace

BENCHMARK_MAIN();
