#pragma once

// The computer's clock as it stood over a run, for readings given their times only after the run
// (a fast datalog's read-out): each stamp takes the clock as it stood when its reading was taken,
// not as it stands at the end. The clock is known by its epoch, the instant at which the steady
// count stood at zero, which moves only where the clock is stepped (by a person or a time
// service). The program looks at it on its way through the run; a step falls somewhere between
// the last look that saw the old epoch and the first that sees the new one, and the readings
// taken between those two looks are given the new one: when in that stretch the clock moved is
// not known.
//
// No widget, no clock: every look comes in as an argument.

#include <cstdint>
#include <limits>
#include <vector>

class RunClock {
public:
    using Millis = std::int64_t;
    // No look at or after a tick: the epoch of the last look holds from there on.
    static constexpr Millis Onwards = std::numeric_limits<Millis>::max();

    // The clock stood at epoch when the steady count stood at tick. Looks come in the order of
    // their ticks.
    void Look(Millis tick, Millis epoch);
    // A new run: nothing looked at yet.
    void Clear() { spans_.clear(); }
    bool Empty() const { return spans_.empty(); }

    // The epoch the clock stood at at a tick, and the last tick it stands through (Onwards where
    // no later look saw it move). Needs one look at least.
    struct Stood {
        Millis epoch = 0;
        Millis through = Onwards;
    };
    Stood At(Millis tick) const;

private:
    // An epoch, and the tick of the last look that saw it; it holds from after the span before.
    struct Span {
        Millis epoch = 0;
        Millis lastSeen = 0;
    };
    std::vector<Span> spans_;
};
