#pragma once

#include "platform/time/Clock.h"
#include "platform/ui/ScriptedUi.h"

#include <QByteArray>
#include <QString>

// What every test starts with: the scripted user-interface layer (an unexpected box fails the
// test), the virtual clock at its starting time, empty settings and save-journal folders and no
// VISA back end.
namespace testenv {

platform::ui::ScriptedUi& Ui();
platform::time::VirtualClock& Clock();
// The settings store's folder for the running test; empty at its start.
QString SettingsFolder();
// The journal of unfinished saves for the running test; empty at its start.
QString JournalFolder();
// A fresh, empty folder for the running test's files, removed after the test.
QString TempFolder();

// HOME names folder while it lives, so that dialogs which start in the home folder start there.
class HomeFolder {
public:
    explicit HomeFolder(const QString& folder);
    ~HomeFolder();
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
    QByteArray old_;
};

// Called by the harness before each test.
void ResetForTest();

}  // namespace testenv
