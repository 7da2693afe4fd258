/*
 * Exercises the simulated scan card through the logger's USB vendor requests, sent by RunLink's
 * out and in helpers. Helpers pack the four task tables (Auto, Timer, Manual and Ext) into the
 * byte layouts the logger sends. start() uploads them in a fixed sequence of requests and then
 * starts the run. Tests advance time with Advance and check the results SimScan records. They also
 * read results back from per-kind buffers as 16-byte records with date and time. Hooks on SimScan
 * bend the next waiting count, task index or status head.
 */
#include "platform/meter/SimScan.h"
#include "platform/meter/SimSignals.h"

#include "tests/platform/meter/RunLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::meter;
using namespace runtest;
using platform::time::Millis;

namespace {

// A task as the logger packs it.
struct Task {
    // Defaults give a one-sample FuncDcv task on channel 1, range 0, with no intervals.
    int channel = 1;
    int range = 0;
    int function = FuncDcv;
    int count = 1;
    // Seconds between samples; 0 falls back to the scanner's 100 ms least step.
    int interval = 0;
    // Auto only: seconds after this task's last sample before the next task. With last = 5, A's
    // reading at 4 s puts B at 9 s.
    int last = 0;
    // Used by the Manual and Ext layouts only.
    int group = 0;
    Millis start = 0;  // Timer tasks: the meter's civil milliseconds
};

// Splits civil milliseconds into a day count and a second of day, and writes both through PutTime.
// For example, 90061500 ms gives day 1 and 3661 s, so 01:01:01. Milliseconds are lost, hence the
// time / 1000 * 1000 comparisons.
void PutCivil(Bytes& b, std::size_t offset, Millis civil) {
    const Millis days = civil / 86400000;
    const Millis seconds = civil % 86400000 / 1000;
    int y = 0, m = 0, d = 0;
    platform::time::CivilFromDays(days, y, m, d);
    PutTime(b, offset, y, m, d, static_cast<int>(seconds / 3600),
            static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

// Mark, channel, range, resolution, function (4 bytes), sample count (2), sample interval (2).
void PutCore(Bytes& b, std::size_t offset, const Task& t) {
    // Every entry, used or padding, gets mark 1, and the resolution byte is always 0.
    Put(b, offset, 1, 1);
    Put(b, offset + 1, static_cast<std::uint64_t>(t.channel), 1);
    Put(b, offset + 2, static_cast<std::uint64_t>(t.range), 1);
    Put(b, offset + 3, 0, 1);
    Put(b, offset + 4, static_cast<std::uint32_t>(t.function), 4);
    Put(b, offset + 8, static_cast<std::uint16_t>(t.count), 2);
    Put(b, offset + 10, static_cast<std::uint16_t>(t.interval), 2);
}

// endMode 2 ends after loops passes, 1 at the end time, and 0 only on stop. startMode 1 waits for
// start. loopInterval is in seconds.
struct AutoHeader {
    int startMode = 0;
    int endMode = 2;
    Millis start = 0;
    Millis end = 0;
    int loopInterval = 60;
    int loops = 1;
};

// Every table holds 100 entries, used or not, each with its mark.
Bytes AutoTable(const std::vector<Task>& tasks, const AutoHeader& h) {
    // 4028 = a 28-byte header + 100 entries of 40 bytes.
    Bytes b(4028, 0);
    Put(b, 0, tasks.size(), 1);
    Put(b, 1, static_cast<std::uint64_t>(h.startMode), 1);
    Put(b, 2, static_cast<std::uint64_t>(h.endMode), 1);
    PutCivil(b, 4, h.start);
    PutCivil(b, 12, h.end);
    Put(b, 20, static_cast<std::uint32_t>(h.loopInterval), 4);
    Put(b, 24, static_cast<std::uint32_t>(h.loops), 4);
    for (std::size_t i = 0; i < 100; ++i) {
        const Task t = i < tasks.size() ? tasks[i] : Task{};
        const std::size_t entry = 28 + 40 * i;
        // The logger sends no last interval for entry 99, so those 4 bytes stay zero. The entry
        // starts at 28 + 40 × 99 = 3988, so its 16 used bytes end exactly at the 4004-byte cut.
        if (i < 99) Put(b, entry, static_cast<std::uint32_t>(t.last), 4);
        PutCore(b, entry + 4, t);
    }
    return b;
}

// A negative count means tasks.size(); any other value lets a test claim more tasks than it
// packed.
Bytes TimerTable(const std::vector<Task>& tasks, std::int32_t count = -1) {
    // 4-byte count plus 100 entries of 44 bytes, each an 8-byte civil time followed by the core.
    // After the cut, (4004 − 4) / 44 leaves 90 whole entries.
    Bytes b(4404, 0);
    Put(b, 0, static_cast<std::uint32_t>(count < 0 ? static_cast<int>(tasks.size()) : count), 4);
    for (std::size_t i = 0; i < 100; ++i) {
        const Task t = i < tasks.size() ? tasks[i] : Task{};
        const std::size_t entry = 4 + 44 * i;
        PutCivil(b, entry, t.start);
        PutCore(b, entry + 8, t);
    }
    return b;
}

// Manual and Ext share this body after a 4-byte header: 100 entries of 40 bytes, a group number
// then the core. 4 + 4000 = 4004, so the cut leaves them whole.
void PutGroupEntries(Bytes& b, const std::vector<Task>& tasks) {
    for (std::size_t i = 0; i < 100; ++i) {
        const Task t = i < tasks.size() ? tasks[i] : Task{};
        const std::size_t entry = 4 + 40 * i;
        Put(b, entry, static_cast<std::uint32_t>(t.group), 4);
        PutCore(b, entry + 4, t);
    }
}

// The task count and rule take two bytes each.
Bytes ManualTable(const std::vector<Task>& tasks, int rule = 0) {
    Bytes b(4004, 0);
    Put(b, 0, tasks.size(), 2);
    Put(b, 2, static_cast<std::uint64_t>(rule), 2);
    PutGroupEntries(b, tasks);
    return b;
}

// Count, rule and edge take one byte each. Edge 0 reads back as TriggerEdge::Rising, and an edge-1
// table reacts only to a falling trigger.
Bytes ExtTable(const std::vector<Task>& tasks, int rule = 0, int edge = 1) {
    Bytes b(4004, 0);
    Put(b, 0, tasks.size(), 1);
    Put(b, 1, static_cast<std::uint64_t>(rule), 1);
    Put(b, 2, static_cast<std::uint64_t>(edge), 1);
    PutGroupEntries(b, tasks);
    return b;
}

// Caps a table at 4004 bytes, the longest transfer start() sends; shorter tables pass unchanged.
Bytes Cut(Bytes b) {
    b.resize(std::min<std::size_t>(b.size(), 4004));
    return b;
}

// One parsed 16-byte buffer record: task number, whole-second time and value.
struct Decoded {
    int task;
    Millis time;
    float value;
};

class ScanTest : public testing::Test {
protected:
    // Only valid on a meter with the scan card; scan() is null without it.
    SimScan& scan() { return *link.runs->scan(); }
    // The meter's clock in civil milliseconds, the base for PutCivil and for result times.
    Millis now() { return link.meter->instrumentNow(); }

    // The logger's start: begin, the five tables in the order Auto, Timer, Manual, Ext, closing
    // bytes (each cut to 4004 bytes), then start.
    void start(const Bytes& autoTable, const Bytes& timer = TimerTable({}),
               const Bytes& manual = ManualTable({}), const Bytes& ext = ExtTable({})) {
        // Request 6 opens the upload, and request 3 carries one table per wIndex 1 to 5. Request 4
        // starts the run.
        ASSERT_EQ(link.out(6), VI_SUCCESS);
        ASSERT_EQ(link.out(3, Cut(autoTable), 1), VI_SUCCESS);
        ASSERT_EQ(link.out(3, Cut(timer), 2), VI_SUCCESS);
        ASSERT_EQ(link.out(3, Cut(manual), 3), VI_SUCCESS);
        ASSERT_EQ(link.out(3, Cut(ext), 4), VI_SUCCESS);
        // wIndex 5 takes the 4 closing bytes; indexes outside 1 to 5 fail, as the first test
        // checks.
        ASSERT_EQ(link.out(3, Bytes(4, 0), 5), VI_SUCCESS);
        ASSERT_EQ(link.out(4), VI_SUCCESS);
    }

    // Request 32 returns one byte that is 1 while a run is active.
    bool running() { return link.in(32, 1).at(0) == 1; }

    // Request 9 returns 8 bytes per kind: a 4-byte head at 8k, then that kind's waiting count at
    // 8k + 4.
    std::int32_t waiting(int kind) { return GetI32(link.in(9, 32), 8 * kind + 4); }

    // One read of a buffer as the logger makes it; the results delivered before the closing record.
    std::vector<Decoded> read(int kind, int index, std::size_t length,
                              std::size_t* delivered = nullptr) {
        // Request 10 selects the buffer by wIndex; request 11 reads with wLength = length and
        // wIndex = index. Index 0 with 30000 bytes gives a chunk of 100 records; a nonzero index
        // gives a final chunk of that many, each followed by a zero record when it fits.
        EXPECT_EQ(link.out(10, {}, kind), VI_SUCCESS);
        const Bytes b = link.in(11, length, index);
        if (delivered) *delivered = b.size();
        std::vector<Decoded> results;
        // Stops at the first record whose first byte is 0, the closing record, or when fewer than
        // 16 bytes remain.
        for (std::size_t i = 0; i + 16 <= b.size() && b[i] != 0; i += 16) {
            // Bytes 2 to 7 hold the year after 2000, month, day, hour, minute and second; byte 1
            // holds the task. Bytes 8 to 11 hold the float value.
            const Millis time = platform::time::CivilMs(2000 + b[i + 2], b[i + 3], b[i + 4],
                                                        b[i + 5], b[i + 6], b[i + 7]);
            results.push_back({b[i + 1], time, GetF32(b, i + 8)});
            EXPECT_EQ(GetI32(b, i + 12), 0);
        }
        return results;
    }

    // The tasks of the results so far, in order.
    std::vector<int> tasksTaken() {
        std::vector<int> tasks;
        for (const ScanResult& r : scan().results())
            tasks.push_back(r.task);
        return tasks;
    }

    // Fresh for each test; a test may assign a new RunLink to start over.
    RunLink link;
};

TEST_F(ScanTest, TablesAreReadAsSentIncludingTheCutTimerTable) {
    // A full Auto table of 100 tasks, with its first and last entries set to check both ends of
    // the cut.
    std::vector<Task> autoTasks(100);
    autoTasks[99] = {.channel = 16,
                     .range = 5,
                     .function = Func4Wr,
                     .count = 100,
                     .interval = 32399,
                     .last = 77};
    autoTasks[0] = {.channel = 2, .range = 1, .function = FuncAcv, .count = 3, .last = 4};
    std::vector<Task> timers(95);
    for (std::size_t i = 0; i < timers.size(); ++i)
        timers[i] = {.channel = static_cast<int>(i % 16 + 1), .start = now() + 3600000};
    const Millis begin = now() + 5000;
    start(AutoTable(autoTasks, {.startMode = 1,
                                .endMode = 1,
                                .start = begin,
                                .end = begin + 9000,
                                .loopInterval = 7,
                                .loops = 3}),
          TimerTable(timers), ManualTable({{.group = 3}, {.channel = 4, .group = 15}}, 1),
          ExtTable({{.function = FuncCap}}, 2, 0));

    const ScanTables& t = scan().tables();
    ASSERT_EQ(t.tasks[ScanAuto].size(), 100u);
    EXPECT_EQ(t.tasks[ScanAuto][0].channel, 2);
    EXPECT_EQ(t.tasks[ScanAuto][0].function, FuncAcv);
    EXPECT_EQ(t.tasks[ScanAuto][0].lastInterval, 4);
    // The last Auto entry arrives with its first 16 bytes, which hold all it carries.
    const ScanTask& last = t.tasks[ScanAuto][99];
    EXPECT_EQ(last.channel, 16);
    EXPECT_EQ(last.range, 5);
    EXPECT_EQ(last.function, Func4Wr);
    EXPECT_EQ(last.sampleCount, 100);
    EXPECT_EQ(last.sampleInterval, 32399);
    EXPECT_EQ(last.lastInterval, 0) << "the logger sends none for the last entry";
    EXPECT_EQ(t.autoStartMode, 1);
    EXPECT_EQ(t.autoEndMode, 1);
    EXPECT_EQ(t.autoStart, begin);
    EXPECT_EQ(t.autoEnd, begin + 9000);
    EXPECT_EQ(t.loopInterval, 7);
    EXPECT_EQ(t.autoLoops, 3);
    // 4004 of the 4404 bytes: 90 whole Timer entries.
    ASSERT_EQ(t.tasks[ScanTimer].size(), 90u);
    EXPECT_EQ(t.tasks[ScanTimer][89].channel, 89 % 16 + 1);
    // The Timer start loses its milliseconds through PutCivil.
    EXPECT_EQ(t.tasks[ScanTimer][89].startCivil, (now() + 3600000) / 1000 * 1000);
    ASSERT_EQ(t.tasks[ScanManual].size(), 2u);
    EXPECT_EQ(t.manualRule, 1);
    EXPECT_EQ(t.tasks[ScanManual][1].group, 15);
    EXPECT_EQ(t.tasks[ScanManual][1].channel, 4);
    ASSERT_EQ(t.tasks[ScanExt].size(), 1u);
    EXPECT_EQ(t.extRule, 2);
    EXPECT_EQ(t.extEdge, TriggerEdge::Rising);
    EXPECT_EQ(t.tasks[ScanExt][0].function, FuncCap);

    // wIndex 6 and 0 name no table, so the transfer fails.
    EXPECT_EQ(link.out(3, Bytes(4, 0), 6), VI_ERROR_IO);
    EXPECT_EQ(link.out(3, Bytes(4, 0), 0), VI_ERROR_IO);
}

TEST_F(ScanTest, CountsBeyondWhatArrivedAreBounded) {
    Bytes autoTable = AutoTable({{}, {}, {}}, {});
    // Ten Auto tasks are claimed, but only 100 bytes arrive. Entry k counts only if its 16 used
    // bytes, ending at 28 + 40k + 16, arrive. Entry 1 ends at 84, and entry 2 would start at 108.
    Put(autoTable, 0, 10, 1);
    autoTable.resize(100);  // entries 0 and 1 arrive whole
    Bytes manual = ManualTable({{}});
    // A count of −5 stored in two bytes yields no Manual tasks.
    Put(manual, 0, static_cast<std::uint16_t>(-5), 2);
    Bytes ext = ExtTable({});
    // 200 is capped at the 100 entries a table holds.
    Put(ext, 0, 200, 1);
    Bytes timer = TimerTable({});
    // The largest int32 count is capped at the 90 Timer entries that survive the cut.
    Put(timer, 0, 0x7FFFFFFF, 4);
    start(autoTable, timer, manual, ext);

    const ScanTables& t = scan().tables();
    EXPECT_EQ(t.tasks[ScanAuto].size(), 2u);
    EXPECT_EQ(t.tasks[ScanManual].size(), 0u);
    EXPECT_EQ(t.tasks[ScanExt].size(), 100u);
    EXPECT_EQ(t.tasks[ScanTimer].size(), 90u);
}

TEST_F(ScanTest, AutoLoopsWithItsIntervalsUntilItsLoopCount) {
    const Task a{
        .channel = 3, .range = 2, .function = FuncDcv, .count = 3, .interval = 2, .last = 5};
    const Task b{.channel = 5, .range = 0, .function = Func2Wr, .count = 1, .last = 7};
    const Millis t0 = now();
    // endMode 2 ends after 2 loops, and loopInterval 10 s follows each loop's last task.
    start(AutoTable({a, b}, {.endMode = 2, .loopInterval = 10, .loops = 2}));

    // A at 0, 2, 4; B 5 s later at 9; the next loop 10 s after that at 19, 21, 23 and 28.
    Advance(27999);
    // The run ends right at the last reading at 28 s: still running at 27999 ms, stopped at 28000.
    EXPECT_TRUE(running());
    Advance(1);
    EXPECT_FALSE(running());

    const std::vector<ScanResult>& results = scan().results();
    const Millis seconds[] = {0, 2, 4, 9, 19, 21, 23, 28};
    const int tasks[] = {0, 0, 0, 1, 0, 0, 0, 1};
    // Each task's sample index keeps counting across loops, so A's second loop gives 3, 4 and 5.
    const std::int64_t indices[] = {0, 1, 2, 0, 3, 4, 5, 1};
    ASSERT_EQ(results.size(), 8u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].kind, ScanAuto);
        EXPECT_EQ(results[i].task, tasks[i]);
        EXPECT_EQ(results[i].index, indices[i]);
        EXPECT_EQ(results[i].time, t0 + 1000 * seconds[i]);
        const Task& task = tasks[i] == 0 ? a : b;
        EXPECT_EQ(results[i].value,
                  SignalValue(task.channel, task.function, ScanRangeIndex(task.range), indices[i]));
    }

    // The buffer hands them out as 16-byte records with the meter's date and time.
    EXPECT_EQ(waiting(ScanAuto), 8);
    // A final chunk of 8 records, plus the zero record, fits in 1028 bytes.
    const std::vector<Decoded> records = read(ScanAuto, 8, 1028);
    ASSERT_EQ(records.size(), 8u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].task, results[i].task);
        // Records carry whole seconds only.
        EXPECT_EQ(records[i].time, results[i].time / 1000 * 1000);
        EXPECT_EQ(records[i].value, results[i].value);
    }
    EXPECT_EQ(waiting(ScanAuto), 0);
}

