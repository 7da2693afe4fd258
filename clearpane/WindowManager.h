#pragma once

#include <QPoint>
#include <QPointF>

#include <optional>

class QWindow;

// The window system carrying the host window with the pointer, and the host's place on the screen
// as the window system has it.
//
// Under X11 the window manager is asked directly (EWMH _NET_WM_MOVERESIZE). Qt remembers where a
// window is from the window system's notices, and under a reparenting window manager the last
// notice may be one from before the window was framed: a window shown where it was placed gets none
// after that, so Qt may take it to be at the screen's corner while it stands elsewhere. Qt's own
// startSystemMove() maps the pointer through that remembered place, and after a menu it starts from
// where the pointer was before the menu: the window then jumps away from the pointer as the move
// begins. Here the window manager is told where the pointer truly is, and the window's place is
// asked of the window system.
namespace clearpane {

// How the pointer carries the window.
enum class Carry {
    Drag,  // while the left button, pressed at the given point, is held
    Move,  // the system menu's Move: by the pointer from where it is, and by the arrow keys,
           // until the next click, Enter or Escape (which takes the move back)
    Size,  // the system menu's Size, by the bottom-right corner, ended as Move is
};

// Asks the window system to carry `window` from `pointer` (in Qt's screen coordinates). Under X11
// that is the window manager, and false where none that can runs. Elsewhere Qt asks, and false
// where the window system refuses (offscreen); a Wayland compositor, which alone places windows
// there, starts the carrying only while the press that asked for it is held. On false the caller
// carries the window itself.
bool StartCarry(QWindow& window, Carry carry, QPointF pointer);

// Where the window's top-left corner stands on the screen as the window system has it, in Qt's
// screen coordinates; empty where the window system is not X11.
std::optional<QPoint> ScreenOrigin(QWindow& window);

}  // namespace clearpane
