/*
 * Checks how one sensor slot of the global model becomes the bytes sent to a meter: the 48-byte
 * curve header, the 20-byte point rows, the standard-sensor block and the numbered requests each
 * model receives. Every source is built by MakeDownloadSource from g_SensorProj and g_RefPoints,
 * so the fixture resets that shared model before and after each test.
 */
#include "sensor/link/SensorDownload.h"

#include <gtest/gtest.h>

namespace {

class SensorDownload : public testing::Test {
protected:
    void SetUp() override { ResetSensorModel(); }
    void TearDown() override { ResetSensorModel(); }

    // Slot 0: a thermocouple curve in mV with the output in degrees Celsius and three points.
    static void ThermocoupleCurve() {
        SensorProj& p = g_SensorProj[0];
        p.Name = QStringLiteral("Probe_01");
        p.TypeCode = SensorThermocouple;
        p.InUnit = QStringLiteral("mV");
        // A scale of 1000 is what sends the 1500 mV of row 2 as 1.5.
        p.InScale = 1000.0f;
        p.OutUnit = QStringLiteral("℃");
        // Rows are numbered from 1; each holds the used flag, X in the input unit, Y, the segment
        // flag and the algorithm.
        RefTable& t = g_RefPoints[0];
        t[1] = {true, 0, {}, -10, {}, true, AlgorithmLine};
        t[2] = {true, 1500, {}, 20, {}, true, AlgorithmLeast};
        t[3] = {true, 3000, {}, 50, {}, false, AlgorithmLeast};
    }

