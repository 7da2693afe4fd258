#include "logger/core/AcquisitionPoll.h"

#include "logger/core/CalculateHead.h"
#include "logger/core/DataLogHead.h"
#include "logger/core/Function.h"
#include "logger/core/LittleEndian.h"
#include "logger/core/SampleRing.h"
#include "logger/core/TextViewLayout.h"
#include "logger/core/USBFunc.h"
#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

constexpr platform::time::Millis ScanChunkPauseMs = 500;
// The longest wait for a count that tells what became of a failed block: a poll's interval.
constexpr platform::time::Millis DecidingWaitMs = 100;
constexpr std::int32_t ScanBufferStatusSize = 8 * ScanBufferCount;
// A final chunk holds fewer records than a full one, and room for the closing record.
constexpr std::size_t ScanFinalAreaSize = (ScanChunkRecords - 1) * ScanRecordSize + 4;

// Receive areas and work buffers of the poll, allocated once.
std::array<std::uint8_t, 4 * MaxDatalogBlock> rawArea;
std::array<std::uint32_t, MaxDatalogBlock> rawWords;
std::array<SampleRecord, MaxDatalogBlock> convertedRecords;
std::array<std::uint8_t, ScanFullChunkLength> scanFullArea;
std::array<std::uint8_t, ScanFinalAreaSize> scanFinalArea;
std::array<SampleRecord, ScanChunkRecords> scanRecords;

// The received count of an in request, none after a failed transfer.
std::size_t Delivered(std::uint16_t received) {
    return LastVisaStatus < 0 ? 0 : received;
}

// ReadDatalogStatus into DatalogStatusBytes: its byte 0, none without a reply.
std::optional<std::uint8_t> ReadDatalogStatusByte() {
    DatalogStatusBytes.fill(0);
    std::uint16_t received = 0;
    VendorIn(VendorRequest::ReadDatalogStatus, 0, DatalogStatusBytes, &received);
    if (Delivered(received) < 1) return std::nullopt;
    return DatalogStatusBytes[0];
}

// ReadScanState: its byte, none without a reply.
std::optional<std::uint8_t> ReadScanStateByte() {
    std::array<std::uint8_t, 1> state{};
    std::uint16_t received = 0;
    VendorIn(VendorRequest::ReadScanState, 0, state, &received);
    if (Delivered(received) < 1) return std::nullopt;
    return state[0];
}

// Asks the count, as QueryDatalogCount does, and hands it to the run's times with the ticks it
// was asked and answered at; they sort out a failed block before it: the readings the meter had
// sent of it are lost on their way, and counted.
std::int32_t AskDatalogCount(PollReport& report) {
    const platform::time::Millis asked = platform::time::Ticks();
    const std::int32_t count = QueryDatalogCount();
    if (count >= 0)
        report.notReceived += static_cast<std::int32_t>(
            DatalogRunTimes.TakeCount(asked, platform::time::Ticks(), count));
    return count;
}

// Asks the count while a failed block is undecided, at the moment a count can tell what became
// of it where that comes within a poll: at ten readings a second the polls fall on the same
// moment of each interval, which may never tell.
std::int32_t AskDecidingCount(PollReport& report) {
    const platform::time::Millis now = platform::time::Ticks();
    const std::optional<platform::time::Millis> at = DatalogRunTimes.DecidingMoment(now);
    if (at && *at - now <= DecidingWaitMs) platform::time::SleepMs(*at - now);
    return AskDatalogCount(report);
}

// A poll of a datalog run that the meter left unanswered; the one after MaxPollMisses in a row
// marks the run as ended.
void CountDatalogMiss(PollReport& report) {
    if (DatalogMissCount < MaxPollMisses) {
        ++DatalogMissCount;
        return;
    }
    DatalogMissCount = 0;
    DatalogStatusBytes[0] = DatalogNotRunning;
    report.gaveUp = true;
}

// The status of a running datalog: an answer ends the misses, none is a miss that leaves the run
// as it was.
void PollDatalogStatus(PollReport& report) {
    const std::uint8_t before = DatalogStatusBytes[0];
    const platform::time::Millis asked = platform::time::Ticks();
    if (QueryDatalogStatus()) {
        DatalogMissCount = 0;
        if (DatalogStatusBytes[0] == 0) DatalogRunTimes.GoesOnAt(asked);
        return;
    }
    DatalogStatusBytes[0] = before;
    CountDatalogMiss(report);
}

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

