#include "logger/core/AcquisitionPoll.h"

#include "logger/core/CalculateHead.h"
#include "logger/core/DataLogHead.h"
#include "logger/core/Function.h"
#include "logger/core/LittleEndian.h"
#include "logger/core/RunClock.h"
#include "logger/core/SampleRing.h"
#include "logger/core/ScanBuffers.h"
#include "logger/core/TextViewLayout.h"
#include "logger/core/USBFunc.h"
#include "platform/numbers/Rounding.h"
#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The counts asked at once after a block in doubt.
constexpr int CountsAfterADoubt = 2;

// Receive areas and work buffers of the poll, allocated once.
std::array<std::uint8_t, 4 * MaxDatalogBlock> rawArea;
std::array<std::uint32_t, MaxDatalogBlock> rawWords;
std::array<SampleRecord, MaxDatalogBlock> convertedRecords;

// The state byte of a status request's reply (byte 0 of reply), none without a reply. A value
// other than 0 and 1, which a garbled reply may give as well, is the meter's word only where it
// gives it again when asked once more.
std::optional<std::uint8_t> StateByte(VendorRequest request, std::span<std::uint8_t> reply) {
    const auto ask = [request, reply]() -> std::optional<std::uint8_t> {
        std::fill(reply.begin(), reply.end(), std::uint8_t{0});
        std::uint16_t received = 0;
        VendorIn(request, 0, reply, &received);
        if (Delivered(received) < 1) return std::nullopt;
        return reply[0];
    };
    const std::optional<std::uint8_t> state = ask();
    if (state && *state > 1 && ask() != state) return std::nullopt;
    return state;
}

// Asks the count, as QueryDatalogCount does, and hands it to the run's times with the ticks it
// was asked and answered at; then looks at the computer's clock, which every reading the count
// found had been taken by. Readings of a block in doubt that the counts now show lost are
// counted: those of an earlier poll's block had left the meter before this count.
std::int32_t AskDatalogCount(PollReport& report, bool earlierBlocks = true) {
    platform::time::Clock& clock = platform::time::clock();
    const platform::time::Millis asked = clock.ticks();
    const std::int32_t count = QueryDatalogCount();
    if (count < 0) return count;
    const auto lost =
        static_cast<std::int32_t>(DatalogRunTimes.TakeCount(asked, clock.ticks(), count));
    report.notReceived += lost;
    if (earlierBlocks) report.lostBeforeCount += lost;
    DatalogRunTimes.Look(clock.ticks(), clock.ticksEpoch());
    return count;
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
        if (DatalogStatusBytes[0] != 0) return;
        // The run went on after the count before: its word on the next reading holds.
        const auto lost = static_cast<std::int32_t>(DatalogRunTimes.GoesOnAt(asked));
        report.notReceived += lost;
        report.lostBeforeCount += lost;
        return;
    }
    DatalogStatusBytes[0] = before;
    CountDatalogMiss(report);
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
    // Any byte but 0 says no datalog runs.
    const std::optional<std::uint8_t> status =
        StateByte(VendorRequest::ReadDatalogStatus, DatalogStatusBytes);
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

    const std::int32_t count = AskDatalogCount(report);
    if (count < 0) {
        CountDatalogMiss(report);
        return;
    }
    DatalogMissCount = 0;
    report.waiting = count;
    // A block that comes short or fails ends the reads of the tick; what the meter still holds
    // comes on the next. Counts at once, at another moment of the readings' interval than the
    // poll's, may tell whether the meter gave it out: two, since no one count tells.
    for (std::int32_t remaining = count; remaining > 0;) {
        const std::int32_t n = std::min(remaining, MaxDatalogBlock);
        if (ReadDatalogBlock(n, list, report) < n) {
            for (int ask = 0; ask < CountsAfterADoubt; ++ask)
                AskDatalogCount(report, false);
            break;
        }
        remaining -= n;
    }
    // A run that ended shows it by its status, asked when nothing waits.
    if (count == 0) PollDatalogStatus(report);
}

