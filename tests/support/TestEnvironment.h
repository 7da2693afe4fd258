#pragma once

#include "platform/time/Clock.h"
#include "platform/ui/ScriptedUi.h"

#include <QString>

// What every test starts with: the scripted user-interface layer (an unexpected box fails the
// test), the virtual clock at its starting time, an empty settings folder and no VISA back end.
namespace testenv {

platform::ui::ScriptedUi& Ui();
platform::time::VirtualClock& Clock();
// The settings store's folder for the running test; empty at its start.
QString SettingsFolder();
// A fresh, empty folder for the running test's files, removed after the test.
QString TempFolder();

// Called by the harness before each test.
void ResetForTest();

}  // namespace testenv
