/*
 * Holds the fixed lists behind the sensor property dialog: the type names per instrument model,
 * the input units and sub-types per type, the alpha curves, the default output units and the name
 * rules. The position tables map a stored project back into these lists, so their numbers must
 * follow the order of SensorTypeList, InputUnitsOf and SubTypesOf. CheckSensorProperty checks the
 * choice in a fixed order and returns the first fault.
 */
#include "sensor/windows/SensorTypeTables.h"

#include "sensor/model/StringFunction.h"

#include <algorithm>

namespace {

// Each entry is read as UTF-8.
QStringList list(std::initializer_list<const char*> entries) {
    QStringList out;
    for (const char* e : entries)
        out.push_back(QString::fromUtf8(e));
    return out;
}

bool is(const QString& text, const char* name) {
    return text == QLatin1String(name);
}

// Type-list positions of the types the program converts, by TypeCode.
struct TypePosition {
    std::int32_t typeCode;
    int position;
};
// The positions index SensorTypeList: 0 is "None", 1 "DCV", 2 "DCI", 3 "2WR", 4 "4WR", 5
// "Frequency" and 6 "TC".
constexpr TypePosition kTypePositions[] = {
    {SensorDCV, 1}, {SensorDCI, 2},       {Sensor2WR, 3},
    {Sensor4WR, 4}, {SensorFrequency, 5}, {SensorThermocouple, 6},
};
constexpr int kTcPosition = 6;
// These are "TC", "RTD" and "THERM", which a QT7768 list holds at positions 6 to 8.
constexpr int kStdPositions[] = {6, 7, 8};  // by StdSensorKind

struct UnitPosition {
    const char* unit;
    int position;
};
// Each position is the unit's place in the InputUnitsOf list of its type. Example: "mA" is 1 in
// {"A", "mA", "uA"}, and "K" is 2 in {"C", "F", "K"}.
constexpr UnitPosition kInputUnitPositions[] = {
    {"V", 0},    {"A", 0},   {"ohm", 0}, {"Hz", 0}, {"C", 0},   {"mV", 1}, {"mA", 1},
    {"kohm", 1}, {"mHz", 1}, {"F", 1},   {"uA", 2}, {"kHz", 2}, {"K", 2},  {"MHz", 3},
};

// These follow the order of the THERM sub-types, so 2200 is "2.2K" at 0 and 30000 is "30K" at 4.
constexpr int kThermistorOhms[] = {2200, 3000, 5000, 10000, 30000};

}  // namespace

QStringList SensorTypeList(int model) {
    QStringList types = list({"None", "DCV", "DCI", "2WR", "4WR", "Frequency"});
    // Other models list only the six non-thermocouple entries. A QT7758 adds "TC", and a QT7768
    // adds "TC", "RTD" and "THERM".
    if (model == ModelQT7758 || model == ModelQT7768) types.push_back(QStringLiteral("TC"));
    if (model == ModelQT7768) types << QStringLiteral("RTD") << QStringLiteral("THERM");
    return types;
}

QStringList InputUnitsOf(const QString& type, int model) {
    if (is(type, "DCV")) return list({"V", "mV"});
    if (is(type, "DCI"))
        return model == ModelQT7758 || model == ModelQT7768 ? list({"A", "mA", "uA"})
                                                            : list({"A", "mA"});
    if (is(type, "2WR") || is(type, "4WR")) return list({"ohm", "kohm"});
    if (is(type, "Frequency")) return list({"Hz", "mHz", "kHz", "MHz"});
    // On a QT7758, "TC" is measured as a voltage; on other models it is read as a temperature.
    if (is(type, "TC")) return model == ModelQT7758 ? list({"V", "mV"}) : list({"C", "F", "K"});
    if (is(type, "RTD") || is(type, "THERM")) return list({"C", "F", "K"});
    // "None" and any unknown type give {"None"}, which Done reports as an unsupported type.
    return list({"None"});
}

QStringList SubTypesOf(const QString& type, int model) {
    // Types without sub-types, including "TC" on a QT7758, give an empty list.
    if (is(type, "TC") && model != ModelQT7758)
        return list({"B", "E", "J", "K", "N", "R", "S", "T"});
    if (is(type, "RTD")) return list({"RTD-2WR", "RTD-4WR"});
    if (is(type, "THERM")) return list({"2.2K", "3K", "5K", "10K", "30K"});
    return {};
}

