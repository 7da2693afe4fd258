#pragma once

// The shared helpers of every logger window: names of channels, groups, functions, ranges,
// resolutions, rates, kinds and states; unit prefixes, limit verdicts and reading texts; and the
// conversions between the program's date values, seconds since 1980 and the meter's clock record.

#include "logger/core/DataDefine.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// ---------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------

QString ChannelKey(std::int16_t channel);
QString GroupKey(std::int16_t group);
QString MeasFunctionName(std::int16_t function);
// The function code of an entry of the datalog dialog's function list (DCV, DCI, 2WR, 4WR).
std::uint8_t DataLogMeasIndexToFunction(std::int16_t index);
// In a datalog project the range is one below its label position, in a scan project it is the
// position itself (0 = AUTO).
QString RangeName(std::int16_t function, std::int16_t range);
QString ResolutionName(std::int16_t resolution, std::int16_t function);
QString SampleRateName(std::int16_t rateIndex);
QString TaskKindName(std::int16_t kind);
QString TaskStateName(std::uint8_t state);
// The kind's and the state's names as the windows show them, in the user's language; the names
// above are the system's own, the same in every language.
QString TaskKindText(std::int16_t kind);
QString TaskStateText(std::uint8_t state);

// The highest range position (0 = AUTO) that a function offers in any range family.
int MaxRangePosition(std::int16_t function);

// ---------------------------------------------------------------------------------------------
// Units, limits and readings
// ---------------------------------------------------------------------------------------------

// The value in base units for a value given in the unit text ("mV", " Kohm"); nothing when the
// product leaves the single-precision range.
std::optional<float> ApplyUnitPrefix(float value, const QString& unit);
// Chooses the unit in which a limit is shown: sets DisplayPrefix and DisplayValue.
void ScaleForDisplay(float value, const QString& keyword);
// The limit verdict of a scan task's reading: "", "+OVLD", "-OVLD" or "PASS".
QString LimitCheck(float reading, std::int16_t itemCode);
// The same against the limits given, as a task held them.
QString LimitVerdict(float reading, const TaskParams& limits);
// The verdict of a stored scan reading, as lists and files show it. A capacitance reading is in
// microfarads and its limits in farads; an over-range reading is checked as the mark it is, since
// scaling would make an ordinary small value of it.
QString ScanLimitCheck(float reading, std::int16_t itemCode, bool capacitance);
QString ScanLimitVerdict(float reading, const TaskParams& limits, bool capacitance);
// A reading as the program keeps it: a value that is no finite number is an over-range reading.
float FiniteReading(float reading);
QString ReadingText(float reading, std::int16_t function);
// The unit that ReadingText puts after the number of a function.
QString ReadingUnit(std::int16_t function);
// The number of ReadingText, seven decimals of the reading's own decimal value, always with "."
// (the saved files must not depend on the region), written at buffer, which has room for
// ReadingNumberSize characters; returns the end of the text written.
constexpr std::size_t ReadingNumberSize = 64;
char* ReadingNumber(float reading, char* buffer);
// A copy of the task an item code names; a record of zeros for any other code.
TaskRecord GetTaskRecord(std::int16_t itemCode);

// The sound of a broken limit; the system beep unless replaced (tests count it).
void SetAlarmBeep(std::function<void()> beep);

// ---------------------------------------------------------------------------------------------
// Time values
// ---------------------------------------------------------------------------------------------

// The civil date and time of a date value, to the nearest second.
struct CivilDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
CivilDateTime ToCivil(double date);

// Date values count days from 1899-12-30 00:00:00, the time of day as the fraction.
constexpr double DateValue1980 = 29221;

double DateTimeToSeconds(double date, double hours, double minutes, double seconds);
// Rounded half to even; held at the ends of the 32-bit range.
std::int32_t HmsToSeconds(double hours, double minutes, double seconds);
double SecondsToDate(std::int32_t seconds);
// A year below 256 is taken as 2000 + year, and the caller's year keeps it. An impossible date
// gives 0 (1899-12-30 00:00:00).
double PartsToDate(std::int16_t& year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                   std::uint8_t minute, std::uint8_t second);
// Fills InstrumentTime from a date value; its unused byte keeps its value.
void DateToTimeRecord(double date);

// The general date-and-time text of a date value, as lists show it: the short date, then the time
// with its seconds, both in the regional format.
QString DateTimeText(double date);

// The present local date and time as a date value, and as seconds since 1980.
double CurrentDateValue();
// The date value, to the whole second, of a moment in the clock's civil milliseconds.
double DateValueAt(std::int64_t civilMs);
std::int32_t PresentSeconds();
