/*
 * Drives the sensor-side hooks of a simulated meter through VISA. Text queries answer from the
 * signal or from readings queued on the hook object. Control-out requests stage a sensor header
 * and its points, store them, and start and stop the sensor. The fixture builds one meter,
 * installs its sensor side, then installs a back end with only that meter and opens a session. The
 * tests compare VISA results with what the hook object reports afterwards.
 */
#include "platform/meter/SensorSide.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/visa/visa.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace platform::meter;

namespace {

constexpr ViInt16 kOut = 0x40;

// One meter of a kind on the bus, opened, with its sensor side's hooks.
class SensorSideTest : public testing::Test {
protected:
    // May be called again within one test to switch kind; the new meter, hooks and session then
    // replace the fields.
    void open(const char* kind) {
        meter = MakeSimMeter(kind, 1);
        sensor = InstallSensorSide(*meter);
        platform::visa::InstallBackend(std::make_unique<SimBackend>(std::vector{meter}));
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        ASSERT_EQ(viOpen(rm, meter->resourceName().c_str(), 0, 0, &vi), VI_SUCCESS);
    }

    // Unlike the survey helper, this keeps the trailing newline and ignores a failed read.
    // Expected replies therefore end in a newline, and a failed read shows up as an empty reply.
    std::string query(const std::string& command) {
        EXPECT_EQ(viVPrintf(vi, (command + "\n").c_str()), VI_SUCCESS);
        std::array<ViChar, 256> buffer{};
        viVScanf(vi, "%t", buffer.data(), buffer.size());
        return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }

    // No request index is sent; an empty vector goes out with length 0.
    ViStatus send(int request, const std::vector<std::uint8_t>& data = {}) {
        return viUsbControlOut(vi, kOut, static_cast<ViInt16>(request), 0, 0,
                               static_cast<ViUInt16>(data.size()), data.data());
    }

    std::shared_ptr<SimMeter> meter;
    std::shared_ptr<SimSensorSide> sensor;
    ViSession rm = VI_NULL;
    ViSession vi = VI_NULL;
};

TEST_F(SensorSideTest, QueriesAnswerTheSignalOrTheQueuedReadingsInTheMetersFormat) {
    open("qt7758");
    // The first DC query answers with reading 0 of the DCV signal in the meter's format.
    EXPECT_EQ(query(":MEASure:VOLTage:DC?"),
              FormatReading(SignalReading(SensorFunction::Dcv, 0)) + "\n");
    EXPECT_EQ(query(":measure:resistance?"), "+9.000000E+02\n");
    EXPECT_EQ(query(":MEASure:VOLTage:DC?"), "+8.000000E-01\n");
    sensor->queueReadings({kPlusOverloadReading, kMinusOverloadReading, kNoReading, -kNoReading});
    EXPECT_EQ(query(":MEASure:FREQuency?"), "-8.888000E+03\n");
    EXPECT_EQ(query(":MEASure:DIODe?"), "-7.777000E+03\n");
    EXPECT_EQ(query(":MEASure:CURRent:AC?"), "+9.000000E+15\n");
    EXPECT_EQ(query(":MEASure:VOLTage:DC:RATIo?"), "-9.000000E+15\n");
    // Counts only the two DC voltage queries made above.
    EXPECT_EQ(sensor->readingsTaken(SensorFunction::Dcv), 2u);
    EXPECT_DOUBLE_EQ(ReplyReading(SensorFunction::Dcv, 5), 1.0);

    for (SensorFunction f : {SensorFunction::Dcv, SensorFunction::Continuity})
        EXPECT_EQ(viVPrintf(vi, (FunctionCommand(f) + "\n").c_str()), VI_SUCCESS);
    // The function-select commands for DC voltage and continuity are recognised, so neither is
    // logged as unknown.
    EXPECT_TRUE(meter->unknownCommands().empty());
}

TEST_F(SensorSideTest, TheQT7758TakesHeaderThenPointsAndStoresThemOnRequest) {
    open("qt7758");
    // A 48-byte header: the name from byte 0, 0xFF at byte 24, the unit at byte 25 and a point
    // count of 2 at byte 44.
    std::vector<std::uint8_t> header(48, 0);
    std::memcpy(header.data(), "Probe", 5);
    header[24] = 0xFF;
    header[25] = 'C';
    header[44] = 2;
    EXPECT_EQ(send(29), VI_ERROR_IO);  // nothing staged
    EXPECT_EQ(send(27, header), VI_SUCCESS);
    EXPECT_EQ(send(29), VI_ERROR_IO);  // the points are missing
    // With two points announced, 20 bytes are refused and 40 accepted, so the points' size must
    // match the count.
    EXPECT_EQ(send(28, std::vector<std::uint8_t>(20, 0)), VI_ERROR_IO);
    EXPECT_EQ(send(28, std::vector<std::uint8_t>(40, 0)), VI_SUCCESS);
    EXPECT_EQ(send(30), VI_ERROR_IO);  // nothing stored yet
    // Store succeeds only once both the header and matching points are staged. Request 30 succeeds
    // only once something is stored, and after it the sensor reports running until request 31.
    EXPECT_EQ(send(29), VI_SUCCESS);
    EXPECT_EQ(send(30), VI_SUCCESS);
    ASSERT_TRUE(sensor->stored());
    EXPECT_EQ(sensor->stored()->name, "Probe");
    EXPECT_EQ(sensor->stored()->unit, "C");
    EXPECT_EQ(sensor->stored()->thermocoupleFlag, 0xFF);
    EXPECT_TRUE(sensor->sensorRunning());
    EXPECT_EQ(send(31), VI_SUCCESS);
    EXPECT_FALSE(sensor->sensorRunning());
}

TEST_F(SensorSideTest, EachModelInsistsOnItsOwnLayout) {
    // For this kind a header announcing one point must carry that point, 48 + 20 = 68 bytes. The
    // separate points request wants 96 bytes, not 48.
    open("qt7768");
    std::vector<std::uint8_t> header(48, 0);
    header[44] = 1;
    EXPECT_EQ(send(27, header), VI_ERROR_IO);  // the QT7768 wants the point with it
    header.resize(68, 0);
    EXPECT_EQ(send(27, header), VI_SUCCESS);
    EXPECT_EQ(send(28, std::vector<std::uint8_t>(48, 0)), VI_ERROR_IO);
    EXPECT_EQ(send(28, std::vector<std::uint8_t>(96, 0)), VI_SUCCESS);
    ASSERT_TRUE(sensor->staged());
    EXPECT_TRUE(sensor->staged()->standard);

    // Reopening as another kind shows a different layout: the unit at byte 24, the count in bytes
    // 40 and 41, and no thermocouple flag set.
    open("qt7700");
    std::vector<std::uint8_t> other(48, 0);
    other[24] = 'V';
    other[40] = 1;
    EXPECT_EQ(send(27, other), VI_SUCCESS);
    ASSERT_TRUE(sensor->staged());
    EXPECT_FALSE(sensor->staged()->thermocoupleFlag);
    EXPECT_EQ(sensor->staged()->unit, "V");
    other[40] = 0xFF;  // 255 points fit, but not a count the size of the whole header
    other[41] = 0xFF;
    EXPECT_EQ(send(27, other), VI_ERROR_IO);
}

}  // namespace
