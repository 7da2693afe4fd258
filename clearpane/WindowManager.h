#pragma once

#include <QPoint>
#include <QPointF>

#include <optional>

class QWindow;

// The host window as the X11 window system has it, and the window manager carrying it with the
// pointer (EWMH _NET_WM_MOVERESIZE).
//
// Qt remembers where a window is from the window system's notices, and under a reparenting window
// manager the last notice may be one from before the window was framed: a window shown where it
// was placed gets none after that, so Qt may take it to be at the screen's corner while it stands
// elsewhere. Qt's own startSystemMove() maps the pointer through that remembered place, and after
// a menu it starts from where the pointer was before the menu: the window then jumps away from the
// pointer as the move begins. Here the window manager is told where the pointer truly is, and the
// window's place is asked of the window system.
namespace clearpane {

// How the pointer carries the window.
enum class Carry {
    Drag,  // while the left button, pressed at the given point, is held
    Move,  // the system menu's Move: from the pointer on, until the next click, Enter or Escape
    Size,  // the system menu's Size, by the bottom-right corner, ended as Move is
};

// Asks the window manager to carry `window` from `pointer` (in Qt's screen coordinates). False
// where there is no X11 window manager that can; the caller then carries the window itself.
bool StartCarry(QWindow& window, Carry carry, QPointF pointer);

// Where the window's top-left corner stands on the screen as the window system has it, in Qt's
// screen coordinates; empty where the window system is not X11.
std::optional<QPoint> ScreenOrigin(QWindow& window);

}  // namespace clearpane
