/*
 * Reads numbers loosely from text and writes them as list values, axis labels and file items.
 * LeadingNumberWithRadix does the reading. FormatPattern rounds the value's shortest decimal text
 * so the digits shown round as printed. The axis labels pick the first table row whose threshold
 * the value passes, comparing singles. The Print*Item functions frame digits with a sign or blank
 * and a trailing blank; the Exact forms widen the digits until they read back unchanged.
 * RefreshRefLists turns every used slot's table into list rows for Windows().
 */
#include "sensor/model/StringFunction.h"

#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorWindows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Only space, tab and line feed are skipped; a carriage return ends the number.
bool isSkippedBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// The characters of a text with the blanks that a leading number passes over taken out.
std::string withoutBlanks(const QString& text) {
    std::string out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (isSkippedBlank(c)) continue;
        // Any non-ASCII character becomes 0x7f, which is no digit, sign or letter, so it ends the
        // number instead of matching one.
        out.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '\x7f');
    }
    return out;
}

// Accumulates digits from `from` until the first one not valid in the radix. For example, "&H1F"
// gives 1×16+15 = 31 and "&O78" stops at 8, giving 7. With no digits the result is 0.
double radixNumber(const std::string& s, std::size_t from, int radix) {
    double value = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        int digit = -1;
        const char c = s[i];
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || digit >= radix) break;
        value = value * radix + digit;
    }
    return value;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Rounds a plain decimal text "123.4567" half up to `decimals` places; returns the integer digits
// and the decimal digits.
void roundDecimal(const std::string& plain, std::size_t decimals, std::string& whole,
                  std::string& fraction) {
    // Example: "0.285" to 2 decimals has fraction "285", and its third digit '5' rounds up, so
    // "28" becomes "29" and the result is whole "0", fraction "29".
    const std::size_t point = plain.find('.');
    whole = plain.substr(0, point);
    fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
    const bool up = fraction.size() > decimals && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    if (!up) return;
    // The carry runs over the integer and decimal digits together. For example, "9.996" to 2 gives
    // "999", which becomes "000" with a '1' put in front: whole "10", fraction "00".
    std::string digits = whole + fraction;
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9')
        digits[i--] = '0';
    if (i >= 0)
        ++digits[i];
    else
        digits.insert(digits.begin(), '1');
    // With 0 decimals, the fraction comes out empty and every digit is whole.
    whole = digits.substr(0, digits.size() - decimals);
    fraction = digits.substr(digits.size() - decimals);
}

QString suffixed(double value, std::string_view pattern, const char* suffix) {
    return FormatPattern(value, pattern) + QLatin1String(suffix);
}

// One row of an axis-label table: when the value passes the threshold, value × factor (or
// value / factor) plus `add`, written with the pattern and followed by the suffix.
struct AxisRow {
    double threshold;
    double factor;
    bool divide;
    double add;
    const char* pattern;  // nullptr: the label "??.?"
    const char* suffix;
};

QString axisLabel(const AxisRow& row, double v) {
    if (row.pattern == nullptr) return QStringLiteral("??.?");
    const double scaled = row.divide ? v / row.factor : v * row.factor;
    return suffixed(scaled + row.add, row.pattern, row.suffix);
}

// Example: 1500 meets the 999.99 row, and 1500/1000 + 0.001 = 1.501 is written "#.00" as "1.50k".
constexpr double kAdd = 0.001;

