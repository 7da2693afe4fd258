#pragma once

#include <cstdint>

namespace platform::meter {

// What the simulated meter measures. Every reading is a pure function of where it is taken (the
// channel: 1 to 16 on the scanner card, 0 for the front terminals that a datalog run uses), the
// measurement function, the range and the number of the sample, so a test can predict each one:
//
//   scale = NominalScale(function, range)
//   p     = (index + 7 * channel + 3 * function) mod kSignalPeriod (50), from 0 to 49
//   DCV and DCI (signed):  value = scale * (p - 25) / 50             (-0.5 to 0.48 of the scale)
//   every other function:  value = scale * (p + 5) / 60              (0.083 to 0.9 of the scale)
//
// computed in double precision and rounded once to single precision. Every value lies within the
// full scale of its range in both range families, so only the overload hooks make overloads.
//
// The sample index counts the readings of one source in one run from 0: of the datalog run, or of
// one scan task (across its loops and triggers).

// Function codes as the meter's tables carry them.
enum MeterFunction {
    FuncDcv = 0,
    FuncAcv = 1,
    FuncDci = 2,
    FuncAci = 3,
    Func2Wr = 4,
    Func4Wr = 5,
    FuncConti = 6,
    FuncDiode = 7,
    FuncRatio = 8,
    FuncFreq = 9,
    FuncPeriod = 10,
    FuncCap = 11,
    FuncSensor = 12,
};

// The channel of the front terminals.
inline constexpr int kFrontChannel = 0;
// The readings of a source repeat after this many samples.
inline constexpr int kSignalPeriod = 50;

// The nominal full scale of a function on a range (0 is the lowest range of the function), in the
// unit the meter reports: V, A, ohm, Hz, s, microfarads for capacitance, plain numbers for ratio
// and sensor. A range beyond the function's list reads on its highest range; an unknown function
// has the scale 1.
double NominalScale(int function, int range);

// The range a scan task reads on: its range byte counts from 1, and 0 (AUTO) settles on the
// function's second range.
int ScanRangeIndex(int taskRange);

float SignalValue(int channel, int function, int range, std::int64_t index);

// Overloaded readings: a scan result carries kScanPlusOverload or kScanMinusOverload instead of a
// reading; a datalog word carries its overload bit.
enum class OverloadSign { None, Plus, Minus };
inline constexpr float kScanPlusOverload = -8888.0f;
inline constexpr float kScanMinusOverload = -7777.0f;

}  // namespace platform::meter
