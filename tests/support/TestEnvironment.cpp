/*
 * Gives each test the same starting state: before every test the harness calls ResetForTest, which
 * replaces the temporary folder, points the settings store and save journal into it, resets the
 * virtual clock and scripted interface and installs them, and removes the VISA back end. The
 * folder accessors need ResetForTest to have run first, because testDir() is empty until then.
 */
#include "tests/support/TestEnvironment.h"

#include "platform/files/SaveJournal.h"
#include "platform/settings/SettingsStore.h"
#include "platform/visa/Backend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace testenv {

namespace {

// A function-local static, so one scripted interface lives for the whole run and ResetForTest only
// clears it.
platform::ui::ScriptedUi& scripted() {
    static platform::ui::ScriptedUi ui;
    return ui;
}

std::unique_ptr<QTemporaryDir>& testDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

}  // namespace

platform::ui::ScriptedUi& Ui() {
    return scripted();
}

platform::time::VirtualClock& Clock() {
    return platform::time::virtualClock();
}

QString SettingsFolder() {
    return testDir()->filePath(QStringLiteral("settings"));
}

QString JournalFolder() {
    return testDir()->filePath(QStringLiteral("unfinished-saves"));
}

QString TempFolder() {
    const QString path = testDir()->filePath(QStringLiteral("files"));
    QDir().mkpath(path);
    return path;
}

void ResetForTest() {
    // Assigning replaces the previous QTemporaryDir, whose destructor removes the last test's
    // folder and every file in it.
    testDir() = std::make_unique<QTemporaryDir>();
    platform::settings::SetStoreFolder(SettingsFolder());
    platform::files::SetJournalFolder(JournalFolder());

    platform::time::virtualClock().reset();
    platform::time::setClock(&platform::time::virtualClock());

    scripted().reset();
    // An unexpected dialog becomes a non-fatal test failure that carries the dialog's text.
    scripted().onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    platform::ui::setUi(&scripted());

    platform::visa::InstallBackend(nullptr);
}

HomeFolder::HomeFolder(const QString& folder) : old_(qgetenv("HOME")) {
    qputenv("HOME", folder.toLocal8Bit());
}

HomeFolder::~HomeFolder() {
    qputenv("HOME", old_);
}

}  // namespace testenv
