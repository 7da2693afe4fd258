/*
 * Checks the reference-point editor's values: the text of a value box, inputs against a per-unit
 * current limit, and chosen rows of a working table before storing. Tables are indexed from 1 to
 * MaxRefPoints, and a negative limit means none applies.
 */
#include "sensor/windows/RefPointRules.h"

#include "sensor/model/StringFunction.h"

#include <cmath>

namespace {

struct CurrentLimit {
    const char* unit;
    double limit;
};
// The QT7768's largest DC current, 0.22 A, in each input unit.
constexpr CurrentLimit kCurrentLimits[] = {{"A", 0.22}, {"mA", 220}, {"uA", 220000}};

}  // namespace

ValueTextFault CheckValueText(const QString& text) {
    int points = 0;
    // Characters are checked first, then length, then magnitude, so "1.2.3" gives SecondPoint
    // before any length test. A minus sign is accepted anywhere.
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (++points > 1) return ValueTextFault::SecondPoint;
        } else if (c != QLatin1Char('-') && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            return ValueTextFault::NotAllowed;
        }
    }
    if (text.size() > MaxValueTextLength) return ValueTextFault::TooLong;
    if (!ValueMagnitudeAccepted(LeadingNumberWithRadix(text))) return ValueTextFault::Exceeded;
    return ValueTextFault::None;
}

double InputValueLimit(int model, std::int32_t typeCode, const QString& inUnit) {
    if (model != ModelQT7768 || typeCode != SensorDCI) return -1;
    for (const CurrentLimit& entry : kCurrentLimits)
        if (inUnit == QLatin1String(entry.unit)) return entry.limit;
    return -1;
}

bool WithinInputLimit(double x, int model, std::int32_t typeCode, const QString& inUnit) {
    const double limit = InputValueLimit(model, typeCode, inUnit);
    // With the 220 limit for "mA", x = -230 fails because its absolute value is compared.
    return limit < 0 || std::fabs(x) <= limit;
}

int FirstRowOverInputLimit(const RefTable& table, int model, std::int32_t typeCode,
                           const QString& inUnit) {
    for (int r = 1; r <= MaxRefPoints; ++r)
        if (table[r].Used && !WithinInputLimit(table[r].X, model, typeCode, inUnit)) return r;
    return 0;
}

RowFinding CheckStoredRows(const RefTable& work, const std::set<int>& rows, int model,
                           std::int32_t typeCode, const QString& inUnit) {
    for (int r : rows) {
        if (r < 1 || r > MaxRefPoints || !work[r].Used) continue;
        const RefPoint& p = work[r];
        if (!ValueMagnitudeAccepted(p.X) || !ValueMagnitudeAccepted(p.Y))
            return {r, RowFault::Exceeded};
        // X values are compared for exact equality. Rows are visited in ascending order, and each
        // row is checked for range, then duplicates, then the limit.
        for (int other = 1; other <= MaxRefPoints; ++other)
            if (other != r && work[other].Used && work[other].X == p.X)
                return {r, RowFault::Duplicate};
        if (!WithinInputLimit(p.X, model, typeCode, inUnit)) return {r, RowFault::OverLimit};
    }
    return {};
}
