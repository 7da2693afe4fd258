#pragma once

#include "platform/meter/SimMeter.h"
#include "platform/meter/SimSignals.h"
#include "platform/time/Clock.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform::meter {

// The four kinds of scan task, in the order of the meter's result buffers.
enum ScanKind { ScanAuto = 0, ScanManual = 1, ScanExt = 2, ScanTimer = 3 };
inline constexpr int kScanKinds = 4;

enum class TriggerEdge { Rising = 0, Falling = 1 };

// A task as the meter read it from its table.
struct ScanTask {
    int channel = 0;
    int range = 0;  // 0 AUTO, else the function's range counted from 1
    int resolution = 0;
    int function = 0;
    int sampleCount = 0;
    int sampleInterval = 0;  // seconds between its readings
    int lastInterval = 0;    // Auto: seconds from its last reading to the next task's first
    int group = 0;           // Manual and Ext
    platform::time::Millis startCivil = 0;  // Timer: the meter's civil milliseconds
};

// What the four tables carried, as the meter reads them.
struct ScanTables {
    std::array<std::vector<ScanTask>, kScanKinds> tasks;
    int autoStartMode = 0;  // 0 at the start request, 1 at autoStart
    int autoEndMode = 0;    // 0 by stop, 1 at autoEnd, 2 after autoLoops loops
    platform::time::Millis autoStart = 0;
    platform::time::Millis autoEnd = 0;
    int loopInterval = 0;  // seconds from the last reading of a loop to the next loop
    int autoLoops = 0;
    int manualRule = 0;  // 0 one task per trigger, 1 one group, 2 all tasks
    int extRule = 0;
    TriggerEdge extEdge = TriggerEdge::Falling;
};

// One reading of a scan task, as it went into its kind's result buffer.
struct ScanResult {
    int kind = 0;
    int task = 0;  // place in its kind's table, 0 to 99
    int channel = 0;
    int function = 0;
    int range = 0;
    std::int64_t index = 0;           // the task's reading number in this run, from 0
    platform::time::Millis time = 0;  // the meter's civil milliseconds
    float value = 0;                  // as sent: the signal, or an overload value
};

// The meter's scan runs over its scanner card.
//
// Requests (vendor, wValue 0):
//   6 out   begin writing the tables: the tables received before are dropped.
//   3 out   one table: wIndex 1 Auto, 2 Timer, 3 Manual, 4 Ext, 5 the closing four bytes; the
//           bytes as sent are kept (another wIndex stalls).
//   4 out   start: the tables are read (below), the result buffers emptied, the run begins.
//   5 out   stop: no more readings; the results not read stay in the buffers.
//   7 out   Single: one trigger of the Manual table.
//   9 in    32 bytes: per kind (Auto, Manual, Ext, Timer) 8 bytes: bytes 0-3, which the logger
//           does not use, zero (hook setStatusHead), and the results waiting (bytes 4-7), signed.
//   10 out  select the buffer wIndex (0 to 3; another stalls). A select that fails or never
//           reaches the meter (a time-out) leaves the buffer selected before; no other request
//           but start (which selects Auto) changes the selection.
//   11 in   results of the selected buffer, 16 bytes each: mark 1, task place, year - 2000,
//           month, day, hour, minute, second, the reading (single precision), 4 zero bytes.
//           wIndex asks for that many; 0 asks for a chunk of 100, but only into a length that
//           holds the chunk (a shorter read with wIndex 0 delivers none). No more are delivered
//           than the length holds or are waiting, and only delivered results leave the buffer. A
//           zero record closes the reply when the length has room for it.
//   32 in   1 byte: 1 while the run goes on, else 0.
//
// The tables (as the logger packs them, each cut to the length it arrived with):
//   Auto    count (byte 0, at most 100), start mode, end mode, start and end time (8-byte time
//           records at 4 and 12), loop interval (20) and loop count (24), entries of 40 bytes at
//           28: last interval (0), then the task core at 4: mark, channel, range, resolution,
//           function (4 bytes), sample count (2), sample interval (2).
//   Timer   count (4 bytes at 0), entries of 44 bytes at 4: start time record, then the core.
//           The firmware takes an entry only whole: the 91st arrives cut, so at most 90 run.
//   Manual  count (2 bytes at 0), execution rule (2 bytes at 2); entries of 40 bytes at 4:
//           group number (4 bytes), then the core.
//   Ext     count (byte 0), execution rule (byte 1), trigger edge (byte 2, 0 rising, else
//           falling); entries as Manual.
// A count beyond the entries that arrived runs only those; a negative count runs none. A time
// record that is no date counts as a moment passed.
//
// Running, all on the shared clock and worked out when asked:
//   Auto    loops through its tasks from the start (or the start time): each task takes its
//           readings sampleInterval apart, the next task follows lastInterval after the last
//           reading, the next loop loopInterval after the last task; it ends at the end time, after
//           the loop count, or by stop (end mode 0).
//   Manual  each Single runs the next task (rule 0), the tasks of the next group number in
//           ascending order (rule 1) or every task (rule 2), in table order, cycling.
//   Ext     the same on each trigger edge of the table's sense (hook externalTrigger).
//   Timer   each task runs once at its start time (at once when that has passed).
// Any gap is at least kMinStepMs: no scanner switches faster. Executions of one kind never
// overlap: a trigger that comes while one runs waits for it. The run goes on while Auto has loops
// left, readings are due, or Manual or Ext tables have tasks to trigger.
//
// Reading i of a task has the value SignalValue(channel, function, ScanRangeIndex(range), i)
// (capacitance in microfarads), or kScanPlusOverload / kScanMinusOverload while its channel is
// overloaded (hook setOverload).
class SimScan {
public:
    static constexpr platform::time::Millis kMinStepMs = 100;
    static constexpr int kChunkRecords = 100;

