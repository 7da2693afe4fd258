// When the meter took a datalog run's readings, worked out from its start and its counts on the
// steady count, against a meter in the test that takes its readings at known moments while the
// computer's clock is stepped, its zone changes its offset, or the poll falls behind.

#include "logger/core/DatalogTimes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Millis = DatalogTimes::Millis;

constexpr Millis kHour = 3600000;
// A run that goes on until it is stopped.
constexpr std::int64_t kEndless = std::numeric_limits<std::int64_t>::max();
// An ordinary moment of the computer's clock at tick 0, on a whole second.
constexpr Millis kEpoch = 1761350400000;  // 2025-10-25 00:00:00 UTC

Millis FloorSecond(Millis ms) {
    return ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
}

// A zone one hour ahead of UTC, two from switchAt on (spring), or two and one from then on
// (autumn); none where both are 0.
struct Zone {
    Millis switchAt = 0;
    Millis before = 0;
    Millis after = 0;
    Millis Civil(Millis utc) const { return utc + (utc < switchAt ? before : after); }
};

// A meter taking readings one interval apart (its own interval, which may run apart from the
// nominal one) from its first at tick firstAt, and a poll that counts, reads and stamps them as the
// program does: it looks at the computer's clock once each count has been answered, and reads on
// while a block is in doubt.
class MeterAndPoll {
public:
    // What the next block does: comes whole, fails after the meter gave it out or before it had
    // the request, or comes cut after the meter gave it out, half of it arriving.
    enum class Block { Whole, Sent, Kept, Cut };

    MeterAndPoll(double interval, Millis firstAt, double apart = 0)
        : interval_(interval), meterInterval_(interval * (1 + apart)), firstAt_(firstAt) {}

    Millis TakenAt(std::int64_t k) const {
        return firstAt_ + static_cast<Millis>(std::floor(static_cast<double>(k) * meterInterval_));
    }
    std::int64_t TakenBy(Millis t) const {
        t = std::min(t, stoppedAt);
        if (t < firstAt_) return 0;
        std::int64_t k =
            static_cast<std::int64_t>(static_cast<double>(t - firstAt_) / meterInterval_);
        while (TakenAt(k + 1) <= t)
            ++k;
        while (k >= 0 && TakenAt(k) > t)
            --k;
        return k + 1;
    }

    // One poll at the tick now: the count, which the meter takes toMeter after it was asked and
    // answers fromMeter later, then a block of the readings it said wait, or the status where
    // none wait.
    void Poll(Millis now, Millis toMeter = 1, Millis fromMeter = 1) {
        const std::int64_t waiting = Count(now, toMeter, fromMeter);
        const Millis answered = now + toMeter + fromMeter;
        if (waiting == 0 && answered + toMeter < stoppedAt) lostTold += times.GoesOnAt(answered);
        ReadBlock(waiting, answered, toMeter, fromMeter);
    }
    // A count asked at the tick asked; countError is added to the next one.
    std::int64_t Count(Millis asked, Millis toMeter, Millis fromMeter) {
        const Millis answered = asked + toMeter + fromMeter;
        lastCounted_ = asked + toMeter;
        const std::int64_t waiting =
            std::max<std::int64_t>(TakenBy(lastCounted_) - given_ + countError, 0);
        countError = 0;
        lostTold += times.TakeCount(asked, answered, waiting);
        times.Look(answered, epoch);
        lastLook_ = answered;
        return waiting;
    }
    // The end's poll after the meter's stop, answered at once.
    void PollAfterStop(Millis asked) { Poll(asked, 0, 0); }
    // A block of n readings asked for at the tick at; one in doubt is followed by two counts at
    // once, after a failed transfer's failFor.
    void ReadBlock(std::int64_t n, Millis at, Millis toMeter, Millis fromMeter) {
        if (n == 0) return;
        const std::int64_t first = times.Placed();
        const std::int64_t had = TakenBy(at) - given_;
        const Block block = std::exchange(nextBlock, Block::Whole);
        const std::int64_t gives = block == Block::Kept ? 0 : std::min(n, had);
        const std::int64_t arrived = block == Block::Whole ? gives
                                     : block == Block::Cut ? gives / 2
                                                           : 0;
        const bool failed = block == Block::Sent || block == Block::Kept;
        const Millis done = at + (failed ? failFor : toMeter + fromMeter);
        if (arrived < n) times.BlockInDoubt(n, arrived, failed, done);
        for (std::int64_t i = 0; i < arrived; ++i)
            Stamp(first + i, given_ + i, done);
        lost += gives - arrived;
        given_ += gives;
        if (arrived == n) {
            times.Place(n);
            return;
        }
        Count(done, toMeter, fromMeter);
        Count(done + toMeter + fromMeter, toMeter, fromMeter);
    }
    // The meter's reading k stamped as the program's reading place.
    void Stamp(std::int64_t place, std::int64_t k, Millis at) {
        const DatalogTimes::Stamped stamp = times.Stamp(place, at);
        stamps.push_back(zone.Civil(stamp.zoneAt) + (stamp.instant - stamp.zoneAt));
        // The local time the zone gives the instant the reading was taken, on the clock as it
        // stood then.
        truths.push_back(zone.Civil(EpochAt(TakenAt(k)) + TakenAt(k)));
        taken.push_back(TakenAt(k));
    }
    // The computer's clock is stepped by ms right after the poll's last look.
    void StepClock(Millis ms) {
        epoch += ms;
        steps_.emplace_back(lastLook_, epoch);
    }
    Millis EpochAt(Millis tick) const {
        Millis at = kEpoch;
        for (const auto& [stepAt, moved] : steps_)
            if (tick > stepAt) at = moved;
        return at;
    }
    // Every reading the meter had taken by the last count has come off it.
    bool Emptied() const { return given_ == TakenBy(lastCounted_); }

