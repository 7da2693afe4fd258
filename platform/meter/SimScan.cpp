/*
 * Simulates a scanner card's scan runs over vendor requests. Request 3 stores raw tables; request
 * 4 parses them with ParseScanTables and schedules the Auto loop and Timer tasks; request 7 and
 * externalTrigger schedule Manual and Ext tasks. Readings are made lazily: public entry points
 * call advance, which turns each scheduled tick that has passed into a ScanResult in its kind's
 * buffer and in results_. Requests 9, 10 and 11 report per-kind counts, select a kind and drain
 * its buffer into 16-byte records, and request 5 stops and drops pending samples.
 */
#include "platform/meter/SimScan.h"

#include "platform/meter/SimBytes.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace platform::meter {

namespace {

using platform::time::Millis;

// Table counts clamp to kMaxEntries. Replies of request 11 use kRecordSize records, and request 9
// writes kStatusEntry bytes per kind.
constexpr std::size_t kMaxEntries = 100;
constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kStatusSize = 32;
constexpr std::size_t kStatusEntry = 8;
constexpr std::size_t kTableCount = 5;

// Where the tables stand in the list of received transfers (wIndex - 1).
constexpr std::size_t kAutoTable = 0;
// Request 3 stores wIndex n in slot n - 1, so these are wIndex 2, 3 and 4.
constexpr std::size_t kTimerTable = 1;
constexpr std::size_t kManualTable = 2;
constexpr std::size_t kExtTable = 3;

// Auto header layout: count at 0, start mode at 1, end mode at 2, start time at 4, end time at 12,
// loop interval at 20 and loops at 24.
constexpr std::size_t kAutoHeader = 28;
constexpr std::size_t kTableHeader = 4;
constexpr std::size_t kEntrySize = 40;
// A Timer entry is its 8-byte start time followed by the task core, and it counts only when all 44
// bytes arrived.
constexpr std::size_t kTimerEntrySize = 44;
// An Auto entry's fields end with its sample interval; so do a Manual or Ext entry's.
constexpr std::size_t kEntryFields = 16;

// The two 1s are compared with different fields: kAutoAtTime with the start mode, and
// kAutoUntilTime with the end mode.
constexpr int kAutoAtTime = 1;
constexpr int kAutoUntilTime = 1;
constexpr int kAutoForLoops = 2;
// Any rule other than these two picks one task per trigger in turn.
constexpr int kRuleGroup = 1;
constexpr int kRuleAll = 2;

constexpr Millis kDayMs = 86400000;

using Bytes = std::span<const std::uint8_t>;

// An 8-byte time record: year (2 bytes), month, day, hour, minute, second. One that is no date
// gives 0, a moment long passed.
Millis timeRecord(Bytes data, std::size_t offset) {
    const int year = bytes::GetI16(data, offset);
    const int month = bytes::GetU8(data, offset + 2);
    const int day = bytes::GetU8(data, offset + 3);
    const int hour = bytes::GetU8(data, offset + 4);
    const int minute = bytes::GetU8(data, offset + 5);
    const int second = bytes::GetU8(data, offset + 6);
    // The year is not range-checked here. The round trip through a day count rejects a day that
    // does not convert back to the same year, month and day.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return 0;
    int y = 0, m = 0, d = 0;
    platform::time::CivilFromDays(platform::time::DaysFromCivil(year, month, day), y, m, d);
    if (y != year || m != month || d != day) return 0;
    return platform::time::CivilMs(year, month, day, hour, minute, second);
}

// The task core: mark, channel, range, resolution, function, sample count, sample interval.
ScanTask taskCore(Bytes data, std::size_t offset) {
    ScanTask t;
    // Byte 0, the mark, is not read.
    t.channel = bytes::GetU8(data, offset + 1);
    t.range = bytes::GetU8(data, offset + 2);
    t.resolution = bytes::GetU8(data, offset + 3);
    t.function = bytes::GetI32(data, offset + 4);
    t.sampleCount = bytes::GetI16(data, offset + 8);
    t.sampleInterval = bytes::GetI16(data, offset + 10);
    return t;
}

std::size_t entriesOf(std::int64_t count) {
    // Negative counts give 0, and counts above 100 give 100.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, kMaxEntries));
}

// Entries of a table that arrived with at least `needed` of their bytes, up to count.
std::size_t arrivedEntries(Bytes data, std::int64_t count, std::size_t first, std::size_t stride,
                           std::size_t needed) {
    // Counting stops at the first entry whose needed bytes run past the data. For example, count 3
    // with 60 bytes gives 2: entry 1 ends at 4 + 40 + 16 = 60, and entry 2 would need 100.
    std::size_t n = 0;
    while (n < entriesOf(count) && first + stride * n + needed <= data.size())
        ++n;
    return n;
}

void groupEntries(Bytes data, std::int64_t count, std::vector<ScanTask>& tasks) {
    const std::size_t n = arrivedEntries(data, count, kTableHeader, kEntrySize, kEntryFields);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t entry = kTableHeader + kEntrySize * i;
        // Each entry's group id takes its first 4 bytes, and the task core starts after it.
        ScanTask t = taskCore(data, entry + 4);
        t.group = bytes::GetI32(data, entry);
        tasks.push_back(t);
    }
}

