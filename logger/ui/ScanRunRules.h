#pragma once

// The rules behind the scan run configuration dialog, free of widgets: the loop count the box
// accepts, and how a stored time (seconds since 1980-01-01 00:00:00) is shown in and read back
// from a date picker and a time picker.

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>

// The passes through the Auto table the dialog allows.
constexpr std::int32_t MinLoopCount = 1;
constexpr std::int32_t MaxLoopCount = 100;

// The absolute value of the leading number of the box, held within 1..100 and rounded, halves to
// the even neighbour.
std::int32_t NormaliseLoopCount(const QString& text);

// The pickers' range.
QDate FirstPickerDate();
QDate LastPickerDate();

// The calendar day and the time of day of a stored time.
QDate PickerDate(std::int32_t seconds);
QTime PickerTime(std::int32_t seconds);
// The stored time of a picked date and time of day.
std::int32_t PickedSeconds(const QDate& date, const QTime& time);
