#pragma once

#include <functional>

class QComboBox;
class QDialog;

// Runs the next modal window the program opens in Qt's own modal loop (QDialog::exec), shown on
// the offscreen screen as the program shows it, instead of answering it from the script. Message
// boxes and file dialogs still come from the script. `act` plays the user once the window is up
// and must close it (a button, Escape, the close box); a window it leaves open fails the test and
// is rejected, so a test never hangs in the loop.
namespace testenv {

void ExpectModalRun(std::function<void(QDialog&)> act);

// Chooses the entry of a drop-down list that reads `text` with the arrow keys, as a user does
// (the list reports the choice as activated); fails the test when no entry reads so.
void ChooseByKeys(QComboBox* list, const char* text);

}  // namespace testenv
