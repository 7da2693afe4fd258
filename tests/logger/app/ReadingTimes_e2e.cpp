// The times datalog readings are stamped with, in whole runs against the simulated QT7700 on the
// virtual clock: when the computer's clock is stepped or its zone changes its offset, when the
// meter is slow to answer the start, when the poll comes late to a run, and when a block of
// readings is lost on its way.

#include "logger/core/DataDefine.h"
#include "logger/core/DatalogTimes.h"
#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "logger/recording/MeasurementFile.h"
#include "logger/views/MsgFrm.h"
#include "platform/meter/SimBytes.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/FileChecks.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using platform::time::Millis;
using platform::ui::Answer;

namespace {

constexpr Millis kHour = 3600000;

// Whole seconds of a date value.
std::int64_t SecondsOf(double date) {
    return std::llround(date * 86400);
}

class ReadingTimesE2e : public runfixtures::RunWindowTest {
protected:
    // The local time the zone gives the instant reading k of the meter's run was taken at, on the
    // computer's clock as it stood when that reading was stamped (epochAt gives it by the tick).
    double TakenAt(std::int64_t k) {
        const Millis tick = runs->datalog().reading(k).tick;
        return DateValueAt(testenv::Clock().civilOf(EpochAt(tick) + tick));
    }
    Millis EpochAt(Millis tick) const {
        Millis epoch = firstEpoch;
        for (const auto& [at, moved] : moves)
            if (tick > at) epoch = moved;
        return epoch;
    }
    // The clock is stepped by ms at the tick now, after a tick of the poll.
    void Step(Millis ms) {
        testenv::Clock().step(ms);
        moves.emplace_back(testenv::Clock().ticks(), testenv::Clock().ticksEpoch());
    }

    // Readings stamped more than one interval (or a second) from when the meter took them, but
    // for those taken at the ticks unsure leaves to the program.
    int Wrong(Millis interval, const std::function<bool(Millis)>& unsure = {}) {
        const std::int64_t allowed = std::max<Millis>(interval / 1000, 1);
        int wrong = 0;
        for (std::int32_t k = 0; k < SampleRingCount; ++k)
            if (std::llabs(SecondsOf(DatalogRecord(k).Time) - SecondsOf(TakenAt(k))) > allowed &&
                !(unsure && unsure(runs->datalog().reading(k).tick)))
                ++wrong;
        return wrong;
    }
    // Neighbours stamped in one second that were taken in two seconds of the clock, or a second
    // or more apart that were taken in neighbouring seconds.
    int OffTheirOwnSecond() {
        int off = 0;
        for (std::int32_t k = 1; k < SampleRingCount; ++k) {
            const std::int64_t stamped =
                SecondsOf(DatalogRecord(k).Time) - SecondsOf(DatalogRecord(k - 1).Time);
            const std::int64_t taken = SecondsOf(TakenAt(k)) - SecondsOf(TakenAt(k - 1));
            if ((stamped == 0 && taken != 0) || (stamped > 1 && taken == 1)) ++off;
        }
        return off;
    }

