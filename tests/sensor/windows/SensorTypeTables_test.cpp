/*
 * Tests the sensor type tables on their own, with no widgets. It checks the type, unit and
 * sub-type lists that each instrument model offers. It checks where a stored project's type falls
 * in those lists, and how stored units and thermistor resistances map to list positions. It also
 * checks the order in which CheckSensorProperty reports the first fault of a dialog choice. The
 * table tests loop over arrays of expected cases under SCOPED_TRACE, so a failure names its case.
 */
#include "sensor/windows/SensorTypeTables.h"

#include <gtest/gtest.h>

namespace {

// Joining with commas lets a whole list be compared as one string; an empty list gives an empty
// string.
QString joined(const QStringList& l) {
    return l.join(QLatin1Char(','));
}

// One row per instrument model, holding each expected list already comma-joined; an empty
// tcSubTypes means TC offers no sub-types.
struct ModelLists {
    int model;
    const char* types;
    const char* dciUnits;
    const char* tcUnits;
    const char* tcSubTypes;
};

TEST(SensorTypeTables, ListsFollowTheInstrumentModel) {
    // On QT7758 TC takes voltage units and has no sub-types, while the other two models give it
    // temperature units and thermocouple letters.
    const ModelLists cases[] = {
        {ModelOther, "None,DCV,DCI,2WR,4WR,Frequency", "A,mA", "C,F,K", "B,E,J,K,N,R,S,T"},
        {ModelQT7758, "None,DCV,DCI,2WR,4WR,Frequency,TC", "A,mA,uA", "V,mV", ""},
        {ModelQT7768, "None,DCV,DCI,2WR,4WR,Frequency,TC,RTD,THERM", "A,mA,uA", "C,F,K",
         "B,E,J,K,N,R,S,T"},
    };
    for (const ModelLists& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(joined(SensorTypeList(c.model)), QString::fromUtf8(c.types));
        EXPECT_EQ(joined(InputUnitsOf(QStringLiteral("DCI"), c.model)),
                  QString::fromUtf8(c.dciUnits));
        EXPECT_EQ(joined(InputUnitsOf(QStringLiteral("TC"), c.model)),
                  QString::fromUtf8(c.tcUnits));
        EXPECT_EQ(joined(SubTypesOf(QStringLiteral("TC"), c.model)),
                  QString::fromUtf8(c.tcSubTypes));
        // TC counts as a standard sensor on every model but QT7758, the one row above whose TC has
        // no sub-types.
        EXPECT_EQ(IsStandardSensorType(QStringLiteral("TC"), c.model), c.model != ModelQT7758);
    }
    EXPECT_EQ(joined(InputUnitsOf(QStringLiteral("None"), ModelQT7768)), QStringLiteral("None"));
    EXPECT_EQ(joined(InputUnitsOf(QStringLiteral("Frequency"), ModelOther)),
              QStringLiteral("Hz,mHz,kHz,MHz"));
    EXPECT_EQ(joined(SubTypesOf(QStringLiteral("THERM"), ModelQT7768)),
              QStringLiteral("2.2K,3K,5K,10K,30K"));
    EXPECT_TRUE(SubTypesOf(QStringLiteral("DCV"), ModelQT7768).isEmpty());
    // Seventeen default output units, so the last one sits at index 16.
    EXPECT_EQ(DefaultOutputUnits().size(), 17);
    EXPECT_EQ(DefaultOutputUnits().at(16), QStringLiteral("Gy"));
}

struct StoredCase {
    const char* what;
    std::int32_t typeCode;
    bool std;
    std::uint8_t kind;
    int other, qt7758, qt7768;  // expected positions, -1 refused
};

TEST(SensorTypeTables, AStoredProjectFindsItsTypeOnlyWhereTheModelOffersIt) {
    // Positions are indexes into the model's type list: Frequency is 5 in
    // "None,DCV,DCI,2WR,4WR,Frequency". A standard TC is stored with TypeCode SensorDCV and found
    // only on QT7768, while a user-curve TC is found only on QT7758. ACV is found on no model.
    const StoredCase cases[] = {
        {"DCV", SensorDCV, false, 0, 1, 1, 1},
        {"Frequency", SensorFrequency, false, 0, 5, 5, 5},
        {"ACV has no entry", SensorACV, false, 0, -1, -1, -1},
        {"user-curve TC", SensorThermocouple, false, 0, -1, 6, -1},
        {"standard TC", SensorDCV, true, StdKindTC, -1, -1, 6},
        {"RTD", Sensor4WR, true, StdKindRTD, -1, -1, 7},
        {"thermistor", Sensor2WR, true, StdKindTherm, -1, -1, 8},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        SensorProj p;
        p.TypeCode = c.typeCode;
        p.StdSensor = c.std;
        p.StdKind = c.kind;
        EXPECT_EQ(TypePositionOf(p, ModelOther), c.other);
        EXPECT_EQ(TypePositionOf(p, ModelQT7758), c.qt7758);
        EXPECT_EQ(TypePositionOf(p, ModelQT7768), c.qt7768);
    }
}

TEST(SensorTypeTables, StoredUnitsAndResistancesMapToPositions) {
    // "K" maps to 2, the same as "uA", and a unit no list knows falls to 0.
    const std::pair<const char*, int> units[] = {{"V", 0},   {"kohm", 1}, {"uA", 2},
                                                 {"MHz", 3}, {"K", 2},    {"furlong", 0}};
    for (const auto& [unit, position] : units)
        EXPECT_EQ(InputUnitPosition(QString::fromUtf8(unit)), position) << unit;
    // 10000 ohm is index 3 of "2.2K,3K,5K,10K,30K"; 4000 matches no listed value and gives -1.
    EXPECT_EQ(ThermistorPosition(10000), 3);
    EXPECT_EQ(ThermistorPosition(4000), -1);
}

TEST(SensorTypeTables, DoneChecksInOrder) {
    // A choice that passes every check; each case below changes one field of a copy and expects
    // that field's fault.
    PropertyChoice good;
    good.name = QStringLiteral("Probe_123");
    good.typePosition = 7;
    good.inputUnit = QStringLiteral("C");
    good.r0Enabled = true;
    good.r0Text = QStringLiteral(" 100");
    EXPECT_EQ(CheckSensorProperty(good), PropertyFault::None);

    const auto with = [&](auto change) {
        PropertyChoice c = good;
        change(c);
        return CheckSensorProperty(c);
    };
    // The placeholder text counts as no name, the same as an empty one.
    EXPECT_EQ(with([](auto& c) { c.name = NamePlaceholder(0); }), PropertyFault::NameMissing);
    EXPECT_EQ(with([](auto& c) { c.name.clear(); }), PropertyFault::NameMissing);
    // "Probe_123" has nine characters and passes; one more character makes it too long.
    EXPECT_EQ(with([](auto& c) { c.name = QStringLiteral("Probe_1234"); }),
              PropertyFault::NameTooLong);
    EXPECT_EQ(with([](auto& c) { c.typePosition = 0; }), PropertyFault::TypeNone);
    EXPECT_EQ(with([](auto& c) { c.optUser = true; }), PropertyFault::UnitMissing);
    // A typed unit of three characters is refused as too long.
    EXPECT_EQ(with([](auto& c) { c.typedUnit = QStringLiteral("abc"); }),
              PropertyFault::UnitTooLong);
    EXPECT_EQ(with([](auto& c) { c.inputUnit = QStringLiteral("None"); }),
              PropertyFault::InputUnitNone);
    EXPECT_EQ(with([](auto& c) { c.r0Text.clear(); }), PropertyFault::R0Empty);
    // The bounds are inclusive, 49 to 2100; text that is not a number is reported as out of range,
    // not as empty.
    const std::pair<const char*, PropertyFault> r0s[] = {
        {"49", PropertyFault::None},           {"2100", PropertyFault::None},
        {"48.9", PropertyFault::R0OutOfRange}, {"2100.5", PropertyFault::R0OutOfRange},
        {"ohm", PropertyFault::R0OutOfRange},
    };
    for (const auto& [text, fault] : r0s)
        EXPECT_EQ(with([text = text](auto& c) { c.r0Text = QString::fromUtf8(text); }), fault)
            << text;
    // With R0 disabled, neither R0 check applies, so even empty text passes.
    EXPECT_EQ(with([](auto& c) {
                  c.r0Enabled = false;
                  c.r0Text.clear();
              }),
              PropertyFault::None);
}

}  // namespace
