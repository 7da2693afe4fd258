#pragma once

#include "sensor/model/CodeModule.h"

#include <QString>
#include <QStringList>

// What the sensor property dialog offers on each instrument model (InstrumentModelCode), how a
// stored project maps back onto its lists, and the checks of its Done button. No widgets here.

// The type list: "None", "DCV", "DCI", "2WR", "4WR", "Frequency", then "TC" on a QT7758 or QT7768,
// then "RTD" and "THERM" on a QT7768.
QStringList SensorTypeList(int model);
// The input units of a type; "None" for any text that names no type.
QStringList InputUnitsOf(const QString& type, int model);
// The sub-types of a type: thermocouple letters, RTD wirings or thermistor resistances; empty for
// the types the program converts itself.
QStringList SubTypesOf(const QString& type, int model);
// True for the types the instrument converts itself (the output unit is then not chosen).
bool IsStandardSensorType(const QString& type, int model);
const QStringList& RtdAlphaCurves();
// DefaultOutputUnits: "None" then the 16 units.
const QStringList& DefaultOutputUnits();

// The type-list position that shows a stored project on a model, -1 when the model's list cannot
// show it (the dialog then refuses to edit the project).
int TypePositionOf(const SensorProj& p, int model);
// The input-unit position of a stored unit, 0 for a unit the table does not know.
int InputUnitPosition(const QString& inUnit);
// The sub-type position of a thermistor's resistance, -1 for any other value.
int ThermistorPosition(int ohms);

// The dialog's placeholder name in a language (1 English, otherwise Chinese).
QString NamePlaceholder(int language);
bool IsNamePlaceholder(const QString& text);
// The characters a sensor name may hold: the ten digits, the Latin letters and the underscore.
bool IsNameCharacter(QChar c);
// Whether every character of a name is one of those. Names read from files written before the
// rule may hold others, which the meter cannot show.
bool HoldsOnlyNameCharacters(QStringView name);
// The message that refuses a name holding another character, in the current language.
QString NameCharactersText();

inline constexpr int MaxSensorNameLength = 9;
inline constexpr int MaxTypedUnitLength = 2;
inline constexpr double MinRtdR0 = 49;
inline constexpr double MaxRtdR0 = 2100;

// The dialog's state as Done checks it.
struct PropertyChoice {
    QString name;
    int typePosition = 0;
    bool optUser = false;
    QString typedUnit;
    QString inputUnit;
    bool r0Enabled = false;
    QString r0Text;
};

// The first check of Done that fails, in Done's order.
enum class PropertyFault {
    None,
    NameMissing,    // empty or the placeholder
    NameTooLong,    // cut to 9
    NameCharacter,  // a character other than a digit, a Latin letter or the underscore
    TypeNone,       // type "None"
    UnitMissing,    // typed unit chosen but empty
    UnitTooLong,    // cut to 2
    InputUnitNone,  // the type has no input unit
    R0Empty,
    R0OutOfRange,  // below 49 ohm or above 2100 ohm
};
PropertyFault CheckSensorProperty(const PropertyChoice& choice);