    static Bytes Le(std::initializer_list<int> values) {
        Bytes b;
        for (int v : values)
            b.push_back(static_cast<std::uint8_t>(v));
        return b;
    }
};

TEST_F(SensorDownload, TheHeaderOfTheQT7758AndQT7768CarriesTheThermocoupleFlag) {
    ThermocoupleCurve();
    // The thermocouple layout leaves byte 20 zero, puts the flag at 24, moves the unit to 25 and
    // moves the point count from 40 to 44.
    const Bytes header = SensorDownloadHeader(MakeDownloadSource(0), true);
    Bytes expected(48, 0);
    const char name[] = "Probe_01";
    std::copy(name, name + 8, expected.begin());
    expected[24] = 0xFF;  // thermocouple, sent as type code 0
    expected[25] = 'C';   // the degree-Celsius sign as the meter spells it
    expected[44] = 3;
    EXPECT_EQ(header, expected);
}

TEST_F(SensorDownload, TheHeaderOfOtherModelsHasNoFlagByte) {
    ThermocoupleCurve();
    g_SensorProj[0].TypeCode = SensorFrequency;
    const Bytes header = SensorDownloadHeader(MakeDownloadSource(0), false);
    Bytes expected(48, 0);
    const char name[] = "Probe_01";
    std::copy(name, name + 8, expected.begin());
    expected[20] = SensorFrequency;
    expected[24] = 'C';
    expected[40] = 3;
    EXPECT_EQ(header, expected);
}

TEST_F(SensorDownload, PointsCarryTheInputInTheMetersUnitAndTheirCodes) {
    ThermocoupleCurve();
    const Bytes points = DownloadPoints(MakeDownloadSource(0));
    // Each used row is 20 bytes, so three rows make 60; bytes 16 and 17 of a row hold the
    // algorithm code and the segment flag, which is why row 3 is read at 56 and 57.
    ASSERT_EQ(points.size(), 60u);
    // Row 2: X 1500 mV is 1.5 V, Y 20, least squares, a segment point.
    const Bytes row2(points.begin() + 20, points.begin() + 40);
    EXPECT_EQ(row2, Le({0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0x34, 0x40, 1, 1, 0, 0}));
    EXPECT_EQ(points[16], 0);  // row 1: linear
    EXPECT_EQ(points[17], 1);
    EXPECT_EQ(points[56], 1);  // row 3: least squares, not a segment point
    EXPECT_EQ(points[57], 0);
}

TEST_F(SensorDownload, TextsKeepRoomForTheirEndAndUnknownCharactersBecomeQuestionMarks) {
    ThermocoupleCurve();
    g_SensorProj[0].Name = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    g_SensorProj[0].OutUnit = QStringLiteral("Ω") + QString(20, QLatin1Char('u'));
    // The name keeps 19 characters and the unit 15, each followed by a zero: the name stops after
    // S at index 18, and the Ω, which has no code, becomes '?'.
    const DownloadSource s = MakeDownloadSource(0);
    EXPECT_EQ(s.NameCodes[18], 'S');
    EXPECT_EQ(s.NameCodes[19], 0);
    EXPECT_EQ(s.UnitCodes[0], '?');
    EXPECT_EQ(s.UnitCodes[14], 'u');
    EXPECT_EQ(s.UnitCodes[15], 0);
}

TEST_F(SensorDownload, TheStandardSensorBlockCopiesTheProjectsSettings) {
    SensorProj p;
    p.NameBytes[0] = 'R';
    p.UnitBytes[0] = 'o';
    p.StdKind = StdKindRTD;
    p.RtdAlpha = 2;
    p.ThermistorOhms = 10000;
    p.RtdR0 = 100.0f;
    p.TcType = 3;
    // Layout: name at 0, unit at 20, kind at 36, alpha at 37, thermistor ohms at 38 low byte first
    // (10000 is 0x2710), R0 as a float at 40 to 43 and the thermocouple type at 44.
    Bytes expected(48, 0);
    expected[0] = 'R';
    expected[20] = 'o';
    expected[36] = 1;
    expected[37] = 2;
    expected[38] = 0x10;  // 10000
    expected[39] = 0x27;
    expected[42] = 0xC8;  // 100.0f
    expected[43] = 0x42;
    expected[44] = 3;
    EXPECT_EQ(StdSensorBlockImage(MakeStdSensorBlock(p)), expected);
}

TEST_F(SensorDownload, EachModelGetsItsOwnRequests) {
    ThermocoupleCurve();
    RefTable& t = g_RefPoints[0];
    // Filling rows 4 to MaxRefPoints uses every row, so the point image reaches the 10000 bytes
    // expected below.
    for (int row = 4; row <= MaxRefPoints; ++row)
        t[row] = {true, row * 1000.0, {}, row * 1.0, {}, false, AlgorithmLine};
    const DownloadSource s = MakeDownloadSource(0);
    const StdSensorBlock block;
    struct Case {
        std::int16_t model;
        bool stdSensor;
        std::vector<std::pair<int, std::size_t>> requests;  // number and length
    };
    // The QT7758 and other models send header and points as requests 27 and 28. The QT7768 joins
    // them in 27 (48 + 10000), or for a standard sensor sends block plus header in 28 (48 + 48).
    // Requests 29 and 30 never carry data.
    const Case cases[] = {
        {ModelQT7758, false, {{27, 48}, {28, 10000}, {29, 0}, {30, 0}}},
        {ModelOther, false, {{27, 48}, {28, 10000}, {29, 0}, {30, 0}}},
        {ModelQT7768, false, {{27, 10048}, {29, 0}, {30, 0}}},
        {ModelQT7768, true, {{28, 96}, {29, 0}, {30, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, std::size_t>> got;
        for (const DownloadRequest& r : SensorDownloadRequests(c.model, c.stdSensor, s, block))
            got.emplace_back(r.Request, r.Data.size());
        EXPECT_EQ(got, c.requests) << c.model << c.stdSensor;
    }
    // The QT7768's user curve: the header with its flag byte, then the points.
    const Bytes one = SensorDownloadRequests(ModelQT7768, false, s, block)[0].Data;
    EXPECT_EQ(Bytes(one.begin(), one.begin() + 48), SensorDownloadHeader(s, true));
    EXPECT_EQ(Bytes(one.begin() + 48, one.end()), DownloadPoints(s));
    // Its standard sensor: the block, then a header that counts two points.
    const Bytes std = SensorDownloadRequests(ModelQT7768, true, s, block)[0].Data;
    EXPECT_EQ(Bytes(std.begin(), std.begin() + 48), StdSensorBlockImage(block));
    EXPECT_EQ(Bytes(std.begin() + 48, std.end()), SensorDownloadHeader(s, true));
}

TEST_F(SensorDownload, TheSummaryNamesTheTypeAndTheLength) {
    SensorProj p;
    const std::pair<std::int32_t, const char*> types[] = {
        {0, "DCV"},  {1, "ACV"},   {2, "DCI"},   {3, "ACI"},       {4, "2WR"}, {5, "4WR"},
        {6, "Cont"}, {7, "Diode"}, {8, "Ratio"}, {9, "Frequency"}, {10, "TC"}, {11, "None"}};
    for (const auto& [code, text] : types) {
        p.TypeCode = code;
        EXPECT_EQ(DownloadTypeText(p), QLatin1String(text)) << code;
    }
    // A standard sensor's text follows its kind: a thermocouple shows DCV, an RTD shows 2WR or 4WR
    // by its type code, a thermistor shows 2WR and an unknown kind shows nothing.
    p.StdSensor = true;
    const std::tuple<std::uint8_t, std::int32_t, const char*> standard[] = {
        {StdKindTC, 0, "DCV"},
        {StdKindRTD, 4, "2WR"},
        {StdKindRTD, 5, "4WR"},
        {StdKindTherm, 4, "2WR"},
        {7, 4, ""}};
    for (const auto& [kind, code, text] : standard) {
        p.StdKind = kind;
        p.TypeCode = code;
        EXPECT_EQ(DownloadTypeText(p), QLatin1String(text)) << int(kind);
    }
    // A standard sensor's length is NONE whatever the count; otherwise the count is printed as it
    // is, zero included.
    EXPECT_EQ(DownloadLengthText(p, 2), QStringLiteral("NONE"));
    p.StdSensor = false;
    EXPECT_EQ(DownloadLengthText(p, 500), QStringLiteral("500"));
    EXPECT_EQ(DownloadLengthText(p, 0), QStringLiteral("0"));
}

}  // namespace
