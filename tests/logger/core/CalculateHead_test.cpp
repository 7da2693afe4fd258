/*
 * Reads calibration data from a simulated meter, converts raw samples, and checks each step
 * against worked numbers. ChooseCalibrationLayout is checked alone on identity replies. The
 * fixtures install a simulated meter, open a session to it, store a calibration image with
 * SetCalibration and call ReadCalibrationData. That call fills the shared CalibrationTable,
 * CalibrationLayoutFlag and CalibrationTableValid. ConvertRawSample then reads those globals
 * together with DataLogConfig and RangeSet, so each conversion check must load the table and set
 * function, range and range family first. Errors are checked through the message boxes the test UI
 * is told to expect.
 */
#include "logger/core/CalculateHead.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "platform/meter/SimCalibration.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/time/Clock.h"
#include "tests/logger/support/LinkFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

using platform::meter::CalibrationLayout;
using platform::meter::SimCalibration;
using platform::ui::Answer;

namespace {

// Error box texts; each is registered as an expectation before the call, and none may be pending
// after it.
constexpr char kReadFailed[] = "Read calibration data failed!";
constexpr char kConvertError[] = "ADC value convert error!";
// Identity reply up to the firmware field; the layout cases append firmware text to it, and Load
// puts it in front of a firmware string.
constexpr char kPrefix[] = "TALVO Technologies,QT7764,QT7700-SIM1,";

// Stores the eight bytes of value's bit pattern lowest byte first, whatever the host's order, so
// one constant lands at a known offset of an image; at() throws rather than write past the end.
void PutDouble(std::vector<std::uint8_t>& image, std::size_t offset, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < 8; ++i)
        image.at(offset + i) = static_cast<std::uint8_t>(bits >> (8 * i));
}

// For replies of up to 11 characters past 40, the firmware text picks short or medium. From 12 to
// 14 characters the image is medium, and from 15 the generation field picks full for 01 and 12 and
// medium for 00 and AB. The transfer length follows the reply's length, not the image: 3000 for
// the long replies even when medium is chosen, and 30000 otherwise, including an empty reply.
TEST(ChooseCalibrationLayout, FirmwareFieldAndReplyLengthPickTheImage) {
    struct Case {
        QString idn;
        CalLayout layout;
        std::uint16_t length;
    };
    const QString prefix = QString::fromLatin1(kPrefix);
    const Case cases[] = {
        {prefix + "03.03.33.20", CalLayout::Medium, 30000},
        {prefix + "03.03.33.19", CalLayout::Short, 30000},
        {prefix + "03.03.33.10", CalLayout::Short, 30000},
        {prefix + "03.02.99.99", CalLayout::Short, 30000},
        {prefix + "03.03.34.00", CalLayout::Medium, 30000},
        {prefix + "04.00.00.00", CalLayout::Medium, 30000},
        // Two firmware texts of old versions send the medium image all the same.
        {prefix + "03.03.33.06", CalLayout::Medium, 30000},
        {prefix + "03.03.33.JP", CalLayout::Medium, 30000},
        // 12 to 14 characters beyond 40: medium whatever the version.
        {"TALVO Technologies,QT7764,QT7700-SIM123,03.03.33.10", CalLayout::Short, 30000},
        {"TALVO Technologies,QT7764,QT7700-SIM1234,03.03.33.10", CalLayout::Medium, 30000},
        {"TALVO Technologies,QT7764,QT7700-SIM123456,03.03.33.10", CalLayout::Medium, 30000},
        // 15 and more: the generation in the first two of the last five characters.
        {prefix + "03.03.33.03.01.00", CalLayout::Full, 3000},
        {prefix + "03.03.33.03.12.00", CalLayout::Full, 3000},
        {prefix + "03.03.33.20.00.00", CalLayout::Medium, 3000},
        {prefix + "03.03.33.20.AB.00", CalLayout::Medium, 3000},
        {QString(), CalLayout::Short, 30000},
    };
    for (const Case& c : cases) {
        const CalibrationReadPlan plan = ChooseCalibrationLayout(c.idn);
        // The identity text goes into the failure message so a failing row names its case.
        EXPECT_EQ(plan.layout, c.layout) << c.idn.toStdString();
        EXPECT_EQ(plan.transferLength, c.length) << c.idn.toStdString();
    }
}

