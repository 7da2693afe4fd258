#pragma once

class QWidget;

namespace platform::ui {

// Keeps a shown top-level window, its frame included, within the free area of its screen, so that
// its title bar and its bottom edge (a status bar, a dialog's buttons) can be seen and reached.
// A window manager frames a window only after it is shown, and the frame's title bar then pushes
// the window's bottom down: the window is fitted at once, and once more when its frame becomes
// known. A window that never gets a frame (no window manager, a frameless window) is fitted at
// once only. A maximised, full-screen or minimised window is left to the window system. Called
// again while the frame is awaited, it fits at once and still fits only once more.
void KeepOnScreen(QWidget& window);

}  // namespace platform::ui
