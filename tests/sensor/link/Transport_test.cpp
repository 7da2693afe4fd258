/*
 * Tests the instrument transport: reading the I/O settings, which of USB, GPIB and serial actually
 * sends or reads, the serial line ending and its per-character pause, failures reported in message
 * boxes, reply truncation, and the status panel fed by serial events. Tests use the LinkTest
 * fixture and drive a simulated meter, a fake clock and the recorded message boxes from testenv.
 */
#include "platform/settings/SettingsStore.h"
#include "sensor/link/CommunicateFunBox.h"
#include "sensor/link/RS232FuncBox.h"
#include "sensor/link/USB_FuncBox.h"

#include "tests/sensor/link/LinkTestSupport.h"

#include <QBuffer>
#include <QSerialPort>

using platform::settings::SaveSetting;
using platform::ui::Icon;

namespace {

using Transport = LinkTest;

// Writes one setting under the application's key, so that the next LoadIoSettings reads it back.
void Store(const char* section, const char* key, const char* value) {
    SaveSetting(QStringLiteral("Tallowprobe"), QLatin1String(section), QLatin1String(key),
                QLatin1String(value));
}

TEST_F(Transport, SettingsHaveTheirDefaultsAndUnreadableNumbersCountAsZero) {
    LoadIoSettings();
    EXPECT_EQ(g_IoType, IoUsb);
    EXPECT_EQ(g_GpibAddress, QStringLiteral("1"));
    EXPECT_EQ(g_ComPort, QStringLiteral("COM1"));
    EXPECT_EQ(g_BaudRate, 9600);
    EXPECT_EQ(g_ParityDataBits, 0);
    EXPECT_EQ(g_HandShake, QStringLiteral("None"));

    // IOType 1 selects GPIB. A parity value of 300 is not accepted and falls back to 0.
    Store("IOSetting", "IOType", "1");
    Store("RS232", "BaudRate", "19200");
    Store("RS232", "ParityDataBits", "300");
    Store("RS232", "Port", "ttyUSB3");
    LoadIoSettings();
    EXPECT_EQ(g_IoType, IoGpib);
    EXPECT_EQ(g_BaudRate, 19200);
    EXPECT_EQ(g_ParityDataBits, 0);
    EXPECT_EQ(g_ComPort, QStringLiteral("ttyUSB3"));
    // A non-numeric IOType reads as zero, which selects USB.
    Store("IOSetting", "IOType", "serial");
    LoadIoSettings();
    EXPECT_EQ(g_IoType, IoUsb);
}

TEST_F(Transport, GpibSendsNothingAndOnlyUsbCanRead) {
    auto meter = Plug({"qt7758"})[0];
    main->mnuToolsConnect_Click();
    ASSERT_TRUE(g_Connected);
    meter->clearLog();
    const auto before = testenv::Clock().ticks();

    // GPIB and serial queries both return an empty string and nothing reaches the meter; the
    // unmoved clock shows that no wait was taken either.
    g_IoType = IoGpib;
    SendCommand(QStringLiteral(":FUNCtion:VOLTage:DC"));
    EXPECT_EQ(QueryCommand(QStringLiteral("*IDN?")), QString());
    g_IoType = IoSerial;
    EXPECT_EQ(QueryCommand(QStringLiteral("*IDN?")), QString());
    EXPECT_TRUE(meter->commands().empty());
    EXPECT_EQ(testenv::Clock().ticks(), before);

    g_IoType = IoUsb;
    EXPECT_TRUE(QueryCommand(QStringLiteral("*IDN?")).startsWith(QStringLiteral("TALVO")));
}

TEST_F(Transport, SerialLinesEndInACarriageReturnAndWaitForThePort) {
    QBuffer port;
    port.open(QIODevice::WriteOnly);
    g_SerialPort = &port;
    g_IoType = IoSerial;
    const auto before = testenv::Clock().ticks();
    const QString command(30, QLatin1Char('A'));
    SendCommand(command + QLatin1Char('B'));
    EXPECT_EQ(port.data(), (command + QStringLiteral("B\r")).toLatin1());
    EXPECT_EQ(testenv::Clock().ticks() - before, 100);  // 32 characters at 3.125 ms
    // The 31 characters plus the carriage return make 32. The pauses fit (n + 1) × 3.125 ms
    // rounded up: 5 gives 19, 11 gives 38 and 20 gives 66.
    EXPECT_EQ(SerialPauseMs(5), 19);
    EXPECT_EQ(SerialPauseMs(11), 38);
    EXPECT_EQ(SerialPauseMs(20), 66);
}

TEST_F(Transport, AFailedSerialWriteIsReportedWithoutAPause) {
    QBuffer port;  // never opened
    g_SerialPort = &port;
    g_IoType = IoSerial;
    const auto before = testenv::Clock().ticks();
    // The write fails on the unopened buffer, so one exclamation box appears and the pause is
    // skipped.
    testenv::Ui().expectBox(QString());
    SendCommand(QStringLiteral("*RST"));
    ASSERT_EQ(testenv::Ui().boxes().size(), 1u);
    EXPECT_EQ(testenv::Ui().boxes()[0].title, QStringLiteral("RS232 Send Message"));
    EXPECT_EQ(testenv::Ui().boxes()[0].icon, Icon::Exclamation);
    EXPECT_EQ(testenv::Clock().ticks(), before);
}

// The serial transport is opened at start-up with the stored settings; a port that is not there
// is reported then, not at every command.
TEST_F(Transport, TheSerialTransportOpensItsPortAtStartUp) {
    // IOType 2 is serial. Rebuilding the main form opens the port with the stored settings, so the
    // failure box appears during construction and the type stays serial.
    Store("IOSetting", "IOType", "2");
    Store("RS232", "Port", "no-such-port-here");
    main.reset();
    testenv::Ui().expectBox(QStringLiteral("Unable to open serial port no-such-port-here! "));
    main = std::make_unique<MainFrm>();
    EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("RS232 Init"));
    EXPECT_EQ(g_IoType, IoSerial);
    EXPECT_FALSE(main->MSComm1->isOpen());
}