    // Readings stamped more than one interval (or one second, or the seconds given) from the
    // local second they were taken in; but for those taken in the moments before a look that the
    // count before it could not see, which take the clock of the look after it.
    int Wrong(Millis seconds = 1, Millis unseen = 1) const {
        const Millis allowed = std::max<Millis>(seconds, std::llround(interval_ / 1000));
        int wrong = 0;
        for (std::size_t k = 0; k < stamps.size(); ++k) {
            bool seen = true;
            for (const auto& step : steps_)
                seen = seen && (taken[k] <= step.first - unseen || taken[k] > step.first);
            if (seen && std::abs(FloorSecond(stamps[k]) - FloorSecond(truths[k])) > allowed)
                ++wrong;
        }
        return wrong;
    }
    // Neighbours stamped in one second though they were not taken in one second of the clock.
    int SharedSeconds() const {
        int shared = 0;
        for (std::size_t k = 1; k < stamps.size(); ++k)
            if (FloorSecond(stamps[k]) == FloorSecond(stamps[k - 1]) &&
                FloorSecond(truths[k]) != FloorSecond(truths[k - 1]))
                ++shared;
        return shared;
    }
    // Neighbours a second or more apart though taken in neighbouring seconds of the clock.
    int SkippedSeconds() const {
        int skipped = 0;
        for (std::size_t k = 1; k < stamps.size(); ++k)
            if (FloorSecond(stamps[k]) - FloorSecond(stamps[k - 1]) > 1 &&
                FloorSecond(truths[k]) - FloorSecond(truths[k - 1]) == 1)
                ++skipped;
        return skipped;
    }
    // Stamps that go back.
    int Backwards() const {
        int back = 0;
        for (std::size_t k = 1; k < stamps.size(); ++k)
            if (stamps[k] < stamps[k - 1]) ++back;
        return back;
    }

    DatalogTimes times;
    // The meter takes no reading after it, as after the stop.
    Millis stoppedAt = std::numeric_limits<Millis>::max();
    Millis epoch = kEpoch;
    Zone zone;
    std::vector<Millis> stamps;
    std::vector<Millis> truths;
    std::vector<Millis> taken;
    Block nextBlock = Block::Whole;
    Millis failFor = 3;
    std::int64_t countError = 0;
    // Readings the meter gave out that did not arrive, and those the times told lost.
    std::int64_t lost = 0;
    std::int64_t lostTold = 0;

private:
    double interval_;
    double meterInterval_;
    Millis firstAt_;
    std::int64_t given_ = 0;
    Millis lastLook_ = 0;
    Millis lastCounted_ = 0;
    std::vector<std::pair<Millis, Millis>> steps_;
};

// Polls every 100 ms from `from` to `to`, as the timer does while the program keeps up.
void PollEvery100Ms(MeterAndPoll& run, Millis from, Millis to) {
    for (Millis t = from; t < to; t += 100)
        run.Poll(t);
}

}  // namespace

