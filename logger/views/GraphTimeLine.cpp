/*
 * Turns the shared sample ring into a time line for one item on which time never runs backward.
 * Follow reads the whole ring, or only the records added since its last call, and starts a new
 * stretch wherever the item's clock went back, with an offset that carries the line on one second
 * after the stretch before. In the newest stretch line time equals clock time, and earlier
 * stretches are shifted back. LineTimeAt, ClockOf, Newest and the searches use these shifts, so
 * Follow must run after each change of the ring.
 */
#include "logger/views/GraphTimeLine.h"

#include "platform/numbers/Rounding.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr GraphSeconds kSecondsPerDay = 86400;
// Half a second as a date value: stamps are whole seconds, so comparing them against a second
// moved by half a second compares whole seconds without rounding every record.
constexpr double kHalfSecond = 0.5 / kSecondsPerDay;

// Positions count from the oldest stored record; the sum is taken in 64 bits so it cannot overflow
// before the wrap.
std::int32_t RingIndex(std::int32_t position) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(SampleRingStart) + position) %
                                     SampleRingSize);
}

}  // namespace

// The whole part counts days and the fraction's magnitude is the time of day: 1.5 gives 86400 +
// 43200 = 129600, and -1.25 gives -86400 + 21600 = -64800.
GraphSeconds SecondsOfDate(double date) {
    const auto day = static_cast<GraphSeconds>(std::trunc(date));
    const auto ofDay = static_cast<GraphSeconds>(
        std::llround(std::fabs(date - static_cast<double>(day)) * kSecondsPerDay));
    return day * kSecondsPerDay + ofDay;
}