// Gives each test a fresh simulated meter with an open session; the failed-read test builds a new
// one per case the same way.
class CalibrationTest : public linkfixtures::LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        meter = platform::meter::MakeSimMeter("qt7700", 1);
        linkfixtures::InstallMeters({meter});
        linkfixtures::OpenSessionTo(*meter);
    }

    // The last calibration request the meter received.
    platform::meter::VendorSetup lastCalibrationRequest() const {
        // Default-constructed, so a meter that got no calibration request yields the default
        // setup, which the failed-read test checks as request 0.
        platform::meter::VendorSetup setup;
        for (const auto& e : meter->vendorRequests())
            if (e.setup.request == 36) setup = e.setup;
        return setup;
    }

    std::shared_ptr<platform::meter::SimMeter> meter;
};

// Every constant of its own value, so one read from the wrong place shows.
SimCalibration Numbered() {
    SimCalibration c;
    for (int row = 0; row < 4; ++row) {
        for (int range = 0; range < 7; ++range) {
            // Base is 1000(row + 1) + 10·range, and the eight fields add 1 to 8: row 2, range 3
            // holds 3031 to 3038, so no two constants in the 4 × 7 grid are equal.
            const double base = 1000 * (row + 1) + 10 * range;
            c.points[row][range] = {base + 1, base + 2, base + 3, base + 4,
                                    base + 5, base + 6, base + 7, base + 8};
        }
    }
    // Inside the 9 to 11 Mohm band, so the read keeps it instead of putting in 10 Mohm.
    c.parallelResistance = 9.75e6;
    return c;
}

// The same numbered constants go in through each image. The read must put each into the same slot
// whatever the image, set the layout flag only for the full image, and ask for 3000 bytes for full
// and 30000 otherwise.
TEST_F(CalibrationTest, EachLayoutLandsInTheTableWhereTheFullImageKeepsIt) {
    // Rows 0 and 1 have five ranges, rows 2 and 3 seven; only those are checked.
    const int ranges[] = {5, 5, 7, 7};
    const SimCalibration numbered = Numbered();
    for (CalibrationLayout layout :
         {CalibrationLayout::Short, CalibrationLayout::Medium, CalibrationLayout::Full}) {
        SCOPED_TRACE(static_cast<int>(layout));
        // No numbered constant is negative, so -1 shows which slots the read left alone.
        CalibrationTable.fill(-1);
        ASSERT_TRUE(platform::meter::SetCalibration(*meter, layout, numbered));
        ReadCalibrationData();
        const bool full = layout == CalibrationLayout::Full;
        EXPECT_EQ(CalibrationLayoutFlag, full ? FlagTrue : FlagFalse);
        EXPECT_TRUE(CalibrationTableValid);
        EXPECT_EQ(lastCalibrationRequest().length, full ? 3000 : 30000);

        for (int row = 0; row < 4; ++row) {
            for (int range = 0; range < ranges[row]; ++range) {
                const auto& p = numbered.points[row][range];
                const std::size_t record = CalibrationRecordIndex(row, range);
                EXPECT_EQ(CalibrationTable[record], p.offset);
                EXPECT_EQ(CalibrationTable[record + GainMidField], p.gainMid);
                EXPECT_EQ(CalibrationTable[record + GainHighField], p.gainHigh);
                EXPECT_EQ(CalibrationTable[UpperThresholdIndex(row, range)], p.upperThreshold);
                EXPECT_EQ(CalibrationTable[GainCorrectionIndex(row, range)], p.correctionOffset);
                EXPECT_EQ(CalibrationTable[GainCorrectionIndex(row, range) + 1], p.correctionGain);
                // Only the full image carries GainLow and T2; otherwise they keep their values,
                // and the two doubles after GainHigh are cleared.
                EXPECT_EQ(CalibrationTable[record + GainLowField], full ? p.gainLow : -1);
                EXPECT_EQ(CalibrationTable[LowerThresholdIndex(row, range)],
                          full ? p.lowerThreshold : -1);
                EXPECT_EQ(CalibrationTable[record + 3],
                          full ? platform::meter::kUnusedCalibrationValue : 0);
            }
        }
        // Checked once per layout, since the resistance lies outside the per-range records.
        EXPECT_EQ(CalibrationTable[ParallelResistanceIndex], 9.75e6);
    }
}