// Every reading within one interval (a second at the faster rates) of when it was taken, at every
// rate class and wherever in a second the run starts; at one reading a second, and slower, never
// two readings on one second nor one left out.
TEST(DatalogTimes, ReadingsKeepTheirTakenTimesAtEveryRateAndStartingMoment) {
    struct Case {
        const char* what;
        double interval;
        bool atOnce;
    };
    const Case cases[] = {{"1 a second, at once", 1000, true},
                          {"1 a second, on a trigger", 1000, false},
                          {"1 in 10 s", 10000, true},
                          {"10 a second", 100, false},
                          {"833 a second", 1000.0 / 833, true}};
    for (const Case& c : cases) {
        for (Millis phase = 0; phase < 1000; phase += 37) {
            SCOPED_TRACE(std::string(c.what) + ", first reading at " + std::to_string(phase));
            const Millis first = 5000 + phase;
            MeterAndPoll run(c.interval, first);
            run.times.Begin(c.interval, 4000);
            if (c.atOnce) run.times.StartedBetween(first - 3, first + 4);
            PollEvery100Ms(run, first - 40, first + 120000);
            ASSERT_GT(run.stamps.size(), 10u);
            EXPECT_EQ(run.Wrong(), 0);
            if (c.interval >= 1000) {
                EXPECT_EQ(run.SharedSeconds(), 0);
                EXPECT_EQ(run.SkippedSeconds(), 0);
            }
        }
    }
}

// The poll falls behind: the first count of a triggered run comes seconds late, the machine
// stalls for minutes, the start's answer takes two seconds. At one reading a second each reading
// still has a second of its own, one after the other's.
TEST(DatalogTimes, APollThatFallsBehindMovesNoReadingOffItsSecond) {
    struct Case {
        const char* what;
        Millis firstCountLate;  // after the first reading
        Millis stallFor;        // a minute into the run
        Millis startAnswered;   // after the first reading, for a run that starts at once; 0: none
    };
    const Case cases[] = {{"first count 0.45 s late", 450, 0, 0},
                          {"first count 2.9 s late", 2900, 0, 0},
                          {"first count 6 s late", 6000, 0, 0},
                          {"a stall of 30 minutes", 50, 30 * 60000, 0},
                          {"a stall of 2 hours", 50, 2 * kHour, 0},
                          {"the start answered after 1.99 s", 2490, 0, 1990}};
    for (const Case& c : cases) {
        for (Millis phase = 0; phase < 1000; phase += 10) {
            SCOPED_TRACE(std::string(c.what) + ", first reading at " + std::to_string(phase));
            const Millis first = 5000 + phase;
            MeterAndPoll run(1000, first);
            run.times.Begin(1000, first - 2500);
            if (c.startAnswered > 0) run.times.StartedBetween(first - 10, first + c.startAnswered);
            Millis t = first + c.firstCountLate;
            PollEvery100Ms(run, t, t + 60000);
            t += 60000 + c.stallFor;
            PollEvery100Ms(run, t, t + 60000);
            EXPECT_EQ(run.Wrong(), 0);
            EXPECT_EQ(run.SharedSeconds(), 0);
            EXPECT_EQ(run.SkippedSeconds(), 0);
        }
    }
}

// A move of the computer's clock, by a time service or a person, or of its zone's offset: each
// reading is stamped with the local time of the moment it was taken, on the clock as it stands
// when the stamp is made. Where the clock goes back its seconds repeat, where it goes forward they
// are left out, and only there.
TEST(DatalogTimes, StampsFollowTheComputersClockAndItsZoneWhereTheyMove) {
    struct Case {
        const char* what;
        Millis step;  // of the clock, ten minutes into the run
        Zone zone;
    };
    // Zones change their offsets on whole seconds.
    const Millis switchAt = kEpoch + 5000 + 10 * 60000;
    const Case cases[] = {{"clock back an hour", -kHour, {}},
                          {"clock forward an hour", kHour, {}},
                          {"clock back 5 s", -5000, {}},
                          {"clock forward 2.5 s", 2500, {}},
                          {"summer time ends", 0, {switchAt, 2 * kHour, kHour}},
                          {"summer time begins", 0, {switchAt, kHour, 2 * kHour}}};
    for (const Case& c : cases) {
        for (const double interval : {1000.0, 20.0}) {
            SCOPED_TRACE(std::string(c.what) + ", every " + std::to_string(interval) + " ms");
            const Millis first = 5321;
            MeterAndPoll run(interval, first);
            run.zone = c.zone;
            run.times.Begin(interval, first - 500);
            run.times.StartedBetween(first - 2, first + 3);
            PollEvery100Ms(run, first + 50, first + 10 * 60000);
            run.StepClock(c.step);
            PollEvery100Ms(run, first + 10 * 60000, first + 20 * 60000);
            EXPECT_EQ(run.Wrong(), 0);
            if (interval == 1000) {
                EXPECT_EQ(run.SharedSeconds(), 0);
                EXPECT_EQ(run.SkippedSeconds(), 0);
            }
        }
    }
}