// FormatRefAxisLabel: the positive rows, tried from the top while v >= threshold.
constexpr AxisRow kRefAbove[] = {
    {9999900, 1, false, 0, nullptr, ""},         {999990, 1e6, true, kAdd, "#.00", "M"},
    {99999, 1000, true, kAdd, "###", "k"},       {9999.9, 1000, true, kAdd, "##.0", "k"},
    {999.99, 1000, true, kAdd, "#.00", "k"},     {99.999, 1, false, kAdd, "###", ""},
    {9.9999, 1, false, kAdd, "##.0", ""},        {0.99999, 1, false, kAdd, "#.00", ""},
    {0.099999, 1000, false, kAdd, "###", "m"},   {0.0099999, 1000, false, kAdd, "##.0", "m"},
    {9.9999e-4, 1000, false, kAdd, "#.00", "m"}, {9.9999e-5, 1e6, false, kAdd, "###", "u"},
    {9.9999e-6, 1e6, false, kAdd, "##.0", "u"},  {9.9999e-7, 1e6, false, kAdd, "#.00", "u"},
};
// The negative rows, tried while v <= threshold; the "u" rows add where the others subtract.
constexpr AxisRow kRefBelow[] = {
    {-999990, 1, false, 0, nullptr, ""},           {-99999, 1000, true, -kAdd, "###", "k"},
    {-9999.9, 1000, true, -kAdd, "##.0", "k"},     {-999.99, 1000, true, -kAdd, "#.00", "k"},
    {-99.999, 1, false, -kAdd, "###", ""},         {-9.9999, 1, false, -kAdd, "##.0", ""},
    {-0.99999, 1, false, -kAdd, "#.00", ""},       {-0.099999, 1000, false, -kAdd, "###", "m"},
    {-0.0099999, 1000, false, -kAdd, "##.0", "m"}, {-9.9999e-4, 1000, false, -kAdd, "#.00", "m"},
    {-9.9999e-5, 1e6, false, kAdd, "###", "u"},    {-9.9999e-6, 1e6, false, kAdd, "##.0", "u"},
};
// Reached only by values below the last negative row's threshold and above -9.9999e-7, written in
// micro units; its threshold is never read.
constexpr AxisRow kRefLast = {0, 1e6, false, kAdd, "#.00", "u"};

// FormatWaveAxisLabel below a magnitude of 1000: thresholds for positive values; negative values
// use the same rows with the thresholds negated.
constexpr AxisRow kWaveRows[] = {
    {99.999, 1, true, 0, "###.0", ""},          {9.9999, 1, true, 0, "##.00", ""},
    {0.99999, 1, true, 0, "#.000", ""},         {0.099999, 0.001, true, 0, "###.0", "m"},
    {0.0099999, 0.001, true, 0, "##.00", "m"},  {9.9999e-4, 0.001, true, 0, "#.000", "m"},
    {9.9999e-5, 1e-6, true, 0, "###.0", "u"},   {9.9999e-6, 1e-6, true, 0, "##.00", "u"},
    {9.9999e-7, 1e-6, true, 0, "#.000", "u"},   {9.9999e-8, 1e-9, true, 0, "###.0", "n"},
    {9.9999e-9, 1e-9, true, 0, "##.00", "n"},   {9.9999e-10, 1e-9, true, 0, "#.000", "n"},
    {9.9999e-11, 1e-12, true, 0, "###.0", "p"}, {9.9999e-12, 1e-12, true, 0, "##.00", "p"},
    {9.9999e-13, 1e-12, true, 0, "#.000", "p"},
};

// The axis rules compare singles with singles.
bool atLeast(float v, double threshold) {
    // The threshold is rounded to a single too, so a value that rounds to the same single as
    // 9.9999 counts as reaching it.
    return v >= static_cast<float>(threshold);
}
bool atMost(float v, double threshold) {
    return v <= static_cast<float>(threshold);
}

// Example: (true, "2.5") gives "-2.5 " and (false, "2.5") gives " 2.5 ".
QString itemFrame(bool negative, const std::string& digits) {
    return QLatin1Char(negative ? '-' : ' ') + QString::fromLatin1(digits) + QLatin1Char(' ');
}

// printf-style general form with an upper-case exponent of at least two digits. For example, 1e-7
// gives "1E-07".
std::string generalDigits(double magnitude, int significant) {
    std::array<char, 64> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                 std::chars_format::general, significant);
    std::string s(buf.data(), r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// The number a whole text of digits stands for; nothing when it is beyond a double.
std::optional<double> exactNumber(const std::string& digits) {
    double value = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

float ToSingle(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // Clamping before the cast keeps values past the single range from becoming infinities.
    return static_cast<float>(std::clamp(value, -kMax, kMax));
}

double LeadingNumberWithRadix(const QString& text) {
    const std::string s = withoutBlanks(text);
    // Only H and O are known after '&'; any other letter gives 0, and no sign is allowed.
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return radixNumber(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o') return radixNumber(s, 2, 8);
        return 0;
    }
    std::size_t i = 0;
    std::string number;
    // A '+' is dropped because from_chars does not accept one.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') number.push_back('-');
        ++i;
    }
    bool anyDigit = false;
    while (i < s.size() && isDigit(s[i])) {
        number.push_back(s[i++]);
        anyDigit = true;
    }
    if (i < s.size() && s[i] == '.') {
        number.push_back(s[i++]);
        while (i < s.size() && isDigit(s[i])) {
            number.push_back(s[i++]);
            anyDigit = true;
        }
    }
    // A lone sign or point, or no digits at all, gives 0.
    if (!anyDigit) return 0;
    // D is taken as an exponent letter like E. An exponent letter with no digits after it is left
    // off, so "1.5E" reads as 1.5.
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent.push_back(s[j++]);
        const std::size_t firstDigit = j;
        while (j < s.size() && isDigit(s[j]))
            exponent.push_back(s[j++]);
        if (j > firstDigit) number += exponent;
    }
    double value = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    // Out-of-range values, too large or too small for a double, give 0 here; for example, "1E400"
    // reads as 0.
    if (r.ec != std::errc()) return 0;
    return value;
}

