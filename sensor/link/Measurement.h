#pragma once

#include "sensor/model/CodeModule.h"

#include <QString>

#include <cstdint>
#include <optional>

// The rules of a software measurement and of its replay, apart from the windows that apply them.

inline constexpr int MinSampleMs = 1000;
inline constexpr int MaxSampleMs = 60000;
inline constexpr int MinReplayMs = 1;
inline constexpr int MaxReplayMs = 60000;
// Samples per step of the time scroll bar grow beyond this many samples (its range is 16-bit).
inline constexpr int TimeBarSamples = 32768;
// The vertical scroll bars run from 0 to this many steps per zoom step.
inline constexpr int VerticalBarSteps = 50;
// The value extent a recording whose first reading is invalid starts with.
inline constexpr double PlaceholderExtent = 0.0001;

// The function command and the measurement query of a sensor type.
struct MeasurementCommands {
    QString FuncCmd;
    QString MeasQuery;
};
MeasurementCommands MeasurementCommandsFor(std::int32_t typeCode);

// The meter's overload and no-reading values, tested on the number the meter sent.
bool IsInvalidReading(double replyNumber);

// What a tick stores for the number the meter sent: the number times the project's input scale,
// or the meter's overload or no-reading value as it came (not valid). The meter's values are known
// by the meter's own number, so a unit's scale never turns one into a reading: -8888 in a project
// read in mV is an overload, not a reading of -8,888,000 mV.
struct ScaledReading {
    double Value = 0;
    bool Valid = false;
};
ScaledReading ScaleReading(double replyNumber, double inScale);

// The number at the start of a meter reply: leading blanks skipped, then an optional sign, digits
// with an optional decimal point and an optional exponent; the first other character ends it.
// Nothing is read across blanks or in another radix, so a damaged reply never becomes a different
// reading. Nothing when the reply lacks the line feed that ends every reply of the meter (it was
// cut short), starts with no number, holds a number cut at its point or exponent ("+1.", "3E+"),
// or one too large for a double.
std::optional<double> ReplyNumber(const QString& reply);

// The visible window of a plot that shows samples up to its Position: it fills from the left and
// then moves one sample per step.
void ApplyWindowRule(WaveView& view);

// One sample of a recording: Position moves on, Count follows it, the window rule applies. The
// first sample of a recording drops the samples of the one before and starts with room for
// FirstRecordChunk samples; the room doubles whenever it is full, up to MaxRecordSamples, so a
// short recording stays small and a long one is copied only a few times in all.
inline constexpr int FirstRecordChunk = 4096;
void AppendRecordedSample(WaveView& view, double value);

// The vertical extent of a plot and the extremes of its recording after the newest sample. A
// missed reading leaves them alone; the first reading that came starts them.
void UpdateExtent(WaveView& view, double& max, double& min, double value, bool valid);

// The sample-period box. The key filter returns the key or 0 when it is discarded.
int FilterSampleKey(int keyAscii, int textLength);

struct SamplePeriodEntry {
    enum Notice { None, Minimum, Maximum, Precision };
    bool Readable = false;  // false: a number beyond a 32-bit count of milliseconds
    int Ms = MinSampleMs;
    Notice Note = None;
};
SamplePeriodEntry ParseSamplePeriod(const QString& text);

// Replay speed: the next interval of the faster and the slower button; atLimit tells that the
// button is to be disabled.
int FasterReplayInterval(int ms, bool& atLimit);
int SlowerReplayInterval(int ms, bool& atLimit);

// The time scroll bar over a recording of count samples: samples per step, its maximum, and the
// position that shows a window starting at firstVisible.
int TimeBarStep(int count);
int TimeBarMaximum(int count);
int TimeBarPosition(int count, int firstVisible);

// The vertical scroll bar position that shows bottom at the foot of a range min..max.
int VerticalBarPosition(double bottom, double min, double max, int maximum);