// The meter's clock runs 100 ppm fast or slow for ten hours at one reading a second: the grid of
// seconds moves where the bounds show it a second off, so no stamp stands further than that
// second more from when its reading was taken, and none goes before the one before.
TEST(DatalogTimes, AMetersClockRunningApartKeepsEveryStampWithinASecond) {
    for (const double apart : {1e-4, -1e-4}) {
        SCOPED_TRACE(apart);
        MeterAndPoll run(1000, 5200, apart);
        run.times.Begin(1000, 5000);
        run.times.StartedBetween(5198, 5203);
        // Polls every 100 ms would take long in a test: every 300 ms, as a busy machine polls.
        for (Millis t = 5250; t < 5250 + 10 * kHour; t += 300)
            run.Poll(t);
        EXPECT_EQ(run.Wrong(2), 0);
        for (std::size_t k = 1; k < run.stamps.size(); ++k)
            ASSERT_GE(run.stamps[k], run.stamps[k - 1]) << k;
    }
}

// The poll reads on after a block in doubt, whether its transfer failed after the meter gave it
// out or before the meter had the request, or it came cut after the meter gave it out, also with
// readings taken meanwhile, after a stall or after the stop: the counts after it tell what became
// of it, the readings lost are told where the meter gave them out and nowhere else, every reading
// it still held is read, and the readings after the block keep their times.
TEST(DatalogTimes, TheCountsAfterABlockInDoubtTellWhatBecameOfItWhileThePollReadsOn) {
    using Block = MeterAndPoll::Block;
    struct Case {
        double interval;
        Millis stall;  // before the block
        bool stopped;  // before the stall: the end's reads after the stop
    };
    const Case cases[] = {
        {1000, 20000, false}, {1000, 0, false},           {20, 0, false},
        {20, 3000, false},    {1000.0 / 833, 200, false}, {1000, 5000, true},
        {1000, 500, true},    {20, 3000, true},           {1000.0 / 833, 0, true}};
    for (const Case& c : cases) {
        for (const Block block : {Block::Sent, Block::Kept, Block::Cut}) {
            SCOPED_TRACE(testing::Message()
                         << c.interval << " ms, stall " << c.stall << (c.stopped ? ", stopped" : "")
                         << ", block " << static_cast<int>(block));
            MeterAndPoll run(c.interval, 1000);
            run.times.Begin(c.interval, 900);
            run.times.StartedBetween(998, 1003);
            // A stop comes a few seconds after the last poll before it.
            PollEvery100Ms(run, 1050, c.stopped ? 8000 : 11000);
            if (c.stopped) {
                run.stoppedAt = 10990;
                run.times.Stopped(10988, 10992, kEndless);
            }
            const Millis at = 11000 + c.stall;
            run.nextBlock = block;
            run.Poll(at);
            if (c.stopped) {
                // The end reads what the meter holds, and asks again while the block is in doubt.
                for (const Millis later : {at + 100, at + 200, at + 300})
                    run.PollAfterStop(later);
            } else {
                PollEvery100Ms(run, at + 100, at + 20000);
            }
            EXPECT_TRUE(run.Emptied());
            // Lost where the meter gave the readings out, and nowhere else, as the counts after
            // the block tell, also those after the stop.
            EXPECT_LE(run.lostTold, run.lost);
            EXPECT_LE(run.lost, run.lostTold + run.times.Unsure());
            EXPECT_EQ(run.times.Unsure(), 0);
            EXPECT_EQ(run.Wrong(), 0);
            EXPECT_EQ(run.Backwards(), 0);
            if (c.interval == 1000) {
                EXPECT_EQ(run.SharedSeconds(), 0);
            }
        }
    }
}

