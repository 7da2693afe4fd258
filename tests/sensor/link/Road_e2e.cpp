/*
 * Drives one whole session over the simulated meter link: it installs the "sim" link, connects,
 * opens and applies the golden project, records and replays 30 samples, sends the project to the
 * instrument, then unplugs. Dialogs are answered ahead of time through the test user interface, so
 * each step runs without waiting for a person.
 */
#include "platform/meter/Link.h"
#include "sensor/windows/SendProjFrm.h"

#include "tests/sensor/link/LinkTestSupport.h"

using platform::meter::SimBackend;

namespace {

using Road = LinkTest;

QString GoldenProject() {
    return QStringLiteral(TALVO_TEST_DATA "/sensor/golden.spj");
}

// What QT7700_LINK=sim gives: connect, open a project, apply it, record, replay, download, unplug.
TEST_F(Road, TheSimulatedLinkCarriesAProjectFromConnectToUnplugging) {
    std::string message;
    // On failure InstallLink fills message, which the assertion prints.
    ASSERT_TRUE(platform::meter::InstallLink("sim", message)) << message;
    // The cast yields null unless the installed backend is the simulator.
    auto* bus = dynamic_cast<SimBackend*>(platform::visa::CurrentBackend());
    ASSERT_NE(bus, nullptr);
    const auto meter = bus->meters().at(0);

    main->tbToolBar_ButtonClick(QStringLiteral("Connect"));
    ASSERT_TRUE(g_Connected);
    EXPECT_EQ(g_InstrumentModel, ModelOther);

    testenv::Ui().expectFile(GoldenProject());
    main->tbToolBar_ButtonClick(QStringLiteral("Open"));
    const int slot = main->ActiveProjectSlot();
    ASSERT_GE(slot, 0);
    EXPECT_EQ(g_SensorProj[slot].TypeCode, SensorThermocouple);
    main->mnuPopEditDataApply_Click();
    ASSERT_TRUE(g_ProjInfo[slot].CurveApplied);

    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot, 30);
    Form(slot).EndAresBtn_MouseClick();
    EXPECT_EQ(g_MeasView[slot].Count, 30);
    // Every stored value must equal SEN_Meas_Z of its raw reading at the same index.
    for (int i = 0; i < 30; ++i)
        EXPECT_DOUBLE_EQ(g_ValueView[slot].Samples[i].Value,
                         SEN_Meas_Z(g_MeasView[slot].Samples[i].Value));

    Form(slot).ReplayAresBtn_MouseClick();
    ReplayTick(slot, 29);
    testenv::Ui().expectFile(QString());
    ReplayTick(slot);
    EXPECT_EQ(RunButtons(slot), "1010000");

    // The send dialog is run by pressing its send button and returning the dialog's result.
    testenv::Ui().expectModal([](QDialog& d) {
        static_cast<SendProjFrm&>(d).ComSend_Click();
        return d.result();
    });
    testenv::Ui().expectBox(QStringLiteral("The project has been sent to the instrument! "));
    main->mnuToolsEnableSensor_Click();
    EXPECT_TRUE(g_InstrumentSensorMode);

    // After unplugging, one keep-alive tick must show the USB box and mark the link down.
    meter->unplug();
    testenv::Ui().expectBox(QStringLiteral("Unable to connect to USB device! "));
    main->CheckLinkTimer_Timer();
    EXPECT_FALSE(g_Connected);
    EXPECT_EQ(main->PanelText(2), QStringLiteral("Unconnected"));
}

}  // namespace
