/*
 * Checks the settings store through its free functions: a value saved under an application, a
 * section and a key comes back only under that same triple, and a default is returned where
 * nothing is stored. Deleting removes a single key or a whole section. Each application's values
 * go to an .ini file named after the application in the test environment's settings folder, and
 * the harness is expected to clear stored settings between tests.
 */
#include "platform/settings/SettingsStore.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace platform::settings;

TEST(SettingsStore, KeepsValuesPerApplicationSectionAndKey) {
    const QString app = QStringLiteral("Talvo Kestrelview");
    // Nothing is saved yet, so the default "100" that was passed in comes back.
    EXPECT_EQ(GetSetting(app, "Settings", "MainLeft", "100"), "100");

    ASSERT_TRUE(SaveSetting(app, "Settings", "MainLeft", "240"));
    ASSERT_TRUE(SaveSetting(app, "Kestrelview_Property", "Language", "1"));
    // Uses the same section and key under another application, to show that applications keep
    // separate values.
    ASSERT_TRUE(SaveSetting("Tallowprobe", "Settings", "MainLeft", "7"));

    EXPECT_EQ(GetSetting(app, "Settings", "MainLeft"), "240");
    EXPECT_EQ(GetSetting(app, "Kestrelview_Property", "Language"), "1");
    EXPECT_EQ(GetSetting("Tallowprobe", "Settings", "MainLeft"), "7");
    EXPECT_TRUE(QFileInfo::exists(testenv::SettingsFolder() + "/Talvo Kestrelview.ini"));

    DeleteSetting(app, "Settings", "MainLeft");
    EXPECT_EQ(GetSetting(app, "Settings", "MainLeft", "d"), "d");
}

TEST(SettingsStore, TextsWithSeparatorsAndChineseSurviveARoundTrip) {
    // Holds backslashes, a comma, a semicolon, an equals sign, quotes, a trailing space and
    // Chinese, all characters an ini format may treat specially.
    const QString value = QStringLiteral("D:\\项目\\a,b;c=\"x\" ");
    ASSERT_TRUE(SaveSetting("App", "Recent/Files", "File\\1", value));
    EXPECT_EQ(GetSetting("App", "Recent/Files", "File\\1"), value);
    EXPECT_EQ(GetKeys("App", "Recent/Files").size(), 1);
    DeleteSection("App", "Recent/Files");
    EXPECT_TRUE(GetKeys("App", "Recent/Files").isEmpty());
}

// When run after the first test, this passes only if the values that test saved under this
// application were cleared.
TEST(SettingsStore, EachTestStartsEmpty) {
    EXPECT_TRUE(GetKeys("Talvo Kestrelview", "Settings").isEmpty());
}