// A failed block of one reading, at a poll late in a reading's interval, in a run whose start did
// not pin its first reading (a trigger or a start time, or a start answered long ago): both
// accounts fit the count right after it where the next reading fell due while the transfer
// failed, and where the polls after it all fall on one moment of the interval (ten a second), no
// count after it may tell. The poll reads on, and the block is told never wrongly, whatever the
// poll's phase, also where the run is stopped meanwhile; at one reading a second, whose polls
// fall on every moment of the interval, within a second or two.
TEST(DatalogTimes, AFailedBlockIsToldOnlyByCountsThatTellWhatBecameOfIt) {
    using Block = MeterAndPoll::Block;
    enum class Start { Unpinned, AnsweredLongAgo };
    struct Case {
        const char* what;
        double interval;
        Start start;
        Millis failFor;  // how long the failed transfer took
    };
    const Case cases[] = {{"1 a second, on a trigger", 1000, Start::Unpinned, 40},
                          {"1 a second, on a trigger, slow failure", 1000, Start::Unpinned, 900},
                          {"1 a second, started an hour ago", 1000, Start::AnsweredLongAgo, 40},
                          {"10 a second, on a trigger", 100, Start::Unpinned, 40},
                          {"10 a second, on a trigger, slow failure", 100, Start::Unpinned, 350},
                          {"10 a second, started an hour ago", 100, Start::AnsweredLongAgo, 30}};
    // A stop a few polls after the block (-1: none), and the end's counts after it.
    const int stopsAfter[] = {-1, 0, 1, 3, 12};
    for (const Case& c : cases) {
        const auto step = static_cast<Millis>(c.interval / 50);
        for (Millis phase = 0; phase < static_cast<Millis>(c.interval); phase += step) {
            for (const Block block : {Block::Sent, Block::Kept}) {
                for (const int stopAfter : stopsAfter) {
                    SCOPED_TRACE(testing::Message()
                                 << c.what << ", first reading at " << phase << ", block "
                                 << static_cast<int>(block) << ", stopped after " << stopAfter);
                    const Millis first = 5000 + phase;
                    MeterAndPoll run(c.interval, first);
                    run.times.Begin(c.interval, 4000);
                    Millis t = 4000;
                    if (c.start == Start::AnsweredLongAgo) {
                        run.times.StartedBetween(first, first);
                        t += kHour;
                    }
                    // Polls every 100 ms on the whole tenth of a second, answered at once as
                    // the simulated meter answers, and after the failed transfer every 100 ms
                    // from its end.
                    for (; t < first + 30000; t += 100)
                        run.Poll(t, 0, 0);
                    run.nextBlock = block;
                    run.failFor = c.failFor;
                    run.Poll(t, 0, 0);
                    t += c.failFor;
                    std::optional<Millis> toldAt;
                    for (int polls = 0; polls < 30; ++polls) {
                        t += 100;
                        if (polls == stopAfter) {
                            run.stoppedAt = t - 50;
                            run.times.Stopped(t - 52, t - 50, kEndless);
                        }
                        run.Poll(t, 0, 0);
                        if (!toldAt && run.times.Unsure() == 0) toldAt = t;
                    }
                    EXPECT_TRUE(run.Emptied());
                    EXPECT_LE(run.lostTold, run.lost);
                    EXPECT_LE(run.lost, run.lostTold + run.times.Unsure());
                    if (stopAfter < 0 && c.interval == 1000) {
                        ASSERT_TRUE(toldAt.has_value());
                        EXPECT_LE(*toldAt, t - 1000);
                    }
                    EXPECT_EQ(run.Wrong(), 0);
                    EXPECT_EQ(run.Backwards(), 0);
                    if (c.interval == 1000) {
                        EXPECT_EQ(run.SharedSeconds(), 0);
                        EXPECT_EQ(run.SkippedSeconds(), 0);
                    }
                }
            }
        }
    }
}

