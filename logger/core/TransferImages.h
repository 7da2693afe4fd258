#pragma once

// The images a run sends to the meter: the datalog settings block (DatalogWireSettings) and the
// four scan tables back to back (ScanTransferImage), rebuilt from the project's settings and
// task table. The tables are sent one request each, cut to ScanTableSendLength bytes.

#include <cstddef>
#include <cstdint>

constexpr std::size_t AutoTableOffset = 0;
constexpr std::size_t AutoTableSize = 4028;
constexpr std::size_t TimerTableOffset = 4028;
constexpr std::size_t TimerTableSize = 4404;
constexpr std::size_t ManualTableOffset = 8432;
constexpr std::size_t ManualTableSize = 4004;
constexpr std::size_t ExtTableOffset = 12436;
constexpr std::size_t ExtTableSize = 4004;
// Four zero bytes that close the set of tables.
constexpr std::size_t ScanTableTailOffset = 16440;
constexpr std::size_t ScanTableTailSize = 4;
constexpr std::size_t ScanTableSendLength = 4004;
// Timer entries are 44 bytes after a 4-byte count, and the meter takes an entry only whole: the
// cut Timer table carries 90 tasks; the 91st arrives cut and the later ones not at all, so none
// of them runs.
constexpr std::size_t TimerEntrySize = 44;
constexpr int TimerTasksSent = static_cast<int>((ScanTableSendLength - 4) / TimerEntrySize);
static_assert(TimerTasksSent == 90);

// For a datalog project (ProjectModeDatalog) fills DatalogWireSettings from DataLogConfig;
// otherwise rebuilds ScanTransferImage from Tasks, TaskCount and ScanRunConfig.
void BuildTaskTransferBlocks(std::uint8_t projectType);
