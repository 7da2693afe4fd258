#pragma once

// Working the real widgets as a user does, for faults that hide from the scripted layer: a modal
// window in its own modal loop, double clicks, choices made with the keys.

#include <QPoint>

#include <functional>

class QComboBox;
class QDialog;
class QWidget;

namespace testenv {

// Runs the next modal window the program opens in Qt's own modal loop (QDialog::exec), shown on
// the offscreen screen as the program shows it, instead of answering it from the script. Message
// boxes and file dialogs still come from the script. `act` plays the user once the window is up
// and must close it (a button, Escape, the close box); a window it leaves open fails the test and
// is rejected, so a test never hangs in the loop.
void ExpectModalRun(std::function<void(QDialog&)> act);

// A double click as the window system delivers it: a click, then the second press as a double
// click, and its release.
void DoubleClick(QWidget* widget, QPoint place);

// Chooses the entry of a drop-down list that reads `text` with the arrow keys, as a user does
// (the list reports the choice as activated); fails the test when no entry reads so.
void ChooseByKeys(QComboBox* list, const char* text);

}  // namespace testenv

// Message boxes and file dialogs as the user meets them: the program's real layer in place of the
// script, each box and dialog in its own modal loop.

#include <QRect>

#include <memory>
#include <vector>

namespace testenv {

// While it lives, the program's boxes and file dialogs are Qt's own, each run in its modal loop,
// and `act` plays the user in every one as it opens: it must close it. One left open fails the
// test and is rejected. The script takes over again when it goes.
class RealDialogs {
public:
    explicit RealDialogs(std::function<void(QDialog&)> act);
    ~RealDialogs();
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;

    // Where each box and dialog stood on the screen when it opened, in the order they opened.
    const std::vector<QRect>& Places() const;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace testenv
