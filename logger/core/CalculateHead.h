#pragma once

// The meter's calibration constants and the conversion of raw datalog words. Each word is a signed
// 24-bit converter count with an overload bit; it is scaled by the gain tables of its function,
// range and range family, calibrated by the meter's constants, corrected once more, corrected for
// the input's parallel resistance on the 100 Mohm range and checked against full scale.
//
// CalibrationTable holds the constants as the full image does (doubles, by index):
//   records of 7 doubles (Offset, GainMid, GainHigh, -, -, GainLow, -) for DCV ranges 0-4, DCI
//   0-4, 2WR 0-6 and 4WR 0-6; upper thresholds T1; two spare doubles; lower thresholds T2; 20
//   spare doubles; correction pairs (c, k); the parallel resistance.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The three images meters of different firmware send for request 36.
enum class CalLayout { Short, Medium, Full };

struct CalibrationReadPlan {
    CalLayout layout = CalLayout::Medium;
    std::uint16_t transferLength = 30000;
};

// Which image the meter of an identity reply sends, and the length to ask for.
CalibrationReadPlan ChooseCalibrationLayout(const QString& idnReply);
std::size_t CalibrationLayoutSize(CalLayout layout);

// Rows of the calibration constants: 0 DCV, 1 DCI, 2 2WR, 3 4WR; -1 for any other function.
int CalibrationRow(std::int16_t function);
// Index in CalibrationTable of a record's first double (Offset), of T1, T2 and of the pair (c, k);
// the row and range must be one the table holds.
std::size_t CalibrationRecordIndex(int row, int range);
std::size_t UpperThresholdIndex(int row, int range);
std::size_t LowerThresholdIndex(int row, int range);
std::size_t GainCorrectionIndex(int row, int range);
constexpr std::size_t ParallelResistanceIndex = 286;
// Places of a record's doubles after its Offset.
constexpr std::size_t GainMidField = 1;
constexpr std::size_t GainHighField = 2;
constexpr std::size_t GainLowField = 5;

// Takes an image of the layout into CalibrationTable; it must hold at least the layout's size. The
// full image is the table byte for byte; the others fill Offset, GainMid, GainHigh (clearing the
// two doubles after them), T1, the spare pair, the corrections and the parallel resistance.
void UnpackCalibrationImage(CalLayout layout, std::span<const std::uint8_t> image);

// Asks the meter for "*IDN?" (kept in IdnReply) and its calibration image. A failed or short read
// is reported and leaves the table as it was, marked as not the connected meter's
// (CalibrationTableValid). A parallel resistance outside 9 to 11 Mohm becomes 10 Mohm.
void ReadCalibrationData();
// "Read calibration data failed!"
void ShowCalibrationReadError();

// Converts one raw word with the committed datalog settings into CurrentSample. A word the
// arithmetic cannot convert shows "ADC value convert error!" and leaves CurrentSample as it was;
// the result says whether it was converted.
bool ConvertRawSample(std::uint32_t word);
// The same without the message, for callers that convert a block and report its failures once.
bool ConvertRawSampleSilently(std::uint32_t word);
// "ADC value convert error!"
void ShowConvertError();

// 1.2 times the nominal full scale of a function and range in the present range family; 0 where
// there is none.
double GetRangeFullScale(std::int16_t function, std::int16_t range);
// The nominal full scale of the datalog function and range in range family 0.
double GetRangeNominal();
// The calibration steps on the datalog function and range. A function without calibration gives
// 0; ApplyCalibrationV2 gives nothing when the firmware field it reads is not numeric.
double ApplyCalibrationV1(double x);
std::optional<double> ApplyCalibrationV2(double x);
double ApplyGainOffsetCorrection(double x);