Millis gapMs(int seconds) {
    // Zero or negative intervals also fall to kMinStepMs, so successive samples never share a
    // tick.
    return std::max<Millis>(Millis{seconds} * 1000, SimScan::kMinStepMs);
}

}  // namespace

ScanTables ParseScanTables(const std::array<std::vector<std::uint8_t>, 5>& received) {
    ScanTables t;

    const Bytes autoTable(received[kAutoTable]);
    t.autoStartMode = bytes::GetU8(autoTable, 1);
    t.autoEndMode = bytes::GetU8(autoTable, 2);
    t.autoStart = timeRecord(autoTable, 4);
    t.autoEnd = timeRecord(autoTable, 12);
    t.loopInterval = bytes::GetI32(autoTable, 20);
    t.autoLoops = bytes::GetI32(autoTable, 24);
    // The Auto count is a single byte; Manual uses a 16-bit count and rule at 0 and 2, and Ext
    // uses bytes 0 to 2.
    const std::size_t autoCount = arrivedEntries(autoTable, bytes::GetU8(autoTable, 0), kAutoHeader,
                                                 kEntrySize, kEntryFields);
    for (std::size_t i = 0; i < autoCount; ++i) {
        const std::size_t entry = kAutoHeader + kEntrySize * i;
        ScanTask task = taskCore(autoTable, entry + 4);
        task.lastInterval = bytes::GetI32(autoTable, entry);
        t.tasks[ScanAuto].push_back(task);
    }

    const Bytes manual(received[kManualTable]);
    t.manualRule = bytes::GetI16(manual, 2);
    groupEntries(manual, bytes::GetI16(manual, 0), t.tasks[ScanManual]);

    const Bytes ext(received[kExtTable]);
    t.extRule = bytes::GetU8(ext, 1);
    // Only 0 means rising; any other byte means falling.
    t.extEdge = bytes::GetU8(ext, 2) == 0 ? TriggerEdge::Rising : TriggerEdge::Falling;
    groupEntries(ext, bytes::GetU8(ext, 0), t.tasks[ScanExt]);

    const Bytes timer(received[kTimerTable]);
    const std::size_t timerCount = arrivedEntries(timer, bytes::GetI32(timer, 0), kTableHeader,
                                                  kTimerEntrySize, kTimerEntrySize);
    for (std::size_t i = 0; i < timerCount; ++i) {
        const std::size_t entry = kTableHeader + kTimerEntrySize * i;
        ScanTask task = taskCore(timer, entry + 8);
        task.startCivil = timeRecord(timer, entry);
        t.tasks[ScanTimer].push_back(task);
    }
    return t;
}