    // Reading k of the meter's run stands at record k, or at place(k) where readings were lost.
    void ExpectValues(const std::function<std::int64_t(std::int32_t)>& place) {
        int wrong = 0;
        for (std::int32_t k = 0; k < SampleRingCount; ++k)
            if (DatalogRecord(k).Value != DatalogValue(place(k))) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    // As ExpectValues, and each record has the time its reading was taken at, within a second.
    void ExpectValuesAndTimes(const std::function<std::int64_t(std::int32_t)>& place) {
        ExpectValues(place);
        int wrong = 0;
        for (std::int32_t k = 0; k < SampleRingCount; ++k)
            if (std::llabs(SecondsOf(DatalogRecord(k).Time) - SecondsOf(TakenAt(place(k)))) > 1)
                ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    void ExpectEveryReading() {
        ASSERT_EQ(SampleRingCount, runs->datalog().taken());
        ExpectValues([](std::int32_t k) { return k; });
    }

    // The next count the meter gives is off by `by`, as a garbled reply within its range may be.
    void RaiseNextCount(std::int32_t by) {
        const auto whole = meter->vendorInHandler(14);
        meter->onVendorIn(14, [this, whole, by](const platform::meter::VendorSetup& setup,
                                                std::span<std::uint8_t> buffer) {
            meter->onVendorIn(14, whole);
            const int received = whole(setup, buffer);
            if (received >= 4)
                platform::meter::bytes::PutI32(buffer, 0,
                                               platform::meter::bytes::GetI32(buffer, 0) + by);
            return received;
        });
    }

    Millis firstEpoch = testenv::Clock().ticksEpoch();
    std::vector<std::pair<Millis, Millis>> moves;
};

// The times of the timed-save file's lines, in their order.
std::vector<std::string> FileTimes(const QString& path) {
    std::vector<std::string> times;
    for (const QString& line :
         QString::fromUtf8(filechecks::Contents(path)).split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1String("Item101,")))
            times.push_back(line.section(QLatin1Char(','), 1, 1).toStdString());
    return times;
}

}  // namespace

// A 1/s and a 50/s run over a move of the computer's clock (a person or a time service setting
// it, back or forward, by an hour or by seconds) or of its zone's offset (summer time ending and
// beginning): each reading is stamped with the local time of the moment it was taken, so the
// stamps repeat what the clock repeated and leave out what it left out, and at one a second each
// reading has a second of its own otherwise. The timed-save file holds the same times.
TEST_F(ReadingTimesE2e, ReadingsKeepTheLocalTimeTheyWereTakenAtWhereTheClockMoves) {
    struct Case {
        const char* what;
        Millis step;
        Millis zoneBefore;
        Millis zoneAfter;
    };
    const Case cases[] = {{"the clock set back an hour", -kHour, 0, 0},
                          {"the clock set forward an hour", kHour, 0, 0},
                          {"the clock set back 5 s", -5000, 0, 0},
                          {"the clock set forward 2.5 s", 2500, 0, 0},
                          {"summer time ends", 0, 2 * kHour, kHour},
                          {"summer time begins", 0, kHour, 2 * kHour}};
    int runsMade = 0;
    for (const Case& c : cases) {
        for (const auto& [rate, interval] : {std::pair<std::int16_t, Millis>{4, 1000}, {6, 20}}) {
            SCOPED_TRACE(std::string(c.what) + ", every " + std::to_string(interval) + " ms");
            testenv::Clock().setZone(nullptr);
            firstEpoch = testenv::Clock().ticksEpoch();
            moves.clear();
            // Two minutes into the run, 0.4 s past a second.
            const Millis switchAt = (testenv::Clock().utc() / 1000 + 120) * 1000 + 400;
            if (c.zoneBefore != c.zoneAfter)
                testenv::Clock().setZone([&c, switchAt](Millis utc) {
                    return utc < switchAt ? c.zoneBefore : c.zoneAfter;
                });
            const QString path =
                testenv::TempFolder() + "/timed-" + QString::number(++runsMade) + ".csv";
            Datalog(rate, StopInfinite, 0);
            SaveTimedInto(path, 60000);
            Click("Start");
            ASSERT_TRUE(AcquisitionRunning);
            for (int i = 0; i < 2400; ++i) {
                Tick();
                if (i == 1200 && c.step != 0) Step(c.step);
                if (i % 600 == 599) window->TimerSaveTimer_Timer();
            }
            testenv::Ui().expectBox("Operation cutoff!data have been saved!");
            Click("Stop");
            ASSERT_FALSE(AcquisitionRunning);

            ExpectEveryReading();
            EXPECT_EQ(Wrong(interval), 0);
            if (interval == 1000) {
                EXPECT_EQ(OffTheirOwnSecond(), 0);
            }
            const std::vector<std::string> lines = FileTimes(path);
            ASSERT_EQ(lines.size(), static_cast<std::size_t>(SampleRingCount));
            int unlike = 0;
            for (std::int32_t k = 0; k < SampleRingCount; ++k) {
                std::string time;
                AppendSavedTime(DatalogRecord(k).Time, true, time);
                if (lines[static_cast<std::size_t>(k)] != time) ++unlike;
            }
            EXPECT_EQ(unlike, 0);
        }
    }
}

// The poll comes late to a run, or the meter is slow to take its start: every reading keeps the
// time it was taken at, and at one a second a second of its own, wherever in a second the run
// began.
TEST_F(ReadingTimesE2e, APollComingLateMovesNoReadingOffItsTime) {
    struct Case {
        const char* what;
        std::uint8_t startMode;
        Millis firstPollLate;  // after the trigger's first reading; 0: at once
        Millis stall;          // of the machine, a minute into the run
        Millis startAnswered;  // how long the meter takes to answer the commit and the start
    };
    const Case cases[] = {{"first count 0.45 s after the trigger", StartExt, 450, 0, 0},
                          {"first count 6 s after the trigger", StartExt, 6000, 0, 0},
                          {"a stall of 25 minutes", StartAuto, 0, 25 * 60000, 0},
                          {"a stall of an hour", StartAuto, 0, kHour, 0},
                          {"the start answered after 1.99 s", StartAuto, 0, 0, 1990}};
    for (const Case& c : cases) {
        for (Millis phase = 0; phase < 1000; phase += 125) {
            SCOPED_TRACE(std::string(c.what) + ", starting " + std::to_string(phase) +
                         " ms into a second");
            testenv::Clock().advance(1000 - testenv::Clock().now() % 1000 + phase);
            Datalog(4, StopInfinite, 0);
            DataLogConfig.StartMode = c.startMode;
            DataLogConfig.TriggerDelay = 0;
            const auto commit = meter->vendorOutHandler(17);
            const auto start = meter->vendorOutHandler(35);
            if (c.startAnswered > 0) {
                for (const auto& slow : {std::pair{17, commit}, {35, start}})
                    meter->onVendorOut(slow.first,
                                       [&c, whole = slow.second](const auto& setup, auto data) {
                                           const ViStatus status = whole(setup, data);
                                           testenv::Clock().advance(c.startAnswered);
                                           return status;
                                       });
            }
            Click("Start");
            meter->onVendorOut(17, commit);
            meter->onVendorOut(35, start);
            ASSERT_TRUE(AcquisitionRunning);
            if (c.startMode == StartExt) {
                for (int i = 0; i < 5; ++i)
                    Tick();
                runs->datalog().trigger();
                // The program stands still from the trigger until its late first poll.
                testenv::Clock().advance(c.firstPollLate);
            }
            for (int i = 0; i < 600; ++i)
                Tick();
            testenv::Clock().advance(c.stall);
            for (int i = 0; i < 600; ++i)
                Tick();
            Click("Stop");
            ASSERT_FALSE(AcquisitionRunning);

            ExpectEveryReading();
            ASSERT_GT(SampleRingCount, 100);
            EXPECT_EQ(Wrong(1000), 0);
            EXPECT_EQ(OffTheirOwnSecond(), 0);
        }
    }
}

// A program that stands still within the first second after a fast run's Start, for seconds or a
// minute: the run began at its start, and its readings are stamped from then, whenever the poll
// first saw it.
TEST_F(ReadingTimesE2e, AStallBeforeAFastRunsFirstPollMovesNoStamp) {
    for (const Millis stall : {5000, 20000, 60000}) {
        SCOPED_TRACE(stall);
        Datalog(9, StopCount, 90000);  // 1,000 readings a second for 90 s
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        testenv::Clock().advance(stall);
        ExpectProgressJob();
        EXPECT_LT(TickWhileRunning(200), 200);
        ASSERT_FALSE(AcquisitionRunning);
        ASSERT_EQ(SampleRingCount, 90000);
        // The first group of a second is drawn at random, so a reading may stand a second from
        // the one it was taken in, never more.
        EXPECT_EQ(Wrong(1000), 0);
    }
}

// The computer's clock is stepped in the middle of a fast run, back over an hour or by seconds,
// or forward: the read-out comes after the step, yet each reading keeps the local time of the
// clock as it stood when the meter took it.
TEST_F(ReadingTimesE2e, AFastRunsReadingsKeepTheClockAsItStoodWhenTakenWhereItSteps) {
    for (const auto& [rate, perSecond] :
         {std::pair<std::int16_t, std::int32_t>{9, 1000}, {12, 50000}}) {
        for (const Millis step : {-kHour - 10000, Millis{-5000}, Millis{2500}}) {
            SCOPED_TRACE(std::to_string(perSecond) + " a second, the clock stepped by " +
                         std::to_string(step) + " ms");
            firstEpoch = testenv::Clock().ticksEpoch();
            moves.clear();
            Datalog(rate, StopCount, 30 * perSecond);  // 30 s
            const Millis started = testenv::Clock().ticks();
            Click("Start");
            ASSERT_TRUE(AcquisitionRunning);
            for (int i = 0; i < 20; ++i)
                Tick();
            Step(step);
            const Millis steppedAt = testenv::Clock().ticks();
            ExpectProgressJob();
            EXPECT_LT(TickWhileRunning(60), 60);
            ASSERT_FALSE(AcquisitionRunning);
            ExpectEveryReading();
            // The meter's clock may run apart from the computer's by as much as the run's times
            // allow: a reading taken that close before the step may, for all the program knows,
            // have been taken after it.
            const auto unsure =
                static_cast<Millis>(std::ceil(DatalogTimes::ClocksApart * (steppedAt - started))) +
                1;
            EXPECT_EQ(
                Wrong(1000,
                      [&](Millis tick) { return tick > steppedAt - unsure && tick <= steppedAt; }),
                0);
        }
    }
}

// The user stops a fast run most of a second after the poll's last look at the clock, and the
// clock is stepped back while the read-out runs: every reading was taken before the step.
TEST_F(ReadingTimesE2e, AStepOfTheClockWhileAFastRunIsReadOutMovesNoStamp) {
    Datalog(9, StopInfinite, 0);  // 1,000 readings a second
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    for (int i = 0; i < 10; ++i)
        Tick();
    testenv::Clock().advance(900);
    testenv::Ui().expectModal([this](QDialog& dialog) {
        Step(-kHour);
        static_cast<SaveProcessFrm&>(dialog).Timer1_Timer();
        return dialog.result();
    });
    testenv::Ui().allowBox("Save data? ", Answer::No);
    Click("Stop");
    ASSERT_FALSE(AcquisitionRunning);
    ExpectEveryReading();
    EXPECT_EQ(Wrong(1000), 0);
}

// A slow run's block whose transfer fails after the meter sent it (a long transfer's time-out, a
// plug moved): the meter counts its readings as read. They are lost, told at the end as not
// received, so the end does not say the readings were saved, and the readings after them keep
// their times.
TEST_F(ReadingTimesE2e, ABlockLostOnItsWayIsCountedAndTheReadingsAfterItKeepTheirTimes) {
    const QString path = testenv::TempFolder() + "/timed.txt";
    Datalog(4, StopInfinite, 0);
    SaveTimedInto(path, 60000, 1);
    Click("Start");
    for (int i = 0; i < 300; ++i)
        Tick();
    const std::int32_t before = SampleRingCount;
    // The program stands still for 20 s; the block read after it is lost on its way.
    testenv::Clock().advance(20000);
    const auto block = meter->vendorInHandler(16);
    int lost = 0;
    meter->onVendorIn(16, [&](const auto& setup, auto buffer) {
        meter->onVendorIn(16, block);
        lost = block(setup, buffer) / 4;
        return static_cast<int>(VI_ERROR_TMO);
    });
    Tick();
    ASSERT_GE(lost, 20);
    for (int i = 0; i < 600; ++i)
        Tick();
    window->TimerSaveTimer_Timer();
    // Nothing says the readings were saved: the file lacks those lost.
    testenv::Ui().allowBox("Save data? ", Answer::No);
    Click("Stop");
    ASSERT_FALSE(AcquisitionRunning);

    const std::int64_t taken = runs->datalog().taken();
    EXPECT_EQ(SampleRingCount, taken - lost);
    const QString pane = window->msgFrm()->Text();
    EXPECT_TRUE(pane.contains(QStringLiteral("Readings not received: %1").arg(lost)))
        << pane.toStdString();
    ExpectValues([&](std::int32_t k) { return k < before ? k : k + lost; });
    // Each reading kept is stamped with its own second: the ones before the lost block in
    // order, the ones after it as many seconds on as were lost.
    std::int32_t wrong = 0;
    for (std::int32_t k = 0; k < SampleRingCount; ++k) {
        const std::int64_t place = k < before ? k : k + lost;
        if (std::llabs(SecondsOf(DatalogRecord(k).Time) - SecondsOf(TakenAt(place))) > 1) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

// A slow run's block whose transfer fails after a while, the count after it late in a reading's
// interval, sent by the meter (and lost) or never reaching it, in runs whose start does not pin
// their first reading (a trigger, a start time, a start answered an hour before): that count may
// fit both. The poll reads on, and the block is called only by counts that tell, never wrongly:
// the end tells the readings lost on their way only where the meter sent them, or, where no
// counts told, that they may not have been received; every reading has the time of its place,
// also where the run is stopped at once or restarted a poll after the block.
TEST_F(ReadingTimesE2e, AFailedBlockIsCalledOnlyByCountsThatTellWhatBecameOfIt) {
    enum class Start { Trigger, StartTime, AnsweredLongAgo };
    enum class End { Later, APollLater, Restart, AtOnce };
    struct Case {
        std::int16_t rate;
        Millis interval;
        Millis failFor;  // how long the failed transfer takes
    };
    // At one reading a second the block fails at the first poll after a reading, and the count
    // after it comes late in the interval, around the next reading.
    const Case cases[] = {{4, 1000, 950}, {5, 100, 40}, {5, 100, 350}};
    for (const Case& c : cases) {
        for (const Start start : {Start::Trigger, Start::StartTime, Start::AnsweredLongAgo}) {
            for (const bool sent : {true, false}) {
                for (Millis phase = 0; phase < 100; phase += 20) {
                    for (const End end : {End::Later, End::APollLater, End::Restart, End::AtOnce}) {
                        SCOPED_TRACE(testing::Message()
                                     << "every " << c.interval << " ms, failing for " << c.failFor
                                     << " ms, start " << static_cast<int>(start) << ", "
                                     << (sent ? "sent" : "kept") << ", first reading " << phase
                                     << " ms after a poll, end " << static_cast<int>(end));
                        Datalog(c.rate, StopInfinite, 0);
                        DataLogConfig.StartMode = start == Start::Trigger     ? StartExt
                                                  : start == Start::StartTime ? StartTimer
                                                                              : StartAuto;
                        DataLogConfig.TriggerDelay = 0;
                        Click("Start");
                        ASSERT_TRUE(AcquisitionRunning);
                        if (start == Start::AnsweredLongAgo) testenv::Clock().advance(kHour);
                        for (int i = 0; i < 5; ++i)
                            Tick();
                        // The first reading falls phase ms after a poll.
                        const Millis first = testenv::Clock().ticks() + phase;
                        if (start == Start::Trigger) {
                            testenv::Clock().advance(phase);
                            runs->datalog().trigger();
                            testenv::Clock().advance(100 - phase);
                        } else if (start == Start::StartTime) {
                            runs->datalog().setStartTime(meter->instrumentNow() + phase);
                        } else {
                            testenv::Clock().advance(c.interval - phase);
                        }
                        for (int i = 0; i < 150; ++i)
                            Tick();
                        ASSERT_GT(runs->datalog().taken(), 0);
                        ASSERT_TRUE(start != Start::Trigger ||
                                    runs->datalog().reading(0).tick == first);

                        // The next block's transfer fails after failFor.
                        const auto block = meter->vendorInHandler(16);
                        std::int64_t failed = 0;
                        meter->onVendorIn(16, [&](const auto& setup, auto buffer) {
                            meter->onVendorIn(16, block);
                            failed = runs->datalog().unread();
                            if (sent) block(setup, buffer);
                            testenv::Clock().advance(c.failFor);
                            return static_cast<int>(VI_ERROR_TMO);
                        });
                        std::int32_t before = SampleRingCount;
                        for (int i = 0; i < 10 && failed == 0; ++i) {
                            before = SampleRingCount;
                            Tick();
                        }
                        ASSERT_GT(failed, 0);
                        const int later = end == End::Later ? 100 : end == End::AtOnce ? 0 : 1;
                        for (int i = 0; i < later; ++i)
                            Tick();
                        if (end == End::Restart) {
                            testenv::Ui().expectBox("Item is running!Restart? ", Answer::Yes);
                            Click("Start");
                        } else {
                            Click("Stop");
                        }
                        // The end tells the readings the meter sent of the block as lost, or as
                        // ones that may not have been received, with their count, and never a
                        // block the meter kept as lost.
                        const QString pane = window->msgFrm()->Text();
                        EXPECT_TRUE(sent || !pane.contains("Readings not received"))
                            << pane.toStdString();
                        EXPECT_TRUE(
                            !sent ||
                            pane.contains(
                                QStringLiteral("Readings not received: %1").arg(failed)) ||
                            pane.contains(
                                QStringLiteral("Readings that may not have been received: %1")
                                    .arg(failed)))
                            << pane.toStdString();
                        if (end != End::Restart) {
                            ASSERT_FALSE(AcquisitionRunning);
                            EXPECT_EQ(runs->datalog().unread(), 0);
                            const std::int64_t gap = sent ? failed : 0;
                            ExpectValuesAndTimes(
                                [&](std::int32_t k) { return k < before ? k : k + gap; });
                        }
                        if (AcquisitionRunning) Click("Stop");
                        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
                    }
                }
            }
        }
    }
}

// One reply of a 2 ms late meter goes wrong in a run started by its trigger, wherever in a tick
// the trigger came: a block fails after the meter sent it or before it had the request, comes
// cut, or its count is too high (the meter sends what it has), or the count after a failed block
// is one too low or three too high. The run reads on: nothing is left in the meter, every reading
// that arrived is stored in its place with its time and appended, the end tells readings lost
// only where the meter sent them (or that they may not have been received, where no counts
// told), and the run is said saved only when its file holds every reading; a count ten or a
// thousand too high tells itself, and the run is said saved.
TEST_F(ReadingTimesE2e, AFaultyReplyLeavesNothingInTheMeterAndTheEndTellsOnlyWhatIsCertain) {
    enum class Upset { Sent, Kept, Cut, Raised, KeptThenLow, SentThenHigh };
    struct Case {
        const char* what;
        std::int16_t rate;
        Upset upset;
        std::int32_t by = 0;  // a count too high by
    };
    const Case cases[] = {
        {"1 a second, sent", 4, Upset::Sent},
        {"1 a second, kept", 4, Upset::Kept},
        {"1 a second, a count one too high", 4, Upset::Raised, 1},
        {"1 a second, kept, then a count one too low", 4, Upset::KeptThenLow},
        {"10 a second, sent", 5, Upset::Sent},
        {"10 a second, kept", 5, Upset::Kept},
        {"10 a second, a count one too high", 5, Upset::Raised, 1},
        {"10 a second, a count ten too high", 5, Upset::Raised, 10},
        {"10 a second, a count 1,000 too high", 5, Upset::Raised, 1000},
        {"10 a second, kept, then a count one too low", 5, Upset::KeptThenLow},
        {"10 a second, sent, then a count three too high", 5, Upset::SentThenHigh},
        {"50 a second, cut", 6, Upset::Cut},
        {"50 a second, kept", 6, Upset::Kept},
        {"50 a second, a count ten too high", 6, Upset::Raised, 10},
        {"833 a second, sent", 8, Upset::Sent},
        {"833 a second, cut", 8, Upset::Cut},
        {"833 a second, a count 1,000 too high", 8, Upset::Raised, 1000}};
    int runsMade = 0;
    for (const Case& c : cases) {
        for (const Millis phase : {0, 23, 47, 71, 96}) {
            SCOPED_TRACE(testing::Message()
                         << c.what << ", the trigger " << phase << " ms into a tick");
            const QString path =
                testenv::TempFolder() + QStringLiteral("/upset%1.csv").arg(++runsMade);
            meter->setLatency(2, 2);
            Datalog(c.rate, StopInfinite, 0);
            DataLogConfig.StartMode = StartExt;
            DataLogConfig.TriggerDelay = 0;
            SaveTimedInto(path, 60000);
            Click("Start");
            ASSERT_TRUE(AcquisitionRunning);
            StartSchedule();
            for (int i = 0; i < 5; ++i)
                TickOnSchedule();
            testenv::Clock().advance(phase);
            runs->datalog().trigger();
            for (int i = 0; i < 40; ++i)
                TickOnSchedule();

            std::int32_t before = 0;  // readings stored before the block in doubt
            std::int64_t asked = 0;   // readings the block in doubt asked for
            std::int64_t lost = 0;    // of them, the meter sent and they never arrived
            const auto block = meter->vendorInHandler(16);
            const auto count = meter->vendorInHandler(14);
            switch (c.upset) {
                case Upset::Raised:
                    RaiseNextCount(c.by);
                    break;
                default:
                    meter->onVendorIn(16, [&, block](const auto& setup, auto buffer) {
                        meter->onVendorIn(16, block);
                        before = SampleRingCount;
                        asked = setup.length / 4;
                        const bool sends = c.upset != Upset::Kept && c.upset != Upset::KeptThenLow;
                        const int sent = sends ? block(setup, buffer) : 0;
                        if (c.upset == Upset::KeptThenLow) RaiseNextCount(-1);
                        if (c.upset == Upset::SentThenHigh) RaiseNextCount(3);
                        if (c.upset == Upset::Cut) {
                            lost = asked - 1;
                            return 4;
                        }
                        lost = sent / 4;
                        return static_cast<int>(VI_ERROR_TMO);
                    });
                    break;
            }
            for (int i = 0; i < 30; ++i) {
                TickOnSchedule();
                if (i % 10 == 9) window->TimerSaveTimer_Timer();
            }
            meter->onVendorIn(16, block);
            meter->onVendorIn(14, count);
            ASSERT_TRUE(c.upset == Upset::Raised || asked > 0);
            if (c.upset == Upset::Cut) {
                ASSERT_GT(asked, 1);
            }
            const std::int64_t doubt = c.upset == Upset::Raised ? c.by
                                       : c.upset == Upset::Cut  ? asked - 1
                                                                : asked;
            testenv::Ui().allowBox("Save data? ", Answer::No);
            testenv::Ui().allowBox("Operation cutoff!data have been saved!");
            Click("Stop");
            ASSERT_FALSE(AcquisitionRunning);

            EXPECT_EQ(runs->datalog().unread(), 0);
            const std::int64_t taken = runs->datalog().taken();
            EXPECT_EQ(SampleRingCount, taken - lost);
            const std::int32_t gapAt = before + (c.upset == Upset::Cut ? 1 : 0);
            ExpectValuesAndTimes([&](std::int32_t k) { return k < gapAt ? k : k + lost; });
            EXPECT_EQ(FileTimes(path).size(), static_cast<std::size_t>(SampleRingCount));

            const QString pane = window->msgFrm()->Text();
            const QString told = QStringLiteral("Readings not received: %1").arg(lost);
            const QString unsure =
                QStringLiteral("Readings that may not have been received: %1").arg(doubt);
            if (lost > 0) {
                EXPECT_TRUE(pane.contains(told) || pane.contains(unsure)) << pane.toStdString();
            } else {
                EXPECT_FALSE(pane.contains("Readings not received")) << pane.toStdString();
            }
            EXPECT_TRUE(!pane.contains("may not have been received") || pane.contains(unsure))
                << pane.toStdString();
            EXPECT_FALSE(pane.contains("Readings not read out")) << pane.toStdString();
            const bool saved =
                testenv::Ui().boxes().back().text == "Operation cutoff!data have been saved!";
            EXPECT_TRUE(!saved || lost == 0);
            if (c.by >= 10) {
                EXPECT_TRUE(saved) << pane.toStdString();
            }
            meter->setLatency(0, 0);
        }
    }
}

// A failed block the meter kept, and a step of the computer's clock 20 ms after the poll that
// counted its readings, at once or after the program stood still for 5 s: they were taken before
// the step, and keep the clock as it stood then, as every reading counted before the step does.
TEST_F(ReadingTimesE2e, AKeptBlocksReadingsKeepTheClockAsItStoodWhenTheyWereCounted) {
    for (const auto& [rate, interval] :
         {std::pair<std::int16_t, Millis>{4, 1000}, {5, 100}, {6, 20}, {8, 1}}) {
        for (const Millis stall : {0, 5000}) {
            for (const Millis step : {-kHour, kHour}) {
                SCOPED_TRACE(testing::Message() << "every " << interval << " ms, a stall of "
                                                << stall << " ms, the clock stepped by " << step);
                firstEpoch = testenv::Clock().ticksEpoch();
                moves.clear();
                meter->setLatency(2, 2);
                Datalog(rate, StopInfinite, 0);
                Click("Start");
                ASSERT_TRUE(AcquisitionRunning);
                StartSchedule();
                for (int i = 0; i < 30; ++i)
                    TickOnSchedule();
                testenv::Clock().advance(stall);
                FaultNextReply(16, runfixtures::Fault::TimedOut);
                const int before = faulted;
                for (int i = 0; i < 20 && faulted == before; ++i)
                    TickOnSchedule();
                ASSERT_EQ(faulted, before + 1);
                const Millis counted = testenv::Clock().ticks();
                testenv::Clock().advance(20);
                Step(step);
                for (int i = 0; i < 20; ++i)
                    TickOnSchedule();
                Click("Stop");
                ASSERT_FALSE(AcquisitionRunning);
                ExpectEveryReading();
                // Readings taken after the failed poll's last count, before the step, take the
                // clock of the look after it: when in those moments the clock moved is not known.
                EXPECT_EQ(
                    Wrong(interval,
                          [&](Millis tick) { return tick > counted - 10 && tick <= counted + 20; }),
                    0);
                meter->setLatency(0, 0);
            }
        }
    }
}

// A block of a run fails after the meter sent it, the count after it is three too high, and a
// couple of polls later the meter leaves the bus for good: the run is given up, and the pane
// tells every reading of the meter's last count that the program did not store, as lost, as
// not received for sure or not, or as not read out.
TEST_F(ReadingTimesE2e, AGiveUpTellsEveryReadingOfTheMetersLastCountThatWasNotStored) {
    for (const std::int16_t rate : {5, 6}) {
        SCOPED_TRACE(rate);
        const QString path = testenv::TempFolder() + QStringLiteral("/given-up%1.csv").arg(rate);
        meter->setLatency(2, 2);
        Datalog(rate, StopInfinite, 0);
        SaveTimedInto(path, 60000);
        Click("Start");
        StartSchedule();
        for (int i = 0; i < 30; ++i)
            TickOnSchedule();
        // The meter's total as its last count gave it.
        std::int64_t counted = 0;
        const auto count = meter->vendorInHandler(14);
        meter->onVendorIn(14, [&, count](const auto& setup, auto buffer) {
            const int received = count(setup, buffer);
            if (received > 0) counted = runs->datalog().taken();
            return received;
        });
        const auto block = meter->vendorInHandler(16);
        meter->onVendorIn(16, [&, block](const auto& setup, auto buffer) {
            meter->onVendorIn(16, block);
            block(setup, buffer);
            RaiseNextCount(3);
            return static_cast<int>(VI_ERROR_TMO);
        });
        for (int i = 0; i < 3; ++i)
            TickOnSchedule();
        meter->unplug();
        testenv::Clock().advance(500);
        window->TimerCheckUSB_Timer();
        testenv::Ui().allowBox("Save data? ", Answer::No);
        int ticks = 0;
        while (window->USBReadTime->isActive() && ticks++ < 100)
            TickOnSchedule();
        ASSERT_FALSE(AcquisitionRunning);
        const QString pane = window->msgFrm()->Text();
        std::int64_t told = 0;
        for (const QString& line : pane.split('\n'))
            for (const char* missing :
                 {"Readings not received: ", "Readings that may not have been received: ",
                  "Readings not read out: "})
                if (line.startsWith(QLatin1String(missing)))
                    told += line.mid(static_cast<qsizetype>(std::strlen(missing))).toLongLong();
        EXPECT_EQ(told, counted - SampleRingCount) << pane.toStdString();
        EXPECT_EQ(FileTimes(path).size(), static_cast<std::size_t>(SampleRingCount));
        EXPECT_TRUE(pane.contains("The meter did not answer 21 times in a row"))
            << pane.toStdString();
        meter->onVendorIn(14, count);
        meter->setLatency(0, 0);
        testenv::Clock().advance(500);
        PlugInAndConnect();
    }
}
