#include "tests/support/Compositor.h"

#include "tests/support/Desktop.h"

#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace compositor {

namespace {

// The output's window stands at the screen's corner (support/under_weston.sh), and the screen
// reaches past it on the right and below.
constexpr QSize kOutput(800, 600);
constexpr QPoint kOffTheOutput(kOutput.width() + 100, kOutput.height() + 100);
constexpr int kSpacing = 50;

// The output starts black, and shows the desktop once the desktop's own client has drawn its
// background, of one colour (support/under_weston.sh). Read at points clear of the pointer's
// sprite, which stands at the output's far corner.
bool ShowsTheDesktop() {
    const QImage shown = Output();
    if (shown.isNull()) return false;
    const QRgb background = shown.pixel(0, 0);
    if ((background & RGB_MASK) == 0) return false;
    for (int y = 0; y < shown.height() - kSpacing; y += kSpacing)
        for (int x = 0; x < shown.width() - kSpacing; x += kSpacing)
            if (shown.pixel(x, y) != background) return false;
    return true;
}

}  // namespace

void OnTheCompositor::SetUp() {
    const QString missing = qEnvironmentVariable("TALVO_NO_COMPOSITOR");
    if (!missing.isEmpty()) GTEST_SKIP() << "no compositor here: " << missing.toStdString();
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        GTEST_SKIP() << "not a client of a Wayland compositor (platform "
                     << QGuiApplication::platformName().toStdString()
                     << "; tests/support/under_weston.sh starts one with Qt's Wayland platform)";
    ASSERT_NE(desktop::Connection(), nullptr)
        << "the X server showing the compositor's output does not answer";
    // weston follows the pointer from the moment it comes into the output.
    desktop::MovePointer(kOffTheOutput);
    desktop::MovePointer(QPoint(kOutput.width() - 1, kOutput.height() - 1));
    ASSERT_TRUE(QTest::qWaitFor(ShowsTheDesktop)) << "the compositor shows no desktop";
}

QImage Output() {
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(
            desktop::Connection(),
            xcb_get_image(desktop::Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, desktop::Root(), 0, 0,
                          std::uint16_t(kOutput.width()), std::uint16_t(kOutput.height()), ~0u),
            nullptr),
        &std::free);
    // A 24-bit screen holds each pixel in 32 bits, blue first: Qt's RGB32 in memory.
    if (!reply || reply->depth != 24) return {};
    const QImage shown(xcb_get_image_data(reply.get()), kOutput.width(), kOutput.height(),
                       kOutput.width() * 4, QImage::Format_RGB32);
    return shown.copy();
}

QRect AreaOf(QRgb colour) {
    const QImage shown = Output();
    QPoint first(shown.width(), shown.height());
    QPoint last(-1, -1);
    for (int y = 0; y < shown.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if ((line[x] & RGB_MASK) != (colour & RGB_MASK)) continue;
            first = QPoint(std::min(first.x(), x), std::min(first.y(), y));
            last = QPoint(std::max(last.x(), x), std::max(last.y(), y));
        }
    }
    return last.x() < 0 ? QRect() : QRect(first, last);
}

}  // namespace compositor
