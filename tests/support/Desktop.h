#pragma once

// The desktop that support/under_openbox.sh gives a test program: an X server with openbox, twm or
// no window manager managing it. Each value is read from the X server itself, as the user sees it,
// never from what Qt remembers of its windows. Pixels are the X server's; the tests run at a scale
// of one.

#include <gtest/gtest.h>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

class QWidget;
struct xcb_connection_t;

namespace desktop {

// Runs a test on the desktop once its window manager, if it has one, manages the screen; or skips
// it with the reason none could start here.
class OnTheDesktop : public testing::Test {
protected:
    void SetUp() override;
};

// The test's own connection to the X server, beside Qt's, and the server's root window: null and
// 0 where the server does not answer.
xcb_connection_t* Connection();
std::uint32_t Root();

// Whether a window manager runs: some client holds the redirection of the root window's children.
bool WindowManagerRuns();

// The screen's area free of panels, as the window manager announces it; the whole screen where
// nothing announces one.
QRect WorkArea();

// Whether the window stands on the screen (mapped, with all it lies in).
bool Shown(const QWidget& window);

// The window's own area on the screen, without its frame.
QRect Area(const QWidget& window);

// The frame the window manager put around the window, as it announces it, else as the frame
// window it put the window into stands; empty until it did.
QMargins Frame(const QWidget& window);

// The window's area with its frame.
QRect FramedArea(const QWidget& window);

// Waits, within a bound, until the window manager has taken the shown window over and put it into
// its frame (an empty one for a frameless window), or, where none runs, until the window is shown;
// false when it did not.
bool WaitForFrame(const QWidget& window);

// Waits, within a bound, until a shown window has settled as its user needs it: framed by the
// window manager where one runs, drawn, standing where Qt knows it stands, and with its frame
// within the work area or, where it cannot be made as low as that, with its top edge, where its
// title bar is, on it. False when it does not.
bool SettlesWithinTheScreen(const QWidget& window);

// The pointer and its buttons, worked through the X server as a user works them.
void MovePointer(QPoint to);
void PressButton(int button);
void ReleaseButton(int button);

// A key, named by its X keysym (<X11/keysym.h>), pressed and let go through the X server as a user
// types it.
void TypeKey(std::uint32_t keysym);

// Waits, within a bound, until no one holds the pointer (a window manager carrying a window holds
// it until the carrying ends); false when it stays held.
bool WaitUntilThePointerIsFree();

}  // namespace desktop