// Fixes the medium image's byte layout. Each PutDouble places one constant, and the matching check
// names its slot: byte 256 (200 + 40 + 16) lands at index 44 (42 + 2). The 1560-byte image ends
// with the parallel resistance at byte 1552.
TEST_F(CalibrationTest, UnpacksTheMediumImageByItsByteTable) {
    std::vector<std::uint8_t> image(1560, 0);
    PutDouble(image, 200 + 40 + 16, 7.5);        // DCI range 1, GainHigh
    PutDouble(image, 1096 + 6 * 8, 3.25);        // 4WR range 6, T1
    PutDouble(image, 1328 + 2 * 16 + 8, 1.125);  // 2WR range 2, k
    PutDouble(image, 1160, 4.0);                 // the second spare double
    PutDouble(image, 1552, 1.0e7);               // parallel resistance
    PutDouble(image, 24, 99.0);                  // a double the program does not read
    // With -1 everywhere, slots the unpack writes stand apart from those it skips.
    CalibrationTable.fill(-1);
    UnpackCalibrationImage(CalLayout::Medium, image);

    EXPECT_EQ(CalibrationTable[42 + 2], 7.5);
    EXPECT_EQ(CalibrationTable[191], 3.25);
    EXPECT_EQ(CalibrationTable[263], 1.125);
    EXPECT_EQ(CalibrationTable[193], 4.0);
    EXPECT_EQ(CalibrationTable[286], 1.0e7);
    // Was -1 and is now 0: the unpack clears this slot instead of copying the 99 from byte 24.
    EXPECT_EQ(CalibrationTable[3], 0);
    EXPECT_EQ(CalibrationTable[218], -1);  // the twenty spare doubles stay

    std::vector<std::uint8_t> fullImage(2296, 0);
    PutDouble(fullImage, 1688, 6.5);  // 4WR range 0, T2
    UnpackCalibrationImage(CalLayout::Full, fullImage);
    // Checked once through the index helper and once by raw index 211, so both the helper and the
    // slot stay fixed.
    EXPECT_EQ(CalibrationTable[LowerThresholdIndex(3, 0)], 6.5);
    EXPECT_EQ(CalibrationTable[211], 6.5);
}

// Each case breaks the read in another way: the request fails, 1000 bytes or no bytes come back,
// the full image is announced but a medium image is sent, or the identity is empty. The table must
// keep what an earlier meter left, one read-failed box must appear, and the layout flag and valid
// mark must drop.
TEST_F(CalibrationTest, AFailedOrShortReadIsReportedAndChangesNoConstant) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"request fails", [&] { meter->onVendorIn(36, [](auto&, auto) { return -1; }); }},
        {"short image", [&] { meter->onVendorIn(36, [](auto&, auto) { return 1000; }); }},
        {"empty reply", [&] { meter->onVendorIn(36, [](auto&, auto) { return 0; }); }},
        {"full announced, medium sent",
         [&] {
             // Makes the read expect the full image; the handler installed next answers with the
             // shorter medium image's bytes instead.
             platform::meter::SetCalibration(*meter, CalibrationLayout::Full);
             const auto medium = platform::meter::CalibrationImage({}, CalibrationLayout::Medium);
             meter->onVendorIn(36, [medium](auto&, std::span<std::uint8_t> buffer) {
                 std::copy(medium.begin(), medium.end(), buffer.begin());
                 return static_cast<int>(medium.size());
             });
         }},
        // Without an identity the layout is unknown: nothing is asked for.
        {"no identity", [&] { meter->identity().idnReply.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh meter per case, so one case's handler or cleared identity does not carry over to
        // the next.
        meter = platform::meter::MakeSimMeter("qt7700", 1);
        linkfixtures::InstallMeters({meter});
        linkfixtures::OpenSessionTo(*meter);
        c.arrange();
        // Values that no successful read here would produce, so any write shows.
        CalibrationTable.fill(2.0);
        CalibrationTable[ParallelResistanceIndex] = 9.5e6;
        CalibrationLayoutFlag = FlagTrue;
        CalibrationTableValid = true;  // as an earlier meter left it

        testenv::Ui().expectBox(kReadFailed);
        ReadCalibrationData();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(CalibrationTable[0], 2.0);
        EXPECT_EQ(CalibrationTable[ParallelResistanceIndex], 9.5e6);
        EXPECT_EQ(CalibrationLayoutFlag, FlagFalse);
        // The constants are not this meter's.
        EXPECT_FALSE(CalibrationTableValid);
    }
    // The last case is the meter without an identity, which must get no calibration request, so
    // the search returns the default setup.
    EXPECT_EQ(lastCalibrationRequest().request, 0);
}

