#include "sensor/link/RS232FuncBox.h"

#include "tests/sensor/link/LinkTestSupport.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>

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

}  // namespace
