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
#include <vector>

namespace {

using Millis = DatalogTimes::Millis;

constexpr Millis kHour = 3600000;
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
// nominal one) from its first at tick firstAt, and a poll that counts and reads them, stamping
// each with the computer's clock as it stands when it stamps.
class MeterAndPoll {
public:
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

    // One poll at the tick now: the count, answered latency later, then every reading waiting,
    // unless a failed block is still undecided: then the status.
    void Poll(Millis now, Millis latency = 2) {
        const Millis asked = AskAt(now);
        const std::int64_t waiting = Count(asked, latency);
        if (times.FailedBlock() > 0) {
            if (asked + latency < stoppedAt) times.GoesOnAt(asked + latency);
            return;
        }
        for (std::int64_t k = read_; k < read_ + waiting; ++k)
            Stamp(k, now + latency);
        read_ += waiting;
        times.Place(waiting);
    }
    // A poll whose block of all the waiting readings fails on its way back (sent: the meter
    // counts them as read) or before it reached the meter, the transfer taking failFor; a count
    // follows at once.
    void PollWithFailedBlock(Millis now, bool sent, Millis latency = 2, Millis failFor = 3) {
        const std::int64_t waiting = Count(now, latency);
        times.BlockFailed(waiting);
        failed_ = waiting;
        failedSent_ = sent;
        if (sent) gone_ += waiting;
        Count(AskAt(now + latency + failFor), latency);
    }
    // As the poll does, the count for an undecided block waits up to 100 ms for the moment that
    // can tell.
    Millis AskAt(Millis now) const {
        const std::optional<Millis> at = times.DecidingMoment(now);
        return at && *at - now <= 100 ? *at : now;
    }
    // A count asked at the tick asked. The one that decides a failed block has its call checked
    // against what the meter did with the block.
    std::int64_t Count(Millis asked, Millis latency) {
        const std::int64_t waiting = TakenBy(asked) - read_ - gone_;
        const bool undecided = times.FailedBlock() > 0;
        const std::int64_t lost = times.TakeCount(asked, asked + latency, waiting);
        if (undecided && times.FailedBlock() == 0) {
            decidedAt = asked;
            if (lost != (failedSent_ ? failed_ : 0)) ++wrongCalls;
            lostTold += lost;
            read_ += failedSent_ ? failed_ : 0;
            gone_ = 0;
            Skip();
        }
        return waiting;
    }
    // Readings lost on their way have no stamp.
    void Skip() {
        stamps.resize(static_cast<std::size_t>(read_), -1);
        truths.resize(static_cast<std::size_t>(read_), -1);
    }

    void Stamp(std::int64_t k, Millis at) {
        const DatalogTimes::Stamped stamp = times.Stamp(k, at, epoch);
        stamps.push_back(zone.Civil(stamp.zoneAt) + (stamp.instant - stamp.zoneAt));
        // The local time the zone gives the instant the reading was taken, on the clock as it
        // stands when it is stamped.
        truths.push_back(zone.Civil(epoch + TakenAt(k)));
    }

    // Readings stamped more than one interval (or one second, or the seconds given) from the
    // local second they were taken in.
    int Wrong(Millis seconds = 1) const {
        const Millis allowed = std::max<Millis>(seconds, std::llround(interval_ / 1000));
        int wrong = 0;
        for (std::size_t k = 0; k < stamps.size(); ++k)
            if (stamps[k] >= 0 &&
                std::abs(FloorSecond(stamps[k]) - FloorSecond(truths[k])) > allowed)
                ++wrong;
        return wrong;
    }
    // Neighbours stamped in one second though they were not taken in one second of the clock.
    int SharedSeconds() const {
        int shared = 0;
        for (std::size_t k = 1; k < stamps.size(); ++k)
            if (stamps[k - 1] >= 0 && FloorSecond(stamps[k]) == FloorSecond(stamps[k - 1]) &&
                FloorSecond(truths[k]) != FloorSecond(truths[k - 1]))
                ++shared;
        return shared;
    }
    // Neighbours a second or more apart though taken in neighbouring seconds of the clock.
    int SkippedSeconds() const {
        int skipped = 0;
        for (std::size_t k = 1; k < stamps.size(); ++k)
            if (stamps[k - 1] >= 0 && FloorSecond(stamps[k]) - FloorSecond(stamps[k - 1]) > 1 &&
                FloorSecond(truths[k]) - FloorSecond(truths[k - 1]) == 1)
                ++skipped;
        return skipped;
    }

