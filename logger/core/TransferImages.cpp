/*
 * Writes the settings a run sends to the meter into two shared byte images: the fixed fields of
 * DatalogWireSettings for a datalog project, or the four scan tables inside ScanTransferImage for
 * any other. Each table writer gets a span cut to its own offset and size, so its offsets count
 * from the table's start. Entries of every kind share one core layout written by PutTaskCore,
 * behind a lead field of their kind. Times pass through the shared InstrumentTime record.
 */
#include "logger/core/TransferImages.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/LittleEndian.h"

#include <span>

namespace {

using Bytes = std::span<std::uint8_t>;

// Entry and header sizes of the tables: a 40-byte entry is a 4-byte lead field and the shared
// core, and the Auto table alone has a longer 28-byte header.
constexpr std::size_t kTaskEntrySize = 40;
constexpr std::size_t kTableHeaderSize = 4;
constexpr std::size_t kAutoHeaderSize = 28;

// Keeps only the low 8 bits, so a value above 255 wraps: 300 becomes 44.
std::uint8_t LowByte(std::int32_t value) {
    return static_cast<std::uint8_t>(value);
}

// Converts through the shared InstrumentTime record, which is left holding this time. Writes 8
// bytes: a 16-bit year, one byte each for month to second, and a zero byte.
void PutTimeRecord(Bytes bytes, std::size_t offset, std::int32_t secondsSince1980) {
    DateToTimeRecord(SecondsToDate(secondsSince1980));
    le::PutI16(bytes, offset, InstrumentTime.Year);
    le::PutU8(bytes, offset + 2, InstrumentTime.Month);
    le::PutU8(bytes, offset + 3, InstrumentTime.Day);
    le::PutU8(bytes, offset + 4, InstrumentTime.Hour);
    le::PutU8(bytes, offset + 5, InstrumentTime.Minute);
    le::PutU8(bytes, offset + 6, InstrumentTime.Second);
    le::PutU8(bytes, offset + 7, 0);
}

// The part of an entry that every kind shares: mark, channel, range, resolution, function,
// sample count and sample interval.
void PutTaskCore(Bytes bytes, std::size_t offset, const TaskRecord& task) {
    // Byte 0 of every written entry is 1, including entries past the task count.
    le::PutU8(bytes, offset, 1);
    le::PutU8(bytes, offset + 1, LowByte(task.Channel));
    le::PutU8(bytes, offset + 2, LowByte(task.Range));
    le::PutU8(bytes, offset + 3, LowByte(task.Resolution));
    le::PutI32(bytes, offset + 4, task.MeasFunc);
    le::PutI16(bytes, offset + 8, task.Params.SampleCount);
    le::PutI16(bytes, offset + 10, static_cast<std::int16_t>(task.Params.SampleInterval));
}

// Header bytes: count, start and end mode at 0 to 2, start and end time at 4 and 12, loop interval
// at 20, loop count at 24. Entry i starts at 28 + 40 * i, so entry 2 starts at 108.
void BuildAutoTable(Bytes table) {
    le::PutU8(table, 0, LowByte(TaskCount[KindAuto]));
    le::PutU8(table, 1, LowByte(ScanRunConfig.AutoStartMode));
    le::PutU8(table, 2, LowByte(ScanRunConfig.AutoEndMode));
    PutTimeRecord(table, 4, ScanRunConfig.AutoStartTime);
    PutTimeRecord(table, 12, ScanRunConfig.AutoEndTime);
    le::PutI32(table, 20, ScanRunConfig.TableLoopInterval);
    le::PutI32(table, 24, ScanRunConfig.AutoLoopCount);
    for (int i = 0; i < MaxTaskCount; ++i) {
        const TaskRecord& task = Tasks[KindAuto][i];
        const std::size_t entry = kAutoHeaderSize + kTaskEntrySize * i;
        // The last entry has no successor to wait for.
        if (i < MaxTaskCount - 1) le::PutI32(table, entry, task.Params.LastInterval);
        // The core follows the 4-byte interval field.
        PutTaskCore(table, entry + 4, task);
    }
}

// Manual and Ext entries lead with a 4-byte group number after a 4-byte table header, so entry 1
// starts at 44.
void PutGroupEntries(Bytes table, int kind) {
    for (int i = 0; i < MaxTaskCount; ++i) {
        const TaskRecord& task = Tasks[kind][i];
        const std::size_t entry = kTableHeaderSize + kTaskEntrySize * i;
        le::PutI32(table, entry, task.Params.GroupNo);
        PutTaskCore(table, entry + 4, task);
    }
}

void BuildManualTable(Bytes table) {
    // Unlike the byte-sized counts of the Auto and Ext tables, the Manual count and rule are
    // 16-bit fields.
    le::PutI16(table, 0, TaskCount[KindManual]);
    le::PutI16(table, 2, ScanRunConfig.ManualExecRule);
    PutGroupEntries(table, KindManual);
}

void BuildExtTable(Bytes table) {
    le::PutU8(table, 0, LowByte(TaskCount[KindExt]));
    le::PutU8(table, 1, LowByte(ScanRunConfig.ExtExecRule));
    // Byte 3 of the Ext header is left as the image fill leaves it, zero.
    le::PutU8(table, 2, LowByte(ScanRunConfig.ExtTriggerEdge));
    PutGroupEntries(table, KindExt);
}

// Timer entries are 44 bytes: an 8-byte start time, then the core at +8. Entry 3 starts at 4 + 132
// = 136.
void BuildTimerTable(Bytes table) {
    le::PutI32(table, 0, TaskCount[KindTimer]);
    for (int i = 0; i < MaxTaskCount; ++i) {
        const TaskRecord& task = Tasks[KindTimer][i];
        const std::size_t entry = kTableHeaderSize + TimerEntrySize * i;
        PutTimeRecord(table, entry, task.Params.StartTime);
        PutTaskCore(table, entry + 8, task);
    }
}

// Only bytes 0 to 20 are written; any bytes of DatalogWireSettings beyond them keep their earlier
// content, as the block is not cleared first.
void BuildDatalogWireRecord() {
    const Bytes wire(DatalogWireSettings);
    wire[0] = 0;
    wire[1] = 0;
    le::PutU8(wire, 2, DataLogConfig.StartMode);
    le::PutU8(wire, 3, DataLogConfig.StopMode);
    le::PutI32(wire, 4, DataLogConfig.EndTime);
    le::PutI32(wire, 8, DataLogConfig.EndCount);
    le::PutI16(wire, 12, DataLogConfig.TriggerDelay);
    le::PutI16(wire, 14, DataLogConfig.RateIndex);
    le::PutI32(wire, 16, DataLogConfig.MeasFunc);
    le::PutU8(wire, 20, LowByte(DataLogConfig.Range));
}

void BuildScanTransferImage() {
    // Clearing first leaves every byte no writer touches at zero: the closing tail, the last Auto
    // entry's interval and the gaps in the headers.
    ScanTransferImage.fill(0);
    const Bytes image(ScanTransferImage);
    BuildAutoTable(image.subspan(AutoTableOffset, AutoTableSize));
    BuildManualTable(image.subspan(ManualTableOffset, ManualTableSize));
    BuildExtTable(image.subspan(ExtTableOffset, ExtTableSize));
    BuildTimerTable(image.subspan(TimerTableOffset, TimerTableSize));
}

}  // namespace

void BuildTaskTransferBlocks(std::uint8_t projectType) {
    // Any project type other than ProjectModeDatalog gets the scan tables.
    if (projectType == ProjectModeDatalog)
        BuildDatalogWireRecord();
    else
        BuildScanTransferImage();
}
