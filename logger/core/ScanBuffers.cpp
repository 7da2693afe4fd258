#include "logger/core/ScanBuffers.h"

#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/LittleEndian.h"
#include "logger/core/SampleRing.h"
#include "logger/core/TextViewLayout.h"
#include "logger/core/USBFunc.h"
#include "platform/time/Clock.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr platform::time::Millis ScanChunkPauseMs = 500;
constexpr std::int32_t ScanBufferStatusSize = 8 * ScanBufferCount;
// A final chunk holds fewer records than a full one, and room for the closing record.
constexpr std::size_t ScanFinalAreaSize = (ScanChunkRecords - 1) * ScanRecordSize + 4;

// Receive areas and work buffers of the buffer read, allocated once.
std::array<std::uint8_t, ScanFullChunkLength> scanFullArea;
std::array<std::uint8_t, ScanFinalAreaSize> scanFinalArea;
std::array<SampleRecord, ScanChunkRecords> scanRecords;

// The number a count cell holds; an empty or unreadable cell counts as 0.
qint64 CellCount(const QString& cell) {
    bool ok = false;
    const qint64 n = cell.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Decodes the whole records of a chunk up to the first empty one into scanRecords; results naming
// no task place are left out and counted. Returns how many records were decoded.
std::int32_t DecodeScanRecords(std::int32_t b, std::span<const std::uint8_t> chunk,
                               std::int32_t& stored, PollReport& report) {
    const auto n = static_cast<std::int32_t>(
        std::min<std::size_t>(chunk.size() / ScanRecordSize, ScanChunkRecords));
    stored = 0;
    std::int32_t decoded = 0;
    for (; decoded < n; ++decoded) {
        const auto record =
            chunk.subspan(static_cast<std::size_t>(decoded) * ScanRecordSize, ScanRecordSize);
        if (le::GetU8(record, 0) == 0) break;
        const std::uint8_t task = le::GetU8(record, 1);
        // A place beyond the table would name a task of another kind.
        if (task >= MaxTaskCount) {
            ++report.unknownTasks;
            continue;
        }
        // The meter answered for a task the project does not hold: kept, but it has no row.
        if (task >= TaskCount[static_cast<std::size_t>(b)]) ++report.unlisted;
        std::int16_t year = le::GetU8(record, 2);
        SampleRecord& out = scanRecords[static_cast<std::size_t>(stored++)];
        out.ItemCode = ScanItemCode(b, task);
        out.Time = PartsToDate(year, le::GetU8(record, 3), le::GetU8(record, 4),
                               le::GetU8(record, 5), le::GetU8(record, 6), le::GetU8(record, 7));
        out.Value = FiniteReading(le::GetF32(record, 8));
    }
    return decoded;
}

// Writes the rows of a chunk's results. Only the last result of each item stays visible, so each
// row is written once: its count, and the time, value and limit verdict of its last result; the
// row of the chunk's last result runs, every other row reads "---". Limits are checked for every
// result, since a broken one sounds the alarm.
void WriteScanRows(std::span<const SampleRecord> records, TextListCells& list) {
    if (records.empty()) return;
    const int rows = std::min(list.RowCount(), static_cast<int>(TotalTaskCount));
    QHash<QString, int> rowOf;
    for (int row = 1; row <= rows; ++row)
        rowOf.insert(list.Cell(row, 0), row);

    struct RowResult {
        qint64 count = 0;
        const SampleRecord* last = nullptr;
        QString limit;
    };
    QHash<int, RowResult> results;
    int runningRow = 0;
    for (const SampleRecord& record : records) {
        runningRow = rowOf.value(ScanRowText(record.ItemCode), 0);
        if (runningRow == 0) continue;
        RowResult& result = results[runningRow];
        ++result.count;
        result.last = &record;
        result.limit =
            ScanLimitCheck(record.Value, record.ItemCode,
                           list.Cell(runningRow, ScanMeasureColumn) == QLatin1String("CAP"));
    }

    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        const int row = it.key();
        const SampleRecord& last = *it->last;
        list.SetCell(row, ScanTotalColumn,
                     QLatin1Char(' ') +
                         QString::number(CellCount(list.Cell(row, ScanTotalColumn)) + it->count));
        list.SetTimeCell(row, ScanTimeColumn, last.Time);
        list.SetCell(row, ScanValueColumn,
                     last.Value < OverRangeThreshold
                         ? QStringLiteral("Over Range")
                         : ReadingText(last.Value, GetTaskRecord(last.ItemCode).MeasFunc));
        list.SetCell(row, ScanLimitColumn, it->limit);
    }
    for (int row = 1; row <= rows; ++row)
        list.SetStatusCell(
            row, row == runningRow ? std::optional<std::uint8_t>(StateRunning) : std::nullopt);
}

