#include "logger/core/RunClock.h"

#include "logger/core/DatalogTimes.h"

#include <algorithm>
#include <cstdlib>

void RunClock::Look(Millis tick, Millis epoch) {
    // The clock is read a moment apart from the steady count, and may be slewed by a time
    // service: a move of the epoch within that is no step.
    if (spans_.empty() || std::llabs(epoch - spans_.back().epoch) > DatalogTimes::ClockStepMs)
        spans_.push_back({epoch, tick});
    else
        spans_.back().lastSeen = tick;
}

RunClock::Stood RunClock::At(Millis tick) const {
    const auto span = std::lower_bound(spans_.begin(), spans_.end(), tick,
                                       [](const Span& s, Millis t) { return s.lastSeen < t; });
    if (span == spans_.end() || span + 1 == spans_.end()) return {spans_.back().epoch, Onwards};
    return {span->epoch, span->lastSeen};
}
