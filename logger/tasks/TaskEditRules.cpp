/*
 * Holds the editor's rules that need no widgets: the functions a scanner channel offers, the
 * ranges, resolutions, units and limit bounds of each function keyword, and the reading and
 * writing of typed numbers. A lookup by a keyword it does not know returns nothing and leaves the
 * choice to the caller. Typed text passes through WithoutBlanks and LeadingDecimal into
 * ReadLimitNumber, and NumberText writes numbers back with a chosen count of significant digits.
 * CheckLimits joins these with ApplyUnitPrefix to check an up and a down limit, returning
 * normalised texts, base values, messages and where focus goes.
 */
#include "logger/tasks/TaskEditRules.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The last four channels of the scanner card measure current, the first twelve the rest.
constexpr int FirstCurrentChannel = 13;

// keywords holds one or two function keywords sharing the row, the second null when unused;
// family0 and family1 are the ranges of range set 0 and 1.
struct RangeRow {
    const char* keywords[2];
    QStringList family0;
    QStringList family1;
    int selected;
    // False on the rows without ranges, whose choice then lists only AUTO.
    bool enabled;
};

const std::vector<RangeRow>& RangeRows() {
    static const std::vector<RangeRow> rows = {
        {{"DCV", nullptr},
         {"200mV", "2V", "20V", "200V", "1000V"},
         {"400mV", "4V", "40V", "400V", "1000V"},
         3,
         true},
        {{"ACV", nullptr},
         {"200mV", "2V", "20V", "200V", "750V"},
         {"200mV", "2V", "20V", "200V", "750V"},
         3,
         true},
        {{"DCI", nullptr},
         {"2mA", "20mA", "200mA", "1A", "10A"},
         {"2mA", "20mA", "200mA", "1A", "10A"},
         2,
         true},
        {{"ACI", nullptr}, {"20mA", "200mA", "1A", "10A"}, {"20mA", "200mA", "1A", "10A"}, 1, true},
        {{"2WR", "4WR"},
         {"200ohm", "2Kohm", "20Kohm", "200Kohm", "1Mohm", "10Mohm", "100Mohm"},
         {"400ohm", "4Kohm", "40Kohm", "400Kohm", "4Mohm", "100Mohm"},
         0,
         true},
        {{"CAP", nullptr},
         {"2nF", "20nF", "200nF", "2uF", "20uF", "200uF"},
         {"4nF", "40nF", "400nF", "4uF", "40uF", "200uF"},
         0,
         true},
        {{"FREQ", "PERIOD"},
         {"200mV", "2V", "20V", "200V", "750V"},
         {"200mV", "2V", "20V", "200V", "750V"},
         3,
         true},
        {{"DIODE", "CONTI"}, {}, {}, 0, false},
        {{"SENSOR", nullptr}, {}, {}, 0, false},
    };
    return rows;
}