// Selects buffer b for the read that follows; false when the meter did not take the select. It
// then keeps the buffer it had selected, and a read would take that buffer's results, which name
// only their task's place, for results of b's kind.
bool SelectScanBuffer(std::int32_t b) {
    return VendorOut(VendorRequest::SelectScanBuffer, static_cast<std::uint16_t>(b)) >= 0;
}

ScanBufferTally& TallyOf(std::int32_t b) {
    return ScanTallies[static_cast<std::size_t>(b)];
}

// Reads a chunk of buffer b into area, asking for asked results (index 0 asks for a full chunk),
// and stores and shows those that came; returns how many arrived. Those it did not bring are in
// doubt, unless the meter's end mark came after the last that did: then the meter had no more,
// and the status before counted too many.
std::int32_t ReadScanChunk(std::int32_t b, std::uint16_t index, std::span<std::uint8_t> area,
                           std::int32_t asked, TextListCells* list, PollReport& report) {
    std::uint16_t received = 0;
    VendorIn(VendorRequest::ReadScanRecords, index, area, &received);
    const std::size_t records =
        std::min(Delivered(received) / ScanRecordSize, static_cast<std::size_t>(asked));
    const std::int32_t arrived =
        ProcessScanRecords(b, area.first(records * ScanRecordSize), list, report);
    const bool ended = static_cast<std::size_t>(arrived) < records;
    ScanBufferTally& tally = TallyOf(b);
    tally.waiting -= arrived;
    if (!ended) tally.inDoubt += asked - arrived;
    return arrived;
}

using BufferStatus = std::array<std::uint8_t, ScanBufferStatusSize>;

// ReadScanBufferStatus: the bytes of the status that arrived, none after a failed transfer.
std::size_t ReadBufferStatus(BufferStatus& status) {
    std::uint16_t received = 0;
    VendorIn(VendorRequest::ReadScanBufferStatus, 0, status, &received);
    return Delivered(received);
}

// The results waiting in buffer b: bytes 4 to 7 of its entry, the only ones the program uses.
std::int32_t WaitingIn(std::span<const std::uint8_t> status, std::int32_t b) {
    return le::GetI32(status, 8 * static_cast<std::size_t>(b) + 4);
}

// A count below zero, or beyond a run's store, is no count: the reply that gives it is junk.
bool IsCount(std::int32_t waiting) {
    return waiting >= 0 && waiting <= SampleRingCapacity;
}

// Takes a status's count of buffer b, made after the scan had stopped or not, as the meter's word
// until the next; returns how many of the results in doubt since the last one it shows lost. At
// least as many as the last status counted, less what arrived since and what waits now, left the
// buffer besides those that arrived; while the scan runs, results produced meanwhile hide as many.
// After the stop nothing is produced: that is all that were lost, and the rest still wait.
std::int64_t TakeStatus(std::int32_t b, std::int32_t waiting, bool stopped) {
    ScanBufferTally& tally = TallyOf(b);
    const std::int64_t lost = std::clamp<std::int64_t>(tally.waiting - waiting, 0, tally.inDoubt);
    if (!tally.stopped) tally.unsure += tally.inDoubt - lost;
    tally.waiting = waiting;
    tally.stopped = stopped;
    tally.inDoubt = 0;
    return lost;
}

}  // namespace

void ResetScanPoll() {
    LastScanBuffer = -1;
    ScanEndsSeen = 0;
    ScanRead = {};
    ScanTallies = {};
}

std::int64_t ScanResultsUnsure() {
    std::int64_t unsure = 0;
    for (const ScanBufferTally& tally : ScanTallies)
        unsure += tally.unsure + tally.inDoubt;
    return unsure;
}

std::int64_t ScanResultsWaiting() {
    BufferStatus status{};
    if (ReadBufferStatus(status) < status.size()) return -1;
    std::int64_t waiting = 0;
    for (std::int32_t b = 0; b < ScanBufferCount; ++b) {
        if (!IsCount(WaitingIn(status, b))) return -1;
        waiting += WaitingIn(status, b);
    }
    return waiting;
}

