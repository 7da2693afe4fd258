#pragma once

#include <cmath>

namespace platform::numbers {

// Rounded to a whole number, halves to the even neighbour: the rounding both programs apply to
// typed and computed values, so 2.5 gives 2 and 3.5 gives 4.
inline double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

}  // namespace platform::numbers
