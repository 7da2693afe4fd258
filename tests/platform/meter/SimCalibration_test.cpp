/*
 * Checks the simulated meter's calibration: how each layout places the constants in its byte
 * image, and how choosing a layout rewrites the firmware field of the identity reply. It also
 * checks how the meter answers the calibration, clock and information requests over VISA. numbered
 * gives every constant a distinct value, so reading one double at a known offset tells which
 * constant landed there. The request tests use a fixture that installs a single-meter back end and
 * opens a session before each test.
 */
#include "platform/meter/SimCalibration.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/time/Clock.h"
#include "platform/visa/visa.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using namespace platform::meter;

namespace {

constexpr ViInt16 kOut = 0x40;
constexpr ViInt16 kIn = static_cast<ViInt16>(0xC0);

// Assembles eight bytes, least significant first, and reinterprets them as a double. at() throws
// if the offset runs past the image.
double doubleAt(const std::vector<std::uint8_t>& image, std::size_t offset) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(image.at(offset + i)) << (8 * i);
    return std::bit_cast<double>(bits);
}

// Every constant of its own value, so a field written to the wrong place shows.
SimCalibration numbered() {
    SimCalibration c;
    for (int row = 0; row < 4; ++row) {
        for (int range = 0; range < 7; ++range) {
            // Thousands pick the row, tens the range, and the units the field from 1 to 8. For
            // example, row 3 and range 6 give base 4060, so 4068 can only be that point's eighth
            // constant.
            const double base = 1000 * (row + 1) + 10 * range;
            c.points[row][range] = {base + 1, base + 2, base + 3, base + 4,
                                    base + 5, base + 6, base + 7, base + 8};
        }
    }
    c.parallelResistance = 9.5e6;
    return c;
}

TEST(SimCalibrationImage, PlacesEachConstantAtItsByteOffset) {
    struct Case {
        CalibrationLayout layout;
        std::size_t offset;
        double value;
        const char* what;
    };
    // Offsets from the meter's byte tables; values as numbered() gives them.
    const Case cases[] = {
        {CalibrationLayout::Short, 0, 1001, "DCV 0 offset"},
        {CalibrationLayout::Short, 24 + 8, 1013, "DCV 1 gain mid"},
        {CalibrationLayout::Short, 120, 2001, "DCI 0 offset"},
        {CalibrationLayout::Short, 408 + 16, 4004, "4WR 0 gain high"},
        {CalibrationLayout::Short, 656, 3005, "2WR 0 upper threshold"},
        {CalibrationLayout::Short, 768, kUnusedCalibrationValue, "unused pair"},
        {CalibrationLayout::Short, 864, 2007, "DCI 0 correction c"},
        {CalibrationLayout::Short, 1056 + 6 * 16 + 8, 4068, "4WR 6 correction k"},
        {CalibrationLayout::Short, 1168, 9.5e6, "parallel resistance"},
        {CalibrationLayout::Medium, 24, kUnusedCalibrationValue, "DCV 0 fourth double"},
        {CalibrationLayout::Medium, 200, 2001, "DCI 0 offset"},
        {CalibrationLayout::Medium, 400 + 40 + 8, 3013, "2WR 1 gain mid"},
        {CalibrationLayout::Medium, 680 + 16, 4004, "4WR 0 gain high"},
        {CalibrationLayout::Medium, 960, 1005, "DCV 0 upper threshold"},
        {CalibrationLayout::Medium, 1096 + 48, 4065, "4WR 6 upper threshold"},
        {CalibrationLayout::Medium, 1328, 3007, "2WR 0 correction c"},
        {CalibrationLayout::Medium, 1552, 9.5e6, "parallel resistance"},
        {CalibrationLayout::Full, 280 + 8, 2003, "DCI 0 gain mid"},
        {CalibrationLayout::Full, 560 + 16, 3004, "2WR 0 gain high"},
        {CalibrationLayout::Full, 56 + 40, 1012, "DCV 1 gain low"},
        {CalibrationLayout::Full, 952 + 6 * 56 + 40, 4062, "4WR 6 gain low"},
        {CalibrationLayout::Full, 1384 + 8, 2015, "DCI 1 upper threshold"},
        {CalibrationLayout::Full, 1536, kUnusedCalibrationValue, "unused pair"},
        {CalibrationLayout::Full, 1688, 4006, "4WR 0 lower threshold"},
        {CalibrationLayout::Full, 1744, kUnusedCalibrationValue, "twenty unused"},
        {CalibrationLayout::Full, 1904, 1007, "DCV 0 correction c"},
        {CalibrationLayout::Full, 1912, 1008, "DCV 0 correction k"},
        {CalibrationLayout::Full, 2176 + 6 * 16 + 8, 4068, "4WR 6 correction k"},
        {CalibrationLayout::Full, 2288, 9.5e6, "parallel resistance"},
    };
    // Short steps 24 bytes per range, medium 40 and full 56: DCV range 1 starts at 24, 40 and 56,
    // and DCI range 0 at 120, 200 and 280. Correction pairs take 16 bytes, c then k, so range 6's
    // k sits 6 * 16 + 8 past the start of the pair table.
    const SimCalibration calibration = numbered();
    for (const Case& c : cases) {
        // The image is rebuilt for each case from the same constants and the case's layout.
        const auto image = CalibrationImage(calibration, c.layout);
        EXPECT_EQ(image.size(), CalibrationImageSize(c.layout));
        EXPECT_EQ(doubleAt(image, c.offset), c.value) << c.what;
    }
    // Each size is the parallel resistance's offset plus 8, so that value is the last double of
    // every layout.
    EXPECT_EQ(CalibrationImageSize(CalibrationLayout::Short), 1176u);
    EXPECT_EQ(CalibrationImageSize(CalibrationLayout::Medium), 1560u);
    EXPECT_EQ(CalibrationImageSize(CalibrationLayout::Full), 2296u);
}

