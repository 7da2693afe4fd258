#pragma once

// The reading of the scan result buffers: the buffer status, the select of a buffer, the meter's
// pauses, and the records of its chunks decoded into sample records and the rows of the text list.
// A buffer's read may be spread over ticks of the poll (ScanRead).
//
// The meter counts a result as read once it has sent it, whether or not it arrived, and its
// buffer status gives per kind only the results waiting. Each buffer's tally (ScanTallies) holds
// what arrived since its last status and the results in doubt: those a read asked for and did not
// bring, lost on their way or still waiting. A status is the meter's word until the next one, and
// tells at least how many of them were lost (ScanBufferTally).

#include "logger/core/AcquisitionPoll.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Scan results: 16-byte records, read in full chunks of 100 and a final chunk of the rest.
constexpr std::size_t ScanRecordSize = 16;
constexpr std::int32_t ScanChunkRecords = 100;
constexpr std::uint16_t ScanFullChunkLength = 30000;
// The final chunk's receive length; it holds 64 records, so a longer final chunk asks for room
// for all of its records and the closing one.
constexpr std::uint16_t ScanFinalChunkLength = 1028;
constexpr std::int32_t ScanBufferCount = 4;

// Scan results the meter may have given out that never arrived: those of a failed or short chunk
// that no buffer status has told lost or still waiting, and those it cannot tell, since results
// the running scan produced meanwhile hide as many.
std::int64_t ScanResultsUnsure();

// Start of a scan run: no read under way, and the turn begins with the Auto buffer.
void ResetScanPoll();

enum class BufferPoll { Read, Empty, NoAnswer };
// Reads the next buffer in turn that has results waiting, whole, waiting out the meter's pauses
// (for the end of a run, which must have every result before it goes on): the first one after
// LastScanBuffer in the order Auto, Manual, Ext, Timer, from Auto again after Timer. Empty when
// the whole status shows none waiting; NoAnswer when the request failed, its reply came short
// and the buffers it did show hold nothing, a count in it is none (below zero, or beyond a run's
// store), or the meter took no select of the buffer to read, which then stays the next in turn.
// stopped: the scan had stopped before the status was asked. A whole status gives report.waiting
// the results of all four buffers; the results in doubt it shows lost count in
// report.notReceived (and lostBeforeCount).
BufferPoll PollScanBuffers(TextListCells* list, PollReport& report, bool stopped);
// The results waiting in the meter's four buffers, from a whole buffer status, reading none of
// them and counting nothing; -1 when no such status came.
std::int64_t ScanResultsWaiting();
// The buffer status, then the read of the next buffer in turn with results waiting begins; the
// tick goes on with it later (ContinueScanBufferRead).
BufferPoll StartNextScanBufferRead(TextListCells* list, PollReport& report, bool stopped);
// Reads up to count results of buffer b in full chunks and one final chunk (always sent, also for
// no records), waiting out the meter's pauses. Every chunk is read only after a select of b that
// the meter took. Results the meter did not send stay waiting for a later read; those a chunk
// asked for and did not bring are in doubt until the next status.
void ReadScanBuffer(std::int32_t b, std::int32_t count, TextListCells* list, PollReport& report);
// Reads the full chunks of buffer b and selects its final chunk; the read stays under way in
// ScanRead. A select the meter did not take ends the read there, before its chunk; false when it
// took none, so that nothing of b was read and b stays the next in turn.
bool BeginScanBufferRead(std::int32_t b, std::int32_t count, TextListCells* list,
                         PollReport& report);
// Goes on with the read under way once its pause has passed: reads the final chunk, or ends the
// pause after it. The final chunk is read only when nothing else went to the meter since its
// select; otherwise the buffer is selected again and read after another pause, and a read whose
// new select the meter did not take ends with its results left in the meter. True when the tick
// may go on with the scan state and the buffer status: no read was under way, or the pause after
// its final chunk has passed.
bool ContinueScanBufferRead(TextListCells* list, PollReport& report);
// Waits out the pauses of a read under way and ends it.
void CompleteScanBufferRead(TextListCells* list, PollReport& report);
// The scan has stopped: a final chunk selected and not yet read is let go, so that its results are
// read after a status the meter gives after its stop, which counts exactly; the pause after a
// chunk read is waited out.
void StopScanBufferRead(TextListCells* list, PollReport& report);
// Decodes the whole records of a chunk of buffer b up to the first empty one, stores them and
// writes their rows; returns how many were decoded.
std::int32_t ProcessScanRecords(std::int32_t b, std::span<const std::uint8_t> chunk,
                                TextListCells* list, PollReport& report);
