#include "platform/meter/SimSignals.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace platform::meter {

namespace {

// The ranges of each function in its lowest-first order (the meter's first range family; the
// second family's ranges are as large or larger, so a value within these fits both).
const std::array<std::vector<double>, 13>& scales() {
    static const std::array<std::vector<double>, 13> table = {{
        {0.2, 2, 20, 200, 1000},              // DCV
        {0.2, 2, 20, 200, 750},               // ACV
        {0.002, 0.02, 0.2, 1, 10},            // DCI
        {0.02, 0.2, 1, 10},                   // ACI
        {200, 2e3, 2e4, 2e5, 1e6, 1e7, 1e8},  // 2WR
        {200, 2e3, 2e4, 2e5, 1e6, 1e7, 1e8},  // 4WR
        {1000},                               // CONTI, ohm
        {2},                                  // DIODE, V
        {1},                                  // RATIO
        {1000},                               // FREQ, Hz
        {0.001},                              // PERIOD, s
        {0.002, 0.02, 0.2, 2, 20, 200},       // CAP, microfarads
        {100},                                // SENSOR
    }};
    return table;
}

}  // namespace

double NominalScale(int function, int range) {
    if (function < 0 || function >= static_cast<int>(scales().size())) return 1;
    const std::vector<double>& list = scales()[static_cast<std::size_t>(function)];
    const int last = static_cast<int>(list.size()) - 1;
    return list[static_cast<std::size_t>(std::clamp(range, 0, last))];
}

int ScanRangeIndex(int taskRange) {
    return taskRange <= 0 ? 1 : taskRange - 1;
}

float SignalValue(int channel, int function, int range, std::int64_t index) {
    const double scale = NominalScale(function, range);
    std::int64_t p =
        (index + 7 * std::int64_t{channel} + 3 * std::int64_t{function}) % kSignalPeriod;
    if (p < 0) p += kSignalPeriod;
    const double phase = static_cast<double>(p);
    if (function == FuncDcv || function == FuncDci)
        return static_cast<float>(scale * (phase - 25) / 50);
    return static_cast<float>(scale * (phase + 5) / 60);
}

}  // namespace platform::meter
