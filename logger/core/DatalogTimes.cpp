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
    if (!failed_) {
        Take(asked, answered, placed_ + waiting);
        return 0;
    }
    failed_->counts.push_back({asked, answered, waiting});
    const BlockFate fate = DecideFailedBlock();
    if (fate == BlockFate::Undecided) return 0;
    const std::int64_t lost = fate == BlockFate::Sent ? failed_->n : 0;
    placed_ += lost;
    const std::vector<Count> counts = std::move(failed_->counts);
    failed_.reset();
    for (const Count& count : counts)
        if (!count.goesOn) Take(count.asked, count.answered, placed_ + count.waiting);
    return lost;
}

void DatalogTimes::GoesOnAt(Millis asked) {
    if (failed_) failed_->counts.push_back({asked, asked, 0, true});
}

void DatalogTimes::BlockFailed(std::int64_t n) {
    failed_ =
        FailedBlockCounts{n,
                          Earliest(lastAnswered_),
                          latest_ ? Latest(lastAnswered_) : std::numeric_limits<double>::infinity(),
                          unconfirmedTotal_,
                          unconfirmedAsked_,
                          counted_,
                          {}};
}

DatalogTimes::BlockFate DatalogTimes::DecideFailedBlock() const {
    const bool kept = FateWindow(placed_, false).has_value();
    const bool sent = FateWindow(placed_ + failed_->n, false).has_value();
    if (kept == sent) return BlockFate::Undecided;
    return sent ? BlockFate::Sent : BlockFate::Kept;
}

std::optional<DatalogTimes::Millis> DatalogTimes::DecidingMoment(Millis now) const {
    if (!failed_ || takenNoneAfter_) return std::nullopt;
    const std::optional<Window> kept = FateWindow(placed_, true);
    const std::optional<Window> sent = FateWindow(placed_ + failed_->n, true);
    if (!kept || !sent) return std::nullopt;
    Window both = *kept;
    if (sent->earliest < both.earliest || (sent->earliest == both.earliest && !sent->after)) {
        both.earliest = sent->earliest;
        both.after = sent->after;
    }
    both.latest = std::max(both.latest, sent->latest);
    for (const Count& count : failed_->counts)
        if (!count.goesOn && OneTotal(both, count.asked, count.answered)) return std::nullopt;
    const auto j =
        static_cast<Millis>(std::floor((static_cast<double>(now) - both.latest) / interval_));
    for (const Millis k : {j, j + 1}) {
        const Millis at = std::max(
            now, static_cast<Millis>(std::ceil(both.latest + static_cast<double>(k) * interval_)));
        if (OneTotal(both, at, at)) return at;
    }
    return std::nullopt;
}

std::optional<DatalogTimes::Window> DatalogTimes::FateWindow(std::int64_t placed,
                                                             bool ahead) const {
    const FailedBlockCounts& block = *failed_;
    // The bounds held are taken as they stood at the count before the block: the clocks run
    // apart by far less than a tick in the few polls a block waits.
    Window window{block.earliest, false, block.latest};
    const auto notBefore = [&window](double value) {
        if (value < window.earliest) return;
        window.after = true;
        window.earliest = value;
    };
    std::int64_t unconfirmedTotal = block.unconfirmedTotal;
    Millis unconfirmedAsked = block.unconfirmedAsked;
    std::int64_t counted = block.counted;
    // The last count, whose word on the next reading a run that goes on after it confirms, also
    // one asked on the tick the meter answered the stop at.
    std::int64_t lastTotal = block.unconfirmedTotal;
    Millis lastAsked = block.unconfirmedAsked;
    for (const Count& count : block.counts) {
        if (count.goesOn) {
            if (lastTotal >= 0 && lastAsked <= count.asked)
                notBefore(static_cast<double>(lastAsked) -
                          static_cast<double>(lastTotal) * interval_);
            continue;
        }
        const std::int64_t total = placed + count.waiting;
        // The meter's total never goes down.
        if (total < counted) return std::nullopt;
        counted = total;
        if (unconfirmedTotal >= 0 && total > unconfirmedTotal)
            notBefore(static_cast<double>(unconfirmedAsked) -
                      static_cast<double>(unconfirmedTotal) * interval_);
        if (total > 0)
            window.latest =
                std::min(window.latest, static_cast<double>(TakenByAtLatest(count.answered)) -
                                            static_cast<double>(total - 1) * interval_);
        unconfirmedTotal = Ended(count.asked) ? -1 : total;
        unconfirmedAsked = count.asked;
        lastTotal = total;
        lastAsked = count.asked;
    }
    if (ahead && unconfirmedTotal >= 0)
        notBefore(static_cast<double>(unconfirmedAsked) -
                  static_cast<double>(unconfirmedTotal) * interval_);
    const bool fits =
        window.after ? window.earliest < window.latest : window.earliest <= window.latest;
    return fits ? std::optional(window) : std::nullopt;
}

bool DatalogTimes::OneTotal(const Window& window, Millis from, Millis to) const {
    // Reading j has surely been taken by from, and reading j + 1 surely not by to.
    const double j = std::floor((static_cast<double>(from) - window.latest) / interval_);
    const double next = window.earliest + (j + 1) * interval_;
    const auto until = static_cast<double>(to);
    return window.after ? until <= next : until < next;
}

void DatalogTimes::Take(Millis asked, Millis answered, std::int64_t total) {
    if (unconfirmedTotal_ >= 0 && total > unconfirmedTotal_)
        Bind(earliest_,
             static_cast<double>(unconfirmedAsked_) -
                 static_cast<double>(unconfirmedTotal_) * interval_,
             unconfirmedAsked_, false);
    if (total > 0) TakenBy(total - 1, TakenByAtLatest(answered));
    // Once the run has ended, no later count goes past this one.
    unconfirmedTotal_ = Ended(asked) ? -1 : total;
    unconfirmedAsked_ = asked;
    counted_ = std::max(counted_, total);
    lastAnswered_ = answered;
}

double DatalogTimes::LatestTaken(std::int64_t place, Millis at) const {
    return Latest(at) + static_cast<double>(place) * interval_;
}

DatalogTimes::Stamped DatalogTimes::Stamp(std::int64_t place, Millis at, Millis epoch) {
    // How far the computer's clock was stepped since the last stamp: the stamps follow it.
    Millis stepped = 0;
    if (!epoch_ || std::abs(epoch - *epoch_) > ClockStepMs) {
        if (epoch_) stepped = epoch - *epoch_;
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
        Millis grid = lastSecond_ + (place - lastPlace_) * steps;
        // A reading in the grid's second lies, on a clock stepped by this much, in one of the
        // seconds the step carries that second to: of them, the one nearest the latest moment.
        // Starting anew from the latest moment alone would give a reading the second of the one
        // before where the grid ran a second after the latest moments.
        if (stepped != 0)
            grid = std::clamp(second, grid + platform::numbers::FloorDiv(stepped, 1000),
                              grid + platform::numbers::FloorDiv(stepped + 999, 1000));
        // The grid holds until the bounds show it more than one interval from every moment the
        // reading can have been taken at; a grid the bounds cannot tell from the truth holds.
        const bool holds = grid >= SecondOf(*epoch_, earliest) - steps &&
                           grid <= SecondOf(*epoch_, latest) + steps;
        stamped = holds ? grid : stepped != 0 ? second : std::max(second, lastSecond_);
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
