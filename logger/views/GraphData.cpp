#include "logger/views/GraphData.h"

#include "platform/numbers/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr GraphSeconds kSecondsPerHour = 3600;
// How far back the division boundary before a range start is looked for.
constexpr GraphSeconds kAlignSearchSeconds = 3600;
// Entries the reduction store starts with (0 to 2000).
constexpr std::size_t kDisplayStoreStart = 2001;

constexpr TimeBase kTimeBases[] = {
    {'s', 1, 1, 3600}, {'s', 10, 10, 360}, {'s', 30, 30, 120}, {'n', 1, 60, 60},
    {'n', 10, 600, 6}, {'n', 30, 1800, 2}, {'h', 1, 3600, 1},
};

// How far below the top, in divisions, a fitted range may end: the steps are single-precision
// numbers, and a thousandth of a division is far below a pixel.
constexpr double kFitTolerance = 1e-3;

// A fit to samples that are all one value gives them room of this share of the value above and
// below, at least five of the smallest divisions; at most what ten of the largest hold with
// room to spare, so the value stays inside whatever the bottom rounds to.
constexpr double kLoneValueShare = 1e-3;
constexpr double kLoneValueLeastRoom = 0.005;
constexpr double kLoneValueMostRoom = 4000;

constexpr float kUnitsPerDivision[MaxVStepIndex + 1] = {
    0.001f, 0.002f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f,  0.2f,  0.5f,  1.0f,
    2.0f,   5.0f,   10.0f,  20.0f, 50.0f, 100.f, 200.f, 500.f, 1000.f};

// The step chosen by a fit: the first row whose test the wanted units per division pass.
struct StepChoice {
    float perDiv;
    bool orEqual;
    int index;
};
constexpr StepChoice kStepChoices[] = {
    {500, false, 18},  {200, false, 17},  {100, false, 16},  {50, false, 15},   {20, false, 14},
    {10, false, 13},   {5, false, 12},    {2, false, 11},    {1, false, 10},    {0.5f, false, 9},
    {0.2f, false, 8},  {0.1f, false, 7},  {0.05f, false, 6}, {0.02f, false, 5}, {0.01f, false, 4},
    {0.005f, true, 3}, {0.002f, true, 2}, {0.001f, true, 1},
};

// Default unit and range by function.
struct ValueDefault {
    const char* unit;
    double top;
    double bottom;
    bool resistance;
};
constexpr ValueDefault kValueDefaults[MeasFunctionCount] = {
    {"V", 1, -1, false},   {"V", 10, -10, false}, {"A", 10, 0, false},   {"A", 10, 0, false},
    {"kOhm", 10, 0, true}, {"kOhm", 10, 0, true}, {"Ohm", 10, 0, false}, {"V", 10, 0, false},
    {" ", 10, 0, false},   {"Hz", 10, 0, false},  {"s", 10, 0, false},   {"uF", 1, 0, false},
    {" ", 10, 0, false},
};

// Vertical bar set-up of the functions that have one.
struct BarSetup {
    std::int16_t function;
    int maximum;
    int minimum;
    int value;
};
constexpr BarSetup kBarSetups[] = {
    {FuncDCV, 1200, -1200, 0}, {FuncACV, 900, -900, 450}, {FuncDCI, 12, -12, 0},
    {FuncACI, 12, 0, 0},       {Func2WR, 30000, 0, 0},    {Func4WR, 30000, 0, 0},
    {FuncDIODE, 24, 0, 0},     {FuncCAP, 240, 0, 0},
};
constexpr int kBarSetupStepIndex = 2;

bool HasBarSetup(std::int16_t function) {
    return std::any_of(std::begin(kBarSetups), std::end(kBarSetups),
                       [function](const BarSetup& s) { return s.function == function; });
}

using platform::numbers::FloorDiv;

std::int32_t RingIndex(std::int32_t position) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(SampleRingStart) + position) %
                                     SampleRingSize);
}

