#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

// Number texts shared by the sensor windows and files.

// The number at the start of a text: optional sign, digits, one decimal point and an exponent
// introduced by E or D; blanks, tabs and line feeds before and between the digits are skipped;
// "&H" and "&O" introduce a hexadecimal or octal whole number. 0 when the text starts with no
// number, or with one too large for a double.
double LeadingNumberWithRadix(const QString& text);
// A number as a single-precision value; beyond the single range it becomes the largest single of
// its sign, so a typed value can never turn into an infinity that the project file cannot hold.
float ToSingle(double value);

// value written with a pattern of "0" (a digit always shown), "#" (a digit shown only when
// significant) and "." (the decimal point), rounded half away from zero to the decimals the
// pattern can show. No thousands separator; a minus sign when a shown digit is not zero.
QString FormatPattern(double value, std::string_view pattern);

// value in its shortest general form with at most `significant` digits ("1.5", "1E-07").
QString GeneralNumberText(double value, int significant);

// A reference value for the list and the point editor: the leading number of the text with at
// least one and at most six decimals.
QString FormatInputValue(const QString& text);
QString FormatOutputValue(const QString& text);

// Axis labels with engineering prefixes: the reference-curve picture and the time plots.
QString FormatRefAxisLabel(const QString& text);
QString FormatWaveAxisLabel(const QString& text);

// Items of the text files that Tallowprobe writes item by item: a blank or a minus sign, the value,
// one blank. Singles keep 7 significant digits, doubles 15.
QString PrintWholeItem(std::int64_t value);
QString PrintSingleItem(float value);
QString PrintDoubleItem(double value);
// The same items for files that are read back: the 7 or 15 digit form whenever it reads back as
// the same value, otherwise the fewest further digits that do (at most 9 or 17).
QString PrintExactSingleItem(float value);
QString PrintExactDoubleItem(double value);

// Refills the reference-data list of every open project window from its table.
void RefreshRefLists();
