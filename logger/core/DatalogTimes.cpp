#include "logger/core/DatalogTimes.h"

#include "platform/numbers/Rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Millis = DatalogTimes::Millis;

Millis SecondOf(Millis epoch, double tick) {
    return platform::numbers::FloorDiv(epoch + std::llround(std::floor(tick)), 1000);
}

}  // namespace

void DatalogTimes::Begin(double intervalMs, Millis notBefore) {
    *this = {};
    interval_ = intervalMs;
    notBefore_ = notBefore;
    floor_ = static_cast<double>(notBefore);
}

void DatalogTimes::StartedBetween(Millis after, Millis by) {
    Bind(earliest_, static_cast<double>(after), after, false);
    Bind(latest_, static_cast<double>(by), by, true);
}

void DatalogTimes::TakenBy(std::int64_t place, Millis by) {
    Bind(latest_, static_cast<double>(by) - static_cast<double>(place) * interval_, by, true);
}

std::int64_t DatalogTimes::TakeCount(Millis asked, Millis answered, std::int64_t waiting) {
    std::int64_t lost = 0;
    if (failedBlock_ > 0) {
        // The meter took the same readings either way; only one of the two totals puts them
        // where the bounds held so far have them.
        const double kept = Disagreement(asked, answered, placed_ + waiting);
        const double sent = Disagreement(asked, answered, placed_ + failedBlock_ + waiting);
        if (sent < kept) lost = failedBlock_;
        placed_ += lost;
        failedBlock_ = 0;
    }
    const std::int64_t total = placed_ + waiting;
    if (unconfirmedTotal_ >= 0 && total > unconfirmedTotal_)
        Bind(earliest_,
             static_cast<double>(unconfirmedAsked_) -
                 static_cast<double>(unconfirmedTotal_) * interval_,
             unconfirmedAsked_, false);
    if (total > 0) TakenBy(total - 1, TakenByAtLatest(answered));
    // Once the run has ended, no later count goes past this one.
    unconfirmedTotal_ = Ended(asked) ? -1 : total;
    unconfirmedAsked_ = asked;
    return lost;
}

double DatalogTimes::LatestTaken(std::int64_t place, Millis at) const {
    return Latest(at) + static_cast<double>(place) * interval_;
}

DatalogTimes::Stamped DatalogTimes::Stamp(std::int64_t place, Millis at, Millis epoch) {
    if (!epoch_ || std::abs(epoch - *epoch_) > ClockStepMs) {
        // The computer's clock was stepped: the stamps follow it from here.
        if (epoch_) gridHeld_ = false;
        epoch_ = epoch;
    }
    const double latest = LatestTaken(place, at);
    const double earliest = std::min(Earliest(at) + static_cast<double>(place) * interval_, latest);
    floor_ = std::max(floor_, latest);
    const Millis instant = *epoch_ + std::llround(std::floor(floor_));
    const auto takenNear = [this, earliest, latest](Millis stamp) {
        return std::clamp<Millis>(stamp, *epoch_ + std::llround(std::floor(earliest)),
                                  *epoch_ + std::llround(std::floor(latest)));
    };
    if (interval_ < 1000) return {instant, takenNear(instant)};

    const Millis second = platform::numbers::FloorDiv(instant, 1000);
    Millis stamped = second;
    if (gridHeld_) {
        const Millis steps = std::max<Millis>(1, std::llround(interval_ / 1000));
        const Millis grid = lastSecond_ + (place - lastPlace_) * steps;
        // The grid holds until the bounds show it more than one interval from every moment the
        // reading can have been taken at; a grid the bounds cannot tell from the truth holds.
        const bool holds = grid >= SecondOf(*epoch_, earliest) - steps &&
                           grid <= SecondOf(*epoch_, latest) + steps;
        stamped = holds ? grid : std::max(second, lastSecond_);
    }
    gridHeld_ = true;
    lastPlace_ = place;
    lastSecond_ = stamped;
    return {stamped * 1000, takenNear(stamped * 1000)};
}

double DatalogTimes::Latest(Millis at) const {
    if (!latest_) return static_cast<double>(notBefore_);
    return latest_->value +
           static_cast<double>(std::max<Millis>(at - latest_->setAt, 0)) * ClocksApart;
}

double DatalogTimes::Earliest(Millis at) const {
    if (!earliest_) return static_cast<double>(notBefore_);
    return earliest_->value -
           static_cast<double>(std::max<Millis>(at - earliest_->setAt, 0)) * ClocksApart;
}

void DatalogTimes::Bind(std::optional<Bound>& bound, double value, Millis at, bool upper) {
    if (bound) {
        const double held = upper ? Latest(at) : Earliest(at);
        value = upper ? std::min(held, value) : std::max(held, value);
    }
    bound = Bound{value, at};
    // The bounds cannot both hold: the clocks ran further apart than allowed. The word just
    // taken is the newer one.
    if (earliest_ && latest_ && Earliest(at) > Latest(at)) (upper ? earliest_ : latest_).reset();
}

bool DatalogTimes::Ended(Millis asked) const {
    return takenNoneAfter_ && asked >= *takenNoneAfter_;
}

Millis DatalogTimes::TakenByAtLatest(Millis answered) const {
    return takenNoneAfter_ ? std::min(answered, *takenNoneAfter_) : answered;
}

double DatalogTimes::Disagreement(Millis asked, Millis answered, std::int64_t total) const {
    const double latest =
        static_cast<double>(TakenByAtLatest(answered)) - static_cast<double>(total - 1) * interval_;
    // Of a run that has ended, a count says nothing of a reading to come.
    const double earliest =
        Ended(asked) ? std::numeric_limits<double>::lowest()
                     : static_cast<double>(asked) - static_cast<double>(total) * interval_;
    const double heldEarliest = Earliest(asked);
    const double heldLatest = Latest(answered);
    // Apart by how far they lie apart, where they do not overlap; then by how near the latest
    // moments lie, which each count sets close behind the newest reading.
    const double apart = std::max({0.0, earliest - heldLatest, heldEarliest - latest});
    return apart * 1e6 + std::abs(latest - heldLatest);
}
