#include "sensor/link/RS232FuncBox.h"

#include "tests/sensor/link/LinkTestSupport.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QThread>

#include <poll.h>

using platform::ui::Icon;

namespace {

// A pseudo-terminal pair joined by socat: the program's port on one end, the meter's on the other.
class SerialPair {
public:
    explicit SerialPair(const QString& folder)
        : near_(folder + QStringLiteral("/near")), far_(folder + QStringLiteral("/far")) {
        const QString pty = QStringLiteral("pty,raw,echo=0,link=");
        socat_.start(QStringLiteral("socat"), {pty + near_, pty + far_});
        // socat makes the two links as it starts; a bounded wait for a helper process.
        QDeadlineTimer deadline(10000);
        while (!(QFileInfo::exists(near_) && QFileInfo::exists(far_)) && !deadline.hasExpired() &&
               socat_.state() != QProcess::NotRunning)
            socat_.waitForFinished(20);
    }
    ~SerialPair() { closeFarEnd(); }

    bool ready() const { return QFileInfo::exists(near_) && QFileInfo::exists(far_); }
    const QString& near() const { return near_; }
    const QString& far() const { return far_; }
    void closeFarEnd() {
        if (socat_.state() == QProcess::NotRunning) return;
        socat_.kill();
        socat_.waitForFinished(10000);
    }

private:
    QString near_, far_;
    QProcess socat_;
};

using SerialTransport = LinkTest;

TEST_F(SerialTransport, AFailedWriteClosesThePortAndDropsWhatWasNotSent) {
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        GTEST_FAIL() << "socat is missing: scripts/deps installs it";
    SerialPair pair(testenv::TempFolder());
    ASSERT_TRUE(pair.ready());

    g_ComPort = pair.near();
    QSerialPort port;
    ASSERT_TRUE(OpenSerialPort(port));
    g_SerialPort = &port;
    g_IoType = IoSerial;

    QSerialPort meter;
    meter.setPortName(pair.far());
    ASSERT_TRUE(meter.open(QIODevice::ReadOnly));
    auto before = testenv::Clock().ticks();
    Rs232WriteLine(QStringLiteral("*RST"));
    EXPECT_EQ(testenv::Clock().ticks() - before, SerialPauseMs(4));
    QByteArray received;
    for (QDeadlineTimer deadline(10000); !received.endsWith('\r') && !deadline.hasExpired();)
        if (meter.waitForReadyRead(50)) received += meter.readAll();
    EXPECT_EQ(received, QByteArray("*RST\r"));
    meter.close();

    pair.closeFarEnd();
    before = testenv::Clock().ticks();
    testenv::Ui().expectBox(QString());
    Rs232WriteLine(QStringLiteral(":SENSe:FUNCtion VOLT"));
    ASSERT_EQ(testenv::Ui().boxes().size(), 1u);
    EXPECT_EQ(testenv::Ui().boxes()[0].title, QStringLiteral("RS232 Send Message"));
    EXPECT_EQ(testenv::Ui().boxes()[0].icon, Icon::Exclamation);
    EXPECT_FALSE(testenv::Ui().boxes()[0].text.isEmpty());
    EXPECT_EQ(testenv::Clock().ticks(), before);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.bytesToWrite(), 0);

    // Later commands are refused at once, without a pause or anything piling up.
    testenv::Ui().expectBox(QString());
    Rs232WriteLine(QStringLiteral("*RST"));
    EXPECT_EQ(testenv::Ui().boxes().size(), 2u);
    EXPECT_EQ(testenv::Clock().ticks(), before);
    EXPECT_EQ(port.bytesToWrite(), 0);
}

// Whether the port would take output now.
bool Writable(const QSerialPort& port) {
    pollfd p{static_cast<int>(port.handle()), POLLOUT, 0};
    return poll(&p, 1, 0) == 1;
}

// A meter that holds the line with XOFF holds the command; it does not fail it. The command goes
// whole once the meter sends XON, and the window is not kept waiting meanwhile.
TEST_F(SerialTransport, ACommandTheMeterHoldsWithXoffGoesWholeAtItsXon) {
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        GTEST_FAIL() << "socat is missing: scripts/deps installs it";
    SerialPair pair(testenv::TempFolder());
    ASSERT_TRUE(pair.ready());

    g_ComPort = pair.near();
    g_HandShake = QStringLiteral("XonXoff");
    QSerialPort port;
    ASSERT_TRUE(OpenSerialPort(port));
    g_SerialPort = &port;
    g_IoType = IoSerial;

    QSerialPort meter;
    meter.setPortName(pair.far());
    ASSERT_TRUE(meter.open(QIODevice::ReadWrite));
    meter.write("\x13");
    ASSERT_TRUE(meter.waitForBytesWritten(10000));
    // socat passes the XOFF on in its own time; a bounded wait for it.
    for (QDeadlineTimer deadline(10000); Writable(port) && !deadline.hasExpired();)
        QThread::msleep(5);
    ASSERT_FALSE(Writable(port));

    const auto before = testenv::Clock().ticks();
    Rs232WriteLine(QStringLiteral(":FUNCtion:VOLTage:DC"));
    EXPECT_TRUE(testenv::Ui().boxes().empty());
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(testenv::Clock().ticks(), before);

    meter.write("\x11");
    ASSERT_TRUE(meter.waitForBytesWritten(10000));
    QByteArray received;
    for (QDeadlineTimer deadline(10000); !received.endsWith('\r') && !deadline.hasExpired();) {
        QCoreApplication::processEvents();
        if (meter.waitForReadyRead(20)) received += meter.readAll();
    }
    EXPECT_EQ(received, QByteArray(":FUNCtion:VOLTage:DC\r"));
    EXPECT_TRUE(testenv::Ui().boxes().empty());
    EXPECT_TRUE(port.isOpen());
}

}  // namespace