TEST(SimCalibrationIdentity, FirmwareFieldAnnouncesTheLayout) {
    auto meter = MakeSimMeter("qt7700", 1);
    EXPECT_EQ(meter->identity().idnReply, "TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.20");
    // SetCalibration writes the layout into the last comma field of the identity reply. The
    // default ends in ".20", short in ".10" and full in ".03.01.00".
    ASSERT_TRUE(SetCalibration(*meter, CalibrationLayout::Short));
    EXPECT_EQ(meter->identity().idnReply, "TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.10");
    ASSERT_TRUE(SetCalibration(*meter, CalibrationLayout::Full));
    EXPECT_EQ(meter->identity().idnReply,
              "TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.03.01.00");

    // A longer identity reply tells the medium layout by a generation number of 0; it cannot
    // announce the short one.
    auto noscan = MakeSimMeter("qt7700-noscan", 1);
    const std::string medium = "TALVO Technologies,QT7761,QT7700-NOSCAN-SIM1,03.03.33.20.00.00";
    EXPECT_EQ(noscan->identity().idnReply, medium);
    // A refused layout leaves the reply exactly as it was.
    EXPECT_FALSE(SetCalibration(*noscan, CalibrationLayout::Short));
    EXPECT_EQ(noscan->identity().idnReply, medium);

    // A short one is made long enough to announce the full layout.
    auto shortName = std::make_shared<SimMeter>(
        "USB0::0x5345::0x7700::QT1::INSTR",
        MeterIdentity{"QT7764", "QT7764", "T,QT7764,1,9", "NONE", "NONE"});
    // Full needs more dot-separated fields than "9" offers, so the field is padded with repeated
    // ".01.00" groups.
    ASSERT_TRUE(SetCalibration(*shortName, CalibrationLayout::Full));
    EXPECT_EQ(shortName->identity().idnReply,
              "T,QT7764,1,03.03.33.03.01.00.01.00.01.00.01.00.01.00.01.00");
}

