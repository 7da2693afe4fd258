#include "platform/meter/SimDatalog.h"
#include "platform/meter/SimCalibration.h"
#include "platform/meter/SimRawWord.h"
#include "platform/meter/SimSignals.h"

#include "tests/platform/meter/RunLink.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace platform::meter;
using namespace runtest;

namespace {

// The 16 bytes of the datalog settings request.
struct Wire {
    int startMode = 0;
    int stopMode = 2;
    std::int32_t endTime = 0;
    std::int32_t endCount = 0;
    int delay = 0;
    int rate = 4;
};

Bytes WireBytes(const Wire& w) {
    Bytes b(16, 0);
    Put(b, 2, static_cast<std::uint64_t>(w.startMode), 1);
    Put(b, 3, static_cast<std::uint64_t>(w.stopMode), 1);
    Put(b, 4, static_cast<std::uint32_t>(w.endTime), 4);
    Put(b, 8, static_cast<std::uint32_t>(w.endCount), 4);
    Put(b, 12, static_cast<std::uint16_t>(w.delay), 2);
    Put(b, 14, static_cast<std::uint16_t>(w.rate), 2);
    return b;
}

class DatalogTest : public testing::Test {
protected:
    SimDatalog& datalog() { return link.runs->datalog(); }

    // The logger's start: measure command, settings, arming until the meter is no longer busy
    // (a new arm request and half a second after each busy reply), commit and start. Returns the
    // number of busy replies, or -1 when the meter never got ready.
    int start(const Wire& w, const std::string& measure = ":MEASure:VOLTage:DC 1") {
        link.command(measure);
        EXPECT_EQ(link.out(13, WireBytes(w)), VI_SUCCESS);
        EXPECT_EQ(link.out(33), VI_SUCCESS);
        Advance(1000);
        for (int busy = 0; busy < 20; ++busy) {
            if (link.in(34, 300).at(0) == 0) {
                EXPECT_EQ(link.out(17), VI_SUCCESS);
                EXPECT_EQ(link.out(35), VI_SUCCESS);
                return busy;
            }
            link.out(33);
            Advance(500);
        }
        return -1;
    }

    std::int32_t count() { return GetI32(link.in(14, 300), 0); }
    int status() { return link.in(12, 300).at(0); }

    std::vector<std::uint32_t> samples(std::size_t n) {
        const Bytes b = link.in(16, 4 * n);
        std::vector<std::uint32_t> words;
        for (std::size_t i = 0; i + 4 <= b.size(); i += 4)
            words.push_back(Get(b, i, 4));
        return words;
    }

    RawWordCodec codec() {
        return RawWordCodec(ConversionConstantsOf(*link.meter), datalog().function(),
                            datalog().range());
    }

