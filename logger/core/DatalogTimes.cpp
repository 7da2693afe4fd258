#include "logger/core/DatalogTimes.h"

#include "platform/numbers/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Millis = DatalogTimes::Millis;

Millis SecondOf(Millis epoch, double tick) {
    return platform::numbers::FloorDiv(epoch + std::llround(std::floor(tick)), 1000);
}

// How far a bound set at setAt has loosened by the tick at, in whole ticks: a count weighed
// against what was known before a block in doubt comes within seconds, when the clocks have run
// apart by less than a tick, and a count that meets that bound exactly still tells.
double WholeTicksApart(Millis setAt, Millis at) {
    return std::floor(static_cast<double>(std::max<Millis>(at - setAt, 0)) *
                      DatalogTimes::ClocksApart);
}

}  // namespace

void DatalogTimes::Begin(double intervalMs, Millis notBefore) {
    *this = {};
    interval_ = intervalMs;
    notBefore_ = notBefore;
    floor_ = static_cast<double>(notBefore);
}

void DatalogTimes::StartedBetween(Millis after, Millis by) {
    BindEarliest(account_, static_cast<double>(after), after, false);
    BindLatest(account_, static_cast<double>(by), by);
}

void DatalogTimes::Stopped(Millis sent, Millis answered, std::int64_t length) {
    takenNoneAfter_ = answered;
    stopSent_ = sent;
    length_ = length;
    if (!doubt_) return;
    ConfirmAtStop(account_, doubt_->before, doubt_->againstKept);
    ConfirmAtStop(doubt_->sent, doubt_->before, doubt_->againstSent);
}

void DatalogTimes::TakenBy(std::int64_t place, Millis by) {
    const double value = static_cast<double>(by) - static_cast<double>(place) * interval_;
    BindLatest(account_, value, by);
    if (doubt_) BindLatest(doubt_->sent, value, by);
}

std::int64_t DatalogTimes::TakeCount(Millis asked, Millis answered, std::int64_t waiting) {
    beforeCount_ = Stamping();
    lastCount_ = {answered, beforeCount_.placed + waiting};
    if (!doubt_) {
        Take(account_, asked, answered, account_.placed + waiting);
        return 0;
    }
    Weigh(account_, doubt_->before, doubt_->againstKept, asked, answered, waiting);
    Weigh(doubt_->sent, doubt_->before, doubt_->againstSent, asked, answered, waiting);
    return Decide();
}

std::int64_t DatalogTimes::GoesOnAt(Millis asked) {
    if (!doubt_) return 0;
    Confirm(account_, doubt_->before, doubt_->againstKept, asked);
    Confirm(doubt_->sent, doubt_->before, doubt_->againstSent, asked);
    return Decide();
}

void DatalogTimes::Place(std::int64_t n) {
    account_.placed += n;
    if (doubt_) doubt_->sent.placed += n;
}

std::int64_t DatalogTimes::Placed() const {
    return Stamping().placed;
}

void DatalogTimes::BlockInDoubt(std::int64_t n, std::int64_t arrived, bool countHolds,
                                Millis answered) {
    const std::int64_t first = Placed();
    // Two blocks in doubt at once leave four accounts; the first is let go as the counts lean:
    // its readings given out and unsure for good, or still in the meter and asked for again.
    if (doubt_) {
        if (Leaning() == Lean::Sent) unsureForGood_ += doubt_->unsure;
        account_ = Stamping();
        doubt_.reset();
    }
    // Where the block went through short, the meter may have had only what arrived, and its
    // count was too high: what was known before that count holds either way.
    Account before = countHolds ? account_ : beforeCount_;
    before.placed = first;
    before.counted = std::max(before.counted, first + arrived);
    if (arrived > 0)
        BindLatest(
            before,
            static_cast<double>(answered) - static_cast<double>(first + arrived - 1) * interval_,
            answered);
    Doubt doubt{n - arrived, countHolds, account_, before, 0, 0};
    doubt.sent.placed = first + n;
    if (!countHolds && Contradicts(before, lastCount_)) doubt.againstSent = 1;
    account_ = before;
    account_.placed = first + arrived;
    doubt_ = doubt;
}