// The buffer status, then the read of the next buffer in turn with results waiting begins.
BufferPoll StartNextScanBufferRead(TextListCells* list, PollReport& report) {
    std::array<std::uint8_t, ScanBufferStatusSize> status{};
    std::uint16_t received = 0;
    VendorIn(VendorRequest::ReadScanBufferStatus, 0, status, &received);
    if (LastVisaStatus < 0) return BufferPoll::NoAnswer;
    const std::size_t delivered = Delivered(received);
    // No buffer holds more than a run's store.
    const auto waitingIn = [&status](std::int32_t b) {
        return std::clamp(le::GetI32(status, 8 * static_cast<std::size_t>(b) + 4), 0,
                          SampleRingCapacity);
    };
    const auto shown = [delivered](std::int32_t b) {
        return delivered >= 8 * static_cast<std::size_t>(b) + 8;
    };
    if (shown(ScanBufferCount - 1)) {
        report.waiting = 0;
        for (std::int32_t b = 0; b < ScanBufferCount; ++b)
            report.waiting += waitingIn(b);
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
        const std::int32_t waiting = waitingIn(b);
        if (waiting < 1) continue;
        // A select the meter did not take is asked again on the next tick, of the same buffer.
        return BeginScanBufferRead(b, waiting, list, report) ? BufferPoll::Read
                                                             : BufferPoll::NoAnswer;
    }
    return unseen ? BufferPoll::NoAnswer : BufferPoll::Empty;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Datalog
// ---------------------------------------------------------------------------------------------

std::int32_t QueryDatalogCount() {
    std::array<std::uint8_t, DatalogReplySize> reply{};
    std::uint16_t received = 0;
    VendorIn(VendorRequest::ReadDatalogCount, 0, reply, &received);
    if (Delivered(received) < 4) return -1;
    // Readings are counted, and the meter stores no more than DatalogMaxCount: any other number
    // is no count, and taking it would ask for readings the meter never had.
    const std::int32_t count = le::GetI32(reply, 0);
    if (count < 0 || count > DatalogMaxCount) return -1;
    DatalogCountReply[0] = count;
    return count;
}

bool QueryDatalogStatus() {
    std::optional<std::uint8_t> status = ReadDatalogStatusByte();
    // Any byte but 0 says no datalog runs; one that is neither 0 nor 1 may be a garbled reply
    // as well, and is the meter's word only where it gives it again.
    if (status && *status > DatalogNotRunning && ReadDatalogStatusByte() != status) status.reset();
    if (!status) DatalogStatusBytes[0] = DatalogNotRunning;
    return status.has_value();
}

std::int32_t DetectDatalogStart(PollReport& report) {
    const std::int32_t count = AskDatalogCount(report);
    if (count <= 0) return count;
    DatalogActive = FlagTrue;
    DatalogStarted = FlagTrue;
    CurrentSample.Time = CurrentDateValue();
    SampleRingCount = 0;
    return count;
}

void CheckDatalogStarted(PollReport& report) {
    if (DatalogCountReply[0] == 0) DetectDatalogStart(report);
    PollDatalogStatus(report);
}

void PollDatalogData(TextListCells* list, PollReport& report) {
    if (!DatalogStarted) {
        const std::int32_t started = DetectDatalogStart(report);
        if (started <= 0) {
            // A count of none taken yet is the meter's word for this tick too.
            if (started == 0) report.waiting = 0;
            PollDatalogStatus(report);
            return;
        }
    }

    const std::int32_t count =
        DatalogRunTimes.FailedBlock() > 0 ? AskDecidingCount(report) : AskDatalogCount(report);
    if (count < 0) {
        CountDatalogMiss(report);
        return;
    }
    DatalogMissCount = 0;
    report.waiting = count;
    // Until a count tells what became of a failed block, the readings the meter holds have no
    // places: they wait there.
    if (DatalogRunTimes.FailedBlock() == 0) {
        // A block that comes short or fails ends the tick; what the meter still holds comes on
        // the next.
        std::int32_t remaining = count;
        while (remaining > 0) {
            const std::int32_t n = std::min(remaining, MaxDatalogBlock);
            if (ReadDatalogBlock(n, list, report, true) < n) break;
            remaining -= n;
        }
        // The meter may have sent a block whose transfer failed, and counts it as read: a count
        // at once tells, where the readings taken since leave only one total to fit.
        if (DatalogRunTimes.FailedBlock() > 0) AskDecidingCount(report);
    }
    // A run that ended shows it by its status: asked when nothing waits, and while the readings
    // that wait are kept from the poll.
    if (count == 0 || DatalogRunTimes.FailedBlock() > 0) PollDatalogStatus(report);
}

std::int32_t ReadDatalogBlock(std::int32_t n, TextListCells* list, PollReport& report, bool stamp) {
    n = std::min(n, MaxDatalogBlock);
    if (n <= 0) return 0;
    const std::span<const std::uint32_t> words = ReadDatalogWords(n);
    if (LastVisaStatus < 0) {
        // Whether the meter sent the block before the transfer failed, and counts it as read, or
        // never had the request and keeps it, its next count tells.
        DatalogRunTimes.BlockFailed(n);
        return 0;
    }
    // Words lost on the way were taken all the same: the ones after them stand in their places.
    report.notReceived += n - static_cast<std::int32_t>(words.size());
    const std::span<const SampleRecord> records =
        ConvertDatalogWords(words, report.notConverted, stamp);
    DatalogRunTimes.Place(n);
    AppendDatalogRecords(records);
    // Only the newest reading of a block would stay visible, so only it is written.
    if (list && !records.empty() && list->RowCount() >= 1) {
        list->SetTimeCell(1, DatalogTimeColumn, records.back().Time);
        list->SetCell(1, DatalogValueColumn, DatalogValueText(records.back().Value));
    }
    return static_cast<std::int32_t>(words.size());
}

std::span<const std::uint32_t> ReadDatalogWords(std::int32_t n) {
    n = std::clamp(n, 0, MaxDatalogBlock);
    if (n == 0) return {};
    const auto area = std::span(rawArea).first(4 * static_cast<std::size_t>(n));
    std::uint16_t received = 0;
    VendorIn(VendorRequest::ReadDatalogSamples, 0, area, &received);
    const std::size_t words = std::min<std::size_t>(Delivered(received) / 4, n);
    for (std::size_t i = 0; i < words; ++i)
        rawWords[i] = le::GetU32(area, 4 * i);
    return std::span(rawWords).first(words);
}

std::span<const SampleRecord> ConvertDatalogWords(std::span<const std::uint32_t> words,
                                                  std::int32_t& notConverted, bool stamp) {
    std::size_t stored = 0;
    const std::size_t n = std::min(words.size(), convertedRecords.size());
    // The read-out stamps its records once it has them all, and asks the clock nothing here.
    platform::time::Clock& clock = platform::time::clock();
    const platform::time::Millis at = stamp ? clock.ticks() : 0;
    const platform::time::Millis epoch = stamp ? clock.ticksEpoch() : 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!ConvertRawSampleSilently(words[i])) {
            ++notConverted;
            continue;
        }
        SampleRecord& record = convertedRecords[stored++];
        record = CurrentSample;
        if (stamp) {
            // The local time the zone gives the instant the reading was taken, as the computer's
            // clock stands now.
            const DatalogTimes::Stamped stamped = DatalogRunTimes.Stamp(
                DatalogRunTimes.Placed() + static_cast<std::int64_t>(i), at, epoch);
            record.Time =
                DateValueAt(clock.civilOf(stamped.zoneAt) + (stamped.instant - stamped.zoneAt));
        }
    }
    return std::span(convertedRecords).first(stored);
}