// Each '0' in a side sets a minimum digit count, and the length of the fraction pattern sets the
// most decimals. For example, "#.00" writes 0.5 as ".50", with no integer digit because the
// pattern has no whole '0'.
QString FormatPattern(double value, std::string_view pattern) {
    const std::size_t point = pattern.find('.');
    const std::string_view wholePattern = pattern.substr(0, point);
    const std::string_view fractionPattern =
        point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
    std::size_t minWhole = 0;
    for (char c : wholePattern)
        if (c == '0') ++minWhole;
    std::size_t minFraction = 0;
    for (char c : fractionPattern)
        if (c == '0') ++minFraction;
    const std::size_t maxFraction = fractionPattern.size();

    // The shortest text that reads back as the value, so that 0.285 rounds as the decimal it shows.
    std::array<char, 1100> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                 std::chars_format::fixed);
    std::string whole;
    std::string fraction;
    roundDecimal(std::string(buf.data(), r.ptr), maxFraction, whole, fraction);

    // Trailing zeros go only down to the pattern's required decimals: "0.0#####" writes 3 as
    // "3.0".
    while (fraction.size() > minFraction && fraction.back() == '0')
        fraction.pop_back();
    const std::size_t firstSignificant = whole.find_first_not_of('0');
    whole = firstSignificant == std::string::npos ? std::string() : whole.substr(firstSignificant);
    if (whole.size() < minWhole) whole.insert(0, minWhole - whole.size(), '0');

    // A value that rounds to all zeros loses its sign: -0.0004 with "0.00" gives "0.00".
    const bool shownNonZero = (whole + fraction).find_first_not_of('0') != std::string::npos;
    std::string out = value < 0 && shownNonZero ? "-" : "";
    out += whole;
    if (!fraction.empty()) out += "." + fraction;
    return QString::fromLatin1(out);
}

QString GeneralNumberText(double value, int significant) {
    // Zero of either sign gives "0".
    if (value == 0) return QStringLiteral("0");
    const std::string digits = generalDigits(std::fabs(value), significant);
    return QString::fromLatin1(value < 0 ? "-" + digits : digits);
}

QString FormatInputValue(const QString& text) {
    // Example: "2" gives "2.0", and "0.1234567" gives "0.123457".
    return FormatPattern(LeadingNumberWithRadix(text), "0.0#####");
}

QString FormatOutputValue(const QString& text) {
    return FormatPattern(LeadingNumberWithRadix(text), "0.0#####");
}

QString FormatRefAxisLabel(const QString& text) {
    const float v = ToSingle(LeadingNumberWithRadix(text));
    for (const AxisRow& row : kRefAbove)
        if (atLeast(v, row.threshold)) return axisLabel(row, v);
    // Values from -9.9999e-7 up to the smallest positive row, zero included, are labelled "0.00".
    if (atLeast(v, -9.9999e-7)) return QStringLiteral("0.00");
    for (const AxisRow& row : kRefBelow)
        if (atMost(v, row.threshold)) return axisLabel(row, v);
    return axisLabel(kRefLast, v);
}

