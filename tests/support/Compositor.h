#pragma once

// The Wayland compositor that support/under_weston.sh gives a test program: weston, showing its
// output in a window at the corner of an X server's screen and taking its pointer from there. A
// client cannot learn where the compositor placed its windows, so the tests read it from the
// output, as the user sees it. The pointer and its buttons are worked through the X server, as on
// the desktop (support/Desktop.h: MovePointer, PressButton, ReleaseButton), in the output's pixels.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QRgb>

namespace compositor {

// Runs a test as a client of the compositor, or skips it with the reason none could start here.
// The pointer stands on the output, known to the compositor, when the test begins.
class OnTheCompositor : public testing::Test {
protected:
    void SetUp() override;
};

// What the output shows now.
QImage Output();

// The smallest rectangle holding every pixel of `colour` on the output; empty where there is none.
QRect AreaOf(QRgb colour);

}  // namespace compositor