void SimScan::install(const std::shared_ptr<SimScan>& self) {
    // Request 6 clears every stored table. Tables already parsed by start stay in use until the
    // next start.
    meter_.onVendorOut(6, [self](const VendorSetup&, std::span<const std::uint8_t>) {
        for (auto& table : self->received_)
            table.clear();
        return VI_SUCCESS;
    });
    meter_.onVendorOut(3, [self](const VendorSetup& setup, std::span<const std::uint8_t> data) {
        // Each transfer replaces its slot whole, so a table sent twice keeps only the second.
        if (setup.index < 1 || setup.index > kTableCount) return VI_ERROR_IO;
        self->received_[setup.index - 1].assign(data.begin(), data.end());
        return VI_SUCCESS;
    });
    meter_.onVendorOut(4, [self](const VendorSetup&, std::span<const std::uint8_t>) {
        self->start();
        return VI_SUCCESS;
    });
    meter_.onVendorOut(5, [self](const VendorSetup&, std::span<const std::uint8_t>) {
        self->stop();
        return VI_SUCCESS;
    });
    meter_.onVendorOut(7, [self](const VendorSetup&, std::span<const std::uint8_t>) {
        self->trigger(ScanManual);
        return VI_SUCCESS;
    });
    meter_.onVendorIn(9, [self](const VendorSetup&, std::span<std::uint8_t> buffer) {
        // Advancing first makes the counts include every sample already due.
        self->advance();
        std::array<std::uint8_t, kStatusSize> status{};
        for (int k = 0; k < kScanKinds; ++k) {
            const KindRun& run = self->kinds_[static_cast<std::size_t>(k)];
            auto waiting = static_cast<std::int32_t>(run.buffer.size());
            // An override applies to one status reply only.
            if (auto& o = self->waitingOverride_[static_cast<std::size_t>(k)]) {
                waiting = *o;
                o.reset();
            }
            const std::size_t entry = kStatusEntry * static_cast<std::size_t>(k);
            bytes::PutI32(status, entry, self->statusHead(run, waiting));
            bytes::PutI32(status, entry + 4, waiting);
        }
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
        // The reply length is capped at 32 bytes, and any longer buffer is zero past the status.
        const std::size_t n = std::min(buffer.size(), kStatusSize);
        std::copy_n(status.begin(), n, buffer.begin());
        return static_cast<int>(n);
    });
    meter_.onVendorOut(10, [self](const VendorSetup& setup, std::span<const std::uint8_t>) {
        if (setup.index >= kScanKinds) return VI_ERROR_IO;
        self->selected_ = setup.index;
        return VI_SUCCESS;
    });
    meter_.onVendorIn(11, [self](const VendorSetup& setup, std::span<std::uint8_t> buffer) {
        return self->readRecords(setup, buffer);
    });
    meter_.onVendorIn(32, [self](const VendorSetup&, std::span<std::uint8_t> buffer) {
        if (buffer.empty()) return 0;
        // A single byte: 1 while running() is true.
        buffer[0] = self->running() ? 1 : 0;
        return 1;
    });
}

Millis SimScan::tickOf(Millis civil) const {
    // Shifts an instrument civil time onto the tick clock by its distance from the instrument's
    // now, so a past time lands before the current tick.
    return platform::time::Ticks() + (civil - meter_.instrumentNow());
}

void SimScan::start() {
    tables_ = ParseScanTables(received_);
    kinds_ = {};
    for (int k = 0; k < kScanKinds; ++k)
        kinds_[static_cast<std::size_t>(k)].readings.assign(
            tables_.tasks[static_cast<std::size_t>(k)].size(), 0);
    results_.clear();
    started_ = true;
    stopped_ = false;
    selected_ = 0;
    const Millis now = platform::time::Ticks();

    auto_ = {};
    // For-loops mode with no loops runs no Auto tasks at all.
    const bool noLoops = tables_.autoEndMode == kAutoForLoops && tables_.autoLoops <= 0;
    if (!tables_.tasks[ScanAuto].empty() && !noLoops) {
        auto_.active = true;
        // An at-time start already past begins at once.
        auto_.next =
            tables_.autoStartMode == kAutoAtTime ? std::max(now, tickOf(tables_.autoStart)) : now;
        auto_.end = tickOf(tables_.autoEnd);
    }

    // One scanner: timer tasks due together run one after the other, earliest first.
    const auto& timers = tables_.tasks[ScanTimer];
    std::vector<int> order(timers.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps table order among equal start times.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return timers[static_cast<std::size_t>(a)].startCivil <
               timers[static_cast<std::size_t>(b)].startCivil;
    });
    Millis free = now;
    for (const int i : order) {
        // A task starts at its time or when the previous one ends, whichever is later. Two tasks
        // due now, the first with 3 samples 1 s apart, give the second a start at now + 2000 +
        // kMinStepMs when kMinStepMs is at most 1000.
        const Millis due = std::max(tickOf(timers[static_cast<std::size_t>(i)].startCivil), free);
        free = schedule(ScanTimer, {i}, due);
    }
}

void SimScan::stop() {
    // Samples due before the stop are still produced. Buffers stay readable afterwards.
    advance();
    stopped_ = true;
    auto_.active = false;
    for (KindRun& run : kinds_)
        run.pending.clear();
}

Millis SimScan::schedule(int kind, const std::vector<int>& tasks, Millis start) {
    KindRun& run = kinds_[static_cast<std::size_t>(kind)];
    Millis tick = start;
    bool first = true;
    for (const int i : tasks) {
        const ScanTask& task =
            tables_.tasks[static_cast<std::size_t>(kind)][static_cast<std::size_t>(i)];
        for (int j = 0; j < task.sampleCount; ++j) {
            // Samples of one task are sampleInterval apart; the first sample of the next task
            // follows after kMinStepMs.
            if (!first) tick += j == 0 ? kMinStepMs : gapMs(task.sampleInterval);
            first = false;
            run.pending.push_back({tick, i});
        }
    }
    // The returned tick is when the run is free again; with no samples, start is returned
    // unchanged.
    return first ? start : tick + kMinStepMs;
}