TEST_F(ScanTest, AutoWaitsForItsStartAndEndsAtItsEndTimeOrByStop) {
    const Millis t0 = now();
    start(AutoTable(
        {{.count = 1}},
        {.startMode = 1, .endMode = 1, .start = t0 + 5000, .end = t0 + 12000, .loopInterval = 2}));
    // startMode 1 holds the first reading until t0 + 5000.
    Advance(4999);
    EXPECT_TRUE(running());
    EXPECT_TRUE(scan().results().empty());
    Advance(7000);  // readings at 5, 7, 9 and 11 s
    EXPECT_TRUE(running());
    // At t0 + 12000 the end time stops the run.
    Advance(1);
    EXPECT_FALSE(running());
    EXPECT_EQ(scan().results().size(), 4u);

    // No intervals at all: the scanner still needs its least step between readings.
    start(AutoTable({{.count = 2}, {.count = 1}}, {.endMode = 0, .loopInterval = 0}));
    // With no intervals, steps of 100 ms give readings at 0 to 1000 ms, 11 in all. The pattern is
    // A, A, B, with the next loop right after.
    Advance(1000);
    // Request 5 stops the run; endMode 0 would otherwise never end.
    ASSERT_EQ(link.out(5), VI_SUCCESS);
    EXPECT_FALSE(running());
    EXPECT_EQ(scan().results().size(), 11u);
    // Once stopped, a minute of clock adds no readings.
    Advance(60000);
    EXPECT_EQ(scan().results().size(), 11u);
    EXPECT_EQ(waiting(ScanAuto), 11) << "stop keeps what was not read";
    EXPECT_EQ(tasksTaken(), (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));

    // A new start empties the buffers.
    start(AutoTable({}, {}));
    EXPECT_EQ(waiting(ScanAuto), 0);
    EXPECT_TRUE(scan().results().empty());
    EXPECT_FALSE(running()) << "nothing to do";
}

