#pragma once

class QDialog;
class QSize;
class QWidget;

namespace platform::ui {

// Keeps a shown top-level window, its frame included, within the free area of its screen, so that
// its title bar and its bottom edge (a status bar, a dialog's buttons) can be seen and reached.
// A window manager frames a window only after it is shown, and the frame's title bar then pushes
// the window's bottom down: the window is fitted at once, and again whenever the window manager
// tells of its place, until the window manager shows it settled within the screen, whatever order
// it took the requests made before it framed the window in. A window that never gets a frame (no
// window manager runs, a frameless window where no window manager tells) is fitted at once only.
// A maximised, full-screen or minimised window is left to the window system. Called again while
// the window settles, it fits at once and goes on watching as before.
void KeepOnScreen(QWidget& window);

// Gives a shown top-level window `size`, kept as KeepOnScreen keeps it.
void ResizeOnScreen(QWidget& window, QSize size);

// Runs a dialog in its modal loop (QDialog::exec), kept as KeepOnScreen keeps a window once the
// loop has shown it. Qt shows a dialog over its parent, reckoned with a frame it can only guess
// before the window manager has framed the dialog, and asks for that place as one the program
// chose, which a window manager may keep even where the title bar it adds then stands above the
// screen. Returns the dialog's result code.
int ExecOnScreen(QDialog& dialog);

}  // namespace platform::ui