// The inverse of SecondsOfDate: -64800 floors to day -1 with 21600 seconds left, a fraction of
// 0.25, which a negative day subtracts, giving -1.25.
double DateOfSeconds(GraphSeconds seconds) {
    const GraphSeconds day = platform::numbers::FloorDiv(seconds, kSecondsPerDay);
    const double fraction = static_cast<double>(seconds - day * kSecondsPerDay) / kSecondsPerDay;
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

const SampleRecord& RingRecord(std::int32_t position) {
    return SampleRing[static_cast<std::size_t>(RingIndex(position))];
}

// Throws before any index is used if the ring's counters disagree with each other or with its
// storage.
void CheckRing() {
    if (SampleRingCount < 0 || SampleRingSize <= 0 || SampleRingCount > SampleRingSize ||
        SampleRing.size() < static_cast<std::size_t>(SampleRingSize) || SampleRingStart < 0)
        throw std::out_of_range("sample ring indices outside its storage");
}

void GraphTimeLine::Follow(std::int16_t item) {
    if (SampleRingCount == 0) {
        stretches_.clear();
        count_ = 0;
        return;
    }
    CheckRing();
    // Stored since the last look, and overwritten of what it saw at the oldest end.
    const std::int64_t stored = StoredSampleTotal - total_;
    // Example: with 100 records seen, 10 stored since and the ring still holding 100, 10 of the
    // seen records were overwritten.
    const std::int64_t dropped = count_ + stored - SampleRingCount;
    // The incremental path needs the same storage and size, at least one seen record still stored,
    // a start moved by exactly the dropped count, and the last newest record still at its expected
    // position.
    const bool onlyAdded = item == item_ && SampleRing.data() == storage_ &&
                           SampleRingSize == size_ && count_ > 0 && stored >= 0 && dropped >= 0 &&
                           dropped < count_ && SampleRingStart == (start_ + dropped) % size_ &&
                           RingRecord(static_cast<std::int32_t>(count_ - 1 - dropped)) == newest_;
    item_ = item;
    if (onlyAdded) {
        const auto gone = static_cast<std::int32_t>(dropped);
        // A stretch is wholly overwritten once the next one begins at or before the dropped count;
        // a partly overwritten first stretch is clamped to start at 0.
        while (stretches_.size() > 1 && stretches_[1].first <= gone)
            stretches_.erase(stretches_.begin());
        for (Stretch& stretch : stretches_)
            stretch.first = std::max(stretch.first - gone, 0);
        // Reading resumes at the first added record and continues from the newest stretch's last
        // stamp.
        read(count_ - gone);
    } else {
        stretches_.clear();
        read(0);
    }
    storage_ = SampleRing.data();
    size_ = SampleRingSize;
    start_ = SampleRingStart;
    count_ = SampleRingCount;
    total_ = StoredSampleTotal;
    newest_ = RingRecord(SampleRingCount - 1);
}

void GraphTimeLine::read(std::int32_t from) {
    double last = stretches_.empty() ? 0 : stretches_.back().lastStamp;
    std::int32_t index = RingIndex(from);
    for (std::int32_t k = from; k < SampleRingCount; ++k) {
        const SampleRecord& record = SampleRing[static_cast<std::size_t>(index)];
        if (++index == SampleRingSize) index = 0;
        // Other items' records are skipped but still counted, so stretch starts are ring
        // positions.
        if (record.ItemCode != item_) continue;
        if (stretches_.empty()) {
            stretches_.push_back({0, record.Time, 0, 0});
        } else if (record.Time < last) {
            // The clock was set back: this stretch begins a second after the last reading.
            Stretch& before = stretches_.back();
            before.lastStamp = last;
            before.lastTime = SecondsOfDate(last);
            // Example: the stretch ended at 1000 s with offset 0 and the next reading says 400 s,
            // so the offset is 601 and that reading lands on 1001 s.
            const GraphSeconds offset =
                before.offset + before.lastTime - SecondsOfDate(record.Time) + 1;
            stretches_.push_back({k, record.Time, 0, offset});
        }
        last = record.Time;
    }
    if (stretches_.empty()) return;
    stretches_.back().lastStamp = last;
    stretches_.back().lastTime = SecondsOfDate(last);
}

// Offsets only grow, so the newest stretch has shift 0 and earlier ones negative shifts.
GraphSeconds GraphTimeLine::shiftOf(std::size_t stretch) const {
    return stretches_[stretch].offset - stretches_.back().offset;
}

std::int32_t GraphTimeLine::endOf(std::size_t stretch) const {
    return stretch + 1 < stretches_.size() ? stretches_[stretch + 1].first : SampleRingCount;
}

// The first stretch whose shifted last time is not before the line time; a later time falls in the
// newest.
std::size_t GraphTimeLine::stretchOf(GraphSeconds lineTime) const {
    for (std::size_t s = 0; s + 1 < stretches_.size(); ++s)
        if (lineTime <= stretches_[s].lastTime + shiftOf(s)) return s;
    return stretches_.size() - 1;
}

// The stretch holding a position is the last one starting at or before it.
GraphSeconds GraphTimeLine::ShiftAt(std::int32_t position) const {
    if (stretches_.size() <= 1) return 0;
    const auto after =
        std::upper_bound(stretches_.begin() + 1, stretches_.end(), position,
                         [](std::int32_t p, const Stretch& stretch) { return p < stretch.first; });
    return shiftOf(static_cast<std::size_t>(after - stretches_.begin()) - 1);
}

GraphSeconds GraphTimeLine::LineTimeAt(std::int32_t position) const {
    return SecondsOfDate(RingRecord(position).Time) + ShiftAt(position);
}

GraphSeconds GraphTimeLine::ClockOf(GraphSeconds lineTime) const {
    return stretches_.empty() ? lineTime : lineTime - shiftOf(stretchOf(lineTime));
}

// False when the item has no records in the ring.
bool GraphTimeLine::Newest(GraphSeconds& lineTime) const {
    if (stretches_.empty()) return false;
    lineTime = stretches_.back().lastTime;
    return true;
}

std::int32_t GraphTimeLine::FirstAtOrAfter(GraphSeconds lineTime, std::int32_t from) const {
    return search(lineTime, from, false);
}

std::int32_t GraphTimeLine::FirstAfter(GraphSeconds lineTime, std::int32_t from) const {
    return search(lineTime, from, true);
}

// A binary search, from from onward, over the positions of the stretch holding the time, or of the
// whole ring when there are no stretches; it relies on stamps rising within that range.
std::int32_t GraphTimeLine::search(GraphSeconds lineTime, std::int32_t from, bool after) const {
    std::int32_t low = from;
    std::int32_t high = SampleRingCount;
    GraphSeconds stamp = lineTime;
    if (!stretches_.empty()) {
        // Stretches before the one that holds the time lie wholly before it, those after it
        // wholly after it.
        const std::size_t s = stretchOf(lineTime);
        low = std::max(from, stretches_[s].first);
        high = endOf(s);
        // When from lies past that stretch, from is returned, capped at the record count.
        if (from >= high) return std::min(from, SampleRingCount);
        stamp -= shiftOf(s);
    }
    // Stamps are whole seconds, so half a second down finds the first record at or after the
    // second, and half a second up the first after it.
    const double threshold = DateOfSeconds(stamp) + (after ? kHalfSecond : -kHalfSecond);
    while (low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        const double time = RingRecord(mid).Time;
        if (after ? time <= threshold : time < threshold)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}