// The bounds 9e6 and 11e6 are themselves kept, so the band is inclusive; zero, negatives and NaN
// are replaced by 10 Mohm like values outside it.
TEST_F(CalibrationTest, ParallelResistanceOutside9To11MohmBecomes10Mohm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {{0, 10e6},      {nan, 10e6},     {8.9e6, 10e6},
                                               {11.1e6, 10e6}, {-9.5e6, 10e6},  {9e6, 9e6},
                                               {11e6, 11e6},   {9.75e6, 9.75e6}};
    for (const auto& [stored, kept] : cases) {
        SimCalibration calibration;
        calibration.parallelResistance = stored;
        // Default constants apart from the resistance; each pass rereads the same meter.
        platform::meter::SetCalibration(*meter, CalibrationLayout::Medium, calibration);
        ReadCalibrationData();
        EXPECT_EQ(CalibrationTable[ParallelResistanceIndex], kept) << stored;
    }
}

// Worked conversions, each through the meter's image of its layout.
class ConversionTest : public CalibrationTest {
protected:
    // The firmware text replaces the identity reply after the image is stored, so
    // ReadCalibrationData chooses the layout from that text.
    void Load(CalibrationLayout layout, const SimCalibration& calibration,
              const std::string& firmware = {}) {
        ASSERT_TRUE(platform::meter::SetCalibration(*meter, layout, calibration));
        if (!firmware.empty()) meter->identity().idnReply = kPrefix + firmware;
        ReadCalibrationData();
    }

    // Sets the three globals the conversion reads: measuring function, range and range family.
    void Datalog(std::int16_t function, std::int16_t range, std::int16_t rangeSet) {
        DataLogConfig.MeasFunc = function;
        DataLogConfig.Range = range;
        RangeSet = rangeSet;
    }

    // Records a failure if ConvertRawSample refuses the word, then returns whatever value it left
    // in CurrentSample.
    float Convert(std::uint32_t word) {
        EXPECT_TRUE(ConvertRawSample(word)) << word;
        return CurrentSample.Value;
    }

    // Bit 31 marks a negative count and bit 30 an overload; the count is the low 24 bits, and bits
    // 24 to 29 are ignored.
    static constexpr std::uint32_t Negative = 0x80000000u;
    static constexpr std::uint32_t Overload = 0x40000000u;
};

TEST_F(ConversionTest, IdentityConstantsGiveTheCountScaledByTheRange) {
    // Default constants: offset 0 and unit gains, so the result is the scaled count alone.
    Load(CalibrationLayout::Short, {});
    Datalog(FuncDCV, 1, 0);
    // 5 x 3,355,443 / (2 x 8,388,607) V.
    EXPECT_FLOAT_EQ(Convert(3355443), static_cast<float>(16777215.0 / 16777214.0));
    EXPECT_FLOAT_EQ(Convert(Negative | 3355443), -static_cast<float>(16777215.0 / 16777214.0));
    // Bits 24 to 29 are no part of the count.
    EXPECT_FLOAT_EQ(Convert(0x3F000000u | 3355443), static_cast<float>(16777215.0 / 16777214.0));
    // 2.5 V is beyond the 2.4 V of full scale; a negative value is not checked.
    EXPECT_FLOAT_EQ(Convert(8388607), OverRangeSentinel);
    EXPECT_FLOAT_EQ(Convert(Negative | 8388607), -2.5f);
}