TEST_F(ScanTest, ManualRunsOnSingleByItsRule) {
    struct Case {
        int rule;
        int singles;
        std::vector<int> tasks;
    };
    // Groups run in ascending group number: 0 (task 1), then 2 (tasks 0 and 2).
    const Case cases[] = {{0, 4, {0, 1, 2, 0}}, {1, 3, {1, 0, 2, 1}}, {2, 1, {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // A fresh RunLink per case, so the cases share no state.
        link = RunLink();
        ASSERT_EQ(link.out(7), VI_SUCCESS);  // no run: nothing happens
        start(AutoTable({}, {}), TimerTable({}),
              ManualTable({{.group = 2}, {.channel = 9, .group = 0}, {.group = 2}}, c.rule));
        for (int i = 0; i < c.singles; ++i) {
            ASSERT_EQ(link.out(7), VI_SUCCESS);
            Advance(1000);
        }
        EXPECT_EQ(tasksTaken(), c.tasks);
        EXPECT_EQ(waiting(ScanManual), static_cast<std::int32_t>(c.tasks.size()));
        EXPECT_TRUE(running()) << "a Manual table waits for Single until stopped";
    }

    // Singles that come together run one after the other.
    const Millis t0 = now();
    ASSERT_EQ(link.out(7), VI_SUCCESS);
    ASSERT_EQ(link.out(7), VI_SUCCESS);
    Advance(1000);
    const std::vector<ScanResult>& results = scan().results();
    ASSERT_EQ(results.size(), 9u);
    for (std::size_t i = 3; i < 9; ++i)
        EXPECT_EQ(results[i].time, t0 + 100 * static_cast<Millis>(i - 3));
    ASSERT_EQ(link.out(5), VI_SUCCESS);
    EXPECT_FALSE(running());
}

TEST_F(ScanTest, ExtRunsOnTheEdgeOfItsTableOnly) {
    start(AutoTable({}, {}), TimerTable({}), ManualTable({}),
          ExtTable({{.channel = 6, .count = 2, .interval = 1}}, 0, 1));
    // An edge-1 table ignores a rising trigger.
    link.runs->externalTrigger(TriggerEdge::Rising);
    Advance(5000);
    EXPECT_TRUE(scan().results().empty());
    const Millis t0 = now();
    link.runs->externalTrigger(TriggerEdge::Falling);
    Advance(5000);
    const std::vector<ScanResult>& results = scan().results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].kind, ScanExt);
    // The first reading comes at the trigger, the second 1 s later from interval 1.
    EXPECT_EQ(results[0].time, t0);
    EXPECT_EQ(results[1].time, t0 + 1000);
    EXPECT_EQ(waiting(ScanExt), 2);
}

