// The sensor-formula library over any table: a build that fails leaves no model (readings pass
// unchanged), a model gives a finite result for every finite input and does not depend on the
// caller's arrays once built.
//
// Input: a count byte, then that many points of X and Y (8 bytes each, native order), algorithm
// and segment bytes; the bytes after them are the inputs to evaluate, 8 bytes each.

#include "platform/sensorformula/SensorFormula.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kPointBytes = 18;

double DoubleAt(const std::uint8_t* p) {
    double value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t wanted = data[0];
    const std::size_t n = std::min(wanted, (size - 1) / kPointBytes);
    std::vector<SEN_CurvePoint> points(n);
    std::vector<SEN_CurveCode> codes(n);
    const std::uint8_t* p = data + 1;
    for (std::size_t i = 0; i < n; ++i, p += kPointBytes) {
        points[i] = {DoubleAt(p), DoubleAt(p + 8)};
        codes[i] = {p[16], p[17]};
    }
    std::vector<double> inputs;
    for (; p + 8 <= data + size; p += 8)
        inputs.push_back(DoubleAt(p));
    inputs.push_back(0.0);

    // A model held before the build, which a failed build must drop.
    const SEN_CurvePoint line[] = {{0, 1}, {1, 3}};
    const SEN_CurveCode lineCodes[] = {{SEN_AlgorithmLine, 1}, {SEN_AlgorithmLine, 0}};
    FUZZ_CHECK(SEN_NewBuild_Z(2, line, lineCodes) == SEN_Built);

    const std::uint8_t result =
        SEN_NewBuild_Z(static_cast<std::int32_t>(n), points.data(), codes.data());
    FUZZ_CHECK(result == SEN_Built || result == SEN_OutOfMemory || result == SEN_TooFewPoints);

    std::vector<double> outputs;
    for (double x : inputs) {
        const double y = SEN_Meas_Z(x);
        if (result != SEN_Built) {
            FUZZ_CHECK(y == x || (std::isnan(x) && std::isnan(y)));
        } else if (std::isfinite(x)) {
            FUZZ_CHECK(std::isfinite(y));
        }
        outputs.push_back(y);
    }

    // The library works on its own copy: the caller's arrays may change at once.
    for (auto& point : points)
        point = {std::nan(""), std::nan("")};
    for (auto& code : codes)
        code = {0xFF, 0xFF};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const double y = SEN_Meas_Z(inputs[i]);
        FUZZ_CHECK(y == outputs[i] || (std::isnan(y) && std::isnan(outputs[i])));
    }
    SEN_Free();
    FUZZ_CHECK(SEN_Meas_Z(2.5) == 2.5);
    return 0;
}