TEST_F(ConversionTest, ShortLayoutUpperThresholdChoosesTheGain) {
    SimCalibration c;
    c.points[0][1] = {.offset = 0.001,
                      .gainMid = 1.01,
                      .gainHigh = 0.99,
                      .upperThreshold = 1.0,
                      .correctionOffset = -0.002,
                      .correctionGain = 1.5};
    // With no threshold read, negative readings take GainMid and positive ones GainHigh.
    c.points[0][2] = {.gainMid = 2, .gainHigh = 3};
    Load(CalibrationLayout::Short, c);
    Datalog(FuncDCV, 2, 0);
    // Range 2 scales by 10, so 5 × 1,000,000 × 10 / 16,777,214 V is multiplied by GainHigh 3; the
    // negative word takes GainMid 2 instead.
    EXPECT_FLOAT_EQ(Convert(1000000), static_cast<float>(3 * 5e7 / 16777214));
    EXPECT_FLOAT_EQ(Convert(Negative | 1000000), static_cast<float>(-2 * 5e7 / 16777214));

    Datalog(FuncDCV, 1, 0);
    // Worked as (v × gain + offset) × correctionGain + correctionOffset. v = 1.00000006 is above
    // the threshold 1.0 and takes GainHigh: (0.99 + 0.001) × 1.5 − 0.002 = 1.4845. v ≈ 0.5 takes
    // GainMid: (0.505 + 0.001) × 1.5 − 0.002 = 0.757. v = −1.0 takes GainMid too: (−1.01 + 0.001)
    // × 1.5 − 0.002 = −1.5155.
    EXPECT_FLOAT_EQ(Convert(3355443), 1.4845000505447388f);
    EXPECT_FLOAT_EQ(Convert(1677722), 0.7570002675056458f);
    EXPECT_FLOAT_EQ(Convert(Negative | 3355443), -1.5155000686645508f);
    EXPECT_FLOAT_EQ(Convert(8388607), OverRangeSentinel);
}

TEST_F(ConversionTest, MediumLayoutSecondRangeFamilyAndParallelResistance) {
    SimCalibration c;
    c.points[1][2] = {.offset = -0.0001,
                      .gainMid = 1.002,
                      .gainHigh = 0.998,
                      .upperThreshold = 0.1,
                      .correctionOffset = 0.00005,
                      .correctionGain = 0.999};
    // Inside the accepted band, so it is kept and used for the parallel correction below.
    c.parallelResistance = 9.5e6;
    Load(CalibrationLayout::Medium, c);
    Datalog(FuncDCI, 2, 1);
    EXPECT_FLOAT_EQ(Convert(4000000), 0.14489145576953888f);
    EXPECT_FLOAT_EQ(Convert(1000000), 0.03633067384362221f);

    // 100 Mohm is range 6 of range family 0: the input's 9.5 Mohm lie parallel to the reading.
    Datalog(Func2WR, 6, 0);
    // The uncorrected reading is 5 × 3,000,000 × 5e6 / 16,777,214 ≈ 4,470,349 ohm. 9.5e6 ×
    // 4,470,349 / (9.5e6 − 4,470,349) ≈ 8,443,591 ohm, the resistance that, in parallel with the
    // input, gives the reading.
    EXPECT_FLOAT_EQ(Convert(3000000), 8443591.0f);
    // A negative resistance is stored as its size.
    Datalog(Func4WR, 2, 0);
    // The call on the right runs second, so CurrentSample holds the positive word's value for the
    // check below.
    EXPECT_FLOAT_EQ(Convert(Negative | 1000000), Convert(1000000));
    EXPECT_GT(CurrentSample.Value, 0);
}

