#include "sensor/link/RS232FuncBox.h"

#include "platform/numbers/Rounding.h"
#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"
#include "sensor/link/Measurement.h"
#include "sensor/model/CodeModule.h"

#include <QSerialPort>

#include <poll.h>

using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

// The stored parity and data-bits code.
struct ParityDataBits {
    QSerialPort::Parity parity;
    QSerialPort::DataBits dataBits;
};
constexpr ParityDataBits kParityDataBits[] = {
    {QSerialPort::NoParity, QSerialPort::Data8},  {QSerialPort::EvenParity, QSerialPort::Data7},
    {QSerialPort::OddParity, QSerialPort::Data7}, {QSerialPort::EvenParity, QSerialPort::Data8},
    {QSerialPort::OddParity, QSerialPort::Data8}, {QSerialPort::NoParity, QSerialPort::Data7},
};

QSerialPort::FlowControl flowControl(const QString& handShake) {
    const QString h = handShake.trimmed().toLower();
    if (h == QLatin1String("xonxoff")) return QSerialPort::SoftwareControl;
    if (h == QLatin1String("rts") || h == QLatin1String("rtsxonxoff"))
        return QSerialPort::HardwareControl;
    return QSerialPort::NoFlowControl;
}

struct CommText {
    int code;
    const char* text;
    bool error;
};

constexpr CommText kCommTexts[] = {
    {3, "Change in CTS Detected", false},
    {4, "Change in DSR Detected", false},
    {5, "Change in CD Detected", false},
    {6, "The Phone is Ringing", false},
    {7, "End of File Detected", false},
    {1001, "Break Received", true},
    {1002, "CTS Timeout", true},
    {1003, "DSR Timeout", true},
    {1004, "Framing Error", true},
    {1006, "Overrun Error", true},
    {1007, "Carrier Detect Timeout", true},
    {1008, "Receive Buffer Overflow", true},
    {1009, "Parity Error", true},
    {1010, "Transmit Buffer Full", true},
    {1011, "Error retrieving DCB", true},
};

// 9600 baud with start and stop bits: about 3.125 ms a character.
constexpr double kCharacterMs = 30000.0 / 9600.0;

// The port takes no output now: the meter holds it (XOFF, or its handshake line), or the port's
// buffer is full. Nothing has failed.
bool outputHeld(const QSerialPort& port) {
    pollfd p{static_cast<int>(port.handle()), POLLOUT, 0};
    return ::poll(&p, 1, 0) == 0;
}

enum class Delivery { Sent, Held, Failed };

// A serial port only queues what write() takes: a device that went away shows at the flush. A
// line the meter holds stays queued in the port, which sends it whole once the meter lets it go
// on, while the window goes on.
Delivery deliver(QSerialPort& port) {
    if (outputHeld(port)) return Delivery::Held;
    if (port.flush() || port.error() == QSerialPort::NoError) return Delivery::Sent;
    // The meter may have sent its XOFF between the look and the write.
    if (!outputHeld(port)) return Delivery::Failed;
    port.clearError();
    return Delivery::Held;
}

}  // namespace

bool OpenSerialPort(QSerialPort& port) {
    if (port.isOpen()) port.close();
    const ParityDataBits pd = g_ParityDataBits < std::size(kParityDataBits)
                                  ? kParityDataBits[g_ParityDataBits]
                                  : kParityDataBits[0];
    port.setPortName(g_ComPort);
    const bool opened = port.open(QIODevice::ReadWrite) && port.setBaudRate(g_BaudRate) &&
                        port.setParity(pd.parity) && port.setDataBits(pd.dataBits) &&
                        port.setStopBits(QSerialPort::OneStop) &&
                        port.setFlowControl(flowControl(g_HandShake));
    if (opened) return true;
    const QString reason = port.errorString();
    port.close();
    MsgBox(LangText("Unable to open serial port %1! ", "无法打开串口 %1！").arg(g_ComPort) + reason,
           Buttons::OK, Icon::Exclamation, LangText("RS232 Init", "RS232初始化"));
    return false;
}

void Rs232SendCommand(const QString& command) {
    Rs232WriteLine(command);
}

void Rs232WriteLine(const QString& command) {
    const QByteArray line = (command + QLatin1Char('\r')).toLatin1();
    QIODevice* port = g_SerialPort;
    auto* serial = qobject_cast<QSerialPort*>(port);
    if (serial) serial->clearError();
    const bool taken = port && port->write(line) == line.size();
    const Delivery delivery = !taken   ? Delivery::Failed
                              : serial ? deliver(*serial)
                                       : Delivery::Sent;
    if (delivery == Delivery::Failed) {
        const QString reason = port ? port->errorString() : QStringLiteral("No serial port.");
        if (port && port->isOpen()) {
            // What could not be sent would otherwise pile up in the port with every command.
            if (serial) serial->clear(QSerialPort::Output);
            port->close();
        }
        MsgBox(reason, Buttons::OK, Icon::Exclamation, QStringLiteral("RS232 Send Message"));
        return;
    }
    // A held line has not left yet; nothing is gained by waiting for it here.
    if (delivery == Delivery::Held) return;
    platform::time::SleepMs(SerialPauseMs(static_cast<int>(command.size())));
}

int SerialPauseMs(int characters) {
    return static_cast<int>(platform::numbers::RoundHalfEven(kCharacterMs * (characters + 1)));
}

void CommEventTexts(int code, QString& eventText, QString& errorText) {
    if (code == CommEventSend || code == CommEventReceive) return;
    for (const CommText& t : kCommTexts) {
        if (t.code == code) {
            (t.error ? errorText : eventText) = QLatin1String(t.text);
            return;
        }
    }
    errorText = QStringLiteral("Unknown error or event");
}
