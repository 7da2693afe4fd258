#pragma once

#include <cmath>
#include <cstdint>

namespace platform::numbers {

// Rounded to a whole number, halves to the even neighbour: the rounding both programs apply to
// typed and computed values, so 2.5 gives 2 and 3.5 gives 4.
inline double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

// The quotient rounded down, also for a negative dividend: the second of a millisecond before
// 1970, the day of a second.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace platform::numbers