TEST_F(ConversionTest, FullLayoutThreeSegmentsAndFirmwareDoubling) {
    SimCalibration c;
    c.points[0][4] = {.offset = 0.5,
                      .gainLow = 1.002,
                      .gainMid = 0.997,
                      .gainHigh = 1.001,
                      .upperThreshold = 900,
                      .lowerThreshold = 100,
                      .correctionOffset = 0.1,
                      .correctionGain = 1.0001};
    c.points[2][4] = {.offset = 10,
                      .gainLow = 1.01,
                      .gainMid = 0.99,
                      .gainHigh = 1.02,
                      .upperThreshold = 900000,
                      .lowerThreshold = 100000};
    // Only the thresholds of the 10 Mohm range are set; its gains and offset stay default.
    c.points[2][5] = {.upperThreshold = 9e6, .lowerThreshold = 1e6};
    Load(CalibrationLayout::Full, c);
    ASSERT_EQ(CalibrationLayoutFlag, FlagTrue);

    Datalog(FuncDCV, 4, 0);
    EXPECT_FLOAT_EQ(Convert(50000), 8.066279411315918f);     // below T2: GainLow
    EXPECT_FLOAT_EQ(Convert(2000000), 447.5739440917969f);   // between: from a quarter range
    EXPECT_FLOAT_EQ(Convert(7000000), 1044.8289794921875f);  // above T1: GainHigh

    Datalog(Func2WR, 4, 0);
    EXPECT_FLOAT_EQ(Convert(2000000), 386032.40625f);  // middle of 1 Mohm starts at 189,989.37
    EXPECT_FLOAT_EQ(Convert(200000), 30110.349609375f);
    // 20 below the positive result: the offset 10 is added to the signed value before its size is
    // taken, giving v·g − 10 instead of v·g + 10.
    EXPECT_FLOAT_EQ(Convert(Negative | 200000), 30090.349609375f);
    Datalog(Func2WR, 5, 0);
    EXPECT_FLOAT_EQ(Convert(1000000), 2390001.5f);  // middle of 10 Mohm starts at 1,899,885.2

    // Firmware 3.07 and later doubles the top DCV range, beyond full scale here.
    Load(CalibrationLayout::Full, c, "03.03.33.03.07.00");
    Datalog(FuncDCV, 4, 0);
    EXPECT_FLOAT_EQ(Convert(50000), 16.03255844116211f);
    EXPECT_FLOAT_EQ(Convert(2000000), 895.0478515625f);
    // Already above T1 before, this count now passes full scale once doubled.
    EXPECT_FLOAT_EQ(Convert(7000000), OverRangeSentinel);
    Datalog(Func2WR, 4, 0);
    EXPECT_FLOAT_EQ(Convert(2000000), 386032.40625f);  // resistance is never doubled
}

TEST_F(ConversionTest, OverloadBitGivesTheSentinelWithoutArithmetic) {
    Load(CalibrationLayout::Medium, {});
    // FuncACV has no gains and fails conversion in the error test, yet gives the sentinel here, so
    // the overload bit is acted on before any gain lookup.
    for (std::int16_t function : {FuncDCV, FuncACV, FuncCAP}) {
        Datalog(function, 1, 0);
        EXPECT_FLOAT_EQ(Convert(Overload | 123), OverRangeSentinel) << function;
        EXPECT_FLOAT_EQ(Convert(Negative | Overload | 0xFFFFFF), OverRangeSentinel);
    }
}

// When the meter took a reading is known only where it is read (the poll or the read-out), so
// the conversion leaves the time as it is, at every rate.
TEST_F(ConversionTest, SampleCarriesTheItemCodeAndKeepsItsTime) {
    Load(CalibrationLayout::Medium, {});
    Datalog(FuncDCV, 1, 0);
    DataLogConfig.ItemNo = 7;
    testenv::Clock().setNow(platform::time::CivilMs(2024, 5, 6, 7, 8, 9));
    for (const std::int16_t rate : {4, 8, 9}) {
        DataLogConfig.RateIndex = rate;
        CurrentSample.Time = 12.5;
        Convert(1000);
        // The datalog item base plus ItemNo 7.
        EXPECT_EQ(CurrentSample.ItemCode, 107);
        EXPECT_EQ(CurrentSample.Time, 12.5) << rate;
    }
}