// One count the meter gets wrong, right after a block in doubt (one too low, or three too high,
// a garbled reply within the meter's range), or the block's own count too high (the meter sends
// what it has): no one count tells what became of the block. The poll reads on, the counts that
// agree tell it, never wrongly, and every reading keeps its time.
TEST(DatalogTimes, ACountThatContradictsTheRestTellsNothing) {
    using Block = MeterAndPoll::Block;
    struct Case {
        const char* what;
        double interval;
        Block block;     // the block in doubt, if any
        int blockError;  // added to the block's count
        int afterError;  // added to the count after the block
    };
    const Case cases[] = {
        {"1 a second, kept, then a count one too low", 1000, Block::Kept, 0, -1},
        {"10 a second, kept, then a count one too low", 100, Block::Kept, 0, -1},
        {"10 a second, sent, then a count three too high", 100, Block::Sent, 0, 3},
        {"50 a second, sent, then a count one too low", 20, Block::Sent, 0, -1},
        {"1 a second, a count one too high", 1000, Block::Whole, 1, 0},
        {"10 a second, a count ten too high", 100, Block::Whole, 10, 0},
        {"10 a second, a count 1,000 too high", 100, Block::Whole, 1000, 0},
        {"833 a second, a count 1,000 too high", 1000.0 / 833, Block::Whole, 1000, 0}};
    for (const Case& c : cases) {
        for (const Millis latency : {0, 1}) {
            for (Millis phase = 0; phase < 100; phase += 10) {
                SCOPED_TRACE(testing::Message() << c.what << ", latency " << latency
                                                << ", first reading at " << phase);
                const Millis first = 5000 + phase;
                MeterAndPoll run(c.interval, first);
                run.times.Begin(c.interval, 4000);
                PollEvery100Ms(run, 4000, first + 30000);
                run.nextBlock = c.block;
                run.countError = c.blockError;
                Millis t = first + 30000;
                const std::int64_t waiting = run.Count(t, latency, latency);
                if (c.block != Block::Whole) {
                    run.countError = c.afterError;
                    run.failFor = 40;
                }
                run.ReadBlock(waiting, t + 2 * latency, latency, latency);
                for (t += 100; t < first + 60000; t += 100)
                    run.Poll(t, latency, latency);
                EXPECT_TRUE(run.Emptied());
                EXPECT_LE(run.lostTold, run.lost);
                EXPECT_LE(run.lost, run.lostTold + run.times.Unsure());
                if (latency == 0) {
                    EXPECT_EQ(run.times.Unsure(), 0);
                }
                EXPECT_EQ(run.Wrong(), 0);
                EXPECT_EQ(run.Backwards(), 0);
            }
        }
    }
}

// Blocks fail poll after poll, as through a failing cable, before the meter had the request or
// after it gave them out, in runs whose start pinned their first reading or did not (a trigger):
// the poll reads on between them, readings are told lost only where the meter gave them out, and
// none is told twice, lost or unsure. Where the counts may tell nothing of a block (ten a second,
// on a trigger), the last may stay unsure.
TEST(DatalogTimes, BlocksFailingPollAfterPollAreEachToldOnce) {
    using Block = MeterAndPoll::Block;
    for (const double interval : {1000.0, 100.0, 20.0}) {
        for (const bool pinned : {true, false}) {
            for (const Block block : {Block::Sent, Block::Kept}) {
                SCOPED_TRACE(testing::Message()
                             << interval << " ms, " << (pinned ? "started at once" : "on a trigger")
                             << ", block " << static_cast<int>(block));
                MeterAndPoll run(interval, 1051);
                run.times.Begin(interval, 900);
                if (pinned) run.times.StartedBetween(1049, 1054);
                PollEvery100Ms(run, 1050, 11050);
                for (Millis t = 11050; t < 11550; t += 100) {
                    run.nextBlock = block;
                    run.Poll(t);
                }
                PollEvery100Ms(run, 11550, 20050);
                EXPECT_TRUE(run.Emptied());
                EXPECT_LE(run.lostTold, run.lost);
                EXPECT_LE(run.lost, run.lostTold + run.times.Unsure());
                // A poll's block is the readings of 100 ms.
                EXPECT_LE(run.times.Unsure(), std::ceil(100 / interval));
                if (pinned) {
                    EXPECT_EQ(run.times.Unsure(), 0);
                }
                EXPECT_EQ(run.Wrong(), 0);
                EXPECT_EQ(run.Backwards(), 0);
            }
        }
    }
}

// A 1/s run whose grid of seconds began a second late (its first count came late in a second),
// then the computer's clock stepped forward by a fraction of a second: no two neighbours share a
// second, wherever in a second the run began.
TEST(DatalogTimes, AStepForwardLeavesNoTwoReadingsOnOneSecond) {
    for (const Millis late : {450, 700, 950}) {
        for (Millis phase = 0; phase < 1000; phase += 125) {
            SCOPED_TRACE("first count " + std::to_string(late) + " ms late, first reading at " +
                         std::to_string(phase));
            const Millis first = 5000 + phase;
            MeterAndPoll run(1000, first);
            run.times.Begin(1000, first - 2500);
            Millis t = first + late;
            PollEvery100Ms(run, t, t + 60000);
            t += 60000;
            run.StepClock(200);
            PollEvery100Ms(run, t, t + 60000);
            EXPECT_EQ(run.SharedSeconds(), 0);
            EXPECT_EQ(run.Wrong(), 0);
        }
    }
}