// Magnitudes over a million are labelled in M and over a thousand in k, with three decimals; 2500
// gives "2.500k". Smaller values divide by their row's factor, so 0.05 gives "50.00m". Below
// 9.9999e-13 in magnitude the label is "0.000".
QString FormatWaveAxisLabel(const QString& text) {
    const float v = ToSingle(LeadingNumberWithRadix(text));
    const float magnitude = std::fabs(v);
    if (magnitude > 1000000.0f) return suffixed(v / 1000000.0, "###.000", "M");
    if (magnitude > 1000.0f) return suffixed(static_cast<float>(v / 1000.0), "###.000", "k");
    for (const AxisRow& row : kWaveRows)
        if (atLeast(v, row.threshold)) return axisLabel(row, v);
    // Negative values try the same rows against the negated thresholds, so their labels keep the
    // minus sign.
    for (const AxisRow& row : kWaveRows)
        if (atMost(v, -row.threshold)) return axisLabel(row, v);
    return QStringLiteral("0.000");
}

QString PrintWholeItem(std::int64_t value) {
    const std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    return itemFrame(value < 0, std::to_string(magnitude));
}

QString PrintSingleItem(float value) {
    // Zero of either sign is written " 0 ".
    if (value == 0) return itemFrame(false, "0");
    return itemFrame(value < 0, generalDigits(std::fabs(value), 7));
}

QString PrintDoubleItem(double value) {
    if (value == 0) return itemFrame(false, "0");
    return itemFrame(value < 0, generalDigits(std::fabs(value), 15));
}

QString PrintExactSingleItem(float value) {
    if (value == 0) return itemFrame(false, "0");
    const float magnitude = std::fabs(value);
    // Read back as the project file's reader does: a double within the single range, then a
    // single. Near the largest single even 9 rounded digits overshoot it; 17 digits of the value
    // as a double always read back.
    std::string digits;
    // If no width reads back, digits keep the 17-digit form from the last pass.
    for (int significant : {7, 8, 9, 17}) {
        digits = generalDigits(magnitude, significant);
        const std::optional<double> back = exactNumber(digits);
        if (back && *back <= std::numeric_limits<float>::max() &&
            static_cast<float>(*back) == magnitude)
            break;
    }
    return itemFrame(value < 0, digits);
}

QString PrintExactDoubleItem(double value) {
    if (value == 0) return itemFrame(false, "0");
    const double magnitude = std::fabs(value);
    std::string digits;
    // 17 significant digits always read a double back exactly, so the loop ends by then at the
    // latest.
    for (int significant = 15; significant <= 17; ++significant) {
        digits = generalDigits(magnitude, significant);
        // An unreadable text gives nothing, which compares unequal, so the next width is tried.
        if (exactNumber(digits) == magnitude) break;
    }
    return itemFrame(value < 0, digits);
}

// Standard-sensor projects get an empty list. g_CurrentLang 0 picks the Chinese texts and any
// other value the English ones.
void RefreshRefLists() {
    const bool english = g_CurrentLang != 0;
    const QString line = english ? QStringLiteral("Line") : QStringLiteral("线性");
    const QString least = english ? QStringLiteral("Least") : QStringLiteral("最小二乘");
    const QString yes = english ? QStringLiteral("Yes") : QStringLiteral("是");
    const QString no = english ? QStringLiteral("No") : QStringLiteral("否");
    for (int slot = 0; slot < MaxProjects; ++slot) {
        if (!g_ProjectUsed[slot]) continue;
        std::vector<RefListRow> rows;
        if (!g_SensorProj[slot].StdSensor) {
            const RefTable& table = g_RefPoints[slot];
            for (int r = 1; r <= MaxRefPoints; ++r) {
                const RefPoint& p = table[r];
                if (!p.Used) continue;
                RefListRow row;
                row.Number = QString::number(r);
                // Each value goes through its 15-digit text, so the list shows at most six
                // decimals of it.
                row.Input = FormatInputValue(GeneralNumberText(p.X, 15));
                row.Output = FormatOutputValue(GeneralNumberText(p.Y, 15));
                // Only segment points name an algorithm; any algorithm other than AlgorithmLine
                // shows as the least-squares text.
                if (p.SegmentPoint) row.Algorithm = p.Algorithm != AlgorithmLine ? least : line;
                row.Segment = p.SegmentPoint ? yes : no;
                rows.push_back(row);
                // Each addition deselects the list's first row, so it keeps a selection only
                // while it is the only row.
                rows.front().Selected = false;
                // The selection flags are indexed by row number alone, so every open project's
                // list marks the same row numbers.
                if (g_RefSelected[r]) rows.back().Selected = true;
            }
        }
        // Every used slot is filled, even with no rows, which empties its list.
        Windows().FillRefList(slot, rows);
    }
}