    DatalogTimes times;
    // The meter takes no reading after it, as after the stop.
    Millis stoppedAt = std::numeric_limits<Millis>::max();
    Millis epoch = kEpoch;
    Zone zone;
    std::vector<Millis> stamps;
    std::vector<Millis> truths;
    std::int64_t lostTold = 0;
    // Failed blocks decided wrongly, and when the last was decided.
    int wrongCalls = 0;
    std::optional<Millis> decidedAt;

private:
    double interval_;
    double meterInterval_;
    Millis firstAt_;
    std::int64_t read_ = 0;
    // Readings of a failed block the meter sent, until the block is decided.
    std::int64_t gone_ = 0;
    std::int64_t failed_ = 0;
    bool failedSent_ = false;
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
            run.epoch += c.step;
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

// A block whose transfer failed: the next count tells whether the meter had sent it (its
// readings are lost, and placed) or never had the request (they wait in the meter), also with
// readings taken meanwhile, and the readings after it keep their times.
TEST(DatalogTimes, TheCountAfterAFailedBlockTellsWhetherTheMeterSentIt) {
    struct Case {
        double interval;
        Millis stall;  // before the failed block
        bool stopped;  // before the stall: the end's reads after the stop
    };
    const Case cases[] = {
        {1000, 20000, false}, {1000, 0, false},           {20, 0, false},
        {20, 3000, false},    {1000.0 / 833, 200, false}, {1000, 5000, true},
        {1000, 500, true},    {20, 3000, true},           {1000.0 / 833, 0, true}};
    for (const Case& c : cases) {
        for (const bool sent : {true, false}) {
            SCOPED_TRACE(std::to_string(c.interval) + " ms, stall " + std::to_string(c.stall) +
                         (c.stopped ? ", stopped" : "") + (sent ? ", block sent" : ", block kept"));
            MeterAndPoll run(c.interval, 1000);
            run.times.Begin(c.interval, 900);
            run.times.StartedBetween(998, 1003);
            // A stop comes a few seconds after the last poll before it.
            PollEvery100Ms(run, 1050, c.stopped ? 8000 : 11000);
            if (c.stopped) {
                run.stoppedAt = 10990;
                run.times.TakenNoneAfter(10992);
            }
            const std::size_t before = run.stamps.size();
            const Millis at = 11000 + c.stall;
            const std::int64_t waiting = run.TakenBy(at) - static_cast<std::int64_t>(before);
            ASSERT_GT(waiting, 0);
            run.PollWithFailedBlock(at, sent);
            EXPECT_EQ(run.wrongCalls, 0);
            EXPECT_EQ(run.lostTold, sent ? waiting : 0);
            if (c.stopped) continue;
            PollEvery100Ms(run, at + 100, at + 20000);
            EXPECT_EQ(run.Wrong(), 0);
            if (c.interval == 1000) {
                EXPECT_EQ(run.SharedSeconds(), 0);
            }
        }
    }
}

// A failed block of one reading, at a poll late in a reading's interval, in a run whose start did
// not pin its first reading (a trigger or a start time, or a start answered long ago): both totals
// fit the count right after it where the next reading fell due while the transfer failed. The
// block is decided only once a count tells, within two polls, never wrongly, whatever the poll's
// phase, also where the run is stopped meanwhile.
TEST(DatalogTimes, AFailedBlockIsDecidedOnlyOnACountThatTellsWhatBecameOfIt) {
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
            for (const bool sent : {true, false}) {
                for (const int stopAfter : stopsAfter) {
                    SCOPED_TRACE(std::string(c.what) + ", first reading at " +
                                 std::to_string(phase) + (sent ? ", sent" : ", kept") +
                                 ", stopped after " + std::to_string(stopAfter));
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
                        run.Poll(t, 0);
                    run.PollWithFailedBlock(t, sent, 0, c.failFor);
                    const Millis failedAt = t;
                    t += c.failFor;
                    for (int polls = 0; polls < 30; ++polls) {
                        t += 100;
                        if (polls == stopAfter) {
                            run.stoppedAt = t - 50;
                            run.times.TakenNoneAfter(t - 50);
                        }
                        run.Poll(t, 0);
                    }
                    EXPECT_EQ(run.wrongCalls, 0);
                    if (stopAfter >= 0) continue;
                    ASSERT_TRUE(run.decidedAt.has_value());
                    EXPECT_LE(*run.decidedAt, failedAt + c.failFor + 200);
                    EXPECT_EQ(run.Wrong(), 0);
                    if (c.interval == 1000) {
                        EXPECT_EQ(run.SharedSeconds(), 0);
                        EXPECT_EQ(run.SkippedSeconds(), 0);
                    }
                }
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
            run.epoch += 200;
            PollEvery100Ms(run, t, t + 60000);
            EXPECT_EQ(run.SharedSeconds(), 0);
            EXPECT_EQ(run.Wrong(), 0);
        }
    }
}
