#pragma once

// When the meter took each reading of a datalog run. The meter measures on its own clock while
// the program can fall behind (a stalled or suspended machine, a question held open, the start's
// handshake), so the moment a reading is read says little of when it was taken; and the
// computer's clock can be stepped or change its zone's offset in the middle of a run. The work is
// done on the computer's steady count (ticks: it neither jumps with the clock nor stops while the
// computer is suspended), and a time becomes an instant on the computer's clock only when it is
// stamped, on the clock as it stood when the reading was taken: the poll looks at the clock once
// a count has been answered, so every reading that count found takes the clock of that look, or
// of an earlier one where the bounds place it before.
//
// The meter takes a run's readings one interval apart from the first. What tells when that first
// reading was taken:
// - the run's start: no reading comes before the run is committed, and a run that starts at once
//   takes its first reading as the start goes out, before the meter answers it;
// - each count of the readings waiting, asked at `asked` and answered at `answered`: with `placed`
//   readings taken off the meter before, a count of n says that reading placed + n - 1 had been
//   taken by `answered`, and, once a later count shows that the run went on past it, that reading
//   placed + n had not yet been taken at `asked`.
// Together they hold the first reading between an earliest and a latest moment. The clocks of the
// meter and the computer may run a little apart, so each bound loosens by ClocksApart for every
// millisecond since the count that set it; a count that the bounds cannot hold any more (the
// clocks ran further apart) sets them anew.
//
// A block in doubt (its transfer failed, or fewer readings arrived than were asked for) leaves
// two accounts of the run open: the meter gave out only what arrived, or the whole block (and
// what did not arrive is lost). The readings read after it are the same either way, and so are
// their times as the counts since tell them; only where they join the readings before depends on
// the account. Each account takes the counts since, and a count whose word contradicts what was
// known before the block under one account counts against it. A meter's reply can be wrong, so
// no one count decides: an account is let go once two more counts contradict it than the other.
// Until then the readings are stamped by the account the counts lean to (where they lean to
// neither: for a block that failed, the one where the meter kept it; for one that came short,
// the one where its count was right), and the readings of the block that did not arrive may not
// have been received.
//
// Reading k is stamped at the latest moment plus k intervals, never before the reading stamped
// before it. At one reading a second and slower, the readings keep to one grid of whole seconds,
// one interval after another, until the bounds show a reading's second more than one interval
// from every moment it can have been taken at: so a bound that moves, however far, never gives
// two readings one second or leaves a second out while the grid is still true. The grid starts
// anew from the latest moment where it is shown wrong (the meter's clock running apart for
// hours), and moves with the computer's clock where that was stepped.
//
// No widget, no clock: every moment comes in as an argument.

#include "logger/core/RunClock.h"

#include <cmath>
#include <cstdint>
#include <optional>

class DatalogTimes {
public:
    using Millis = std::int64_t;

    // The clocks of the meter and the computer may run apart by this much, in milliseconds a
    // millisecond: well beyond what their crystals do.
    static constexpr double ClocksApart = 2e-4;
    // A move of the computer's clock against the steady count smaller than this is taken as the
    // jitter of reading the two, not as a step.
    static constexpr Millis ClockStepMs = 50;

    // A new run, readings intervalMs apart, committed at the tick notBefore: nothing counted,
    // placed, looked at or stamped yet.
    void Begin(double intervalMs, Millis notBefore);
    // A run that starts at once: the meter took its first reading between the two ticks.
    void StartedBetween(Millis after, Millis by);
    // Reading place had been taken by the tick `by`.
    void TakenBy(std::int64_t place, Millis by);
    // The meter took the stop sent at the tick `sent` and answered by `answered`: it took no
    // reading after that, so a count asked later says nothing of readings to come, and its
    // newest reading was taken by then. A run that ends by itself after `length` readings went
    // on until the stop where it had taken fewer: the reading after the newest a count found
    // was not due before the stop.
    void Stopped(Millis sent, Millis answered, std::int64_t length);
    // The computer's clock stood at epoch when the steady count stood at tick.
    void Look(Millis tick, Millis epoch) { looks_.Look(tick, epoch); }
    const RunClock& Looks() const { return looks_; }

    // A count of the readings waiting, asked and answered at these ticks. Returns how many
    // readings of a block in doubt the counts now show lost: the meter had given them out.
    std::int64_t TakeCount(Millis asked, Millis answered, std::int64_t waiting);
    // The meter said, at a status asked at this tick, that its run goes on: it had not ended
    // before, so the last count's word on the reading after its newest holds. Returns as
    // TakeCount.
    std::int64_t GoesOnAt(Millis asked);
    // n readings read whole, placed after those before.
    void Place(std::int64_t n);
    // The place the next reading read takes.
    std::int64_t Placed() const;
    // A block of n readings of which arrived came: the meter gave out those, or the whole block.
    // countHolds where the transfer failed (the meter had the readings its count said, whether it
    // sent them or not), not where it went through short (the count may have been too high). The
    // readings that arrived take the places from Placed() on, and answered is when they had been
    // taken by.
    void BlockInDoubt(std::int64_t n, std::int64_t arrived, bool countHolds, Millis answered);
    // Readings that may not have been received: those of blocks in doubt that no counts told.
    std::int64_t Unsure() const;