    RunLink link;
};

TEST_F(DatalogTest, ArmingStaysBusyForSomePollsAndOnlyACommittedStartRuns) {
    // Commit and start out of turn change nothing.
    EXPECT_EQ(link.out(17), VI_SUCCESS);
    EXPECT_EQ(link.out(35), VI_SUCCESS);
    EXPECT_EQ(datalog().phase(), SimDatalog::Phase::Idle);

    ASSERT_EQ(link.out(13, WireBytes({})), VI_SUCCESS);
    ASSERT_EQ(link.out(33), VI_SUCCESS);
    EXPECT_EQ(status(), 1) << "arming is not yet a running datalog";
    EXPECT_EQ(link.in(34, 300).size(), 300u);
    ASSERT_EQ(link.out(17), VI_SUCCESS);  // still busy: not committed
    ASSERT_EQ(link.out(33), VI_SUCCESS);  // a repeated arm does not start arming over
    EXPECT_EQ(link.in(34, 300).at(0), 1);
    EXPECT_EQ(link.in(34, 300).at(0), 0);
    EXPECT_EQ(datalog().phase(), SimDatalog::Phase::Arming);
    ASSERT_EQ(link.out(17), VI_SUCCESS);
    EXPECT_EQ(datalog().phase(), SimDatalog::Phase::Committed);
    ASSERT_EQ(link.out(35), VI_SUCCESS);
    EXPECT_EQ(datalog().phase(), SimDatalog::Phase::Running);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(count(), 1) << "the first reading comes with the start";
}

TEST_F(DatalogTest, BusyForeverNeverCommitsAndStopAbandonsArming) {
    datalog().setArmBusyForever(true);
    EXPECT_EQ(start({}), -1);
    EXPECT_EQ(datalog().phase(), SimDatalog::Phase::Arming);
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(count(), 0);
    ASSERT_EQ(link.out(15), VI_SUCCESS);
    EXPECT_EQ(datalog().phase(), SimDatalog::Phase::Idle);

    datalog().setArmBusyForever(false);
    datalog().setArmBusyPolls(5);
    EXPECT_EQ(start({}), 5);
    EXPECT_EQ(datalog().phase(), SimDatalog::Phase::Running);
}

TEST_F(DatalogTest, EveryRateTakesItsReadingsOnTime) {
    struct Case {
        int rate;
        platform::time::Millis after;
        std::int32_t expected;
    };
    // Reading k comes k / rate seconds after the first; the store holds 2,097,151 at most.
    const Case cases[] = {
        {0, 599999, 1},         {0, 600000, 2},   {1, 900000, 4},    {2, 59999, 1},
        {2, 120000, 3},         {3, 35000, 4},    {4, 2500, 3},      {5, 1000, 11},
        {6, 1000, 51},          {7, 1000, 101},   {8, 1000, 834},    {8, 6, 5},
        {9, 1000, 1001},        {10, 1000, 5001}, {11, 1000, 10001}, {12, 1000, 50001},
        {12, 3600000, 2097151},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " after " << c.after << " ms");
        link = RunLink();
        ASSERT_EQ(start({.stopMode = 2, .rate = c.rate}), SimDatalog::kDefaultArmBusyPolls);
        Advance(c.after);
        EXPECT_EQ(count(), c.expected);
    }
    EXPECT_EQ(status(), 1) << "a full store ends even an endless run";
}

