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

// The virtual clock seen through a clock of a test's own, which does something more while the
// program sleeps (a meter plugged in again, calls taken by another copy).
class ClockOverVirtual : public platform::time::Clock {
public:
    platform::time::Millis utc() override { return testenv::Clock().utc(); }
    platform::time::Millis civilOf(platform::time::Millis utc) override {
        return testenv::Clock().civilOf(utc);
    }
    platform::time::Millis ticks() override { return testenv::Clock().ticks(); }
    platform::time::Millis ticksEpoch() override { return testenv::Clock().ticksEpoch(); }
    void sleep(platform::time::Millis ms) override { testenv::Clock().advance(ms); }
};

}  // namespace testenv