TEST_F(ScanTest, TimerTasksRunOnceAtTheirStartTimes) {
    const Millis t0 = now();
    // Task 2 starts in the past, and tasks 1 and 3 share a start. Task 0 takes two samples 1 s
    // apart.
    start(AutoTable({}, {}),
          TimerTable({{.channel = 1, .count = 2, .interval = 1, .start = t0 + 30000},
                      {.channel = 2, .start = t0 + 10000},
                      {.channel = 3, .start = t0 - 60000},
                      {.channel = 4, .start = t0 + 10000}}));
    // 31000 ms covers task 0's second sample, after which every timer has run and the run ends.
    Advance(31000);
    EXPECT_FALSE(running());
    const std::vector<ScanResult>& results = scan().results();
    // The passed one at once; two due together one after the other.
    const int tasks[] = {2, 1, 3, 0, 0};
    const Millis times[] = {0, 10000, 10100, 30000, 31000};
    ASSERT_EQ(results.size(), 5u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].task, tasks[i]) << i;
        EXPECT_EQ(results[i].time, t0 + times[i]) << i;
    }
}

TEST_F(ScanTest, BuffersAreReadInChunksAndOnlyDeliveredResultsLeave) {
    // With 500 samples and no interval, Auto reads every 100 ms; the Manual task is there for the
    // Single below.
    start(AutoTable({{.channel = 8, .function = FuncDci, .count = 500}}, {}), TimerTable({}),
          ManualTable({{.channel = 11}}));
    // Readings at 0, 100, … 24900 ms, 250 in all.
    Advance(24900);  // 250 readings, 100 ms apart
    ASSERT_EQ(link.out(7), VI_SUCCESS);
    const Bytes status = link.in(9, 32);
    EXPECT_EQ(GetI32(status, 0), 0);    // not used by the logger, left zero
    EXPECT_EQ(GetI32(status, 4), 250);  // waiting in Auto
    EXPECT_EQ(GetI32(status, 12), 1);   // the Single's result in Manual
    EXPECT_EQ(GetI32(status, 20), 0);
    EXPECT_EQ(GetI32(status, 28), 0);

    // 250 waiting: two full chunks and a final one of 50, each closed by a zero record.
    std::vector<Decoded> all;
    std::size_t delivered = 0;
    // A full chunk is 100 records plus the zero record: 101 × 16 = 1616 bytes.
    for (int chunk = 0; chunk < 2; ++chunk) {
        const auto part = read(ScanAuto, 0, 30000, &delivered);
        EXPECT_EQ(part.size(), 100u);
        EXPECT_EQ(delivered, 1616u);
        all.insert(all.end(), part.begin(), part.end());
    }
    // The final chunk is 50 records plus the zero record: 51 × 16 = 816 bytes.
    auto part = read(ScanAuto, 50, 1028, &delivered);
    EXPECT_EQ(part.size(), 50u);
    EXPECT_EQ(delivered, 816u);
    all.insert(all.end(), part.begin(), part.end());
    ASSERT_EQ(all.size(), 250u);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].value, SignalValue(8, FuncDci, 1, static_cast<std::int64_t>(i))) << i;
    EXPECT_EQ(waiting(ScanAuto), 0);

    // A final chunk of 99 asks for more than 1028 bytes hold: 64 come, 35 stay for later.
    Advance(9900);
    ASSERT_EQ(waiting(ScanAuto), 99);
    part = read(ScanAuto, 99, 1028, &delivered);
    EXPECT_EQ(part.size(), 64u);
    // 64 × 16 = 1024 fills the 1028 bytes and leaves no room for a closing record.
    EXPECT_EQ(delivered, 1024u);
    EXPECT_EQ(waiting(ScanAuto), 35);
    // The final read of a buffer without remainder (wIndex 0 into 1028 bytes) takes none.
    part = read(ScanAuto, 0, 1028, &delivered);
    EXPECT_TRUE(part.empty());
    EXPECT_EQ(delivered, 16u);
    EXPECT_EQ(waiting(ScanAuto), 35);
    // Another buffer is selected by its number only.
    EXPECT_EQ(read(ScanManual, 0, 30000).size(), 1u);
    // wIndex 4 selects no buffer.
    EXPECT_EQ(link.out(10, {}, 4), VI_ERROR_IO);
}