void SimScan::advance() {
    if (!started_ || stopped_) return;
    const Millis now = platform::time::Ticks();
    advanceAuto(now);
    for (const int kind : {ScanManual, ScanExt, ScanTimer}) {
        auto& pending = kinds_[static_cast<std::size_t>(kind)].pending;
        // schedule fills each queue in rising tick order, so popping stops at the first future
        // sample.
        while (!pending.empty() && pending.front().tick <= now) {
            produce(kind, pending.front().task, pending.front().tick);
            pending.pop_front();
        }
    }
}

void SimScan::advanceAuto(Millis now) {
    const auto& tasks = tables_.tasks[ScanAuto];
    const bool untilTime = tables_.autoEndMode == kAutoUntilTime;
    while (auto_.active && auto_.next <= now) {
        // Under until-time, the first sample falling at or after the end stops the loop.
        if (untilTime && auto_.next >= auto_.end) {
            auto_.active = false;
            break;
        }
        const ScanTask& task = tasks[auto_.task];
        // A task with no samples produces nothing but still moves on.
        if (auto_.sample < task.sampleCount)
            produce(ScanAuto, static_cast<int>(auto_.task), auto_.next);
        if (auto_.sample + 1 < task.sampleCount) {
            ++auto_.sample;
            auto_.next += gapMs(task.sampleInterval);
            continue;
        }
        auto_.sample = 0;
        if (auto_.task + 1 < tasks.size()) {
            ++auto_.task;
            auto_.next += gapMs(task.lastInterval);
            continue;
        }
        auto_.task = 0;
        ++auto_.loops;
        if (tables_.autoEndMode == kAutoForLoops && auto_.loops >= tables_.autoLoops) {
            auto_.active = false;
            break;
        }
        auto_.next += gapMs(tables_.loopInterval);
    }
    // Ends the run once the end time passes, even when the next sample lies beyond now.
    if (auto_.active && untilTime && now >= auto_.end) auto_.active = false;
}

void SimScan::produce(int kind, int task, Millis tick) {
    KindRun& run = kinds_[static_cast<std::size_t>(kind)];
    const ScanTask& t =
        tables_.tasks[static_cast<std::size_t>(kind)][static_cast<std::size_t>(task)];
    ScanResult r;
    r.kind = kind;
    r.task = task;
    r.channel = t.channel;
    r.function = t.function;
    r.range = t.range;
    r.index = run.readings[static_cast<std::size_t>(task)]++;
    // Back-dates the instrument clock by the time elapsed since the scheduled tick, so late
    // production keeps the scheduled time.
    r.time = meter_.instrumentNow() - (platform::time::Ticks() - tick);
    // Channel 0 and channels past the table read as no overload.
    const OverloadSign overload = t.channel >= 1 && t.channel < static_cast<int>(overloads_.size())
                                      ? overloads_[static_cast<std::size_t>(t.channel)]
                                      : OverloadSign::None;
    switch (overload) {
        case OverloadSign::Plus:
            r.value = kScanPlusOverload;
            break;
        case OverloadSign::Minus:
            r.value = kScanMinusOverload;
            break;
        case OverloadSign::None:
            r.value = SignalValue(t.channel, t.function, ScanRangeIndex(t.range), r.index);
            break;
    }
    run.buffer.push_back(r);
    ++run.produced;
    results_.push_back(r);
}

void SimScan::trigger(int kind) {
    advance();
    if (!started_ || stopped_) return;
    const auto& tasks = tables_.tasks[static_cast<std::size_t>(kind)];
    if (tasks.empty()) return;
    KindRun& run = kinds_[static_cast<std::size_t>(kind)];
    const int rule = kind == ScanManual ? tables_.manualRule : tables_.extRule;

    std::vector<int> chosen;
    // kRuleAll schedules every task in table order.
    if (rule == kRuleAll) {
        chosen.resize(tasks.size());
        std::iota(chosen.begin(), chosen.end(), 0);
    } else if (rule == kRuleGroup) {
        std::set<int> groups;
        for (const ScanTask& t : tasks)
            groups.insert(t.group);
        const int group =
            *std::next(groups.begin(), static_cast<std::ptrdiff_t>(run.cursor++ % groups.size()));
        for (std::size_t i = 0; i < tasks.size(); ++i)
            if (tasks[i].group == group) chosen.push_back(static_cast<int>(i));
    } else {
        chosen.push_back(static_cast<int>(run.cursor++ % tasks.size()));
    }
    // A trigger arriving while earlier samples are still queued is scheduled after them.
    const Millis begin = std::max(platform::time::Ticks(), run.busyUntil);
    run.busyUntil = schedule(kind, chosen, begin);
}