bool IsStandardSensorType(const QString& type, int model) {
    return (is(type, "TC") && model != ModelQT7758) || is(type, "RTD") || is(type, "THERM");
}

const QStringList& RtdAlphaCurves() {
    static const QStringList curves = list({"Pt385", "Pt389", "Pt391", "Pt392"});
    return curves;
}

const QStringList& DefaultOutputUnits() {
    static const QStringList units = list({"None", "g", "kg", "m", "km", "N", "Pa", "kPa", "J",
                                           "kJ", "W", "kW", "lm", "lx", "cd", "Bq", "Gy"});
    return units;
}

int TypePositionOf(const SensorProj& p, int model) {
    int position = -1;
    if (p.StdSensor) {
        // Only the QT7768 converts standard sensors itself.
        if (p.StdKind <= StdKindTherm && model == ModelQT7768) position = kStdPositions[p.StdKind];
    } else {
        for (const TypePosition& entry : kTypePositions)
            if (entry.typeCode == p.TypeCode) position = entry.position;
        // On a QT7768 "TC" means the meter's own thermocouple conversion: a project that converts
        // a thermocouple through its own reference table cannot be shown there without turning
        // into a standard sensor on the next Done.
        if (position == kTcPosition && model == ModelQT7768) position = -1;
    }
    // A position past the model's list becomes -1. Example: "TC" at 6 on a model whose list holds
    // six entries.
    return position < SensorTypeList(model).size() ? position : -1;
}

int InputUnitPosition(const QString& inUnit) {
    for (const UnitPosition& entry : kInputUnitPositions)
        if (inUnit == QLatin1String(entry.unit)) return entry.position;
    // An unknown unit falls back to position 0.
    return 0;
}

int ThermistorPosition(int ohms) {
    for (int i = 0; i < static_cast<int>(std::size(kThermistorOhms)); ++i)
        if (kThermistorOhms[i] == ohms) return i;
    return -1;
}

QString NamePlaceholder(int language) {
    // Language 1 gives the English placeholder; any other value gives the Chinese one.
    return language == 1 ? QStringLiteral("<Input sensor name here>")
                         : QStringLiteral("<在此输入传感器名称>");
}

bool IsNamePlaceholder(const QString& text) {
    // Both languages' placeholders count, so a name stored under the other language is still
    // treated as empty.
    return text == NamePlaceholder(0) || text == NamePlaceholder(1);
}

bool IsNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    // Only ASCII letters, digits and the underscore pass; accented letters and other scripts do
    // not.
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           u == u'_';
}

bool HoldsOnlyNameCharacters(QStringView name) {
    // An empty text passes, because all_of holds on an empty range.
    return std::all_of(name.cbegin(), name.cend(), IsNameCharacter);
}

QString NameCharactersText() {
    return LangText("Sensor name can only hold letters, digits and \"_\"! ",
                    "传感器名称只能由字母、数字和“_”组成! ");
}

PropertyFault CheckSensorProperty(const PropertyChoice& c) {
    // The checks run in this order, and the first that fails is returned. Example: an empty name
    // with type "None" reports NameMissing.
    if (c.name.isEmpty() || IsNamePlaceholder(c.name)) return PropertyFault::NameMissing;
    if (c.name.size() > MaxSensorNameLength) return PropertyFault::NameTooLong;
    if (!HoldsOnlyNameCharacters(c.name)) return PropertyFault::NameCharacter;
    if (c.typePosition == 0) return PropertyFault::TypeNone;
    if (c.optUser && c.typedUnit.isEmpty()) return PropertyFault::UnitMissing;
    // The typed unit's length is checked whichever output-unit option is chosen.
    if (c.typedUnit.size() > MaxTypedUnitLength) return PropertyFault::UnitTooLong;
    if (is(c.inputUnit, "None")) return PropertyFault::InputUnitNone;
    if (c.r0Enabled) {
        if (c.r0Text.isEmpty()) return PropertyFault::R0Empty;
        // Only the leading number of the R0 text is used, then compared against MinRtdR0 and
        // MaxRtdR0 inclusive.
        const double r0 = LeadingNumberWithRadix(c.r0Text);
        if (r0 < MinRtdR0 || r0 > MaxRtdR0) return PropertyFault::R0OutOfRange;
    }
    return PropertyFault::None;
}