TEST_F(ScanTest, OverloadsAndCapacitanceInMicrofarads) {
    start(AutoTable({{.channel = 2, .range = 3, .function = FuncCap, .count = 3},
                     {.channel = 7, .function = FuncDcv, .count = 3}},
                    {.endMode = 2, .loops = 1}));
    Advance(250);  // CAP readings at 0, 100, 200 ms; the DCV task starts at 300
    // Each overload affects the next DCV reading: plus at 300 ms, minus at 400 ms, none again at
    // 500 ms.
    link.runs->setOverload(7, OverloadSign::Plus);
    Advance(100);
    link.runs->setOverload(7, OverloadSign::Minus);
    Advance(100);
    link.runs->setOverload(7, OverloadSign::None);
    Advance(100);

    const std::vector<ScanResult>& r = scan().results();
    ASSERT_EQ(r.size(), 6u);
    for (std::int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[static_cast<std::size_t>(i)].value, SignalValue(2, FuncCap, 2, i));
        EXPECT_LT(r[static_cast<std::size_t>(i)].value, 0.2f) << "0.2 uF range, in microfarads";
    }
    EXPECT_EQ(r[3].value, kScanPlusOverload);
    EXPECT_EQ(r[4].value, kScanMinusOverload);
    EXPECT_EQ(r[5].value, SignalValue(7, FuncDcv, 1, 2));
    const auto records = read(ScanAuto, 0, 30000);
    ASSERT_EQ(records.size(), 6u);
    // The records carry the overload markers as these fixed values.
    EXPECT_EQ(records[3].value, -8888.0f);
    EXPECT_EQ(records[4].value, -7777.0f);
}

