#pragma once

// The one store of a run's readings (SampleRing with its count and indices, DataDefine.h).
//
// A datalog run uses it as a ring: the k-th oldest record is at (SampleRingStart + k) mod
// SampleRingSize, the newest at SampleRingEnd, and once it is full every new record overwrites
// the oldest. A scan run fills it from index 0 in arrival order and never wraps, so its readers
// need no index arithmetic; a scan result that finds it full is not stored, and the caller is told
// so that it can say so.
//
// The storage is allocated once, at the full capacity, the first time a run needs it, and kept for
// the life of the process: a run costs no allocation, however many blocks it stores.

#include "logger/core/DataDefine.h"

#include <cstdint>
#include <span>

// Allocates the storage unless it is there.
void EnsureSampleRingStorage();

// Start of a run: no records, oldest and newest index 0.
void EmptySampleRing();
// No records; the indices stay.
void ClearReadingBuffer();
void ResetDatalogCount();

// For n nonzero: the newest index moves on by n, and the oldest becomes the one after it.
void AdvanceRingIndexes(std::int32_t n);

// Appends converted datalog records after the newest one (from SampleRingEnd itself into an empty
// ring), overwriting the oldest once the ring is full. The acquisition poll and the fast read-out
// both store through here.
void AppendDatalogRecords(std::span<const SampleRecord> records);

// Appends scan records from index SampleRingCount on; returns how many fitted.
std::int32_t AppendScanRecords(std::span<const SampleRecord> records);

// The k-th oldest record of a datalog run, k below SampleRingCount.
SampleRecord& DatalogRecord(std::int32_t k);
