#pragma once

#include "sensor/model/CodeModule.h"

#include <QString>

#include <set>

// The reference-point editor's rules for the values it stores. No widgets here.

inline constexpr int MaxValueTextLength = 12;

// What a value box may hold.
enum class ValueTextFault {
    None,
    NotAllowed,   // a character other than "-0123456789."
    SecondPoint,  // a second decimal point
    TooLong,      // more than 12 characters
    Exceeded,     // a magnitude outside 1E-9..1.2E8 that is not 0
};
// Checks the whole text a box would hold after a key or a paste, so the magnitude is that of the
// value the user ends up with.
ValueTextFault CheckValueText(const QString& text);

// The largest input magnitude a DC-current sensor may have on a QT7768 in its unit; negative when
// the model, type or unit sets no limit.
double InputValueLimit(int model, std::int32_t typeCode, const QString& inUnit);
bool WithinInputLimit(double x, int model, std::int32_t typeCode, const QString& inUnit);
// The first used row of a table whose input is over that limit; 0 when none is.
int FirstRowOverInputLimit(const RefTable& table, int model, std::int32_t typeCode,
                           const QString& inUnit);

enum class RowFault { None, Exceeded, Duplicate, OverLimit };
struct RowFinding {
    int row = 0;
    RowFault fault = RowFault::None;
};
// The first of the given rows of a working table that may not be stored: a value out of range, an
// input value another used row already has, or an input over the current limit. Unused rows
// pass (they leave the table).
RowFinding CheckStoredRows(const RefTable& work, const std::set<int>& rows, int model,
                           std::int32_t typeCode, const QString& inUnit);