std::int64_t DatalogTimes::Unsure() const {
    return (doubt_ ? doubt_->unsure : 0) + unsureForGood_;
}

void DatalogTimes::Take(Account& account, Millis asked, Millis answered, std::int64_t total) {
    if (account.unconfirmedTotal >= 0 && total > account.unconfirmedTotal)
        BindEarliest(account,
                     static_cast<double>(account.unconfirmedAsked) -
                         static_cast<double>(account.unconfirmedTotal) * interval_,
                     account.unconfirmedAsked, true);
    const Millis by = TakenByAtLatest(answered);
    if (total > 0)
        BindLatest(account, static_cast<double>(by) - static_cast<double>(total - 1) * interval_,
                   by);
    // Once the run has ended, no later count goes past this one.
    account.unconfirmedTotal = Ended(asked) ? -1 : total;
    account.unconfirmedAsked = asked;
    account.counted = std::max(account.counted, total);
}

void DatalogTimes::Weigh(Account& account, const Account& before, int& against, Millis asked,
                         Millis answered, std::int64_t waiting) {
    const Count count{answered, account.placed + waiting};
    if (account.unconfirmedTotal >= 0 && count.total > account.unconfirmedTotal)
        Confirm(account, before, against, asked);
    if (Contradicts(before, count)) {
        ++against;
        return;
    }
    Take(account, asked, answered, count.total);
    if (!Ended(asked)) return;
    account.unconfirmedTotal = count.total;
    ConfirmAtStop(account, before, against);
}

void DatalogTimes::ConfirmAtStop(Account& account, const Account& before, int& against) {
    if (account.unconfirmedTotal < 0) return;
    // Where the run had ended by itself before the stop, nothing tells when its next reading
    // would have been due.
    if (account.unconfirmedTotal >= length_) {
        account.unconfirmedTotal = -1;
        return;
    }
    account.unconfirmedAsked = std::min(account.unconfirmedAsked, *stopSent_);
    Confirm(account, before, against, *stopSent_);
}

void DatalogTimes::Confirm(Account& account, const Account& before, int& against, Millis at) {
    if (account.unconfirmedTotal < 0 || account.unconfirmedAsked > at) return;
    const double after = static_cast<double>(account.unconfirmedAsked) -
                         static_cast<double>(account.unconfirmedTotal) * interval_;
    const bool contradicts =
        before.latest && after >= before.latest->value + WholeTicksApart(before.latest->setAt, at);
    if (contradicts)
        ++against;
    else
        BindEarliest(account, after, account.unconfirmedAsked, true);
    account.unconfirmedTotal = -1;
}

bool DatalogTimes::Contradicts(const Account& before, const Count& count) const {
    // The meter's total never goes down.
    if (count.total < before.counted) return true;
    if (count.total <= 0) return false;
    const double latest = static_cast<double>(TakenByAtLatest(count.answered)) -
                          static_cast<double>(count.total - 1) * interval_;
    if (!before.earliest) return latest < static_cast<double>(notBefore_);
    const double earliest =
        before.earliest->value - WholeTicksApart(before.earliest->setAt, count.answered);
    return latest < earliest || (latest == earliest && before.earliest->after);
}

std::int64_t DatalogTimes::Decide() {
    const int margin = doubt_->againstKept - doubt_->againstSent;
    if (std::abs(margin) < 2) return 0;
    std::int64_t lost = 0;
    if (margin > 0) {
        lost = doubt_->unsure;
        account_ = doubt_->sent;
    }
    doubt_.reset();
    return lost;
}

DatalogTimes::Lean DatalogTimes::Leaning() const {
    const int margin = doubt_->againstKept - doubt_->againstSent;
    if (margin != 0) return margin > 0 ? Lean::Sent : Lean::Kept;
    return doubt_->countHolds ? Lean::Kept : Lean::Sent;
}