TEST_F(Transport, RepliesAreReadIntoTwoHundredFiftySixCharacters) {
    auto meter = Plug({"qt7758"})[0];
    main->mnuToolsConnect_Click();
    ASSERT_TRUE(g_Connected);
    const std::string exact(255, 'x');
    meter->onCommand("EXACT?", [&](const std::string&) { return exact; });
    meter->onCommand("LONG?", [&](const std::string&) { return std::string(300, 'y'); });
    // Replies are limited to 256 characters: 255 characters plus the newline arrive whole, while a
    // 300-character reply is cut to 256.
    EXPECT_EQ(UsbQuery(QStringLiteral("EXACT?")), QString::fromStdString(exact + "\n"));
    EXPECT_EQ(UsbQuery(QStringLiteral("LONG?")), QString(256, QLatin1Char('y')));
}

TEST_F(Transport, NothingIsWrittenWhileNotConnected) {
    auto meter = Plug({"qt7758"})[0];
    main->mnuToolsConnect_Click();
    main->mnuToolsDisconnect_Click();
    meter->clearLog();
    // After a disconnect, a send neither writes to the meter nor shows a box.
    UsbSendCommand(QStringLiteral("IDNSET TALVO"));
    EXPECT_TRUE(meter->commands().empty());
    EXPECT_TRUE(testenv::Ui().boxes().empty());
}

TEST_F(Transport, SerialEventsShowInTheStatusPanelForTwoSeconds) {
    // Event 3 sets the panel text and enables CommTimer; the timer's tick clears the text and
    // disables the timer again.
    main->MSComm1_OnComm(3);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("Status: Change in CTS Detected"));
    EXPECT_TRUE(main->CommTimer->Enabled());
    main->CommTimer_Timer();
    EXPECT_EQ(main->PanelText(1), QString());
    EXPECT_FALSE(main->CommTimer->Enabled());

    // An error shows only while no event text was kept.
    main->CommEventText.clear();
    main->MSComm1_OnComm(1009);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("Status: Parity Error"));
    main->MSComm1_OnComm(4242);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("Status: Unknown error or event"));
    // Event 7 keeps its text, so the later error 1002 leaves the end-of-file message in place.
    main->MSComm1_OnComm(7);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("Status: End of File Detected"));
    main->MSComm1_OnComm(1002);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("Status: End of File Detected"));
}

}  // namespace