// Each test gets a fresh meter of the plain kind as the only one on the bus, with a session opened
// on it.
class SimInstrumentRequests : public testing::Test {
protected:
    void SetUp() override {
        meter = MakeSimMeter("qt7700", 1);
        platform::visa::InstallBackend(std::make_unique<SimBackend>(std::vector{meter}));
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        ASSERT_EQ(viOpen(rm, meter->resourceName().c_str(), 0, 5000, &vi), VI_SUCCESS);
    }

    std::shared_ptr<SimMeter> meter;
    ViSession rm = VI_NULL;
    ViSession vi = VI_NULL;
};

TEST_F(SimInstrumentRequests, CalibrationRequestSendsTheImageCutToTheRequestedLength) {
    SimCalibration calibration = numbered();
    // The full image is 2296 bytes, so the 3000-byte request below shows the reply stopping at the
    // image's end.
    ASSERT_TRUE(SetCalibration(*meter, CalibrationLayout::Full, calibration));
    const auto image = CalibrationImage(calibration, CalibrationLayout::Full);

    std::vector<ViByte> area(3000, 0xEE);
    ViUInt16 got = 0;
    // Request 36 sends the smaller of the requested length and the image size. 3000 gives 2296,
    // with the next byte still 0xEE, and 100 gives 100.
    ASSERT_EQ(viUsbControlIn(vi, kIn, 36, 0, 0, 3000, area.data(), &got), VI_SUCCESS);
    EXPECT_EQ(got, 2296);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), area.begin()));
    EXPECT_EQ(area[2296], 0xEE);

    ASSERT_EQ(viUsbControlIn(vi, kIn, 36, 0, 0, 100, area.data(), &got), VI_SUCCESS);
    EXPECT_EQ(got, 100);
}

TEST_F(SimInstrumentRequests, ClockRequestSetsTheMetersClock) {
    using platform::time::CivilMs;
    // Until it is set, the meter's clock reads the platform clock.
    EXPECT_EQ(meter->instrumentNow(), platform::time::Now());

    const ViByte record[8] = {0xD9, 0x07, 0x03, 0x07, 0x0E, 0x05, 0x09, 0x00};
    // An 8-byte record laid out as PutTime builds it sets the meter clock to that moment, with
    // zero milliseconds.
    ASSERT_EQ(viUsbControlOut(vi, kOut, 2, 0, 0, 8, record), VI_SUCCESS);
    EXPECT_EQ(meter->instrumentNow(), CivilMs(2009, 3, 7, 14, 5, 9));
    // The set clock then runs with the test clock: 1500 ms later it reads one second and 500 ms
    // past the set time.
    testenv::Clock().advance(1500);
    EXPECT_EQ(meter->instrumentNow(), CivilMs(2009, 3, 7, 14, 5, 10) + 500);

    // A record of another length or an impossible date is refused and changes nothing.
    const ViByte february30[8] = {0xD9, 0x07, 0x02, 0x1E, 0x00, 0x00, 0x00, 0x00};
    // Both refusals give a negative status, and the clock still reads the advanced time, so
    // neither changed it.
    EXPECT_LT(viUsbControlOut(vi, kOut, 2, 0, 0, 8, february30), 0);
    EXPECT_LT(viUsbControlOut(vi, kOut, 2, 0, 0, 7, record), 0);
    EXPECT_EQ(meter->instrumentNow(), CivilMs(2009, 3, 7, 14, 5, 10) + 500);
}

TEST_F(SimInstrumentRequests, InformationBlockHolds300Bytes) {
    std::vector<ViByte> area(300, 0xEE);
    ViUInt16 got = 0;
    // Request 1 fills all 300 bytes, starting with the identity reply and ending with a zero byte.
    ASSERT_EQ(viUsbControlIn(vi, kIn, 1, 0, 0, 300, area.data(), &got), VI_SUCCESS);
    EXPECT_EQ(got, 300);
    const std::string& idn = meter->identity().idnReply;
    EXPECT_EQ(std::string(area.begin(), area.begin() + static_cast<long>(idn.size())), idn);
    EXPECT_EQ(area[299], 0);
}

}  // namespace