BufferPoll StartNextScanBufferRead(TextListCells* list, PollReport& report, bool stopped) {
    BufferStatus status{};
    const std::size_t delivered = ReadBufferStatus(status);
    const auto shown = [delivered](std::int32_t b) {
        return delivered >= 8 * static_cast<std::size_t>(b) + 8;
    };
    for (std::int32_t b = 0; b < ScanBufferCount; ++b)
        if (shown(b) && !IsCount(WaitingIn(status, b))) return BufferPoll::NoAnswer;
    for (std::int32_t b = 0; b < ScanBufferCount; ++b) {
        if (!shown(b)) continue;
        const auto lost = static_cast<std::int32_t>(TakeStatus(b, WaitingIn(status, b), stopped));
        report.notReceived += lost;
        report.lostBeforeCount += lost;
    }
    if (shown(ScanBufferCount - 1)) {
        report.waiting = 0;
        for (std::int32_t b = 0; b < ScanBufferCount; ++b)
            report.waiting += WaitingIn(status, b);
    }
    // In turn: a buffer that always has results would otherwise keep the ones after it waiting.
    const std::int32_t first = std::clamp(LastScanBuffer + 1, 0, ScanBufferCount);
    bool unseen = false;
    for (std::int32_t k = 0; k < ScanBufferCount; ++k) {
        const std::int32_t b = (first + k) % ScanBufferCount;
        if (!shown(b)) {
            unseen = true;
            continue;
        }
        const std::int32_t waiting = WaitingIn(status, b);
        if (waiting < 1) continue;
        // A select the meter did not take is asked again on the next tick, of the same buffer.
        return BeginScanBufferRead(b, waiting, list, report) ? BufferPoll::Read
                                                             : BufferPoll::NoAnswer;
    }
    return unseen ? BufferPoll::NoAnswer : BufferPoll::Empty;
}

BufferPoll PollScanBuffers(TextListCells* list, PollReport& report, bool stopped) {
    CompleteScanBufferRead(list, report);
    const BufferPoll read = StartNextScanBufferRead(list, report, stopped);
    CompleteScanBufferRead(list, report);
    return read;
}

void ReadScanBuffer(std::int32_t b, std::int32_t count, TextListCells* list, PollReport& report) {
    BeginScanBufferRead(b, count, list, report);
    CompleteScanBufferRead(list, report);
}

bool BeginScanBufferRead(std::int32_t b, std::int32_t count, TextListCells* list,
                         PollReport& report) {
    const std::int32_t fullChunks = count / ScanChunkRecords;
    // Each chunk is read only after a select the meter took; what a failed one leaves unread
    // stays in the meter for a later read.
    bool selected = false;

    for (std::int32_t c = 0; c < fullChunks; ++c) {
        if (!SelectScanBuffer(b)) return selected;
        selected = true;
        LastScanBuffer = b;
        // A chunk that came short has emptied the buffer, or did not arrive whole: the next
        // status tells which.
        if (ReadScanChunk(b, 0, scanFullArea, ScanChunkRecords, list, report) < ScanChunkRecords)
            break;
    }

    if (!SelectScanBuffer(b)) return selected;
    LastScanBuffer = b;
    ScanRead = {ScanReadStep::FinalSelected, b, count % ScanChunkRecords, platform::time::Ticks(),
                InstrumentRequestCount()};
    return true;
}

bool ContinueScanBufferRead(TextListCells* list, PollReport& report) {
    if (ScanRead.step == ScanReadStep::None) return true;
    if (platform::time::Ticks() - ScanRead.since < ScanChunkPauseMs) return false;
    if (ScanRead.step == ScanReadStep::Settling) {
        ScanRead = {};
        return true;
    }
    // Nothing tells that a request the user sent meanwhile (Single, Clock) left the meter on this
    // buffer: it is selected again, and read after another pause.
    if (InstrumentRequestCount() != ScanRead.requests) {
        if (SelectScanBuffer(ScanRead.buffer)) {
            ScanRead.since = platform::time::Ticks();
            ScanRead.requests = InstrumentRequestCount();
        } else {
            ScanRead = {};
        }
        return false;
    }
    const std::int32_t rest = ScanRead.rest;
    const std::size_t length = std::max<std::size_t>(
        static_cast<std::size_t>(rest) * ScanRecordSize + 4, ScanFinalChunkLength);
    ReadScanChunk(ScanRead.buffer, static_cast<std::uint16_t>(rest),
                  std::span(scanFinalArea).first(length), rest, list, report);
    ScanRead.step = ScanReadStep::Settling;
    ScanRead.since = platform::time::Ticks();
    return false;
}

void StopScanBufferRead(TextListCells* list, PollReport& report) {
    if (ScanRead.step == ScanReadStep::FinalSelected) ScanRead = {};
    CompleteScanBufferRead(list, report);
}

void CompleteScanBufferRead(TextListCells* list, PollReport& report) {
    while (!ContinueScanBufferRead(list, report)) {
        const platform::time::Millis left =
            ScanChunkPauseMs - (platform::time::Ticks() - ScanRead.since);
        if (left > 0) platform::time::SleepMs(left);
    }
}

std::int32_t ProcessScanRecords(std::int32_t b, std::span<const std::uint8_t> chunk,
                                TextListCells* list, PollReport& report) {
    std::int32_t stored = 0;
    const std::int32_t decoded = DecodeScanRecords(b, chunk, stored, report);
    const auto records = std::span(scanRecords).first(static_cast<std::size_t>(stored));
    report.notStored += stored - AppendScanRecords(records);
    // Results that found the store full are still shown: the list is the run's live view.
    if (list) WriteScanRows(records, *list);
    return decoded;
}