TEST_F(ScanTest, HooksBendTheNextWaitingCountAndTaskIndex) {
    start(AutoTable({{.count = 2}}, {}));
    // The override covers one status read; the next read shows the true count, 0.
    scan().overrideNextWaiting(ScanManual, -3);
    EXPECT_EQ(waiting(ScanManual), -3);
    EXPECT_EQ(waiting(ScanManual), 0);
    Advance(100);
    // Readings at 0 and 100 ms give two records, and only the first takes the overridden task
    // number.
    scan().overrideNextTaskIndex(250);
    const auto records = read(ScanAuto, 0, 30000);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].task, 250);
    EXPECT_EQ(records[1].task, 0);
}

// Bytes 0-3 of a status entry are zero unless a test fills them; a filling that follows the
// waiting count follows a bent one too.
TEST_F(ScanTest, AHookFillsTheStatusBytesTheLoggerDoesNotUse) {
    using Head = SimScan::StatusHead;
    // Readings at 0, 100 and 200 ms; reading a final chunk of 1 leaves 2 waiting.
    start(AutoTable({{.count = 5}}, {}));
    Advance(200);  // 3 readings
    read(ScanAuto, 1, 1028);
    const struct {
        Head head;
        std::int32_t autoHead, manualHead, bentHead;
    } cases[] = {{Head::Zero, 0, 0, 0},
                 {Head::AllOnes, -1, -1, -1},
                 {Head::WaitingPlus1000, 1002, 1000, 1007},
                 {Head::Produced, 3, 0, 8}};
    for (const auto& c : cases) {
        scan().setStatusHead(c.head);
        const Bytes status = link.in(9, 32);
        EXPECT_EQ(GetI32(status, 0), c.autoHead);
        EXPECT_EQ(GetI32(status, 4), 2);
        EXPECT_EQ(GetI32(status, 8), c.manualHead);
        scan().overrideNextWaiting(ScanAuto, 7);
        EXPECT_EQ(GetI32(link.in(9, 32), 0), c.bentHead);
    }
}