void ShowLogReadError() {
    platform::ui::MsgBox(
        LanguageText(QStringLiteral("读取记录数据错误！"), QStringLiteral("Log read data error!")),
        platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
        LanguageText(QStringLiteral("错误"), QStringLiteral("Error")));
}

QString DatalogValueText(float value) {
    if (value < OverRangeThreshold) return QStringLiteral("Over Range");
    // Six decimals of the reading's own decimal digits, not of the noise of its widening.
    char buffer[64];
    const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0f : value);
    double decimal = 0;
    std::from_chars(buffer, shortest.ptr, decimal);
    const auto fixed =
        std::to_chars(buffer, buffer + sizeof buffer, decimal, std::chars_format::fixed, 6);
    QString text = QString::fromLatin1(buffer, fixed.ptr - buffer);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

std::int32_t FastRatePerSecond(std::int16_t rateIndex) {
    switch (rateIndex) {
        case 9:
            return 1000;
        case 10:
            return 5000;
        case 11:
            return 10000;
        case 12:
            return 50000;
        default:
            return 0;
    }
}

void StampFastDatalogTimes(std::int32_t perSecond, std::int32_t firstGroup,
                           platform::time::Millis firstSecond, std::span<const ReadoutGap> gaps) {
    platform::time::Clock& clock = platform::time::clock();
    const auto stampOf = [&clock, firstSecond](std::int64_t seconds) {
        return DateValueAt(clock.civilOf((firstSecond + seconds) * 1000));
    };
    double time = stampOf(0);
    std::int64_t second = 0;
    std::int64_t place = 0;  // in the meter's run
    auto gap = gaps.begin();
    for (std::int32_t i = 0; i < SampleRingCount; ++i) {
        for (; gap != gaps.end() && gap->index <= i; ++gap)
            place += gap->missing;
        const std::int64_t seconds = place < firstGroup ? 0 : 1 + (place - firstGroup) / perSecond;
        if (seconds != second) {
            second = seconds;
            time = stampOf(seconds);
        }
        DatalogRecord(i).Time = time;
        ++place;
    }
    CurrentSample.Time = time;
}