// Whether the division boundary of a level falls on this second.
bool OnDivisionBoundary(int level, GraphSeconds t) {
    const GraphSeconds second = FloorMod(t, 60);
    const GraphSeconds minute = FloorMod(FloorDiv(t, 60), 60);
    switch (level) {
        case 2:
            return second % 10 == 0;
        case 3:
            return second % 30 == 0;
        case 4:
            return second == 0;
        case 5:
            return minute % 10 == 0 && second == 0;
        case 6:
            return minute % 30 == 0 && second == 0;
        case 7:
            return minute == 0 && second == 0;
        default:
            return true;
    }
}

// The leading whole number of a label such as "45s".
int LabelNumber(const QString& label) {
    int value = 0;
    for (const QChar c : label) {
        if (!c.isDigit()) break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

// Where a group of records has its first largest and first smallest value, as offsets from its
// first record.
struct GroupExtremes {
    std::int32_t maxOffset;
    std::int32_t minOffset;
};

// A group is read in blocks of this many records. A block's largest and smallest value come
// from comparisons that select rather than branch, in two lanes that wait on neither, so the read
// keeps pace with memory however the readings swing; only a block that holds a new extreme is
// read again, from the cache, for where that extreme first lies.
constexpr std::int32_t kExtremesBlock = 64;

struct Extremes {
    float max;
    float min;
};

// The extremes after one more value: it passes them only when strictly larger or smaller.
Extremes Passing(Extremes sofar, float v) {
    return {v > sofar.max ? v : sofar.max, v < sofar.min ? v : sofar.min};
}

// The extremes after the n values from records on. Always inlined, so that it takes the encoding
// of the function reading the group.
[[gnu::always_inline]] inline Extremes PassingAll(const SampleRecord* records, std::int32_t n,
                                                  Extremes sofar) {
    Extremes even = sofar;
    Extremes odd = sofar;
    std::int32_t k = 0;
    for (; k + 1 < n; k += 2) {
        even = Passing(even, records[k].Value);
        odd = Passing(odd, records[k + 1].Value);
    }
    if (k < n) even = Passing(even, records[k].Value);
    return Passing(Passing(even, odd.max), odd.min);
}

// The offset of the first record holding a value that the records are known to hold.
std::int32_t FirstHolding(const SampleRecord* records, float value) {
    std::int32_t i = 0;
    while (records[i].Value != value)
        ++i;
    return i;
}

// The extremes of the size records from a ring index on; a group that wraps round the end of the
// storage is read as two contiguous spans.
//
// Where the processor has AVX the group is read in its encoding. Drawing the graph (Qt's text and
// fills) leaves the upper halves of the vector registers in use, and in the older encoding every
// comparison then waits on the last write of its register: that alone made the read of a full
// ring right after a redraw about twice as slow.
__attribute__((target_clones("avx", "default"))) GroupExtremes ExtremesOf(std::int32_t index,
                                                                          std::int32_t size) {
    const SampleRecord* ring = SampleRing.data();
    Extremes extremes{ring[index].Value, ring[index].Value};
    GroupExtremes at{0, 0};
    for (std::int32_t done = 0; done < size;) {
        const std::int32_t span = std::min(size - done, SampleRingSize - index);
        const SampleRecord* records = ring + index;
        for (std::int32_t i = 0; i < span; i += kExtremesBlock) {
            const SampleRecord* block = records + i;
            const Extremes found = PassingAll(block, std::min(kExtremesBlock, span - i), extremes);
            if (found.max > extremes.max) at.maxOffset = done + i + FirstHolding(block, found.max);
            if (found.min < extremes.min) at.minOffset = done + i + FirstHolding(block, found.min);
            extremes = found;
        }
        done += span;
        index = 0;
    }
    return at;
}

// Makes room for entries up to last in the reduction store, keeping what it holds.
void ReserveDisplayEntries(std::size_t last) {
    if (DisplaySamples.size() <= last)
        DisplaySamples.resize(std::max(last + 1, DisplaySamples.size() * 2));
    DisplaySamplePositions.resize(DisplaySamples.size());
}

}  // namespace

std::vector<SampleRecord> DisplaySamples;
std::vector<std::int32_t> DisplaySamplePositions;
std::int32_t DisplaySampleCount = 0;

GraphSeconds BoundariesBetween(GraphSeconds a, GraphSeconds b, GraphSeconds unit) {
    return FloorDiv(b, unit) - FloorDiv(a, unit);
}

GraphSeconds FloorMod(GraphSeconds a, GraphSeconds b) {
    return a - FloorDiv(a, b) * b;
}

const TimeBase& TimeBaseOf(int level) {
    return kTimeBases[std::clamp(level, MinTimeBaseLevel, MaxTimeBaseLevel) - 1];
}

GraphSeconds UnitSeconds(char timeUnit) {
    return timeUnit == 'h' ? kSecondsPerHour : timeUnit == 'n' ? 60 : 1;
}

float UnitsPerDivisionAt(int index) {
    return kUnitsPerDivision[std::clamp(index, 0, MaxVStepIndex)];
}

std::int16_t ItemCodeOfCaption(const QString& caption) {
    return static_cast<std::int16_t>(caption.mid(4, 3).trimmed().toInt());
}

QString FormatValueLabel(double value) {
    double rounded = std::round(value * 1000) / 1000;
    if (rounded == 0) rounded = 0;  // no "-0.0"
    QString text = QString::number(rounded, 'f', 3);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0")))
        text.chop(1);
    return text;
}

std::int32_t LogCommonData_CompressData(std::int32_t limit, std::int32_t count, std::int32_t base,
                                        std::int32_t first) {
    if (count <= 0) return base;
    if (count <= limit) {
        ReserveDisplayEntries(static_cast<std::size_t>(base) + count);
        std::int32_t index = RingIndex(first);
        for (std::int32_t i = 1; i <= count; ++i) {
            DisplaySamples[static_cast<std::size_t>(base + i)] = SampleRing[index];
            DisplaySamplePositions[static_cast<std::size_t>(base + i)] = first + i - 1;
            if (++index == SampleRingSize) index = 0;
        }
        return base + count;
    }

    const std::int32_t half = limit / 2;
    const std::int32_t groupSize = count / half;
    // floor(count / groupSize + 0.5) in whole numbers
    const std::int32_t groups = (2 * count + groupSize) / (2 * groupSize);
    const std::int32_t lastGroupSize = count - (groups - 1) * groupSize;
    ReserveDisplayEntries(static_cast<std::size_t>(base) + 2 * static_cast<std::size_t>(groups));

    std::int32_t out = base;
    std::int32_t index = RingIndex(first);
    for (std::int32_t g = 0; g < groups; ++g) {
        const std::int32_t size = g == groups - 1 ? lastGroupSize : groupSize;
        const GroupExtremes extremes = ExtremesOf(index, size);
        const auto put = [&](std::int32_t offset) {
            DisplaySamples[static_cast<std::size_t>(++out)] = SampleRing[static_cast<std::size_t>(
                (static_cast<std::int64_t>(index) + offset) % SampleRingSize)];
            DisplaySamplePositions[static_cast<std::size_t>(out)] = first + g * groupSize + offset;
        };
        if (size == 1 && g == groups - 1) {
            put(extremes.maxOffset);
        } else {
            // The earlier record of the two goes first, so the line keeps the order of time.
            put(std::min(extremes.maxOffset, extremes.minOffset));
            put(std::max(extremes.maxOffset, extremes.minOffset));
        }
        index =
            static_cast<std::int32_t>((static_cast<std::int64_t>(index) + size) % SampleRingSize);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Time range
// ---------------------------------------------------------------------------------------------

void GraphModel::SetTimeBase(int level) {
    TimeBaseLevel = std::clamp(level, MinTimeBaseLevel, MaxTimeBaseLevel);
    const TimeBase& base = TimeBaseOf(TimeBaseLevel);
    TimeUnit = base.TimeUnit;
    TimeStep = base.TimeStep;
    SecondsPerDivision = base.SecondsPerDivision;
    HStepsPerHour = base.HStepsPerHour;
}

void GraphModel::ShiftDivisions(GraphSeconds& time, int divisions) const {
    time += static_cast<GraphSeconds>(divisions) * TimeStep * UnitSeconds(TimeUnit);
}

void GraphModel::ReDimWaveArrays(std::int32_t n) {
    const auto size = static_cast<std::size_t>(std::max(n, 0)) + 1;
    WaveValue.assign(size, 0.0f);
    WaveTime.assign(size, 0);
    WaveFrac.assign(size, 0.0f);
}

void GraphModel::F_Compress_CommonDataMemory() {
    if (ProjectType == ProjectModeScan || SampleRingCount == 0) return;
    TimeLine.Follow(ItemCodeOfCaption(Caption));

    // Divisions are the clock's, as the grid's lines are: their boundary is looked for on the
    // clock of the stretch the range starts in.
    const GraphSeconds moved = WindowStart - ClockOf(WindowStart);
    GraphSeconds alignedStart = WindowStart;
    if (TimeBaseLevel == 1) {
        alignedStart = WindowStart - 1;
    } else {
        for (GraphSeconds back = 0; back <= kAlignSearchSeconds; ++back) {
            if (OnDivisionBoundary(TimeBaseLevel, WindowStart - moved - back)) {
                alignedStart = WindowStart - back;
                break;
            }
        }
    }

    ReserveDisplayEntries(kDisplayStoreStart - 1);
    DisplaySampleCount = 0;
    GraphSeconds bucketEnd = alignedStart + SecondsPerDivision;

    std::int32_t first = TimeLine.FirstAtOrAfter(alignedStart);
    if (first == SampleRingCount) first = 0;
    const std::int32_t newest = SampleRingCount - 1;
    // On the time line the records follow in ring order, so the record that closes a bucket (the
    // first at or after its end, or the newest) and the first record past the range are found by
    // binary search, and each record is read once, by the reduction.
    const std::int32_t pastRange = TimeLine.FirstAfter(WindowEnd - 1, first);
    std::int32_t runStart = first;
    while (runStart <= newest) {
        std::int32_t closing = TimeLine.FirstAtOrAfter(bucketEnd, runStart);
        if (closing >= pastRange) {
            // A run that the range ends inside is not appended, unless the newest record ends it;
            // one whose division ended a second or more before the range did is whole, though the
            // next reading came only after the range (the clock set forward, or a pause).
            if (pastRange <= newest && bucketEnd >= WindowEnd) break;
            closing = pastRange <= newest ? pastRange - 1 : newest;
        }
        DisplaySampleCount = LogCommonData_CompressData(BucketPointLimit, closing - runStart + 1,
                                                        DisplaySampleCount, runStart);
        runStart = closing + 1;
        if (runStart == pastRange) break;
        bucketEnd += SecondsPerDivision;
    }
}

void GraphModel::ReReadData() {
    ItemCode = ItemCodeOfCaption(Caption);
    if (ProjectType == ProjectModeDatalog) {
        TimeLine.Follow(ItemCode);
        ReDimWaveArrays(DisplaySampleCount + 10);
        for (std::int32_t i = 1; i <= DisplaySampleCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const SampleRecord& record = DisplaySamples[at];
            WaveValue[at] = record.Value;
            WaveTime[at] =
                SecondsOfDate(record.Time) + TimeLine.ShiftAt(DisplaySamplePositions[at]);
        }
        WaveFirstIndex = 1;
        WaveLastIndex = DisplaySampleCount;
    } else {
        readScan();
    }
    spreadSameSeconds();
}

void GraphModel::readScan() {
    const GraphSeconds lower = WindowStart - 1;
    const GraphSeconds upper = WindowEnd - 1;
    TimeLine.Follow(ItemCode);
    std::int32_t start = 0;
    std::int32_t count = 0;
    if (SampleRingCount > 0) {
        // Records before the range's first second are at or below the lower bound.
        start = TimeLine.FirstAtOrAfter(lower + 1);
        for (std::int32_t k = start; k < SampleRingCount; ++k) {
            const GraphSeconds t = TimeLine.LineTimeAt(k);
            if (t > upper) break;
            if (RingRecord(k).ItemCode == ItemCode && t > lower && t < upper) ++count;
        }
    }
    ReDimWaveArrays(count + 10);
    WaveFirstIndex = 1;
    WaveLastIndex = 0;
    const auto room = static_cast<std::int32_t>(WaveTime.size()) - 1;

    bool seenInRange = false;
    for (std::int32_t k = start; k < SampleRingCount && WaveLastIndex < room; ++k) {
        const SampleRecord& record = RingRecord(k);
        if (record.ItemCode != ItemCode) continue;
        const GraphSeconds t = TimeLine.LineTimeAt(k);
        if (t > lower && t < upper) {
            const auto at = static_cast<std::size_t>(++WaveLastIndex);
            WaveValue[at] = record.Value;
            WaveTime[at] = t;
            if (!seenInRange) {
                seenInRange = true;
                // The line into the range starts at the item's last sample before it.
                for (std::int32_t j = k - 1; j >= 0; --j) {
                    const SampleRecord& before = RingRecord(j);
                    if (before.ItemCode != ItemCode || before.Time == 0) continue;
                    const GraphSeconds bt = TimeLine.LineTimeAt(j);
                    if (bt >= WindowStart) continue;
                    WaveValue[0] = before.Value;
                    WaveTime[0] = bt;
                    WaveFirstIndex = 0;
                    break;
                }
            }
        } else if (t >= upper) {
            // The line continues out of the range to the item's next sample.
            const auto at = static_cast<std::size_t>(++WaveLastIndex);
            WaveValue[at] = record.Value;
            WaveTime[at] = t;
            break;
        }
    }
}

void GraphModel::spreadSameSeconds() {
    if (WaveLastIndex <= 0) return;
    std::int32_t i = std::max(WaveFirstIndex, 0);
    while (i <= WaveLastIndex) {
        std::int32_t j = i;
        while (j < WaveLastIndex &&
               WaveTime[static_cast<std::size_t>(j + 1)] == WaveTime[static_cast<std::size_t>(i)])
            ++j;
        const std::int32_t n = j - i + 1;
        for (std::int32_t m = 0; m < n; ++m)
            WaveFrac[static_cast<std::size_t>(i + m)] =
                static_cast<float>(m) / static_cast<float>(n);
        i = j + 1;
    }
}

void GraphModel::F_GetHScroll_Max(GraphSeconds now) {
    ItemCode = ItemCodeOfCaption(Caption);
    int maximum = 1;
    if (SampleRingCount > 0) {
        TimeLine.Follow(ItemCode);
        std::int32_t firstAt = -1;
        for (std::int32_t k = 0; k < SampleRingCount; ++k) {
            if (RingRecord(k).ItemCode == ItemCode) {
                firstAt = k;
                break;
            }
        }
        if (firstAt >= 0) {
            std::int32_t lastAt = firstAt;
            for (std::int32_t k = SampleRingCount - 1; k >= firstAt; --k) {
                if (RingRecord(k).ItemCode == ItemCode) {
                    lastAt = k;
                    break;
                }
            }
            FirstSampleTime = TimeLine.LineTimeAt(firstAt);
            LastSampleTime = TimeLine.LineTimeAt(lastAt);
            maximum = static_cast<int>(
                          BoundariesBetween(FirstSampleTime, LastSampleTime, kSecondsPerHour)) +
                      1;
        }
    } else {
        LastSampleTime = now;
        FirstSampleTime = now;
        ShiftDivisions(FirstSampleTime, -10);
    }
    HBarMax = std::max(maximum, 0);
    setHBar(HBarValue);
}

void GraphModel::PicLeftRightLimit() {
    WindowStart = FirstSampleTime + static_cast<GraphSeconds>(HBarValue) * kSecondsPerHour;
    ShiftDivisions(WindowStart, HInnerStep);
    WindowEnd = WindowStart;
    ShiftDivisions(WindowEnd, 10);
}

void GraphModel::F_GetWaveHScrollValueFromStartTime() {
    ScrollEventsEnabled = false;
    if (FirstSampleTime <= WindowStart) {
        const GraphSeconds hours = BoundariesBetween(FirstSampleTime, WindowStart, kSecondsPerHour);
        setHBar(static_cast<int>(std::min<GraphSeconds>(hours, HBarMax)));
        const GraphSeconds hourBase = FirstSampleTime + hours * kSecondsPerHour;
        const GraphSeconds d = BoundariesBetween(hourBase, WindowStart, UnitSeconds(TimeUnit));
        HInnerStep = static_cast<int>(std::floor(static_cast<double>(d) / TimeStep - 0.5));
    } else {
        setHBar(0);
        HInnerStep = 0;
    }
    ScrollEventsEnabled = true;
}

void GraphModel::ShowFirstSamples() {
    WindowStart = FirstSampleTime;
    // A reading is drawn at the start of its second: one of the range's first second would lie on
    // the plot's left edge, under the frame. Without readings there is nothing to make room for.
    if (SampleRingCount > 0) ShiftDivisions(WindowStart, -1);
    WindowEnd = WindowStart;
    ShiftDivisions(WindowEnd, 10);
}

void GraphModel::FollowNow(GraphSeconds now) {
    // Readings stamped later than now (the clock set back after they were taken, or a meter's own
    // clock that was not): the range follows them rather than the clock, a second a tick, so it
    // moves on while the next reading is on its way.
    TimeLine.Follow(ItemCodeOfCaption(Caption));
    GraphSeconds newest = 0;
    if (TimeLine.Newest(newest) && newest > now)
        WindowEnd = std::max(newest, WindowEnd) + 1;
    else
        WindowEnd = now;
    WindowStart = WindowEnd;
    ShiftDivisions(WindowStart, -10);
    LastSampleTime = WindowEnd;
}

void GraphModel::setHBar(int value) {
    HBarValue = std::clamp(value, 0, std::max(HBarMax, 0));
}

bool GraphModel::ZoomOutTime() {
    if (TimeBaseLevel >= MaxTimeBaseLevel) return false;
    SetTimeBase(TimeBaseLevel + 1);
    HInnerStep = 0;
    // The end moves back to the boundary that the last grid's right label names.
    if (TimeBaseLevel == 4) WindowEnd -= LabelNumber(TimeLabels[10]);
    if (TimeBaseLevel == 7)
        WindowEnd -= static_cast<GraphSeconds>(LabelNumber(TimeLabels[10])) * 60;
    if (FollowLive) {
        WindowStart = WindowEnd;
        ShiftDivisions(WindowStart, -10);
    } else {
        WindowEnd = WindowStart;
        ShiftDivisions(WindowEnd, 10);
    }
    F_GetWaveHScrollValueFromStartTime();
    return true;
}

bool GraphModel::ZoomInTime() {
    if (TimeBaseLevel <= MinTimeBaseLevel) return false;
    SetTimeBase(TimeBaseLevel - 1);
    HInnerStep = 0;
    if (FollowLive) {
        WindowStart = WindowEnd;
        ShiftDivisions(WindowStart, -10);
    } else {
        WindowEnd = WindowStart;
        ShiftDivisions(WindowEnd, 10);
    }
    F_GetWaveHScrollValueFromStartTime();
    return true;
}

void GraphModel::HourBarChanged(int value) {
    setHBar(value);
    if (!ScrollEventsEnabled) return;
    WindowStart = FirstSampleTime + static_cast<GraphSeconds>(HBarValue) * kSecondsPerHour;
    WindowEnd = WindowStart;
    ShiftDivisions(WindowEnd, 10);
    HInnerStep = 0;
}

bool GraphModel::StepLeft() {
    if (WindowStart < FirstSampleTime) {
        HInnerStep = 0;
        return false;
    }
    if (HInnerStep != 0) {
        --HInnerStep;
    } else if (HBarValue > 0) {
        HourBarChanged(HBarValue - 1);
        HInnerStep = HStepsPerHour - 1;
    }
    PicLeftRightLimit();
    return true;
}

bool GraphModel::StepRight() {
    if (HInnerStep == HStepsPerHour - 1) {
        if (HBarValue < HBarMax) {
            HourBarChanged(HBarValue + 1);
            HInnerStep = 0;
        }
    } else if (HBarValue == HBarMax) {
        HInnerStep = 0;
    } else {
        ++HInnerStep;
    }
    PicLeftRightLimit();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Vertical scale
// ---------------------------------------------------------------------------------------------

void GraphModel::V_ValueInit(std::int16_t function) {
    if (function < 0 || function >= MeasFunctionCount) return;
    const ValueDefault& d = kValueDefaults[function];
    UnitText = QString::fromLatin1(d.unit);
    VTop = d.top;
    VBottom = d.bottom;
    ResistanceAutoUnit = d.resistance;
}

void GraphModel::VZoomCiInit(std::int16_t function) {
    for (const BarSetup& s : kBarSetups) {
        if (s.function != function) continue;
        VBarMax = s.maximum;
        VBarMin = s.minimum;
        VBarValue = s.value;
        VStepIndex = kBarSetupStepIndex;
    }
    VScrollOffset = VBarMax + VBarMin;
}

void GraphModel::F_ChangeVScrollProperty(int stepIndex) {
    UnitsPerDivision = UnitsPerDivisionAt(stepIndex);
    VStepsPerUnit = static_cast<int>(std::nearbyint(1.0 / static_cast<double>(UnitsPerDivision)));
}

void GraphModel::PicUpDnLimit(int stepIndex, int barValue, std::int16_t function) {
    F_ChangeVScrollProperty(stepIndex);
    const int fromTop = VScrollOffset - barValue;
    if (!HasBarSetup(function)) return;
    VBottom = VInnerStep * static_cast<double>(UnitsPerDivision) + fromTop;
    VTop = VBottom + 10 * static_cast<double>(UnitsPerDivision);
}

float GraphModel::GetViParaFromMaxMin(double top, double bottom) {
    if (!AutoFit) return quantizeBottom(bottom);
    const auto perDiv = static_cast<float>((top - bottom) / 10);
    VStepIndex = 0;
    for (const StepChoice& c : kStepChoices) {
        if (perDiv > c.perDiv || (c.orEqual && perDiv == c.perDiv)) {
            VStepIndex = c.index;
            break;
        }
    }
    // The bottom is rounded down onto the step, so ten divisions of the step that the spread
    // asks for can end below the top; the next larger step is taken until they reach it.
    float quantized = quantizeBottom(bottom);
    while (VStepIndex < MaxVStepIndex &&
           quantized + 10 * static_cast<double>(UnitsPerDivision) <
               top - kFitTolerance * static_cast<double>(UnitsPerDivision)) {
        ++VStepIndex;
        quantized = quantizeBottom(bottom);
    }
    return quantized;
}

float GraphModel::quantizeBottom(double bottom) {
    F_ChangeVScrollProperty(VStepIndex);
    // The whole-unit position is kept in full; only the bar's own position is held to its range,
    // so readings beyond the bar (a frequency in the megahertz) still fit.
    const double whole = std::nearbyint(bottom - 0.5);
    VBarValue = static_cast<int>(std::clamp(VScrollOffset - whole, static_cast<double>(VBarMin),
                                            static_cast<double>(VBarMax)));
    const double inner =
        std::nearbyint((bottom - whole) / static_cast<double>(UnitsPerDivision) - 0.5);
    VInnerStep = inner < 1 ? 0 : static_cast<int>(inner);
    return static_cast<float>(whole + VInnerStep * static_cast<double>(UnitsPerDivision));
}

void GraphModel::FitVRangeToData() {
    bool found = false;
    double top = VTop;
    double bottom = VBottom;
    for (std::int32_t i = std::max(WaveFirstIndex, 0); i <= WaveLastIndex; ++i) {
        const float v = WaveValue[static_cast<std::size_t>(i)];
        if (!(v > OverRangeThreshold)) continue;
        if (!found) {
            top = bottom = v;
            found = true;
        } else if (v > top) {
            top = v;
        } else if (v < bottom) {
            bottom = v;
        }
    }
    // Nothing to fit to: the range and its unit stay as they are.
    if (!found) return;
    UnitScale = 1;
    if (ResistanceAutoUnit) {
        if (top < 1000) {
            UnitText = QStringLiteral("Ohm");
        } else if (top < 1000000) {
            UnitScale = 1000;
            UnitText = QStringLiteral("kOhm");
        } else {
            UnitScale = 1000000;
            UnitText = QStringLiteral("MOhm");
        }
        top /= UnitScale;
        bottom /= UnitScale;
    }
    // Without a spread the value would become the bottom edge and lie on the frame, under the
    // ticks; the range is then fitted to a band around it.
    if (AutoFit && top == bottom) {
        const double room =
            std::clamp(std::fabs(top) * kLoneValueShare, kLoneValueLeastRoom, kLoneValueMostRoom);
        top += room;
        bottom -= room;
    }
    VBottom = GetViParaFromMaxMin(top, bottom);
    VTop = VBottom + 10 * static_cast<double>(UnitsPerDivision);
}

void GraphModel::StepDown() {
    if (VInnerStep == 0) {
        if (VBarValue != VBarMax) {
            ++VBarValue;
            VInnerStep = VStepsPerUnit - 1;
        }
    } else if (VBarValue == VBarMax) {
        VInnerStep = 0;
    } else {
        --VInnerStep;
    }
    PicUpDnLimit(VStepIndex, VBarValue, FuncCode);
}

void GraphModel::StepUp() {
    if (VInnerStep == VStepsPerUnit - 1) {
        if (VBarValue > VBarMin) --VBarValue;
        VInnerStep = 0;
    } else if (VBarValue == VBarMin) {
        VInnerStep = 0;
    } else {
        ++VInnerStep;
    }
    PicUpDnLimit(VStepIndex, VBarValue, FuncCode);
}

void GraphModel::VBarChanged(int value) {
    VBarValue = std::clamp(value, VBarMin, VBarMax);
    VInnerStep = 0;
    PicUpDnLimit(VStepIndex, VBarValue, FuncCode);
}

bool GraphModel::ZoomInValue() {
    if (VStepIndex <= 0) return false;
    --VStepIndex;
    F_ChangeVScrollProperty(VStepIndex);
    VInnerStep = VStepsPerUnit;
    PicUpDnLimit(VStepIndex, VBarValue, FuncCode);
    FitVRangeToData();
    return true;
}

bool GraphModel::ZoomOutValue() {
    if (VStepIndex >= MaxVStepIndex) return false;
    ++VStepIndex;
    F_ChangeVScrollProperty(VStepIndex);
    VInnerStep = VStepsPerUnit;
    PicUpDnLimit(VStepIndex, VBarValue, FuncCode);
    FitVRangeToData();
    return true;
}