// Each case makes one step of the arithmetic impossible. The conversion must return false, raise
// one conversion-error box and leave the sample exactly as set.
TEST_F(ConversionTest, ArithmeticThatCannotBeDoneIsReportedAndKeepsTheSample) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"function without gains", [&] { Datalog(FuncACV, 1, 0); }},
        {"range without gains", [&] { Datalog(FuncDCV, 5, 0); }},
        {"range beyond the tables", [&] { Datalog(FuncDCV, 9, 0); }},
        {"parallel resistance equal to the reading",
         [&] {
             Datalog(Func2WR, 6, 0);
             // Equals the uncorrected 2WR range 6 reading of 3,000,000 counts, so the parallel
             // correction's Rp − r is zero.
             CalibrationTable[ParallelResistanceIndex] = 5.0 * 3000000 * 5e6 / (2 * 8388607.0);
         }},
        {"result beyond the number range",
         [&] {
             Datalog(FuncDCV, 1, 0);
             // GainHigh and correction gain of 1e308 each multiply past the largest double.
             CalibrationTable[CalibrationRecordIndex(0, 1) + GainHighField] = 1e308;
             CalibrationTable[GainCorrectionIndex(0, 1) + 1] = 1e308;
         }},
        {"firmware field not numeric",
         [&] {
             Datalog(FuncDCV, 1, 0);
             // With the flag set by hand the conversion parses the firmware field of IdnReply,
             // although a medium image was read.
             CalibrationLayoutFlag = FlagTrue;
             IdnReply = QString::fromLatin1(kPrefix) + "03.03.33.0x.01.00";
         }},
        {"firmware field too short",
         [&] {
             Datalog(FuncDCV, 1, 0);
             CalibrationLayoutFlag = FlagTrue;
             IdnReply = QString::fromLatin1(kPrefix) + "03.03.33.03.01";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(CalibrationLayout::Medium, {});
        c.arrange();
        // ItemCode 55, Time 3.5 and Value 1.25, which the failed conversion must not change.
        CurrentSample = {55, 3.5, 1.25f};
        testenv::Ui().expectBox(kConvertError);
        EXPECT_FALSE(ConvertRawSample(3000000));
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(CurrentSample.ItemCode, 55);
        EXPECT_EQ(CurrentSample.Time, 3.5);
        EXPECT_EQ(CurrentSample.Value, 1.25f);
    }
    // Only the last box is checked; every case raises the same text.
    const auto& box = testenv::Ui().boxes().back();
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.icon, platform::ui::Icon::Exclamation);
}

// Full scale is 1.2 times the nominal of the range in the chosen family: DCV range 1 of family 0
// gives 2.4 for 2 V, family 1 range 0 gives 0.48. Ranges with no nominal, ACV and family 2 give 0.
TEST(RangeScales, FullScaleIsTwelveTenthsOfTheNominalOfTheFamily) {
    ResetGlobalState();
    RangeSet = 0;
    EXPECT_DOUBLE_EQ(GetRangeFullScale(FuncDCV, 1), 2.4);
    EXPECT_DOUBLE_EQ(GetRangeFullScale(Func4WR, 6), 1.2e8);
    EXPECT_DOUBLE_EQ(GetRangeFullScale(FuncDCI, 0), 0.0024);
    RangeSet = 1;
    EXPECT_DOUBLE_EQ(GetRangeFullScale(FuncDCV, 0), 0.48);
    EXPECT_DOUBLE_EQ(GetRangeFullScale(Func2WR, 5), 1.2e8);
    EXPECT_EQ(GetRangeFullScale(Func2WR, 6), 0);
    EXPECT_EQ(GetRangeFullScale(FuncACV, 1), 0);
    RangeSet = 2;
    EXPECT_EQ(GetRangeFullScale(FuncDCV, 1), 0);

    // The nominal always reads range family 0.
    RangeSet = 1;
    DataLogConfig.MeasFunc = Func2WR;
    DataLogConfig.Range = 5;
    // Family 1 would give 1e8, its full scale being 1.2e8, so 1e7 shows RangeSet is ignored here.
    EXPECT_EQ(GetRangeNominal(), 1e7);
    DataLogConfig.MeasFunc = FuncCAP;
    EXPECT_EQ(GetRangeNominal(), 0);
}

}  // namespace
