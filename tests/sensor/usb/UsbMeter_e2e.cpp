// Tallowprobe on a meter reached through the real USB back end and libusb, on a bus umockdev
// emulates with the kernel's own limits: a sensor definition longer than libusb carries in one
// control transfer still reaches the meter whole.

#include "platform/visa/UsbTmcBackend.h"
#include "sensor/windows/SendProjFrm.h"
#include "tests/sensor/link/LinkTestSupport.h"
#include "tests/support/UsbEmulation.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

class UsbMeterE2e : public LinkTest {
protected:
    std::unique_ptr<usbemulation::UsbBed> bed;

    void SetUp() override {
        bed = std::make_unique<usbemulation::UsbBed>();
        if (!bed->Available()) GTEST_SKIP() << "needs umockdev-wrapper, as ctest runs it";
        LinkTest::SetUp();
    }

    void TearDown() override {
        LinkTest::TearDown();
        platform::visa::InstallBackend(nullptr);
        bed.reset();
    }
};

TEST_F(UsbMeterE2e, AFiveHundredPointDefinitionReachesAQT7768Whole) {
    auto meter = platform::meter::MakeSimMeter("qt7768", 1);
    auto sensor = platform::meter::InstallSensorSide(*meter);
    bed->Plug(meter);
    platform::visa::InstallBackend(std::make_unique<platform::visa::UsbTmcBackend>());
    main->mnuToolsConnect_Click();
    ASSERT_TRUE(g_Connected);
    ASSERT_EQ(g_InstrumentModel, 2);

    const int slot = NewProject(Choice("DCV", "V"));
    std::vector<Row> rows;
    for (int i = 0; i < MaxRefPoints; ++i)
        rows.push_back({0.01 * i, 3.0 * i + 1, i == 0});
    SetRows(slot, rows);
    main->mnuPopEditDataApply_Click();
    ASSERT_TRUE(g_ProjInfo[slot].CurveApplied);

    testenv::Ui().expectModal([](QDialog& d) {
        auto& f = static_cast<SendProjFrm&>(d);
        EXPECT_EQ(f.LabLength->text(), QStringLiteral("500"));
        f.ComSend_Click();
        return f.result();
    });
    testenv::Ui().expectBox("The project has been sent to the instrument! ");
    main->mnuToolsEnableSensor_Click();

    // Header and points in one transfer of 48 + 20 x 500 bytes, taken by the meter point by point.
    const auto sent = VendorOuts(*meter);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].first, 27);
    EXPECT_EQ(sent[0].second.size(), 48u + 20u * MaxRefPoints);
    EXPECT_EQ(bed->Meter().vendorUrbLengths().at(48 + 20 * MaxRefPoints), 1);
    ASSERT_TRUE(sensor->stored());
    ASSERT_EQ(sensor->stored()->points.size(), static_cast<std::size_t>(MaxRefPoints));
    for (int i = 0; i < MaxRefPoints; ++i) {
        EXPECT_DOUBLE_EQ(sensor->stored()->points[i].x, 0.01 * i) << i;
        EXPECT_DOUBLE_EQ(sensor->stored()->points[i].y, 3.0 * i + 1) << i;
    }
    EXPECT_TRUE(g_InstrumentSensorMode);
    EXPECT_TRUE(sensor->sensorRunning());
}

}  // namespace
