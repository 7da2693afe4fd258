/*
 * Checks the core helpers against fixed expectations: key and name lookups, range and resolution
 * naming, unit prefixes, display scaling, limit verdicts, reading text, item-code lookup and the
 * date and time conversions. Several helpers read or write shared globals such as ProjectType,
 * RangeSet, Tasks, BeepOnAlarm, DisplayPrefix, DisplayValue and InstrumentTime. Each test
 * therefore sets the globals it relies on just before the call it checks. The fixture resets that
 * state and pins the default locale, so no result depends on test order or on the machine's
 * regional settings.
 */
#include "logger/core/Function.h"

#include "tests/logger/core/CoreFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

class FunctionTest : public testing::Test {
protected:
    // Without the reset, values left in the shared globals by an earlier test would reach later
    // ones; the C locale fixes the decimal point that ReadingText writes.
    void SetUp() override {
        ResetGlobalState();
        QLocale::setDefault(QLocale::c());
    }
    // ReadingTexts switches the default locale to German, so it is put back here for code outside
    // this suite.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// ChannelKey and GroupKey add the index to 800 and 700 behind their prefixes, so 16 gives CH816
// and 15 gives Gp715.
TEST_F(FunctionTest, KeysAndNames) {
    EXPECT_EQ(ChannelKey(1), "CH801");
    EXPECT_EQ(ChannelKey(0), "CH800");
    EXPECT_EQ(ChannelKey(16), "CH816");
    EXPECT_EQ(GroupKey(0), "Gp700");
    EXPECT_EQ(GroupKey(15), "Gp715");

    EXPECT_EQ(MeasFunctionName(FuncDCV), "DCV");
    EXPECT_EQ(MeasFunctionName(Func2WR), "2WR");
    EXPECT_EQ(MeasFunctionName(FuncSENSOR), "SENSOR");
    // Function 13 and -1 fall outside the name table and give an empty name rather than failing.
    EXPECT_EQ(MeasFunctionName(13), "");
    EXPECT_EQ(MeasFunctionName(-1), "");

    EXPECT_EQ(SampleRateName(0), "1Sa/10min");
    EXPECT_EQ(SampleRateName(8), "833Sa/s");
    EXPECT_EQ(SampleRateName(12), "50kSa/s");
    EXPECT_EQ(SampleRateName(13), "");

    EXPECT_EQ(TaskKindName(KindExt), "EXT_TRIGGER");
    EXPECT_EQ(TaskKindName(4), "");
    EXPECT_EQ(TaskStateName(StateIdle), "Idle");
    EXPECT_EQ(TaskStateName(4), "");

    // Datalog measurement indices 0 to 3 pick DCV, DCI, 2WR and 4WR; any other index, here 4 and
    // -1, falls back to DCV.
    const std::uint8_t functions[] = {FuncDCV, FuncDCI, Func2WR, Func4WR, FuncDCV, FuncDCV};
    const std::int16_t indices[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(DataLogMeasIndexToFunction(indices[i]), functions[i]) << indices[i];
}

// One range index names different ranges by project type and range family. In scan mode index 0 is
// AUTO, so scan family 1 index 1 gives DCV400mV while datalog index 0 gives DCV200mV. FREQ and
// PERIOD take their names from the ACV list, and DIODE and SENSOR are always AUTO. An index past
// its list, function 13 or range set 2 gives an empty name.
TEST_F(FunctionTest, RangeNames) {
    struct Case {
        std::uint8_t projectType;
        std::int16_t rangeSet;
        std::int16_t function;
        std::int16_t range;
        const char* name;
    } const cases[] = {
        {ProjectModeDatalog, 0, FuncDCV, 0, "DCV200mV"},
        {ProjectModeScan, 0, FuncDCV, 0, "AUTO"},
        {ProjectModeDatalog, 1, FuncDCV, 4, "DCV1000V"},
        {ProjectModeScan, 1, FuncDCV, 1, "DCV400mV"},
        {ProjectModeScan, 0, FuncACI, 4, "ACI10A"},
        {ProjectModeScan, 0, FuncACI, 5, ""},
        {ProjectModeScan, 1, FuncCAP, 6, "CAP200uF"},
        {ProjectModeScan, 0, FuncCAP, 1, "CAP2nF"},
        {ProjectModeScan, 0, FuncFREQ, 3, "ACV20V"},
        {ProjectModeScan, 1, FuncPERIOD, 5, "ACV750V"},
        {ProjectModeScan, 0, FuncDCI, 2, "DCI20mA"},
        {ProjectModeDatalog, 0, Func2WR, 6, "Resistance100Mohm"},
        {ProjectModeScan, 0, Func4WR, 2, "Resistance2Kohm"},
        {ProjectModeScan, 0, Func2WR, 8, ""},
        {ProjectModeScan, 0, FuncDIODE, 4, "AUTO"},
        {ProjectModeDatalog, 1, FuncSENSOR, 9, "AUTO"},
        {ProjectModeScan, 0, 13, 0, ""},
        {ProjectModeScan, 2, FuncDCV, 1, ""},
        {ProjectModeScan, 0, FuncDCV, -1, ""},
    };
    for (const Case& c : cases) {
        // RangeName reads both globals instead of taking them as arguments, so they are set before
        // each call.
        ProjectType = c.projectType;
        RangeSet = c.rangeSet;
        EXPECT_EQ(RangeName(c.function, c.range), c.name)
            << int(c.projectType) << " " << c.rangeSet << " " << c.function << " " << c.range;
    }
}

TEST_F(FunctionTest, NamingTheSecondFamilysLastResistanceRangeLeavesTheDatalogSettingsAlone) {
    DataLogConfig.Range = 0;
    RangeSet = 1;
    for (const std::uint8_t type : {ProjectModeScan, ProjectModeDatalog}) {
        ProjectType = type;
        // Scan lists carry a leading AUTO entry, so the same last resistance range sits one
        // position later in scan mode than in datalog mode.
        const std::int16_t position = type == ProjectModeScan ? 7 : 6;
        EXPECT_EQ(RangeName(Func2WR, position), "Resistance100Mohm");
        EXPECT_EQ(RangeName(Func4WR, position), "Resistance100Mohm");
        // Naming a range must not write into the datalog settings.
        EXPECT_EQ(DataLogConfig.Range, 0);
    }
}

// The digit count depends on the range family as well as on the resolution index. FREQ, CONTI,
// RATIO and PERIOD have no resolution name at all. A resolution outside 0 to 2, or range set 2,
// gives an empty name.
TEST_F(FunctionTest, ResolutionNames) {
    struct Case {
        std::int16_t rangeSet;
        std::int16_t resolution;
        std::int16_t function;
        const char* name;
    } const cases[] = {
        {0, 0, FuncDCV, "4 1/2"}, {1, 0, FuncDCV, "3 3/4"},   {0, 2, FuncDCI, "6 1/2"},
        {1, 2, FuncDCI, "5 1/2"}, {0, 0, FuncACV, "3 1/2"},   {1, 1, FuncACI, "4 1/2"},
        {1, 1, FuncCAP, "4 3/4"}, {0, 2, FuncDIODE, "6 1/2"}, {1, 0, FuncSENSOR, "3 3/4"},
        {0, 1, FuncFREQ, ""},     {0, 1, FuncCONTI, ""},      {0, 1, FuncRATIO, ""},
        {0, 1, FuncPERIOD, ""},   {0, 3, FuncDCV, ""},        {0, -1, FuncDCV, ""},
        {2, 0, FuncDCV, ""},
    };
    for (const Case& c : cases) {
        RangeSet = c.rangeSet;
        EXPECT_EQ(ResolutionName(c.resolution, c.function), c.name)
            << c.rangeSet << " " << c.resolution << " " << c.function;
    }
}

// The unit text is trimmed before its first letter is read, so " mV " scales like "mV". Both "k"
// and "K" mean kilo, while "M" means mega and "m" means milli. A unit that is empty or only blanks
// leaves the value unchanged. No value comes back when the scaled result would not fit in a float:
// 1e38 times 1000 exceeds the float maximum of about 3.4e38.
TEST_F(FunctionTest, UnitPrefixesGiveBaseUnits) {
    struct Case {
        float value;
        const char* unit;
        std::optional<float> base;
    } const cases[] = {
        {5, " mV ", 0.005f},
        {5, "MOhm", 5e6f},
        {5, "V", 5},
        {5, "", 5},
        {5, "   ", 5},
        {2, "kHz", 2000},
        {2, "Kohm", 2000},
        {3, "pF", 3e-12f},
        {3, "nF", 3e-9f},
        {3, "uF", 3e-6f},
        {-4, "ms", -0.004f},
        {1e38f, "Kohm", std::nullopt},
        {-1e38f, "M", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<float> base = ApplyUnitPrefix(c.value, QString::fromLatin1(c.unit));
        // Presence must match before the value is dereferenced, so a mismatch stops this case.
        ASSERT_EQ(base.has_value(), c.base.has_value()) << c.value << c.unit;
        if (base) {
            EXPECT_FLOAT_EQ(*base, *c.base) << c.value << c.unit;
        }
    }
}

// ScaleForDisplay writes the prefix index and the scaled value into globals rather than returning
// them. The index belongs to the keyword's own prefix list. DCV 0.5 becomes index 0 and 500, while
// DCV 1 becomes index 1 and 1. CAP 2.2e-5 becomes index 2 and 22.
TEST_F(FunctionTest, LimitsAreShownInTheirBestUnit) {
    struct Case {
        float value;
        const char* keyword;
        int prefix;
        float shown;
    } const cases[] = {
        {0.5f, "DCV", 0, 500},      {1, "DCV", 1, 1},          {-3, "ACI", 0, -3000},
        {2.5e6f, "2WR", 2, 2.5f},   {1500, "FREQ", 1, 1.5f},   {999, "4WR", 0, 999},
        {4.7e-12f, "CAP", 0, 4.7f}, {4.7e-9f, "CAP", 1, 4.7f}, {2.2e-5f, "CAP", 2, 22},
        {2, "CAP", 3, 2},           {5e-4f, "PERIOD", 0, 500}, {0.02f, "PERIOD", 1, 20},
        {3, "PERIOD", 2, 3},
    };
    for (const Case& c : cases) {
        ScaleForDisplay(c.value, QString::fromLatin1(c.keyword));
        EXPECT_EQ(DisplayPrefix, c.prefix) << c.value << c.keyword;
        EXPECT_FLOAT_EQ(DisplayValue, c.shown) << c.value << c.keyword;
    }

    // Functions without limit units leave the last result standing.
    for (const char* keyword : {"DIODE", "CONTI", "RATIO", "SENSOR", "", "dcv"}) {
        // The sentinels 9 and 7 reveal any write. Keyword matching is exact, so "dcv" counts as
        // unknown, just like DIODE or the empty keyword.
        DisplayPrefix = 9;
        DisplayValue = 7;
        ScaleForDisplay(0.5f, QString::fromLatin1(keyword));
        EXPECT_EQ(DisplayPrefix, 9) << keyword;
        EXPECT_EQ(DisplayValue, 7) << keyword;
    }
}

// Params positions 5 and 6 switch the up and down checks, and positions 7 and 8 hold the limits 10
// and 1. Both limits are inclusive, so 10 and 1 pass. A switch value of 2 turns that check off.
// The over-range mark -8888 fails the up check and -7777 fails the down check. With both checks
// off the verdict is empty.
TEST_F(FunctionTest, LimitVerdicts) {
    int beeps = 0;
    // Each alarm verdict calls the installed callback while BeepOnAlarm holds FlagTrue. The
    // callback is removed at the end because it captures this test's local counter.
    SetAlarmBeep([&beeps] { ++beeps; });
    BeepOnAlarm = FlagTrue;
    struct Case {
        std::uint8_t up;
        std::uint8_t dn;
        float reading;
        const char* verdict;
    } const cases[] = {
        {0, 0, 50, ""},      {0, 1, -8888, "PASS"}, {1, 0, -8888, "+OVLD"}, {0, 1, -7777, "-OVLD"},
        {1, 1, 11, "+OVLD"}, {1, 1, 0.5f, "-OVLD"}, {1, 1, 5, "PASS"},      {1, 1, 10, "PASS"},
        {1, 1, 1, "PASS"},   {2, 0, 11, "PASS"},    {0, 2, 0.5f, "PASS"},   {1, 1, -7777, "-OVLD"},
    };
    int alarms = 0;
    for (const Case& c : cases) {
        // Item code 502 addresses this record, so each case rewrites the limits LimitCheck will
        // read.
        Tasks[KindTimer][2].Params = {1, 0, 0, 0, 0, c.up, c.dn, 10, 1};
        EXPECT_EQ(LimitCheck(c.reading, 502), c.verdict) << int(c.up) << int(c.dn) << c.reading;
        // Every OVLD verdict should have sounded one beep, so the expected count grows with them.
        if (QString::fromLatin1(c.verdict).endsWith(QLatin1String("OVLD"))) ++alarms;
    }
    EXPECT_EQ(beeps, alarms);

    // Only the exact true value sounds the beep.
    BeepOnAlarm = 1;
    EXPECT_EQ(LimitCheck(11, 502), "+OVLD");
    EXPECT_EQ(beeps, alarms);

    // Codes that name no task give no verdict.
    EXPECT_EQ(LimitCheck(11, 101), "");
    EXPECT_EQ(LimitCheck(11, 600), "");
    SetAlarmBeep(nullptr);
}

// With the capacitance flag set, ScanLimitCheck turns the microfarad reading into farads before
// comparing. For example, 2 uF becomes 2e-6 F, which is above the 1e-6 limit and gives +OVLD.
// Likewise, 0.0005 uF becomes 5e-10 F, which is below 1e-9 and gives -OVLD. The marks -8888 and
// -7777 are not scaled and keep their over-range meaning.
TEST_F(FunctionTest, CapacitanceIsCheckedInFaradsAndOverRangeAsTheMarkItIs) {
    BeepOnAlarm = FlagFalse;
    struct Case {
        std::uint8_t up, dn;
        float reading;
        const char* verdict;
    } const cases[] = {
        // Limits of 1 nF and 1 uF; readings in microfarads.
        {1, 1, 0.5f, "PASS"},   {1, 1, 2, "+OVLD"},    {1, 1, 0.0005f, "-OVLD"},
        {1, 1, -8888, "+OVLD"}, {0, 1, -8888, "PASS"}, {1, 1, -7777, "-OVLD"},
        {1, 0, -7777, "PASS"},
    };
    for (const Case& c : cases) {
        Tasks[KindAuto][3].Params = {1, 0, 0, 0, 0, c.up, c.dn, 1e-6f, 1e-9f};
        EXPECT_EQ(ScanLimitCheck(c.reading, 203, true), c.verdict)
            << int(c.up) << int(c.dn) << c.reading;
    }
    // Other functions are checked as they come.
    Tasks[KindAuto][3].Params = {1, 0, 0, 0, 0, 1, 1, 10, 1};
    EXPECT_EQ(ScanLimitCheck(5, 203, false), "PASS");
    EXPECT_EQ(ScanLimitCheck(0.5f, 203, false), "-OVLD");
}

// The limit is built through ApplyUnitPrefix, the same conversion the check applies to the
// reading, so a reading equal to its limit must land on exactly the same float. One step below or
// above with nextafter must already fail, which shows the comparison uses no tolerance.
TEST_F(FunctionTest, ACapacitanceReadingExactlyAtItsLimitIsWithinIt) {
    BeepOnAlarm = FlagFalse;
    // Readings in microfarads; limits as the task editor stores them from the same number in uF.
    for (const float microfarads : {150.0f, 1.3f, 1.9f, 2.6f, 47.0f, 240.0f}) {
        SCOPED_TRACE(microfarads);
        const float limit = ApplyUnitPrefix(microfarads, QStringLiteral("uF")).value();
        Tasks[KindAuto][3].Params = {1, 0, 0, 0, 0, 1, 1, limit, limit};
        EXPECT_EQ(ScanLimitCheck(microfarads, 203, true), "PASS");
        EXPECT_EQ(ScanLimitCheck(std::nextafter(microfarads, 0.0f), 203, true), "-OVLD");
        EXPECT_EQ(ScanLimitCheck(std::nextafter(microfarads, 1e3f), 203, true), "+OVLD");
    }
}

// NaN and both infinities all become the -8888 mark before anything else sees them. They therefore
// read as Over Range, or as OPEN for a diode. They also fail only an active up check, and pass
// when only the down check is on.
TEST_F(FunctionTest, AReadingThatIsNoFiniteNumberIsOverRange) {
    BeepOnAlarm = FlagFalse;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float reading : {nan, inf, -inf}) {
        EXPECT_EQ(FiniteReading(reading), -8888.0f);
        EXPECT_EQ(ReadingText(reading, FuncDCV), "Over Range");
        EXPECT_EQ(ReadingText(reading, FuncDIODE), "OPEN");
        Tasks[KindManual][0].Params = {1, 0, 0, 0, 0, 1, 1, 10, 1};
        EXPECT_EQ(LimitCheck(reading, 300), "+OVLD");
        EXPECT_EQ(ScanLimitCheck(reading, 300, true), "+OVLD");
        Tasks[KindManual][0].Params = {1, 0, 0, 0, 0, 0, 1, 10, 1};
        EXPECT_EQ(LimitCheck(reading, 300), "PASS");
    }
    EXPECT_EQ(FiniteReading(1.5f), 1.5f);
}

// Readings print with seven decimals and the function's unit; function 13 gets none, while RATIO
// and SENSOR get a blank. Both -8888 and -8888.888 print as Over Range. Negative zero prints
// without a sign. Rounding starts from the shortest decimal text, so 0.099999994f becomes
// 0.1000000 instead of exposing its binary digits.
TEST_F(FunctionTest, ReadingTexts) {
    struct Case {
        float reading;
        std::int16_t function;
        const char* text;
    } const cases[] = {
        {1.5f, FuncDCV, "1.5000000V"},
        {-8888, FuncDCV, "Over Range"},
        {-5000, FuncDIODE, "OPEN"},
        {-4001, FuncCONTI, "OPEN"},
        {-8888.888f, Func4WR, "Over Range"},
        {-4000, FuncDCV, "-4000.0000000V"},
        {0, FuncRATIO, "0.0000000 "},
        {-0.0f, FuncSENSOR, "0.0000000 "},
        {-0.25f, FuncDCI, "-0.2500000A"},
        {12345.67f, FuncFREQ, "12345.6700000Hz"},
        {1e8f, Func2WR, "100000000.0000000ohm"},
        {0.123456789f, FuncACV, "0.1234568V"},
        {12345.678f, FuncDCV, "12345.6780000V"},
        {0.099999994f, FuncDCV, "0.1000000V"},
        {-0.099999994f, FuncDCV, "-0.1000000V"},
        {9.9999999e-8f, FuncDCV, "0.0000001V"},
        {3.3f, FuncCAP, "3.3000000uF"},
        {0.001f, FuncPERIOD, "0.0010000s"},
        {1, 13, "1.0000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingText(c.reading, c.function), c.text) << c.reading << " " << c.function;

    // The text follows the default locale: German puts a comma before the decimals and no group
    // separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ReadingText(1234.5f, FuncDCV), "1234,5000000V");
}

// Seven decimals of the reading's shortest decimal text, rounded half away from zero on the text.
std::string ReferenceNumber(float reading) {
    char text[64];
    // Fixed notation with no precision gives the shortest text that reads back as the same float.
    // Negative zero is replaced by zero, so no "-0" can appear.
    std::string digits(text, std::to_chars(text, text + sizeof text, reading == 0 ? 0.0f : reading,
                                           std::chars_format::fixed)
                                 .ptr);
    // Whole values such as 16777215 come back without a point, which the rounding below needs.
    if (digits.find('.') == std::string::npos) digits += '.';
    const std::size_t point = digits.find('.');
    digits.append(8, '0');
    const bool up = digits[point + 8] >= '5';
    digits.resize(point + 8);
    if (!up) return digits;
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '.') continue;
        if (digits[i] == '-') {
            digits.insert(i + 1, "1");
            return digits;
        }
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "1" + digits;
}

TEST_F(FunctionTest, ReadingNumbersAreTheShortestDecimalRoundedToSevenPlaces) {
    // A fixed seed makes any failing reading reappear on every run.
    std::mt19937 random(7700);
    std::vector<float> readings = {
        1e-6f,      -1e-6f,     16777215.0f,   0.099999994f, 9.9999995f,   0.00000015f,
        1234.5677f, 8388608.5f, 4194304.5f,    8388607.5f,   2097152.25f,  2097152.75f,
        5e-8f,      -5e-8f,     4.9999997e-8f, -1e-30f,      -0.0f,        1.4e-45f,
        3.4e38f,    -1.2e10f,   0.5f,          1.0f,         1048576.125f, 65536.0078125f};
    for (int i = 0; i < 300000; ++i) {
        // Any sign and exponent from 2^-37 to 2^50, and ordinary readings of a few digits.
        const std::uint32_t bits = (random() & 0x807FFFFFu) | ((90u + random() % 88) << 23);
        float reading = 0;
        std::memcpy(&reading, &bits, sizeof reading);
        readings.push_back(reading);
        // The second kind is a whole number from -1000000 to 1000000 divided by 10 to a power from
        // 0 to 8.
        readings.push_back(static_cast<float>(static_cast<int>(random() % 2000001) - 1000000) /
                           static_cast<float>(std::pow(10.0, random() % 9)));
    }
    int wrong = 0;
    for (float reading : readings) {
        char text[ReadingNumberSize];
        const std::string got(text, ReadingNumber(reading, text));
        // Every mismatch is counted, but only the first four are reported, which keeps the output
        // short across 600000 readings.
        if (got != ReferenceNumber(reading) && ++wrong < 5)
            ADD_FAILURE() << reading << ": " << got << " instead of " << ReferenceNumber(reading);
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(FunctionTest, ItemCodesNameTaskRecords) {
    // Each record's channel is set to kind times 100 plus row, so the record returned reveals
    // which slot a code reached. For example, 203 finds channel 3, 300 finds 100 and 599 finds
    // 399.
    for (int kind = 0; kind < UsedTaskKinds; ++kind)
        for (int row = 0; row < MaxTaskCount; ++row)
            Tasks[kind][row].Channel = static_cast<std::int16_t>(kind * 100 + row);
    struct Case {
        std::int16_t code;
        int channel;
    } const cases[] = {{200, 0},   {203, 3},   {299, 99},  {300, 100}, {399, 199},
                       {400, 200}, {500, 300}, {599, 399}, {101, 0},   {600, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetTaskRecord(c.code).Channel, c.channel) << c.code;
    // Channel 0 alone cannot tell an empty record from kind 0 row 0, so codes outside 200 to 599
    // are also compared with a default record.
    EXPECT_EQ(GetTaskRecord(101), TaskRecord{});
    EXPECT_EQ(GetTaskRecord(650), TaskRecord{});
}

struct Civil {
    int year, month, day, hour, minute, second;
};

// DateToTimeRecord reports through the global InstrumentTime, so each field is checked there with
// the case as context.
void ExpectTimeRecord(const Civil& c, const std::string& context) {
    EXPECT_EQ(InstrumentTime.Year, c.year) << context;
    EXPECT_EQ(InstrumentTime.Month, c.month) << context;
    EXPECT_EQ(InstrumentTime.Day, c.day) << context;
    EXPECT_EQ(InstrumentTime.Hour, c.hour) << context;
    EXPECT_EQ(InstrumentTime.Minute, c.minute) << context;
    EXPECT_EQ(InstrumentTime.Second, c.second) << context;
}

// Seconds count from 1980-01-01 00:00:00 and can be negative. The cases cross month ends and the
// leap days of 1980, 2000 and 2012, plus the non-leap February of 1981. They also cover both
// 32-bit extremes, reaching 2048 and 1911.
TEST_F(FunctionTest, SecondsSince1980BecomeDatesAcrossMonthEndsAndLeapDays) {
    struct Case {
        std::int32_t seconds;
        Civil date;
    } const cases[] = {
        {0, {1980, 1, 1, 0, 0, 0}},
        {86400, {1980, 1, 2, 0, 0, 0}},
        {-1, {1979, 12, 31, 23, 59, 59}},
        {5097600, {1980, 2, 29, 0, 0, 0}},
        {36719999, {1981, 2, 28, 23, 59, 59}},
        {36720000, {1981, 3, 1, 0, 0, 0}},
        {631151999, {1999, 12, 31, 23, 59, 59}},
        {631152000, {2000, 1, 1, 0, 0, 0}},
        {636335999, {2000, 2, 29, 23, 59, 59}},
        {636336000, {2000, 3, 1, 0, 0, 0}},
        {920901909, {2009, 3, 7, 14, 5, 9}},
        {1015027199, {2012, 2, 29, 23, 59, 59}},
        {2147483647, {2048, 1, 19, 3, 14, 7}},
        {-2147483647 - 1, {1911, 12, 13, 20, 45, 52}},
    };
    for (const Case& c : cases) {
        const double date = SecondsToDate(c.seconds);
        DateToTimeRecord(date);
        ExpectTimeRecord(c.date, std::to_string(c.seconds));
        // Turning the date and its time parts back into seconds must give the starting count.
        EXPECT_EQ(DateTimeToSeconds(date, c.date.hour, c.date.minute, c.date.second), c.seconds)
            << c.seconds;
    }
    // 1980-01-01 is day 29221 of this date scale, and 43200 seconds add half a day.
    EXPECT_EQ(SecondsToDate(0), 29221.0);
    EXPECT_EQ(SecondsToDate(43200), 29221.5);
}

// Only the whole day of the date is used, and the given hours, minutes and seconds are added to
// it. Dropping 15:30 and adding 1, 2 and 3 gives 3723.
TEST_F(FunctionTest, DateTimeToSecondsDropsTheTimeOfTheDate) {
    const double afternoon = DateValue1980 + 15.5 / 24;  // 1980-01-01 15:30
    EXPECT_EQ(DateTimeToSeconds(afternoon, 0, 0, 0), 0);
    EXPECT_EQ(DateTimeToSeconds(afternoon, 1, 2, 3), 3723);
    EXPECT_EQ(DateTimeToSeconds(DateValue1980 - 1, 0, 0, 0), -86400);
    // 36585 is the day before the 2000-03-01 case, so the result is 636336000 minus 86400.
    EXPECT_EQ(DateTimeToSeconds(36585, 0, 0, 0), 636249600);  // 2000-02-29
}

// Half seconds round to the even neighbour: 59.5 and 60.5 both give 60, 0.5 gives 0 and 1.5 gives
// 2.
TEST_F(FunctionTest, HmsToSecondsRoundsHalfToEven) {
    struct Case {
        double h, m, s;
        std::int32_t seconds;
    } const cases[] = {{1, 0, 0, 3600},    {0, 0, 59.5, 60}, {0, 0, 60.5, 60},
                       {8, 59, 59, 32399}, {0, 0, 0.5, 0},   {0, 0, 1.5, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(HmsToSeconds(c.h, c.m, c.s), c.seconds) << c.s;
}

// PartsToDate takes the year by reference and raises a short year by 2000 in place, so 12 becomes
// 2012 and 255 becomes 2255. Leap years follow the Gregorian rule: 2000 has a February 29, while
// 1900 and 2100 do not. An impossible date or time returns 0 and leaves the year as given.
TEST_F(FunctionTest, PartsToDateFollowsTheYearRules) {
    struct Case {
        std::int16_t year;
        int month, day, hour, minute, second;
        bool valid;
        std::int16_t yearAfter;
    } const cases[] = {
        {12, 5, 7, 9, 5, 3, true, 2012},     {2012, 5, 7, 9, 5, 3, true, 2012},
        {255, 1, 1, 0, 0, 0, true, 2255},    {1999, 12, 31, 23, 59, 59, true, 1999},
        {2012, 2, 29, 0, 0, 0, true, 2012},  {2000, 2, 29, 0, 0, 0, true, 2000},
        {2013, 2, 29, 0, 0, 0, false, 2013}, {1900, 2, 29, 0, 0, 0, false, 1900},
        {2100, 2, 29, 0, 0, 0, false, 2100}, {2012, 4, 31, 0, 0, 0, false, 2012},
        {2012, 13, 1, 0, 0, 0, false, 2012}, {2012, 0, 1, 0, 0, 0, false, 2012},
        {2012, 1, 0, 0, 0, 0, false, 2012},  {2012, 1, 1, 24, 0, 0, false, 2012},
        {2012, 1, 1, 0, 60, 0, false, 2012}, {2012, 1, 1, 0, 0, 60, false, 2012},
    };
    for (const Case& c : cases) {
        std::int16_t year = c.year;
        const double date = PartsToDate(year, c.month, c.day, c.hour, c.minute, c.second);
        const std::string context =
            std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
        EXPECT_EQ(year, c.yearAfter) << context;
        if (!c.valid) {
            EXPECT_EQ(date, 0) << context;
            continue;
        }
        DateToTimeRecord(date);
        ExpectTimeRecord({c.yearAfter, c.month, c.day, c.hour, c.minute, c.second}, context);
    }
    std::int16_t year = 12;
    // 2012-05-07 is day 41036, and 09:05:03 adds its fraction of 86400 seconds.
    EXPECT_DOUBLE_EQ(PartsToDate(year, 5, 7, 9, 5, 3), 41036 + (9 * 3600 + 5 * 60 + 3) / 86400.0);
}

TEST_F(FunctionTest, ClockRecordKeepsItsUnusedByte) {
    // The record is expected to change only its date and time fields, so a sentinel in the unused
    // byte must survive.
    InstrumentTime.Unused = 0x5A;
    DateToTimeRecord(SecondsToDate(920901909));
    EXPECT_EQ(InstrumentTime, (InstrumentTimeRecord{2009, 3, 7, 14, 5, 9, 0x5A}));
}

TEST_F(FunctionTest, PresentTimeComesFromTheClock) {
    // The test clock starts at 2024-01-01, which is day 45292 and 1388534400 seconds after 1980.
    EXPECT_EQ(CurrentDateValue(), 45292.0);  // 2024-01-01 00:00:00
    EXPECT_EQ(PresentSeconds(), 1388534400);
    // Advancing the test clock by 90500 moves both readings by 90 whole seconds; the remaining 500
    // shows in neither.
    testenv::Clock().advance(90'500);
    EXPECT_DOUBLE_EQ(CurrentDateValue(), 45292 + 90 / 86400.0);
    EXPECT_EQ(PresentSeconds(), 1388534490);
}

}  // namespace