std::int32_t ReadDatalogBlock(std::int32_t n, TextListCells* list, PollReport& report) {
    n = std::min(n, MaxDatalogBlock);
    if (n <= 0) return 0;
    const std::int64_t first = DatalogRunTimes.Placed();
    const std::span<const std::uint32_t> words = ReadDatalogWords(n);
    const auto arrived = static_cast<std::int32_t>(words.size());
    if (arrived < n) {
        // The meter gave out what arrived, or the whole block, and counts what it gave out as
        // read: the counts after it tell which. A transfer that failed brought nothing, but the
        // meter had every reading its count said.
        const bool failed = LastVisaStatus < 0;
        DatalogRunTimes.BlockInDoubt(n, arrived, failed, platform::time::Ticks());
        if (!failed) report.countInDoubt += n - arrived;
    }
    const std::span<const SampleRecord> records =
        ConvertDatalogWords(words, report.notConverted, first);
    if (arrived == n) DatalogRunTimes.Place(n);
    AppendDatalogRecords(records);
    // Only the newest reading of a block would stay visible, so only it is written.
    if (list && !records.empty() && list->RowCount() >= 1) {
        list->SetTimeCell(1, DatalogTimeColumn, records.back().Time);
        list->SetCell(1, DatalogValueColumn, DatalogValueText(records.back().Value));
    }
    return arrived;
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
                                                  std::int32_t& notConverted,
                                                  std::optional<std::int64_t> firstPlace) {
    std::size_t stored = 0;
    const std::size_t n = std::min(words.size(), convertedRecords.size());
    // The read-out stamps its records once it has them all, and asks the clock nothing here.
    platform::time::Clock& clock = platform::time::clock();
    const platform::time::Millis at = firstPlace ? clock.ticks() : 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!ConvertRawSampleSilently(words[i])) {
            ++notConverted;
            continue;
        }
        SampleRecord& record = convertedRecords[stored++];
        record = CurrentSample;
        if (firstPlace) {
            // The local time the zone gives the instant the reading was taken, on the computer's
            // clock as it stood then.
            const DatalogTimes::Stamped stamped =
                DatalogRunTimes.Stamp(*firstPlace + static_cast<std::int64_t>(i), at);
            record.Time =
                DateValueAt(clock.civilOf(stamped.zoneAt) + (stamped.instant - stamped.zoneAt));
        }
    }
    return std::span(convertedRecords).first(stored);
}

std::int64_t DatalogReadingsUnsure() {
    return DatalogRunTimes.Unsure();
}

std::int64_t DatalogRunLength() {
    switch (DataLogConfig.StopMode) {
        case StopCount:
            return std::clamp<std::int64_t>(DataLogConfig.EndCount, 0, DatalogMaxCount);
        case StopTime: {
            // Readings come at the start and an interval apart while the end time lasts.
            const double interval = DatalogIntervalMs(DataLogConfig.RateIndex);
            if (interval <= 0) return DatalogMaxCount;
            const auto inTime = static_cast<std::int64_t>(
                std::ceil(std::max(DataLogConfig.EndTime, 0) * 1000.0 / interval));
            return std::min<std::int64_t>(inTime, DatalogMaxCount);
        }
        default:
            return DatalogMaxCount;
    }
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
                           const DatalogTimes& times, const RunClock& runClock,
                           std::span<const ReadoutGap> gaps) {
    platform::time::Clock& clock = platform::time::clock();
    const platform::time::Millis firstTick = times.FirstTakenBy(clock.ticks());
    // The last place of the run that the meter had taken by the tick through, at the latest.
    const auto lastTakenBy = [&](platform::time::Millis through) {
        if (through == RunClock::Onwards) return std::numeric_limits<std::int64_t>::max();
        const double since = static_cast<double>(through) - times.LatestTaken(0, through);
        return static_cast<std::int64_t>(std::floor(since * perSecond / 1000));
    };
    RunClock::Stood stood = runClock.At(std::numeric_limits<platform::time::Millis>::min());
    std::int64_t lastInSpan = lastTakenBy(stood.through);
    double time = 0;
    std::int64_t place = 0;  // in the meter's run
    auto gap = gaps.begin();
    std::int32_t i = 0;
    do {
        for (; gap != gaps.end() && gap->index <= i; ++gap)
            place += gap->missing;
        while (place > lastInSpan) {
            stood = runClock.At(stood.through + 1);
            lastInSpan = lastTakenBy(stood.through);
        }
        const std::int64_t seconds = place < firstGroup ? 0 : 1 + (place - firstGroup) / perSecond;
        time = DateValueAt(clock.civilOf(
            (platform::numbers::FloorDiv(stood.epoch + firstTick, 1000) + seconds) * 1000));
        // The records up to the next second, the clock of the next look or the next gap share
        // the time.
        const std::int64_t nextSecond = firstGroup + seconds * perSecond;
        std::int64_t end = i + std::min(nextSecond - place - 1, lastInSpan - place) + 1;
        end = std::min<std::int64_t>(end, SampleRingCount);
        if (gap != gaps.end()) end = std::min<std::int64_t>(end, gap->index);
        place += end - i;
        for (; i < end; ++i)
            DatalogRecord(i).Time = time;
    } while (i < SampleRingCount);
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
    const BufferPoll buffers = StartNextScanBufferRead(list, report, state == ScanState::Stopped);
    if (buffers == BufferPoll::Read ||
        (state != ScanState::NoAnswer && buffers != BufferPoll::NoAnswer)) {
        ScanMissCount = 0;
        const bool ended = state == ScanState::Stopped && buffers == BufferPoll::Empty;
        ScanEndsSeen = ended ? ScanEndsSeen + 1 : 0;
        return ScanEndsSeen > 1;
    }
    // Every further tick without an answer gives up again, until the run has ended.
    if (++ScanMissCount <= MaxPollMisses) return false;
    report.gaveUp = true;
    return true;
}

ScanState ReadScanState() {
    std::array<std::uint8_t, 1> reply{};
    // Only 1 says the scan runs.
    const std::optional<std::uint8_t> state = StateByte(VendorRequest::ReadScanState, reply);
    if (!state) return ScanState::NoAnswer;
    return *state == 1 ? ScanState::Running : ScanState::Stopped;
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