// Range set 1 gives the three-quarter digit counts for the DCV group and 3 1/2 to 5 1/2 for DCI;
// ACV and ACI give 3 1/2 to 5 1/2 in both sets; FREQ, PERIOD, CONTI and unknown keywords get an
// empty list.
QStringList Resolutions(const QString& keyword, int family) {
    const QStringList digits4{"4 1/2", "5 1/2", "6 1/2"};
    const QStringList digits3{"3 1/2", "4 1/2", "5 1/2"};
    const QStringList digits34{"3 3/4", "4 3/4", "5 3/4"};
    if (keyword == QLatin1String("DCI")) return family == 1 ? digits3 : digits4;
    if (keyword == QLatin1String("ACV") || keyword == QLatin1String("ACI")) return digits3;
    for (const char* k : {"DCV", "2WR", "4WR", "CAP", "DIODE", "SENSOR"})
        if (keyword == QLatin1String(k)) return family == 1 ? digits34 : digits4;
    return {};
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The longest leading decimal number of a text without blanks: sign, digits with at most one
// point, an exponent only when digits follow it.
std::string LeadingDecimal(const QString& s) {
    // For example "-12.5e3V" gives "-12.5e3", ".5" gives ".5" and "3..4" gives "3.".
    qsizetype i = 0;
    std::string out;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        out += static_cast<char>(s[i++].unicode());
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            digits = true;
        } else if (s[i] == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
        out += static_cast<char>(s[i].unicode());
    }
    // A sign or point alone is no number: "-" or "." gives an empty text, which ReadLimitNumber
    // reads as 0.
    if (!digits) return {};
    // The exponent is added only with its digits, so "1.2e" and "1e+" stop before the e.
    if (i < s.size() && (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e'))) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            exponent += static_cast<char>(s[j++].unicode());
        bool expDigits = false;
        for (; j < s.size() && IsDigit(s[j]); ++j) {
            exponent += static_cast<char>(s[j].unicode());
            expDigits = true;
        }
        if (expDigits) out += exponent;
    }
    return out;
}

// Only space, tab, line feed and carriage return are removed, so "1 000" reads as 1000.
QString WithoutBlanks(const QString& text) {
    QString s;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            s += c;
    return s;
}

// The value of the number at the start of a text, as the sample-count box reads it: blanks
// ignored, a decimal number or a "&H" / "&O" number; 0 without one; nothing when too large.
std::optional<double> CountValue(const QString& typed) {
    const QString s = WithoutBlanks(typed);
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) ||
        s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const bool hex = s[1].toUpper() == QLatin1Char('H');
        std::uint64_t value = 0;
        for (qsizetype i = 2; i < s.size(); ++i) {
            const int digit = hex ? QString(s[i]).toInt(nullptr, 16) : s[i].digitValue();
            const bool valid = hex ? (IsDigit(s[i]) || QString("abcdefABCDEF").contains(s[i]))
                                   : (s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('7'));
            // The first character outside the base ends the number unused: "&H1FZ" gives 31 and
            // "&O19" gives 1.
            if (!valid) break;
            value = value * (hex ? 16 : 8) + static_cast<std::uint64_t>(digit);
            // A value beyond 32 bits counts as too large, and SampleCountText then shows 100.
            if (value > 0xFFFFFFFFu) return std::nullopt;
        }
        return static_cast<double>(value);
    }
    return ReadLimitNumber(s);
}

}  // namespace

// channelPosition counts from 0: positions 12 and up, channels 13 and up, offer DCI and ACI; lower
// ones offer DCV, ACV, 2WR, CAP and DIODE.
std::vector<std::int16_t> ChannelFunctions(int channelPosition) {
    if (channelPosition >= FirstCurrentChannel - 1) return {FuncDCI, FuncACI};
    return {FuncDCV, FuncACV, Func2WR, FuncCAP, FuncDIODE};
}

// Here channel counts from 1; the result is the function's place in its group's list, 0 when
// absent. Example: channel 14 with ACI gives 1, channel 3 with 2WR gives 2.
int GetMeasIndexFromCH(std::int16_t channel, std::int16_t function) {
    const std::vector<std::int16_t> functions =
        ChannelFunctions(channel >= FirstCurrentChannel ? FirstCurrentChannel - 1 : 0);
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (functions[i] == function) return static_cast<int>(i);
    return 0;
}

// An unknown keyword gives 0, the same as the function with code 0.
std::int16_t StringToMeasFunc(const QString& keyword) {
    for (std::int16_t code = 0; code < MeasFunctionCount; ++code)
        if (keyword == MeasFunctionName(code)) return code;
    return 0;
}

