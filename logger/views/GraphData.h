#pragma once

// What a trend graph shows, apart from any window: the time range and time base, the samples read
// from the ring for that range (a per-bucket minimum and maximum for a datalog, the item's own
// records for a scan), the vertical scale and the steps of every navigation control. GraphFrm
// holds one GraphModel and turns its controls into calls of it.
//
// Times here are seconds of the graph's time line (GraphTimeLine.h), counted from the origin of
// date values: the clock's own where it was never set back. Calendar steps in seconds, minutes and
// hours are plain multiples, and clock boundaries are integer divisions.

#include "logger/core/DataDefine.h"
#include "logger/views/GraphTimeLine.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The clock boundaries of a unit (1, 60 or 3600 s) passed from a to b: 10:59:30 to 11:00:10
// crosses one hour boundary.
GraphSeconds BoundariesBetween(GraphSeconds a, GraphSeconds b, GraphSeconds unit);
// The remainder that goes with a quotient rounded down: never negative for a positive divisor, so
// the second of a minute also before the origin of date values.
GraphSeconds FloorMod(GraphSeconds a, GraphSeconds b);

struct TimeBase {
    char TimeUnit;  // 's', 'n' (minutes) or 'h'
    int TimeStep;   // units per division
    int SecondsPerDivision;
    int HStepsPerHour;
};
constexpr int MinTimeBaseLevel = 1;
constexpr int MaxTimeBaseLevel = 7;
const TimeBase& TimeBaseOf(int level);
GraphSeconds UnitSeconds(char timeUnit);

// The reduced datalog samples of the shown range: entries 1 to DisplaySampleCount; entry 0 holds
// nothing. Its storage is kept between rebuilds, so a redraw allocates nothing once it has grown.
extern std::vector<SampleRecord> DisplaySamples;
// The ring position each entry of DisplaySamples was taken from, for its place on the time line.
extern std::vector<std::int32_t> DisplaySamplePositions;
extern std::int32_t DisplaySampleCount;
// The points one bucket reduces to at most (a minimum and a maximum per group of records).
constexpr std::int32_t BucketPointLimit = 200;

// Appends one bucket of count ring records from position first after entry base; returns the new
// last entry. Up to limit records are copied; more are reduced to the first largest and first
// smallest record of each group, the earlier of the two first.
std::int32_t LogCommonData_CompressData(std::int32_t limit, std::int32_t count, std::int32_t base,
                                        std::int32_t first);

// Step table of the vertical scale, units per division by index.
constexpr int MaxVStepIndex = 18;
float UnitsPerDivisionAt(int index);

// The item number in a caption: characters 5 to 7 ("Item101" gives 101); 0 when not a number.
std::int16_t ItemCodeOfCaption(const QString& caption);

// A value label of the vertical axis: at least one decimal and at most three ("0.0##").
QString FormatValueLabel(double value);

class GraphModel {
public:
    // --- time range and base ---
    std::int16_t ItemCode = 0;
    QString Caption;
    GraphSeconds WindowStart = 0;
    GraphSeconds WindowEnd = 0;
    GraphSeconds FirstSampleTime = 0;
    GraphSeconds LastSampleTime = 0;
    GraphSeconds NowTime = 0;
    GraphSeconds LastTick = 0;
    int TimeBaseLevel = 1;
    char TimeUnit = 's';
    int TimeStep = 1;
    int SecondsPerDivision = 1;
    int HStepsPerHour = 3600;
    int HInnerStep = 0;
    bool FollowLive = false;
    bool ScrollEventsEnabled = true;
    // The hour scroll bar.
    int HBarValue = 0;
    int HBarMax = 9600;

    // --- the samples the drawing reads (times 0 = empty) ---
    std::vector<float> WaveValue;
    std::vector<GraphSeconds> WaveTime;
    std::vector<float> WaveFrac;
    std::int32_t WaveFirstIndex = 0;
    std::int32_t WaveLastIndex = -1;

    // --- vertical scale ---
    std::int16_t FuncCode = 0;
    QString UnitText = QStringLiteral("V");
    double VTop = 1;
    double VBottom = -1;
    double UnitScale = 1;
    bool ResistanceAutoUnit = false;
    int VStepIndex = 9;
    float UnitsPerDivision = 1;
    int VStepsPerUnit = 1;
    int VInnerStep = 0;
    int VScrollOffset = 100;
    bool AutoFit = true;
    // The vertical bar; a larger value is a lower range.
    int VBarMin = 0;
    int VBarMax = 100;
    int VBarValue = 0;

    // The time labels of the last grid drawn (their numbers drive the zoom-out alignment).
    std::array<QString, 11> TimeLabels;

    // Where the clock was set back among the item's readings, as the last reading of the ring
    // found it.
    GraphTimeLine TimeLine;
    // What the clock read at a time of the range.
    GraphSeconds ClockOf(GraphSeconds time) const { return TimeLine.ClockOf(time); }

    // --- time range ---
    void SetTimeBase(int level);
    void ShiftDivisions(GraphSeconds& time, int divisions) const;
    void ReDimWaveArrays(std::int32_t n);
    void ReReadData();
    void F_Compress_CommonDataMemory();
    void F_GetHScroll_Max(GraphSeconds now);
    void PicLeftRightLimit();
    void F_GetWaveHScrollValueFromStartTime();
    // The range a graph opens on without a run: from a division before FirstSampleTime.
    void ShowFirstSamples();
    // The follow-live step of an acting tick: the range ends now, or after the newest reading
    // where that was stamped later than now.
    void FollowNow(GraphSeconds now);

    // --- time navigation; each returns true when the range changed and wants the refresh ---
    bool ZoomOutTime();
    bool ZoomInTime();
    bool StepLeft();
    bool StepRight();
    void HourBarChanged(int value);

    // --- vertical scale ---
    void V_ValueInit(std::int16_t function);
    void VZoomCiInit(std::int16_t function);
    void F_ChangeVScrollProperty(int stepIndex);
    void PicUpDnLimit(int stepIndex, int barValue, std::int16_t function);
    // While fitting, chooses the step by the spread, then larger ones until ten divisions from
    // the rounded bottom reach the top; returns that bottom.
    float GetViParaFromMaxMin(double top, double bottom);
    void FitVRangeToData();
    void StepDown();
    void StepUp();
    void VBarChanged(int value);
    // Return true when a redraw follows.
    bool ZoomInValue();
    bool ZoomOutValue();

private:
    void setHBar(int value);
    // Puts a bottom onto the current step: the bar position and the inner step, rounded down;
    // returns the bottom they give.
    float quantizeBottom(double bottom);
    void spreadSameSeconds();
    void readScan();
};