    // Whether any count or the start bounds the first reading from above.
    bool Bounded() const;
    // The latest tick at which reading place can have been taken, as the bounds tell it at the
    // tick `at`; the run's start where nothing bounds it.
    double LatestTaken(std::int64_t place, Millis at) const;
    // The latest whole tick at which the run's first reading can have been taken, as the bounds
    // tell it at the tick `at`.
    Millis FirstTakenBy(Millis at) const {
        return static_cast<Millis>(std::floor(LatestTaken(0, at)));
    }
    // A stamp: the instant on the computer's clock (UTC milliseconds) a reading is stamped with,
    // and an instant it can have been taken at, whose local offset the stamp takes: a stamp that
    // falls a moment after a change of the zone's offset keeps the offset the reading was taken
    // under where the bounds tell it.
    struct Stamped {
        Millis instant = 0;
        Millis zoneAt = 0;
    };
    // The stamp of reading place at the tick `at`, on the clock as the looks saw it when the
    // reading was taken (at least one look is needed). Readings are stamped in their order in the
    // run.
    Stamped Stamp(std::int64_t place, Millis at);

private:
    // A bound of the first reading's tick, the tick it was set at, and whether the reading lies
    // after it rather than at it or after.
    struct Bound {
        double value = 0;
        Millis setAt = 0;
        bool after = false;
    };
    // What the start and the counts say of the first reading's tick, with the readings placed.
    struct Account {
        std::optional<Bound> latest;
        std::optional<Bound> earliest;
        // The last count's word that reading unconfirmedTotal had not been taken at
        // unconfirmedAsked: it holds once a later count shows the run went on past it.
        std::int64_t unconfirmedTotal = -1;
        Millis unconfirmedAsked = 0;
        // The highest total counted.
        std::int64_t counted = 0;
        std::int64_t placed = 0;
    };
    // A count as it was taken: when it was answered and the meter's total it gave.
    struct Count {
        Millis answered = 0;
        std::int64_t total = 0;
    };
    // A block in doubt: the account in which the meter gave out the whole block (the one where
    // it gave out what arrived is account_), what was known before it, against which the counts
    // since are weighed, and how many of those counts contradicted each account.
    struct Doubt {
        std::int64_t unsure = 0;
        bool countHolds = false;
        Account sent;
        Account before;
        int againstKept = 0;
        int againstSent = 0;
    };
    enum class Lean { Kept, Sent };

    void Take(Account& account, Millis asked, Millis answered, std::int64_t total);
    // Takes a count into an account of a block in doubt unless it contradicts what was known
    // before the block; a contradiction counts against the account.
    void Weigh(Account& account, const Account& before, int& against, Millis asked, Millis answered,
               std::int64_t waiting);
    // The last count's word on the reading after its newest, once the run went on past it at
    // the tick `at`: bound in the account unless it contradicts what was known before.
    void Confirm(Account& account, const Account& before, int& against, Millis at);
    // A count asked after the stop, in a run that went on until it: its word on the reading
    // after its newest holds.
    void ConfirmAtStop(Account& account, const Account& before, int& against);
    bool Contradicts(const Account& before, const Count& count) const;
    // Lets go of the account that two more counts contradict; returns the readings lost where
    // that is the one where the meter gave out only what arrived.
    std::int64_t Decide();
    Lean Leaning() const;
    const Account& Stamping() const;
    double Latest(const Account& account, Millis at) const;
    double Earliest(const Account& account, Millis at) const;
    void BindLatest(Account& account, double value, Millis at);
    void BindEarliest(Account& account, double value, Millis at, bool after);
    // Whether a count asked at this tick came after the run's last reading could be taken.
    bool Ended(Millis asked) const;
    // The tick by which a count answered at answered had its newest reading taken.
    Millis TakenByAtLatest(Millis answered) const;

    double interval_ = 0;
    Millis notBefore_ = 0;
    std::optional<Millis> takenNoneAfter_;
    std::optional<Millis> stopSent_;
    std::int64_t length_ = 0;
    RunClock looks_;
    Account account_;
    // The account as it stood before the last count, and that count.
    Account beforeCount_;
    Count lastCount_;
    std::optional<Doubt> doubt_;
    // Readings of blocks in doubt, given out as the counts leaned, that another block in doubt
    // came after before counts told.
    std::int64_t unsureForGood_ = 0;

    // The stamps so far.
    double floor_ = 0;
    std::optional<Millis> epoch_;
    bool gridHeld_ = false;
    std::int64_t lastPlace_ = 0;
    Millis lastSecond_ = 0;
};
