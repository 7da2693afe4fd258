#pragma once

// The time line a trend graph draws one item's readings on. The ring holds the readings in the
// order they were taken, each stamped with the clock as it stood then, so where the clock was set
// back (summer time ending, a person or a time service setting it) a reading's stamp is earlier
// than the one before and the stamps repeat an hour, or some seconds. The time line cuts the
// item's readings into stretches at each such place: a stretch keeps its stamps, moved as a whole
// so that its first reading comes a second after the last reading of the stretch before. The
// newest stretch is not moved, so the line reads the clock as it stands now, and on it the item's
// readings follow one another in the order they were taken. Where the clock was set forward the
// stamps leave out what the clock left out, and so does the line.
//
// Records of other items (a scan's other tasks) take the stretch they lie in; their stamps come in
// the order the meter's buffers were read, as they always did.

#include "logger/core/DataDefine.h"

#include <cstdint>
#include <vector>

using GraphSeconds = std::int64_t;

GraphSeconds SecondsOfDate(double date);
double DateOfSeconds(GraphSeconds seconds);

// The k-th oldest record of the ring.
const SampleRecord& RingRecord(std::int32_t position);

// Throws std::out_of_range unless the ring's indices lie inside its storage.
void CheckRing();

class GraphTimeLine {
public:
    // Brings the line up to the ring as it stands, for the item: only the records stored since the
    // last look are read, unless the ring was emptied, overwritten otherwise, or another item is
    // asked for. Throws as CheckRing does.
    void Follow(std::int16_t item);

    // How far the stamp of the record at a ring position is moved on the line.
    GraphSeconds ShiftAt(std::int32_t position) const;
    GraphSeconds LineTimeAt(std::int32_t position) const;
    // What the clock read at a time of the line: the stamp it stands for in the stretch that holds
    // it (the oldest stretch before the item's first reading, the newest after its last).
    GraphSeconds ClockOf(GraphSeconds lineTime) const;
    // The item's newest reading on the line (its stamp); false when the ring holds none.
    bool Newest(GraphSeconds& lineTime) const;

    // The first ring position from `from` on whose record lies at or after (or after) a time of the
    // line; SampleRingCount when there is none.
    std::int32_t FirstAtOrAfter(GraphSeconds lineTime, std::int32_t from = 0) const;
    std::int32_t FirstAfter(GraphSeconds lineTime, std::int32_t from = 0) const;

private:
    struct Stretch {
        std::int32_t first;     // ring position it begins at; the oldest begins at 0
        double lastStamp;       // the date value of its last reading of the item
        GraphSeconds lastTime;  // that stamp in seconds
        GraphSeconds offset;    // the set-backs before it, each with its second: never less
    };

    void rebuild();
    // Reads the records from a position on; the stretches before it are known.
    void read(std::int32_t from);
    // The stretch that holds a time of the line.
    std::size_t stretchOf(GraphSeconds lineTime) const;
    GraphSeconds shiftOf(std::size_t stretch) const;
    std::int32_t endOf(std::size_t stretch) const;
    // The first position in [from, end of the stretch) whose stamp, moved, passes the time.
    std::int32_t search(GraphSeconds lineTime, std::int32_t from, bool after) const;

    // Empty until the item has a reading in the ring.
    std::vector<Stretch> stretches_;
    std::int16_t item_ = 0;
    // The ring as the last look left it.
    const SampleRecord* storage_ = nullptr;
    std::int32_t size_ = 0;
    std::int32_t start_ = 0;
    std::int32_t count_ = 0;
    std::int64_t total_ = 0;
    SampleRecord newest_;
};
