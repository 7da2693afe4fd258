#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <vector>

// Where the main window opens: within the free area of one screen (the desktop less its panels),
// its frame included, so that its title bar, lamps and status bar can be seen and reached.
// Rectangles of a window are without its frame, as the window system takes them; `frame` is the
// room the frame takes around it.
namespace platform::ui {

// The free area of the screen a window placed at `placed` opens on: the one that holds its centre,
// else the one it overlaps most; `fallback` when it overlaps none.
QRect OpeningScreen(const QRect& placed, const QList<QRect>& freeAreas, const QRect& fallback);

// A window of `size` centred in `free`, its frame included.
QRect CentredInScreen(QSize size, const QMargins& frame, const QRect& free);

// The window shrunk where it is larger than `free` allows, but never below `minimum`, then moved
// the least that brings it and its frame within `free`. A window that fits stays as it is. One that
// cannot fit keeps its top left corner on the screen, where its title bar is. Without a free area
// (no screen) the window stays as it is.
QRect FitIntoScreen(const QRect& window, const QMargins& frame, const QRect& free,
                    QSize minimum = {});

// Places of windows tiled in `area`, one beside the other (`sideBySide`) or one above the other:
// each an equal share of the area that way (the last what rounding leaves) and all of it the other
// way, but never less than its `least` size either way. Windows that then reach beyond the area are
// scrolled to, and its scroll bar, `scrollBar` wide, takes room across them.
std::vector<QRect> TiledPlaces(const QRect& area, const std::vector<QSize>& least, bool sideBySide,
                               int scrollBar);

}  // namespace platform::ui
