// Tarnwick on a meter reached through the real USB back end and libusb, on a bus umockdev
// emulates with the kernel's own limits: what the simulated back end takes must also arrive
// over USB, where a vendor transfer over 4096 bytes cannot go through libusb.

#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "platform/meter/SimCalibration.h"
#include "platform/visa/UsbTmcBackend.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/UsbEmulation.h"

#include <gtest/gtest.h>

namespace {

using platform::meter::CalibrationLayout;

class UsbMeterE2e : public runfixtures::RunWindowTest {
protected:
    std::unique_ptr<usbemulation::UsbBed> bed;

    void SetUp() override {
        bed = std::make_unique<usbemulation::UsbBed>();
        if (!bed->Available()) GTEST_SKIP() << "needs umockdev-wrapper, as ctest runs it";
        RunWindowTest::SetUp();
    }

    void TearDown() override {
        RunWindowTest::TearDown();
        platform::visa::InstallBackend(nullptr);
        bed.reset();
    }

    // Calibration constants that change every reading, handed out in the layout whose identity
    // makes Tarnwick ask for 30000 bytes; then the meter on the bus, and libusb as the back end.
    void InstallLink() override {
        platform::meter::SimCalibration calibration;
        for (auto& row : calibration.points)
            for (auto& point : row) {
                point.offset = 0.0125;
                point.gainMid = point.gainHigh = 1.003;
                point.correctionGain = 0.998;
            }
        ASSERT_TRUE(
            platform::meter::SetCalibration(*meter, CalibrationLayout::Medium, calibration));
        bed->Plug(meter);
        platform::visa::InstallBackend(std::make_unique<platform::visa::UsbTmcBackend>());
    }

    // Vendor control transfers of this data-stage length that went to the meter.
    int Transfers(std::size_t length) {
        const auto lengths = bed->Meter().vendorUrbLengths();
        const auto it = lengths.find(length);
        return it == lengths.end() ? 0 : it->second;
    }
};

TEST_F(UsbMeterE2e, ConnectsReadsTheWholeCalibrationAndConvertsEveryReadingWithIt) {
    ASSERT_EQ(window->ConnectionState(), "USB connected");
    EXPECT_EQ(Transfers(30000), 1);  // the calibration image, asked for in full
    Datalog(5, StopCount, 25);       // 10 readings a second, DCV range 1
    Click("Start");
    EXPECT_LT(TickWhileRunning(300), 300);
    // Every value is the meter's word turned by the meter's own constants.
    ExpectDatalogReadings(25);
}

TEST_F(UsbMeterE2e, APollThatFindsFiveThousandReadingsStoresEveryOne) {
    Datalog(8, StopCount, 6000);  // 833 readings a second
    Click("Start");
    Tick();
    // The poll falls behind by six seconds: over 5000 readings wait in the meter.
    testenv::Clock().advance(6100);
    Tick();
    EXPECT_GE(Transfers(20000), 1);  // a block of 5000 words in one transfer
    EXPECT_GE(SampleRingCount, 5000);
    EXPECT_LT(TickWhileRunning(300), 300);
    ExpectDatalogReadings(6000);
}

TEST_F(UsbMeterE2e, AScanWhoseResultsFillAWholeChunkStoresEveryResult) {
    ScanProject();
    AddTask(KindAuto, 1, FuncDCV, 1, 100);
    AddTask(KindAuto, 2, FuncDCV, 2, 60);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    const int before = Transfers(30000);
    // The poll falls behind: more results wait than one chunk holds.
    testenv::Clock().advance(150000);
    TickUntilStored(320, 4000);
    EXPECT_GE(Transfers(30000) - before, 1);
    ExpectScanReadings();
    EXPECT_EQ(runs->scan()->results().size(), 320u);
}

}  // namespace