const DatalogTimes::Account& DatalogTimes::Stamping() const {
    return doubt_ && Leaning() == Lean::Sent ? doubt_->sent : account_;
}

bool DatalogTimes::Bounded() const {
    return Stamping().latest.has_value();
}

double DatalogTimes::LatestTaken(std::int64_t place, Millis at) const {
    return Latest(Stamping(), at) + static_cast<double>(place) * interval_;
}

DatalogTimes::Stamped DatalogTimes::Stamp(std::int64_t place, Millis at) {
    const Account& account = Stamping();
    const double latest = LatestTaken(place, at);
    const double earliest =
        std::min(Earliest(account, at) + static_cast<double>(place) * interval_, latest);
    // The clock as the looks saw it when the reading was taken, at the latest, and how far it
    // was stepped since the last stamp: the stamps follow it.
    const Millis epoch = looks_.At(static_cast<Millis>(std::ceil(latest))).epoch;
    Millis stepped = 0;
    if (!epoch_ || std::abs(epoch - *epoch_) > ClockStepMs) {
        if (epoch_) stepped = epoch - *epoch_;
        epoch_ = epoch;
    }
    floor_ = std::max(floor_, latest);
    const Millis instant = *epoch_ + std::llround(std::floor(floor_));
    const auto takenNear = [this, earliest, latest](Millis stamp) {
        return std::clamp<Millis>(stamp, *epoch_ + std::llround(std::floor(earliest)),
                                  *epoch_ + std::llround(std::floor(latest)));
    };
    if (interval_ < 1000) return {instant, takenNear(instant)};

    const Millis second = platform::numbers::FloorDiv(instant, 1000);
    Millis stamped = second;
    // A reading placed no later than the one before (the counts leaning back from the account
    // where a block in doubt was given out) has no place on the grid.
    if (gridHeld_ && place > lastPlace_) {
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
    } else if (gridHeld_ && stepped == 0) {
        stamped = std::max(second, lastSecond_);
    }
    gridHeld_ = true;
    lastPlace_ = place;
    lastSecond_ = stamped;
    return {stamped * 1000, takenNear(stamped * 1000)};
}

double DatalogTimes::Latest(const Account& account, Millis at) const {
    if (!account.latest) return static_cast<double>(notBefore_);
    return account.latest->value +
           static_cast<double>(std::max<Millis>(at - account.latest->setAt, 0)) * ClocksApart;
}

double DatalogTimes::Earliest(const Account& account, Millis at) const {
    if (!account.earliest) return static_cast<double>(notBefore_);
    return account.earliest->value -
           static_cast<double>(std::max<Millis>(at - account.earliest->setAt, 0)) * ClocksApart;
}

void DatalogTimes::BindLatest(Account& account, double value, Millis at) {
    if (account.latest) value = std::min(Latest(account, at), value);
    account.latest = Bound{value, at, false};
    // The bounds cannot both hold: the clocks ran further apart than allowed. The word just
    // taken is the newer one.
    if (account.earliest && Earliest(account, at) > Latest(account, at)) account.earliest.reset();
}

void DatalogTimes::BindEarliest(Account& account, double value, Millis at, bool after) {
    if (account.earliest) {
        const double held = Earliest(account, at);
        if (held > value || (held == value && account.earliest->after)) {
            value = held;
            after = account.earliest->after;
        }
    }
    account.earliest = Bound{value, at, after};
    if (account.latest && Earliest(account, at) > Latest(account, at)) account.latest.reset();
}

bool DatalogTimes::Ended(Millis asked) const {
    return takenNoneAfter_ && asked >= *takenNoneAfter_;
}

Millis DatalogTimes::TakenByAtLatest(Millis answered) const {
    return takenNoneAfter_ ? std::min(answered, *takenNoneAfter_) : answered;
}
