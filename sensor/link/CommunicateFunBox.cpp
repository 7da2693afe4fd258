/*
 * Reads the link's I/O settings from the settings store into shared globals and routes each text
 * command to the transport that g_IoType names. InitCommunication clears the connection flags,
 * shows the disconnected state and loads the settings. It then opens the port only on the serial
 * transport and only when a port is given. SendCommand and QueryCommand read g_IoType on each
 * call, so the settings must be loaded before the first command.
 */
#include "sensor/link/CommunicateFunBox.h"

#include "platform/settings/SettingsStore.h"
#include "sensor/link/GPIBFuncBox.h"
#include "sensor/link/RS232FuncBox.h"
#include "sensor/link/SystemStatus.h"
#include "sensor/link/USB_FuncBox.h"
#include "sensor/model/CodeModule.h"

#include <QSerialPort>

using platform::settings::GetSetting;

namespace {

// Every key is looked up under SensorSettingsApp, with defaultValue passed as the default.
QString setting(const char* section, const char* key, const char* defaultValue) {
    return GetSetting(QLatin1String(SensorSettingsApp), QLatin1String(section), QLatin1String(key),
                      QLatin1String(defaultValue));
}

// A stored byte that is not a whole number from 0 to 255 counts as 0.
std::uint8_t byteSetting(const char* section, const char* key) {
    bool ok = false;
    const int value = setting(section, key, "0").trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : 0;
}

}  // namespace

void LoadIoSettings() {
    g_IoType = byteSetting("IOSetting", "IOType");
    g_GpibAddress = setting("GPIB", "PrimaryAddress", "1");
    g_ComPort = setting("RS232", "Port", "COM1");
    bool ok = false;
    const int baud = setting("RS232", "BaudRate", "9600").trimmed().toInt(&ok);
    // A stored baud that does not parse falls back to 9600; any number that parses, even 0, is
    // kept as it is.
    g_BaudRate = ok ? baud : 9600;
    g_ParityDataBits = byteSetting("RS232", "ParityDataBits");
    g_HandShake = setting("RS232", "Hand_Shake", "None");
}

int StoredLanguage() {
    bool ok = false;
    const int lang = setting("Language", "Currentlang", "1").trimmed().toInt(&ok);
    // Only 0 and 1 name a language; anything else stored reads as English, the default.
    return ok && (lang == 0 || lang == 1) ? lang : 1;
}

void InitCommunication(QSerialPort* port) {
    g_Connected = false;
    g_Connecting = false;
    g_SerialPort = port;
    ShowLinkState(false);
    LoadIoSettings();
    // The settings are loaded first because OpenSerialPort takes the port name, baud, line code
    // and handshake from the globals.
    if (g_IoType == IoSerial && port) OpenSerialPort(*port);
}

void SendCommand(const QString& command) {
    switch (g_IoType) {
        case IoGpib:
            GpibSendCommand(command);
            break;
        case IoSerial:
            Rs232SendCommand(command);
            break;
        // Every other code, an unknown one included, goes to USB.
        default:
            UsbSendCommand(command);
            break;
    }
}

QString QueryCommand(const QString& command, bool* readOk) {
    if (readOk) *readOk = false;
    if (g_IoType == IoGpib || g_IoType == IoSerial) return {};
    return UsbQuery(command, readOk);
}