// ---------------------------------------------------------------------------------------------
// Scan
// ---------------------------------------------------------------------------------------------

bool PollScan(TextListCells* list, PollReport& report) {
    if (!ContinueScanBufferRead(list, report)) {
        report.readOnly = true;
        return false;
    }
    const ScanState state = ReadScanState();
    const BufferPoll buffers = StartNextScanBufferRead(list, report);
    if (buffers == BufferPoll::Read ||
        (state != ScanState::NoAnswer && buffers != BufferPoll::NoAnswer)) {
        ScanMissCount = 0;
        return state == ScanState::Stopped && buffers == BufferPoll::Empty;
    }
    // Every further tick without an answer gives up again, until the run has ended.
    if (++ScanMissCount <= MaxPollMisses) return false;
    report.gaveUp = true;
    return true;
}

void ResetScanPoll() {
    LastScanBuffer = -1;
    ScanRead = {};
}

ScanState ReadScanState() {
    std::optional<std::uint8_t> state = ReadScanStateByte();
    // Only 1 says the scan runs; a byte that is neither 0 nor 1 may be a garbled reply as well,
    // and is the meter's word only where it gives it again.
    if (state && *state > 1 && ReadScanStateByte() != state) state.reset();
    if (!state) return ScanState::NoAnswer;
    return *state == 1 ? ScanState::Running : ScanState::Stopped;
}

BufferPoll PollScanBuffers(TextListCells* list, PollReport& report) {
    CompleteScanBufferRead(list, report);
    const BufferPoll read = StartNextScanBufferRead(list, report);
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
    std::uint16_t received = 0;
    // Each chunk is read only after a select the meter took; what a failed one leaves unread
    // stays in the meter for a later read.
    bool selected = false;

    for (std::int32_t c = 0; c < fullChunks; ++c) {
        if (!SelectScanBuffer(b)) return selected;
        selected = true;
        LastScanBuffer = b;
        VendorIn(VendorRequest::ReadScanRecords, 0, scanFullArea, &received);
        const std::size_t records =
            std::min<std::size_t>(Delivered(received) / ScanRecordSize, ScanChunkRecords);
        ProcessScanRecords(b, std::span(scanFullArea).first(records * ScanRecordSize), list,
                           report);
        // A chunk that came short has emptied the buffer.
        if (records < static_cast<std::size_t>(ScanChunkRecords)) break;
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
    std::uint16_t received = 0;
    VendorIn(VendorRequest::ReadScanRecords, static_cast<std::uint16_t>(rest),
             std::span(scanFinalArea).first(length), &received);
    ScanRead.step = ScanReadStep::Settling;
    ScanRead.since = platform::time::Ticks();
    const std::size_t records = std::min<std::size_t>(Delivered(received) / ScanRecordSize, rest);
    ProcessScanRecords(ScanRead.buffer, std::span(scanFinalArea).first(records * ScanRecordSize),
                       list, report);
    return false;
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

std::int16_t ScanItemCode(std::int32_t b, std::int32_t task) {
    return static_cast<std::int16_t>(ScanItemBase + 100 * b + task);
}

QString ScanRowText(std::int16_t itemCode) {
    return QStringLiteral("Item") + QString::number(itemCode);
}

void EndScanRows(TextListCells& list) {
    const int rows = std::min(list.RowCount(), static_cast<int>(TotalTaskCount));
    for (int row = 1; row <= rows; ++row)
        list.SetStatusCell(row, std::nullopt);
}
