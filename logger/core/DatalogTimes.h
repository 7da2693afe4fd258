#pragma once

// When the meter took each reading of a datalog run. The meter measures on its own clock while
// the program can fall behind (a stalled or suspended machine, a question held open, the start's
// handshake), so the moment a reading is read says little of when it was taken; and the
// computer's clock can be stepped or change its zone's offset in the middle of a run. The work is
// done on the computer's steady count (ticks: it neither jumps with the clock nor stops while the
// computer is suspended), and a time becomes an instant on the computer's clock only when it is
// stamped, as the clock then stands.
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
// A block whose transfer failed leaves two totals open: the meter sent it (and counts it as read)
// or kept it. The counts after it are taken for neither until only one of the two totals fits
// them and the bounds held before; where both fit (a reading due while the count was asked), the
// block stays undecided, and a later count, asked once the reading in question has surely been
// taken, tells. A status that says the run goes on lets a count's word on the reading after its
// newest hold at once: the run had not ended before.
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

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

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
    // placed or stamped yet.
    void Begin(double intervalMs, Millis notBefore);
    // A run that starts at once: the meter took its first reading between the two ticks.
    void StartedBetween(Millis after, Millis by);
    // Reading place had been taken by the tick `by`.
    void TakenBy(std::int64_t place, Millis by);
    // The meter took no reading after the tick `by` (it answered the stop): a count asked later
    // says nothing of readings to come, and its newest reading was taken by then.
    void TakenNoneAfter(Millis by) { takenNoneAfter_ = by; }
    // A count of the readings waiting, asked and answered at these ticks. While a failed block is
    // undecided, the count goes to deciding it: once the counts since tell what became of the
    // block, returns how many of its readings the meter had sent (they are lost, and placed; the
    // others wait in the meter) and takes those counts as the block's fate makes them; until then
    // returns 0 and takes nothing of them.
    std::int64_t TakeCount(Millis asked, Millis answered, std::int64_t waiting);
    // n readings taken off the meter: read, or lost on their way after the meter sent them.
    void Place(std::int64_t n) { placed_ += n; }
    std::int64_t Placed() const { return placed_; }
    // A block of n readings whose transfer failed: the meter may have sent it, and then counts its
    // readings as read, or not. Until the counts after it tell which, the readings waiting in the
    // meter have no places.
    void BlockFailed(std::int64_t n);
    // The readings of the failed block that no count has decided yet; 0 when there is none.
    std::int64_t FailedBlock() const { return failed_ ? failed_->n : 0; }
    // The meter said, at a status asked at this tick, that its run goes on: it had not ended
    // before, so each count asked before has its word on the reading after its newest hold. Taken
    // while a failed block is undecided.
    void GoesOnAt(Millis asked);
    // The first tick from now on at which a count can tell what became of the undecided block:
    // where the bounds leave the meter one total of readings taken, so that the two totals do
    // not both fit. None where the bounds leave no such moment, where a count since the block
    // came at one (then a later reading tells), or where the meter takes no more readings.
    std::optional<Millis> DecidingMoment(Millis now) const;

    // Whether any count or the start bounds the first reading from above.
    bool Bounded() const { return latest_.has_value(); }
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
    // The stamp of reading place at the tick `at`, with the clock standing at epoch when the
    // steady count stood at zero. Readings are stamped in their order in the run.
    Stamped Stamp(std::int64_t place, Millis at, Millis epoch);

private:
    // A bound of the first reading's tick and the tick it was set at.
    struct Bound {
        double value = 0;
        Millis setAt = 0;
    };
    // A count, or a status that said the run goes on.
    struct Count {
        Millis asked = 0;
        Millis answered = 0;
        std::int64_t waiting = 0;
        bool goesOn = false;
    };
    // A failed block and what held when it failed: the first reading's tick as the bounds had it
    // at the count before the block, that count's word on the next reading, and the counts since.
    struct FailedBlockCounts {
        std::int64_t n = 0;
        double earliest = 0;
        double latest = 0;
        std::int64_t unconfirmedTotal = -1;
        Millis unconfirmedAsked = 0;
        std::int64_t counted = 0;
        std::vector<Count> counts;
    };
    enum class BlockFate { Kept, Sent, Undecided };
    // Undecided until only one of the two totals fits the counts since the block failed.
    BlockFate DecideFailedBlock() const;
    // The first reading's tick lies after earliest (or at it, where no count set it) and at
    // latest or before.
    struct Window {
        double earliest = 0;
        bool after = false;
        double latest = 0;
    };
    // Where the counts since the block failed put the first reading, with placed readings taken
    // off the meter before them; none where they cannot be true. A count's word on the reading
    // after its newest holds once a later count shows the run went on past it; ahead takes it
    // for the last count too, as for a run that goes on.
    std::optional<Window> FateWindow(std::int64_t placed, bool ahead) const;
    // Whether every first reading the window holds gives the meter one total of readings taken
    // over the ticks from to to.
    bool OneTotal(const Window& window, Millis from, Millis to) const;
    // A count of the meter's total of readings taken.
    void Take(Millis asked, Millis answered, std::int64_t total);
    double Latest(Millis at) const;
    double Earliest(Millis at) const;
    void Bind(std::optional<Bound>& bound, double value, Millis at, bool upper);
    // Whether a count asked at this tick came after the run's last reading could be taken.
    bool Ended(Millis asked) const;
    // The tick by which a count answered at answered had its newest reading taken.
    Millis TakenByAtLatest(Millis answered) const;

    double interval_ = 0;
    Millis notBefore_ = 0;
    std::optional<Bound> latest_;
    std::optional<Bound> earliest_;
    // The last count's word that reading total had not been taken at asked: it holds once a later
    // count shows the run went on past it.
    std::int64_t unconfirmedTotal_ = -1;
    Millis unconfirmedAsked_ = 0;
    // The highest total counted, and when the count that gave the bounds their last word was
    // answered.
    std::int64_t counted_ = 0;
    Millis lastAnswered_ = 0;
    std::int64_t placed_ = 0;
    std::optional<FailedBlockCounts> failed_;
    std::optional<Millis> takenNoneAfter_;

    // The stamps so far.
    double floor_ = 0;
    std::optional<Millis> epoch_;
    bool gridHeld_ = false;
    std::int64_t lastPlace_ = 0;
    Millis lastSecond_ = 0;
};
