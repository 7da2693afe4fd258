#pragma once

// What the acquisition timer does on each tick of a run, apart from the window: the datalog start
// detection and poll, the scan tick (whose buffers ScanBuffers.h reads), the decoding of the
// datalog words into sample records, and the cells of the text list they write.
//
// Everything the meter says is bounded before it is used: a count or a record is taken only when
// the reply delivered it whole, a count that cannot be true is no answer, and a reading that cannot
// be converted or a result that names no task is left out and counted, never replaced by another.
// What was left out is gathered in a PollReport for the tick to tell the user once.

#include "logger/core/DataDefine.h"
#include "platform/time/Clock.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class RunClock;
class TextListCells;

// Raw datalog words per request: the poll reads up to MaxDatalogBlock, the read-out ReadoutBlock.
constexpr std::int32_t MaxDatalogBlock = 5000;
constexpr std::int32_t ReadoutBlock = 1000;
// Byte 0 of the datalog status of a meter that runs no datalog (any value but 0 says so).
constexpr std::uint8_t DatalogNotRunning = 1;
// Polls in a row that the meter left unanswered before a run counts as ended: the one after them
// gives the run up. A datalog counts its count and status requests, a scan its ticks.
constexpr std::int32_t MaxPollMisses = 20;

// What a tick left out, to be told once after it.
struct PollReport {
    std::int32_t notConverted = 0;  // datalog words the conversion could not take
    std::int32_t unknownTasks = 0;  // scan results naming no task place
    std::int32_t notStored = 0;     // scan results that found the sample store full
    std::int32_t unlisted = 0;      // scan results stored for task places beyond the kind's count
    std::int32_t notReceived = 0;   // readings and results the meter sent that did not arrive
    // Of notReceived, those that reads before the count had lost: they left the meter before the
    // count in waiting.
    std::int32_t lostBeforeCount = 0;
    // Readings the count in waiting may have claimed that the meter never had: a block of the
    // tick came short, and the meter gave out all it had, or more than arrived.
    std::int32_t countInDoubt = 0;
    // The readings the meter said were waiting before the reads (a datalog's count, the results of
    // all four scan buffers), or -1 when it gave no such count: what it took since is not known.
    std::int64_t waiting = -1;
    bool gaveUp = false;  // the meter stopped answering: the run counts as ended
    // The tick only went on with a scan read under way, asking neither the scan state nor the
    // buffer status: it says nothing of what the meter took or whether it answers.
    bool readOnly = false;
};

// ---------------------------------------------------------------------------------------------
// Datalog
// ---------------------------------------------------------------------------------------------

// ReadDatalogCount: the count when the reply delivered a whole one that the meter can hold, zero to
// DatalogMaxCount (kept in element 0 of DatalogCountReply); -1 when it delivered none, which
// leaves the element as it was. A number beyond the meter's store is a garbled reply.
std::int32_t QueryDatalogCount();
// ReadDatalogStatus into DatalogStatusBytes; false when the meter gave no answer: no reply, or a
// byte 0 other than 0 (runs) and 1 (does not) that the meter does not give again when asked once
// more (one it gives again is its word that no datalog runs). Without an answer the datalog reads
// as no longer running, for the checks that ask once; the poll counts it as a miss instead.
bool QueryDatalogStatus();

// The start detection: a first count above zero marks the datalog as started and active, and
// empties the ring's count; the count bounds when the run's first reading was taken
// (DatalogRunTimes). Returns the count (0: nothing taken yet), or -1 when the meter gave none.
std::int32_t DetectDatalogStart(PollReport& report);
// Fast rates: the start detection while no count has come, then the status request. A status
// without an answer is a miss, as in the slow poll: the one after MaxPollMisses misses in a row
// marks the run as ended and gives it up.
void CheckDatalogStarted(PollReport& report);

// One slow-rate poll: the start detection until the run has started, then the waiting readings in
// blocks of MaxDatalogBlock, or the status when none wait. A count or status request without an
// answer is a miss; the one after MaxPollMisses misses in a row marks the run as ended and gives
// it up. Each count bounds when the run's readings were taken, and they are stamped with that
// (DatalogRunTimes). A block that failed or came short is in doubt: the meter gave out what
// arrived or the whole block, and what it gave out and did not arrive is lost. Two counts at
// once, and those of the polls after them, tell which (DatalogTimes); meanwhile the poll reads
// on, and the readings that may be lost are unsure (DatalogReadingsUnsure).
void PollDatalogData(TextListCells* list, PollReport& report);