TEST(SimScanCard, AMeterWithoutTheCardStallsScanRequestsButRunsDatalogs) {
    // A meter built without the scan card has no SimScan.
    RunLink link("qt7700-noscan", false);
    EXPECT_EQ(link.runs->scan(), nullptr);
    // Scan start and scan status both fail with VI_ERROR_IO on this meter.
    EXPECT_EQ(link.out(4), VI_ERROR_IO);
    ViStatus st = VI_SUCCESS;
    link.in(9, 32, 0, &st);
    EXPECT_EQ(st, VI_ERROR_IO);
    // Request 12 still answers, with first byte 1.
    EXPECT_EQ(link.in(12, 300).at(0), 1);

    // The kinds come with the run side installed as their card allows.
    auto plain = MakeSimMeter("qt7700-noscan", 1);
    // Installs a backend with both kinds, so each reaches its run side through plain VISA
    // sessions.
    platform::visa::InstallBackend(std::make_unique<SimBackend>(
        std::vector<std::shared_ptr<SimMeter>>{plain, MakeSimMeter("qt7700", 2)}));
    ViSession rm = VI_NULL, a = VI_NULL, b = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, plain->resourceName().c_str(), 0, 5000, &a), VI_SUCCESS);
    // Opened by the name that kind "qt7700" and number 2 produce.
    ASSERT_EQ(viOpen(rm, "USB0::0x5345::0x7700::QT7700-SIM2::INSTR", 0, 5000, &b), VI_SUCCESS);
    EXPECT_EQ(viUsbControlOut(a, kOut, 4, 0, 0, 0, nullptr), VI_ERROR_IO);
    EXPECT_EQ(viUsbControlOut(b, kOut, 4, 0, 0, 0, nullptr), VI_SUCCESS);
    // Request 15 works without the card.
    EXPECT_EQ(viUsbControlOut(a, kOut, 15, 0, 0, 0, nullptr), VI_SUCCESS);
}

}  // namespace
