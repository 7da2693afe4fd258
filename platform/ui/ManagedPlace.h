#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QByteArray;
class QWidget;

// A top-level window's place as an X11 window manager has it, and asking the window manager to
// put it elsewhere.
//
// Qt learns a window's place and frame from the window system's notices, some of which come before
// the window manager has framed the window, and it moves a window by its own or by its frame's
// corner depending on how the window was first placed. Until its notices settle, Qt's idea of the
// frame may be empty or reckoned with an old size, and a move it asks for may land a frame's width
// or a title bar's height away from the place meant (a dialog's title bar above the screen). Here
// the place is read from the X server, and a window manager that can be asked so is told the
// frame's corner itself (EWMH _NET_MOVERESIZE_WINDOW).
namespace platform::ui {

// Who puts a frame around a top-level window.
enum class Framer {
    WindowManager,  // an X11 window manager: the place it gives is read (PlaceByWindowManager)
    Nobody,         // no window manager runs on the X server: no frame ever comes
    Platform,       // another window system: Qt learns the frame itself
};

// Who frames the window. Any X11 window manager may, one that announces nothing of itself (no
// EWMH, as twm) too.
Framer FramerOf(const QWidget& window);

struct ManagedPlace {
    QRect area;      // the window's own area, without its frame
    QMargins frame;  // what the frame adds around it (nothing for a frameless window)
};

// The window's place once an X11 window manager has taken it over (shown and framed it), in Qt's
// screen coordinates, its frame as the window manager announces it or else as the X server shows
// it; empty before that, where the window system is not X11, and where the window manager neither
// frames the window nor announces its frame.
std::optional<ManagedPlace> PlaceByWindowManager(const QWidget& window);

// Whether a native event, as Qt hands it to its native event filters, is the X server's notice of a
// change to the window's place, size, frame or mapping: what the window manager does to it.
bool TellsOfPlace(const QWidget& window, const QByteArray& eventType, const void* message);

// Asks the X11 window manager to put the window's frame at `frameCorner` and give the window
// `size`. False where the window system is not X11 or its window manager cannot be asked so.
bool AskWindowManagerToPlace(const QWidget& window, QPoint frameCorner, QSize size);

}  // namespace platform::ui