// Any rangeSet other than 1 takes family 0, and AUTO always comes first. Example: "ACI" in set 0
// gives AUTO, 20mA, 200mA, 1A, 10A with selected 1.
std::optional<RangeChoice> RangeChoiceOf(const QString& keyword, int rangeSet) {
    for (const RangeRow& row : RangeRows()) {
        for (const char* k : row.keywords) {
            if (!k || keyword != QLatin1String(k)) continue;
            RangeChoice choice;
            choice.ranges = QStringList{"AUTO"} + (rangeSet == 1 ? row.family1 : row.family0);
            choice.selected = row.selected;
            choice.enabled = row.enabled;
            // The keyword itself picks the resolutions, so CONTI gets none while DIODE, on the
            // same row, gets some.
            choice.resolutions = Resolutions(keyword, rangeSet == 1 ? 1 : 0);
            return choice;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> LimitUnits(const QString& keyword) {
    static const std::vector<std::pair<QStringList, QStringList>> table = {
        {{"DCV", "ACV"}, {"mV", " V"}},
        {{"DCI", "ACI"}, {"mA", " A"}},
        {{"2WR", "4WR"}, {" ohm", "Kohm", "Mohm"}},
        {{"CAP"}, {"pF", "nF", "uF", "F"}},
        {{"FREQ"}, {"Hz", "kHz", "MHz"}},
        {{"PERIOD"}, {"us", "ms", " s"}},
        {{"CONTI"}, {" ohm"}},
        {{"DIODE"}, {" V"}},
        {{"SENSOR"}, {" "}},
    };
    for (const auto& [keywords, units] : table)
        if (keywords.contains(keyword)) return units;
    return std::nullopt;
}

// Bounds are in base units (volts, amperes, ohms, farads, hertz, seconds), as CAP's 0.00024 for
// 240uF shows; CONTI, DIODE and SENSOR have none.
std::optional<LimitBounds> LimitBoundsOf(const QString& keyword) {
    static const std::vector<std::pair<QString, LimitBounds>> table = {
        {"DCV", {-1200, 1200, {"DCV 限值范围为 -1200V 到 1200V", "DCV Limit is -1200V to 1200V"}}},
        {"DCI", {-12, 12, {"DCI 限值范围为 -12A 到 12A", "DCI Limit is -12A to 12A"}}},
        {"ACV", {0, 900, {"ACV 限值范围为 0 到 900V", "ACV Limit is 0 to 900V"}}},
        {"ACI", {0, 12, {"ACI 限值范围为 0 到 12A", "ACI Limit is 0 to 12A"}}},
        {"2WR", {0, 120000000, {"2WR 限值范围为 0 到 120Mohm", "2WR Limit is 0 to 120Mohm"}}},
        {"4WR", {0, 120000000, {"4WR 限值范围为 0 到 120Mohm", "4WR Limit is 0 to 120Mohm"}}},
        {"CAP", {0, 0.00024, {"CAP 限值范围为 0 到 240uF", "CAP Limit is 0 to 240uF"}}},
        {"FREQ", {0, 1000000, {"FREQ 限值范围为 0 到 1MHz", "FREQ Limit is 0 to 1MHz"}}},
        {"PERIOD",
         {0.000001, 10000000000.0, {"PERIOD 限值必须大于 1us", "PERIOD Limit is larger than 1us"}}},
    };
    for (const auto& [k, bounds] : table)
        if (k == keyword) return bounds;
    return std::nullopt;
}

// Unreadable or too large input shows 100; otherwise the magnitude is capped at 100 and rounded.
// Examples: "-7.6" gives "8", "&H80" gives "100", "abc" gives "0".
QString SampleCountText(const QString& typed) {
    const std::optional<double> value = CountValue(typed);
    const double magnitude = value ? std::fabs(*value) : HUGE_VAL;
    if (magnitude > 100) return QStringLiteral("100");
    return QString::number(static_cast<int>(std::nearbyint(magnitude)));
}

// Text without a leading number reads as 0, not as nothing; only a decimal too large for a double
// gives nothing, while an underflow is kept. Example: "12abc" gives 12.
std::optional<double> ReadLimitNumber(const QString& text) {
    const std::string number = LeadingDecimal(WithoutBlanks(text));
    if (number.empty()) return 0.0;
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

QString NumberText(double value, int precision) {
    if (value == 0) return QStringLiteral("0");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
    const std::string scientific = buffer;
    const std::size_t e = scientific.find('e');
    // Only what is no finite number ("inf", "nan") comes without an exponent.
    if (e == std::string::npos) return QString::fromStdString(scientific);
    const int exponent = std::atoi(scientific.c_str() + e + 1);

    const auto trimmed = [](std::string digits) {
        if (digits.find('.') == std::string::npos) return digits;
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        if (!digits.empty() && digits.back() == '.') digits.pop_back();
        return digits;
    };
    if (exponent >= -4 && exponent < precision) {
        // precision - 1 - exponent decimals keep precision digits in all: 1234.5 has exponent 3,
        // so "1234.500" trims to "1234.5".
        std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, precision - 1 - exponent), value);
        return QString::fromStdString(trimmed(buffer));
    }
    std::snprintf(buffer, sizeof buffer, "%sE%c%02d", trimmed(scientific.substr(0, e)).c_str(),
                  exponent < 0 ? '-' : '+', std::abs(exponent));
    return QString::fromLatin1(buffer);
}

QString LimitDisplayText(float value) {
    QString text = NumberText(value, 7);
    if (value != 0 && std::fabs(value) < 1) text.replace(QLatin1String("0."), QLatin1String("."));
    return value >= 0 ? QLatin1Char(' ') + text : text;
}

// Ctrl and Meta chords are shortcuts, not typing; otherwise only one printable character counts.
bool IsTypedCharacter(const QString& text, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    return text.size() == 1 && text[0].isPrint();
}

// Backspace and Enter always pass; digits and minus pass anywhere, a point only while the box has
// none, and any other key, "+" and "e" included, is refused.
bool AcceptLimitKey(QChar key, const QString& boxText) {
    if (key == QChar(8) || key == QChar(13)) return true;
    if (!QStringLiteral("-1234567890.").contains(key)) return false;
    return key != QLatin1Char('.') || !boxText.contains(QLatin1Char('.'));
}

LimitCheckResult CheckLimits(const LimitInput& up, const LimitInput& dn, double limitMin,
                             double limitMax, const Bilingual& rangeMessage) {
    // Only switched-on limits are checked, up before down. A limit unreadable, too big for a float
    // or refused by ApplyUnitPrefix ends at once with "overflow" and text 0.0000, leaving down
    // unchecked after an up failure. Out-of-bounds values add rangeMessage and move focus, down
    // winning.
    LimitCheckResult r;
    r.upText = up.text;
    r.dnText = dn.text;

    // One limit through the narrowing, the normalised text and the bounds; false on a value that
    // cannot be read or scaled, which ends the check.
    const auto check = [&](const LimitInput& in, QString& text, float& base,
                           const Bilingual& narrowed, LimitCheckResult::Focus focus) {
        const std::optional<double> d = ReadLimitNumber(in.text);
        const float s = d ? static_cast<float>(*d) : 0.0f;
        // A value beyond the single range has no text that reads back: it cannot be stored.
        if (!d || !std::isfinite(s)) return false;
        // Float's 7-digit text against the double's 15-digit text: "123456789" gives
        // "1.234568E+08" against "123456789", so it is reported as narrowed but still goes on.
        if (NumberText(s, 7) != NumberText(*d, 15)) {
            r.messages.push_back(narrowed);
            r.ok = false;
        }
        text = NumberText(s, 7);
        // The shown text is read back, so the bound check sees the value the box will hold.
        const std::optional<float> scaled =
            ApplyUnitPrefix(static_cast<float>(ReadLimitNumber(text).value_or(0)), in.unit);
        if (!scaled) return false;
        base = *scaled;
        if (base > limitMax || base < limitMin) {
            r.messages.push_back(rangeMessage);
            r.focus = focus;
            r.ok = false;
        }
        return true;
    };
    const auto conversionFailure = [&](QString& text) {
        r.messages.push_back({QStringLiteral("溢出"), QStringLiteral("overflow")});
        text = QStringLiteral("0.0000");
        r.ok = false;
        return r;
    };

    if (up.on &&
        !check(up, r.upText, r.up,
               {QStringLiteral("上限值溢出！ "), QStringLiteral("Up limited value Overflow! ")},
               LimitCheckResult::Focus::Up))
        return conversionFailure(r.upText);
    if (dn.on &&
        !check(dn, r.dnText, r.dn,
               {QStringLiteral("下限值溢出！ "), QStringLiteral("Down limited value Overflow! ")},
               LimitCheckResult::Focus::Down))
        return conversionFailure(r.dnText);
    if (up.on && dn.on && r.up <= r.dn) {
        r.messages.push_back({QStringLiteral("上限值必须大于下限值"),
                              QStringLiteral("Up Value must larger than Dn Value")});
        r.ok = false;
    }
    return r;
}
