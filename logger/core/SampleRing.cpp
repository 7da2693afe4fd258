/*
 * Keeps a run's readings in the shared SampleRing vector, sized from SampleRingSize, with the
 * count, start index, end index and stored total kept as globals. Datalog appends wrap around and
 * overwrite the oldest records, while scan appends fill from index 0 and stop when the ring is
 * full. DatalogRecord reads the datalog order back.
 */
#include "logger/core/SampleRing.h"

#include <algorithm>

void EnsureSampleRingStorage() {
    // A negative size is taken as 0, and the vector is resized only when its length differs.
    const auto size = static_cast<std::size_t>(std::max(SampleRingSize, 0));
    if (SampleRing.size() != size) SampleRing.resize(size);
}

void EmptySampleRing() {
    SampleRingCount = 0;
    StoredSampleTotal = 0;
    SampleRingStart = 0;
    SampleRingEnd = 0;
}

void ClearReadingBuffer() {
    SampleRingCount = 0;
    StoredSampleTotal = 0;
}

void ResetDatalogCount() {
    SampleRingCount = 0;
    StoredSampleTotal = 0;
}

void AdvanceRingIndexes(std::int32_t n) {
    if (n == 0 || SampleRingSize <= 0) return;
    // The sum is taken in 64 bits. With size 10, end 8 and n 5, end becomes 3 and start becomes 4.
    SampleRingEnd =
        static_cast<std::int32_t>((static_cast<std::int64_t>(SampleRingEnd) + n) % SampleRingSize);
    SampleRingStart = (SampleRingEnd + 1) % SampleRingSize;
}

void AppendDatalogRecords(std::span<const SampleRecord> records) {
    if (records.empty() || SampleRingSize <= 0) return;
    EnsureSampleRingStorage();
    const std::int32_t size = SampleRingSize;
    // The total counts every record handed in, even those an oversized block drops: a block of 25
    // into a ring of 10 adds 25 but keeps only 10.
    StoredSampleTotal += static_cast<std::int64_t>(records.size());
    // A block larger than the ring leaves only its newest records.
    if (records.size() > static_cast<std::size_t>(size)) records = records.last(size);
    const auto n = static_cast<std::int32_t>(records.size());

    const bool wasEmpty = SampleRingCount == 0;
    const std::int32_t first = wasEmpty ? SampleRingEnd % size : (SampleRingEnd + 1) % size;
    const std::int32_t head = std::min(n, size - first);
    std::copy_n(records.begin(), head, SampleRing.begin() + first);
    std::copy(records.begin() + head, records.end(), SampleRing.begin());

    // Worked example, size 10: three records in 0..2 leave end 2. Nine more start at 3, seven
    // going to 3..9 and two to 0..1. End becomes 1, count 12 is capped at 10, and start becomes 2.
    SampleRingEnd = static_cast<std::int32_t>((static_cast<std::int64_t>(first) + n - 1) % size);
    const std::int64_t count = static_cast<std::int64_t>(SampleRingCount) + n;
    if (wasEmpty) SampleRingStart = first;
    if (count >= size) {
        SampleRingCount = size;
        SampleRingStart = (SampleRingEnd + 1) % size;
    } else {
        SampleRingCount = static_cast<std::int32_t>(count);
    }
}

std::int32_t AppendScanRecords(std::span<const SampleRecord> records) {
    if (records.empty() || SampleRingSize <= 0) return 0;
    EnsureSampleRingStorage();
    const auto room = static_cast<std::size_t>(std::max(SampleRingSize - SampleRingCount, 0));
    const std::size_t n = std::min(records.size(), room);
    std::copy_n(records.begin(), n, SampleRing.begin() + SampleRingCount);
    SampleRingCount += static_cast<std::int32_t>(n);
    // Only the stored records are counted here, unlike the datalog append.
    StoredSampleTotal += static_cast<std::int64_t>(n);
    return static_cast<std::int32_t>(n);
}

SampleRecord& DatalogRecord(std::int32_t k) {
    // k 0 is SampleRingStart, and the sum is taken in 64 bits before the wrap.
    const auto index = (static_cast<std::int64_t>(SampleRingStart) + k) % SampleRingSize;
    return SampleRing[static_cast<std::size_t>(index)];
}