int SimScan::readRecords(const VendorSetup& setup, std::span<std::uint8_t> buffer) {
    advance();
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    auto& waiting = kinds_[static_cast<std::size_t>(selected_)].buffer;
    const std::size_t capacity = buffer.size() / kRecordSize;
    const std::size_t chunk = capacity >= static_cast<std::size_t>(kChunkRecords)
                                  ? static_cast<std::size_t>(kChunkRecords)
                                  : 0;
    // wIndex above 0 asks for that many records. Zero asks for kChunkRecords, or none when the
    // buffer cannot hold that many.
    const std::size_t requested = setup.index > 0 ? setup.index : chunk;
    const std::size_t count = std::min({requested, capacity, waiting.size()});

    for (std::size_t i = 0; i < count; ++i) {
        const ScanResult& r = waiting[i];
        const std::span<std::uint8_t> record = buffer.subspan(kRecordSize * i, kRecordSize);
        // Floor division, so -1 ms falls on day -1 rather than day 0. For example, 90,061,000 ms
        // gives day 1 and 3661 s, which is 01:01:01.
        const Millis days = r.time >= 0 ? r.time / kDayMs : (r.time - kDayMs + 1) / kDayMs;
        const Millis ofDay = (r.time - days * kDayMs) / 1000;
        int year = 0, month = 0, day = 0;
        platform::time::CivilFromDays(days, year, month, day);
        record[0] = 1;
        record[1] = static_cast<std::uint8_t>(r.task);
        // The override is consumed by the first record it reaches.
        if (taskIndexOverride_) record[1] = *std::exchange(taskIndexOverride_, std::nullopt);
        record[2] = static_cast<std::uint8_t>(year - 2000);
        record[3] = static_cast<std::uint8_t>(month);
        record[4] = static_cast<std::uint8_t>(day);
        record[5] = static_cast<std::uint8_t>(ofDay / 3600);
        record[6] = static_cast<std::uint8_t>(ofDay / 60 % 60);
        record[7] = static_cast<std::uint8_t>(ofDay % 60);
        bytes::PutF32(record, 8, r.value);
    }
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(count));
    // A zero record closes the reply when the length has room for it.
    const std::size_t records = count < capacity ? count + 1 : count;
    return static_cast<int>(records * kRecordSize);
}

std::int32_t SimScan::statusHead(const KindRun& run, std::int32_t waiting) const {
    switch (statusHead_) {
        case StatusHead::Zero:
            return 0;
        case StatusHead::AllOnes:
            return -1;
        case StatusHead::WaitingPlus1000:
            return waiting + 1000;
        // Produced minus buffered counts the records already read; adding the reported waiting
        // count gives, for example, 10 − 4 + 4 = 10.
        case StatusHead::Produced:
            return static_cast<std::int32_t>(run.produced -
                                             static_cast<std::int64_t>(run.buffer.size())) +
                   waiting;
    }
    return 0;
}

bool SimScan::running() {
    advance();
    if (!started_ || stopped_) return false;
    if (auto_.active) return true;
    for (const KindRun& run : kinds_)
        if (!run.pending.empty()) return true;
    // Non-empty Manual or Ext tables keep a run going until stop, since another trigger can still
    // arrive.
    return !tables_.tasks[ScanManual].empty() || !tables_.tasks[ScanExt].empty();
}

const std::vector<ScanResult>& SimScan::results() {
    // Holds every result since start, including ones already drained through request 11.
    advance();
    return results_;
}

std::int64_t SimScan::waiting(int kind) {
    advance();
    return static_cast<std::int64_t>(kinds_[static_cast<std::size_t>(kind)].buffer.size());
}

void SimScan::externalTrigger(TriggerEdge edge) {
    // A stopped run is also filtered, inside trigger.
    if (started_ && edge == tables_.extEdge) trigger(ScanExt);
}

void SimScan::setOverload(int channel, OverloadSign sign) {
    // Advancing first makes samples already due keep the old overload setting.
    advance();
    if (channel >= 1 && channel < static_cast<int>(overloads_.size()))
        overloads_[static_cast<std::size_t>(channel)] = sign;
}

}  // namespace platform::meter