TEST_F(DatalogTest, RunsStopByCountByTimeOrByRequestAndKeepWhatIsUnread) {
    struct Case {
        const char* what;
        Wire wire;
        platform::time::Millis stillRunning;  // still taking readings at this time after start
        platform::time::Millis ended;
        std::int32_t readings;
    };
    const Case cases[] = {
        {"count", {.stopMode = 1, .endCount = 5, .rate = 4}, 3999, 4000, 5},
        {"time", {.stopMode = 0, .endTime = 3, .rate = 5}, 2999, 3000, 30},
        {"time shorter than a reading", {.stopMode = 0, .endTime = 10, .rate = 0}, 9999, 10000, 1},
        {"a zero count", {.stopMode = 1, .endCount = 0, .rate = 4}, -1, 0, 0},
        {"a negative count", {.stopMode = 1, .endCount = -4, .rate = 4}, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link = RunLink();
        ASSERT_GE(start(c.wire), 0);
        if (c.stillRunning >= 0) {
            Advance(c.stillRunning);
            EXPECT_EQ(status(), 0);
            Advance(c.ended - c.stillRunning);
        }
        EXPECT_EQ(status(), 1);
        Advance(60000);
        EXPECT_EQ(count(), c.readings);
    }

    // Stop: no more readings, the unread ones stay and read out after it.
    link = RunLink();
    ASSERT_GE(start({.stopMode = 2, .rate = 9}), 0);
    Advance(2499);
    ASSERT_EQ(link.out(15), VI_SUCCESS);
    EXPECT_EQ(status(), 1);
    Advance(10000);
    EXPECT_EQ(count(), 2500);
    EXPECT_EQ(samples(1000).size(), 1000u);
    EXPECT_EQ(count(), 1500);
    // A read asks for more than waits: it gets what waits.
    EXPECT_EQ(samples(5000).size(), 1500u);
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(samples(10).empty());

    // A new arm drops the old run.
    ASSERT_GE(start({.stopMode = 2, .rate = 4}), 0);
    EXPECT_EQ(count(), 1);
}

TEST_F(DatalogTest, TriggeredAndTimedStartsWaitWhileReportingARun) {
    // External trigger: the first reading one trigger delay after the edge.
    ASSERT_GE(start({.startMode = 1, .stopMode = 2, .delay = 2, .rate = 4}), 0);
    Advance(30000);
    EXPECT_EQ(status(), 0) << "waiting for the trigger counts as running";
    EXPECT_EQ(count(), 0);
    link.runs->externalTrigger(TriggerEdge::Rising);
    Advance(1999);
    EXPECT_EQ(count(), 0);
    Advance(1);
    EXPECT_EQ(count(), 1);
    link.runs->externalTrigger(TriggerEdge::Falling);  // a running datalog ignores further edges
    Advance(1000);
    EXPECT_EQ(count(), 2);

    // Start time: without one the run waits; one set later starts it then.
    link = RunLink();
    ASSERT_GE(start({.startMode = 2, .stopMode = 2, .rate = 4}), 0);
    Advance(60000);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(count(), 0);
    datalog().setStartTime(link.meter->instrumentNow() + 5000);
    Advance(4999);
    EXPECT_EQ(count(), 0);
    Advance(1);
    EXPECT_EQ(count(), 1);

    // A start time already passed at the start begins at once.
    link = RunLink();
    datalog().setStartTime(link.meter->instrumentNow() - 1000);
    ASSERT_GE(start({.startMode = 2, .stopMode = 2, .rate = 4}), 0);
    EXPECT_EQ(count(), 1);
}

TEST_F(DatalogTest, MeasureCommandsChooseFunctionAndRangeWithoutAReply) {
    struct Case {
        const char* command;
        int function;
        int range;
    };
    const Case cases[] = {
        {":MEASure:VOLTage:DC 3", FuncDcv, 3}, {":MEASure:CURRent:DC 0", FuncDci, 0},
        {":measure:resistance 6", Func2Wr, 6}, {":MEASure:FRESistance 2", Func4Wr, 2},
        {":MEASure:VOLTage:DC 9", FuncDcv, 2},  // no range 9: range kept
        {":MEASure:VOLTage:DC x", FuncDcv, 2}};
    for (const Case& c : cases) {
        link.command(c.command);
        EXPECT_EQ(datalog().function(), c.function) << c.command;
        EXPECT_EQ(datalog().range(), c.range) << c.command;
    }
    EXPECT_TRUE(link.meter->unknownCommands().empty());
    // Nothing was queued: the next query gets its own answer.
    link.command(":system:type?");
    std::array<ViChar, 256> reply{};
    ASSERT_GE(viVScanf(link.vi, "%t", reply.data(), reply.size()), 0);
    EXPECT_EQ(std::string(reply.data()), "QT7764\n");
}

TEST_F(DatalogTest, SettingsOfAnotherLengthOrOutOfRangeStallAndChangeNothing) {
    ASSERT_EQ(link.out(13, WireBytes({.stopMode = 1, .endCount = 77, .rate = 7})), VI_SUCCESS);
    Bytes longer = WireBytes({.rate = 3});
    longer.resize(21);
    EXPECT_EQ(link.out(13, longer), VI_ERROR_IO);
    EXPECT_EQ(link.out(13, WireBytes({.rate = 13})), VI_ERROR_IO);
    EXPECT_EQ(link.out(13, WireBytes({.rate = -1})), VI_ERROR_IO);
    EXPECT_EQ(link.out(13, WireBytes({.startMode = 3})), VI_ERROR_IO);
    EXPECT_EQ(link.out(13, WireBytes({.stopMode = 3})), VI_ERROR_IO);
    EXPECT_EQ(datalog().settings().rateIndex, 7);
    EXPECT_EQ(datalog().settings().endCount, 77);
}

TEST_F(DatalogTest, WordsGiveBackTheSignalAndOverloadsSetTheirBits) {
    ASSERT_GE(start({.stopMode = 2, .rate = 7}, ":MEASure:RESIstance 3"), 0);
    Advance(99);  // readings 0 to 9
    link.runs->setOverload(kFrontChannel, OverloadSign::Plus);
    Advance(50);  // readings 10 to 14
    link.runs->setOverload(kFrontChannel, OverloadSign::Minus);
    Advance(50);  // readings 15 to 19
    link.runs->setOverload(kFrontChannel, OverloadSign::None);
    Advance(100);  // readings 20 to 29

    const std::vector<std::uint32_t> words = samples(5000);
    ASSERT_EQ(words.size(), 30u);
    const RawWordCodec conversion = codec();
    for (std::size_t k = 0; k < words.size(); ++k) {
        SCOPED_TRACE(k);
        const auto reading = datalog().reading(static_cast<std::int64_t>(k));
        EXPECT_EQ(words[k], reading.word);
        if (k >= 10 && k < 15) {
            EXPECT_EQ(words[k], kWordOverload);
        } else if (k >= 15 && k < 20) {
            EXPECT_EQ(words[k], kWordOverload | kWordSign);
        } else {
            EXPECT_EQ(reading.value,
                      SignalValue(kFrontChannel, Func2Wr, 3, static_cast<std::int64_t>(k)));
            EXPECT_NEAR(conversion.decode(words[k]), reading.value,
                        1e-6 * NominalScale(Func2Wr, 3));
        }
        if (k >= 10 && k < 20) {
            EXPECT_EQ(conversion.decode(words[k]), kDatalogOverRange);
        }
    }
}

TEST_F(DatalogTest, AFastRunReadsOutWholeAfterItEnds) {
    // 50,000 readings a second until the store is full: 41.94 s, then read out 1000 at a time.
    ASSERT_GE(start({.stopMode = 1, .endCount = 2097151, .rate = 12}, ":MEASure:VOLTage:DC 2"), 0);
    Advance(41000);
    EXPECT_EQ(status(), 0);
    Advance(1000);
    EXPECT_EQ(status(), 1);
    ASSERT_EQ(count(), 2097151);

    const RawWordCodec conversion = codec();
    std::int64_t k = 0;
    double worst = 0;
    while (count() > 0) {
        for (const std::uint32_t word : samples(1000)) {
            const float value = SignalValue(kFrontChannel, FuncDcv, 2, k++);
            worst = std::max(worst, std::fabs(conversion.decode(word) - value));
        }
    }
    EXPECT_EQ(k, 2097151);
    EXPECT_LT(worst, 20 * 1e-5) << "within a count or two of the 20 V range";
    ASSERT_EQ(link.out(15), VI_SUCCESS);
    EXPECT_EQ(count(), 0);
}

TEST_F(DatalogTest, FrontPanelRunAndCountOverride) {
    EXPECT_EQ(status(), 1);
    datalog().startFromFrontPanel();
    EXPECT_EQ(status(), 0);
    Advance(1500);
    EXPECT_EQ(count(), 2);
    datalog().overrideNextCount(-5);
    EXPECT_EQ(count(), -5);
    EXPECT_EQ(count(), 2);
    ASSERT_EQ(link.out(15), VI_SUCCESS);
    EXPECT_EQ(status(), 1);
}

TEST(SimRawWord, MatchesTheLoggersConversionOnItsOwnExamples) {
    // DCV range 1 of the first range family with constants that change nothing: a count of
    // 3,355,443 is 16,777,215 / 16,777,214 V; 8,388,607 (2.5 V) is beyond the 2.4 V full scale,
    // but not with the sign bit, since negative values are not checked.
    ConversionConstants identity;
    for (auto& row : identity.points)
        for (auto& p : row)
            p = {0, 1, 1, 1, 0, 0, 0, 1};
    const RawWordCodec dcv(identity, FuncDcv, 1);
    EXPECT_DOUBLE_EQ(dcv.decode(3355443), static_cast<float>(16777215.0 / 16777214.0));
    EXPECT_DOUBLE_EQ(dcv.decode(kWordSign | 3355443), -static_cast<float>(16777215.0 / 16777214.0));
    EXPECT_EQ(dcv.decode(8388607), kDatalogOverRange);
    EXPECT_DOUBLE_EQ(dcv.decode(kWordSign | 8388607), -2.5);
    // Bit 30 is an overload whatever the rest; bits 24 to 29 are ignored.
    EXPECT_EQ(dcv.decode(kWordOverload | kWordSign | 5), kDatalogOverRange);
    EXPECT_DOUBLE_EQ(dcv.decode(0x3F000000u | 3355443), dcv.decode(3355443));
    EXPECT_EQ(dcv.encode(1.0), 3355443u);
    EXPECT_EQ(dcv.encode(-1.0), kWordSign | 3355443u);
    EXPECT_EQ(dcv.encode(3.0), kWordOverload) << "beyond full scale";

    // A negative resistance is taken as its size; functions without gain tables convert nothing.
    EXPECT_GT(RawWordCodec(identity, Func4Wr, 2).decode(kWordSign | 1000), 0);
    EXPECT_TRUE(std::isnan(RawWordCodec(identity, FuncAcv, 1).decode(1000)));
    EXPECT_EQ(RawWordCodec(identity, FuncAcv, 1).encode(1.0), 0u);
}

TEST(SimRawWord, ThreeSegmentCalibrationFollowsTheLoggersSteps) {
    struct Case {
        const char* what;
        int function;
        int range;
        bool late;
        std::uint32_t count;
        double lower;
        double upper;
        double expected;
    };
    // Low gain 2, middle 3, high 1.5, offset 0.1; the middle segment adds N / 4 of the range's
    // nominal full scale N, or the logger's own constants on the 1 and 10 Mohm ranges.
    // x = 5 * count * S / (G * 8388607): DCV range 1 has S = 1, G = 2; range 4 S = 1000, G = 4;
    // 2WR range 4 S = 500,000, G = 2; range 5 S = 5,000,000, G = 2.
    const double x1 = 12582910.0 / 16777214;  // count 2,516,582 on DCV range 1
    const double x2 = 4194305.0 / 16777214;   // count 838,861
    const double x3 = 20971520.0 / 16777214;  // count 4,194,304
    const double atLower = 5.0 * 838861 * 500000 / (2 * 8388607.0);
    const Case cases[] = {
        {"DCV middle", FuncDcv, 1, false, 2516582, 0.5, 1.0, (x1 - 0.5) * 3 + 2.0 / 4},
        {"DCV low", FuncDcv, 1, false, 838861, 0.5, 1.0, 2 * x2 + 0.1},
        {"DCV high", FuncDcv, 1, false, 4194304, 0.5, 1.0, 1.5 * x3 + 0.1},
        {"DCV range 4 doubled", FuncDcv, 4, true, 2516582, 0.5, 1.0, 2 * (1.5 * 500 * x1 + 0.1)},
        {"DCV range 1 never doubled", FuncDcv, 1, true, 2516582, 0.5, 1.0,
         (x1 - 0.5) * 3 + 2.0 / 4},
        {"2WR 1 Mohm middle", Func2Wr, 4, false, 2516582, 250000, 500000,
         (500000 * x1 - 250000) * 3 + 189989.37},
        {"2WR 10 Mohm middle", Func2Wr, 5, false, 2516582, 2.5e6, 5e6,
         (5e6 * x1 - 2.5e6) * 3 + 1899885.2},
        {"2WR at the lower threshold", Func2Wr, 4, false, 838861, atLower, 500000,
         1.5 * atLower + 0.1},
    };
    for (const Case& c : cases) {
        ConversionConstants k;
        k.fullImage = true;
        k.doubleTopRanges = c.late;
        for (auto& row : k.points)
            for (auto& p : row)
                p = {0.1, 2, 3, 1.5, c.upper, c.lower, 0, 1};
        const RawWordCodec codec(k, c.function, c.range);
        EXPECT_NEAR(codec.decode(c.count), c.expected, 1e-6 * std::fabs(c.expected)) << c.what;
        EXPECT_EQ(codec.encode(static_cast<float>(c.expected)), c.count) << c.what;
    }
}

// Constants of their own value for every function and range, so a constant read from the wrong
// place shows. The three segments meet or overlap, as a meter's do, so every reading has a word.
SimCalibration Skewed() {
    SimCalibration c;
    const int functions[] = {FuncDcv, FuncDci, Func2Wr, Func4Wr};
    for (int row = 0; row < 4; ++row) {
        for (int range = 0; range < 7; ++range) {
            const double nominal = NominalScale(functions[row], range);
            const double middle = row < 2          ? nominal / 4
                                  : nominal == 1e6 ? 189989.37
                                  : nominal == 1e7 ? 1899885.2
                                                   : nominal / 4;
            CalibrationPoint& p = c.points[row][range];
            p.offset = 1e-4 * nominal * (row + 1);
            p.gainLow = 1.003 + 0.0002 * range;
            p.gainMid = 1.001 + 0.0001 * row;
            p.gainHigh = 0.998 - 0.0001 * range;
            p.lowerThreshold = (middle - p.offset) / p.gainLow;
            p.upperThreshold = 0.75 * nominal;
            p.correctionOffset = -2e-5 * nominal;
            p.correctionGain = 1.0007;
        }
    }
    c.parallelResistance = 9.8e6;
    return c;
}

TEST(SimRawWord, EncodesForEveryLayoutFamilyFunctionAndRange) {
    struct Case {
        const char* what;
        CalibrationLayout layout;
        std::string type;
        bool lateFirmware;  // the full image on firmware that doubles the top ranges
    };
    const Case cases[] = {
        {"short", CalibrationLayout::Short, "QT7764", false},
        {"medium", CalibrationLayout::Medium, "QT7764", false},
        {"full", CalibrationLayout::Full, "QT7764", false},
        {"full, late firmware", CalibrationLayout::Full, "QT7764", true},
        {"second range family", CalibrationLayout::Medium, "QT7754", false},
        {"second family, late firmware", CalibrationLayout::Full, "QT7754", true},
    };
    const int ranges[] = {5, 0, 5, 0, 7, 7};  // by function code 0 to 5
    for (const Case& c : cases) {
        auto meter = MakeSimMeter("qt7700", 1);
        meter->identity().typeReply = c.type;
        ASSERT_TRUE(SetCalibration(*meter, c.layout, Skewed()));
        if (c.lateFirmware) {
            std::string& idn = meter->identity().idnReply;
            const auto at = idn.find("03.03.33.03.01");
            ASSERT_NE(at, std::string::npos);
            idn.replace(at, 14, "03.03.33.03.07");
        }
        const ConversionConstants constants = ConversionConstantsOf(*meter);
        EXPECT_EQ(constants.fullImage, c.layout == CalibrationLayout::Full) << c.what;
        EXPECT_EQ(constants.doubleTopRanges, c.lateFirmware) << c.what;
        EXPECT_DOUBLE_EQ(constants.parallelResistance, 9.8e6) << c.what;

        // Every constant the layout carries arrives where the logger reads it.
        const SimCalibration sent = Skewed();
        const bool full = c.layout == CalibrationLayout::Full;
        for (std::size_t row = 0; row < 4; ++row) {
            for (std::size_t range = 0; range < static_cast<std::size_t>(kCalibrationRanges[row]);
                 ++range) {
                const CalibrationPoint& s = sent.points[row][range];
                const ConversionPoint& r = constants.points[row][range];
                SCOPED_TRACE(testing::Message() << c.what << " row " << row << " range " << range);
                EXPECT_EQ(r.offset, s.offset);
                EXPECT_EQ(r.gainMid, s.gainMid);
                EXPECT_EQ(r.gainHigh, s.gainHigh);
                EXPECT_EQ(r.upper, s.upperThreshold);
                EXPECT_EQ(r.corrOffset, s.correctionOffset);
                EXPECT_EQ(r.corrGain, s.correctionGain);
                EXPECT_EQ(r.gainLow, full ? s.gainLow : 0);
                EXPECT_EQ(r.lower, full ? s.lowerThreshold : 0);
            }
        }

        for (const int function : {FuncDcv, FuncDci, Func2Wr, Func4Wr}) {
            for (int range = 0; range < ranges[function]; ++range) {
                // Range 6 does not exist in the second family's resistance ranges.
                if (c.type == "QT7754" && range == 6) continue;
                const RawWordCodec codec(constants, function, range);
                for (std::int64_t k = 0; k < 50; ++k) {
                    const float value = SignalValue(kFrontChannel, function, range, k);
                    const double decoded = codec.decode(codec.encode(value));
                    ASSERT_NEAR(decoded, value, 2e-6 * NominalScale(function, range))
                        << c.what << ": function " << function << " range " << range << " sample "
                        << k;
                }
            }
        }
    }
}

TEST(SimRawWord, ParallelResistanceOutsideItsBandIsTakenAsTenMegohm) {
    auto meter = MakeSimMeter("qt7700", 1);
    SimCalibration c;
    c.parallelResistance = 0;
    ASSERT_TRUE(SetCalibration(*meter, CalibrationLayout::Medium, c));
    EXPECT_DOUBLE_EQ(ConversionConstantsOf(*meter).parallelResistance, 10e6);
}

}  // namespace