    explicit SimScan(SimMeter& meter) : meter_(meter) {}
    SimScan(const SimScan&) = delete;
    SimScan& operator=(const SimScan&) = delete;

    void install(const std::shared_ptr<SimScan>& self);

    bool running();
    // The tables of the present run.
    const ScanTables& tables() const { return tables_; }
    // Every result of the present run so far, in the order taken per kind.
    const std::vector<ScanResult>& results();
    // Results waiting in a buffer.
    std::int64_t waiting(int kind);

    // Test hooks.
    void externalTrigger(TriggerEdge edge);
    // Readings of a channel (1 to 16) from now on are overloads of this sign (None ends it).
    void setOverload(int channel, OverloadSign sign);
    // The next status reply says this many results wait in the buffer.
    void overrideNextWaiting(int kind, std::int32_t count) { waitingOverride_[kind] = count; }
    // What bytes 0-3 of each status entry hold from now on: zero, all ones, the waiting count the
    // reply gives plus 1000, or the results produced as that waiting count has them (those given
    // out and those it says wait), so that a bent waiting count looks true.
    enum class StatusHead { Zero, AllOnes, WaitingPlus1000, Produced };
    void setStatusHead(StatusHead head) { statusHead_ = head; }
    // The next result delivered names this task place.
    void overrideNextTaskIndex(std::uint8_t index) { taskIndexOverride_ = index; }

private:
    struct Pending {
        platform::time::Millis tick;
        int task;
    };
    struct KindRun {
        std::deque<Pending> pending;
        platform::time::Millis busyUntil = 0;
        std::size_t cursor = 0;
        std::deque<ScanResult> buffer;
        std::int64_t produced = 0;
        std::vector<std::int64_t> readings;  // per task
    };
    struct AutoRun {
        bool active = false;
        platform::time::Millis next = 0;
        std::size_t task = 0;
        int sample = 0;
        int loops = 0;
        platform::time::Millis end = 0;
    };

    void start();
    void stop();
    void advance();
    void advanceAuto(platform::time::Millis now);
    void produce(int kind, int task, platform::time::Millis tick);
    void trigger(int kind);
    // Queues the readings of tasks from start on, one after the other; returns the tick after.
    platform::time::Millis schedule(int kind, const std::vector<int>& tasks,
                                    platform::time::Millis start);
    platform::time::Millis tickOf(platform::time::Millis civil) const;
    int readRecords(const VendorSetup& setup, std::span<std::uint8_t> buffer);
    std::int32_t statusHead(const KindRun& run, std::int32_t waiting) const;

    SimMeter& meter_;
    std::array<std::vector<std::uint8_t>, 5> received_;
    ScanTables tables_;
    bool started_ = false;
    bool stopped_ = false;
    std::array<KindRun, kScanKinds> kinds_;
    AutoRun auto_;
    std::vector<ScanResult> results_;
    std::array<OverloadSign, 17> overloads_{};
    int selected_ = 0;
    std::array<std::optional<std::int32_t>, kScanKinds> waitingOverride_;
    std::optional<std::uint8_t> taskIndexOverride_;
    StatusHead statusHead_ = StatusHead::Zero;
};

// The tables as the meter reads them from the bytes of requests 3 (wIndex 1 to 4). Times are the
// meter's civil milliseconds; a record that is no date gives nothing.
ScanTables ParseScanTables(const std::array<std::vector<std::uint8_t>, 5>& received);

}  // namespace platform::meter