// Reads, converts and stores one block of up to n words, stamped with when the meter took them,
// and shows its newest reading in the text list; returns how many words arrived. A block that
// fails or comes short ends in doubt (DatalogTimes::BlockInDoubt), counted in report.unsure.
std::int32_t ReadDatalogBlock(std::int32_t n, TextListCells* list, PollReport& report);

// ReadDatalogSamples for n words (at most MaxDatalogBlock): the whole words that arrived.
std::span<const std::uint32_t> ReadDatalogWords(std::int32_t n);
// The records of the words that convert (CurrentSample is the work area); the others are counted.
// With a first place, word i is stamped as the reading at that place + i of the run
// (DatalogRunTimes); without, every record keeps the time in CurrentSample (a read-out stamps its
// records once it has them all).
std::span<const SampleRecord> ConvertDatalogWords(std::span<const std::uint32_t> words,
                                                  std::int32_t& notConverted,
                                                  std::optional<std::int64_t> firstPlace = {});

// Readings of the datalog run that the meter may have sent and that never arrived: those of a
// failed or short block whose fate no count has told. They are not among those waiting.
std::int64_t DatalogReadingsUnsure();
// The readings a datalog run of DataLogConfig takes before it ends by itself: its end count, or
// those of its end time, or what the meter stores.
std::int64_t DatalogRunLength();

// "Log read data error!"
void ShowLogReadError();

// The Value cell of the datalog row: six decimals, or "Over Range".
QString DatalogValueText(float value);

// Readings per second of a fast rate (rate index 9 to 12); 0 for any other.
std::int32_t FastRatePerSecond(std::int16_t rateIndex);
// Readings a read-out lost in a block that came short: the meter counted them as sent, so the
// records from index on were taken missing readings later.
struct ReadoutGap {
    std::int32_t index = 0;
    std::int32_t missing = 0;
};
// Gives the records of a read-out fast run the times of their places in the meter's run, gaps
// counted: the first firstGroup readings keep the second of the latest moment the run's first
// reading can have been taken at (times, on the steady count), each following group of perSecond
// readings is one second of the steady count later than the one before. Each reading takes that
// second on the computer's clock as it stood (runClock) when the meter took the reading, in the
// local time the zone gives it; a reading the times cannot place before a look takes the clock of
// the look after it. CurrentSample keeps the last time given.
void StampFastDatalogTimes(std::int32_t perSecond, std::int32_t firstGroup,
                           const DatalogTimes& times, const RunClock& runClock,
                           std::span<const ReadoutGap> gaps = {});

// ---------------------------------------------------------------------------------------------
// Scan
// ---------------------------------------------------------------------------------------------

// One scan tick. A buffer read under way (ScanRead) goes on once the meter's pause has passed, and
// meanwhile the tick asks nothing (report.readOnly); otherwise the scan state, then the buffer
// status, and the read of the next buffer with results in turn begins: its full chunks and the
// select of its final chunk, which a later tick reads. True when the run has ended: the meter says
// its scan has stopped and nothing waits on two ticks in a row (ScanEndsSeen), or the meter has
// given no answer on more than MaxPollMisses ticks in a row (report.gaveUp). A tick that reads no
// results and lacks the state or the buffer status, or whose select the meter did not take, is such
// a miss; it counts in ScanMissCount.
bool PollScan(TextListCells* list, PollReport& report);

enum class ScanState { Running, Stopped, NoAnswer };
// ReadScanState: byte 0 is 1 while the scan runs and 0 once it has stopped; another value that
// the meter gives again when asked once more says it has stopped too. No reply, or another value
// that does not come again, is no answer.
ScanState ReadScanState();

// The item code of a result of buffer b (kind order) for a task place.
std::int16_t ScanItemCode(std::int32_t b, std::int32_t task);
// The row text of an item in the text list.
QString ScanRowText(std::int16_t itemCode);
// End of a scan run: every row's status reads "---".
void EndScanRows(TextListCells& list);
