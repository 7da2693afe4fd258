/*
 * Tests how the language, the recent projects list and the main window placement are read from and
 * written to the application's settings, and how the first-start window bounds are worked out.
 * Store and Stored go straight to the platform settings store under AppTitle, so each test sees
 * the raw stored text next to the globals that the Load and Save calls fill. Before loading, each
 * test clears a section or seeds keys so that fallbacks can be observed.
 */
#include "logger/ui/RegeditModuleSettings.h"

#include "logger/core/DataDefine.h"
#include "platform/settings/SettingsStore.h"
#include "tests/logger/support/LinkFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

namespace {

// "-" is returned for a missing key, so a missing key can be told apart from an empty stored
// value.
QString Stored(const char* section, const QString& key) {
    return platform::settings::GetSetting(QString::fromLatin1(AppTitle),
                                          QString::fromLatin1(section), key, QStringLiteral("-"));
}

void Store(const char* section, const QString& key, const QString& value) {
    ASSERT_TRUE(platform::settings::SaveSetting(QString::fromLatin1(AppTitle),
                                                QString::fromLatin1(section), key, value));
}

class SettingsTest : public linkfixtures::LinkTest {};

// Only text that reads as 0, spaces allowed, selects 0. A missing key, out-of-range numbers,
// negatives and non-numbers all give 1.
TEST_F(SettingsTest, LanguageIsEnglishUnlessChineseIsStored) {
    const std::pair<const char*, std::uint8_t> cases[] = {
        {nullptr, 1}, {"0", 0}, {"1", 1}, {" 0 ", 0}, {"2", 1}, {"255", 1}, {"-1", 1}, {"abc", 1}};
    for (const auto& [stored, language] : cases) {
        platform::settings::DeleteSection(QString::fromLatin1(AppTitle),
                                          QString::fromLatin1(PropertySection));
        if (stored) Store(PropertySection, QStringLiteral("Language"), QString::fromLatin1(stored));
        // Starting from 7, a value seen afterwards must have been written by LoadLanguageSetting.
        LanguageIndex = 7;
        LoadLanguageSetting();
        EXPECT_EQ(LanguageIndex, language) << (stored ? stored : "missing");
    }
    LanguageIndex = 0;
    EXPECT_TRUE(SaveLanguageSetting());
    EXPECT_EQ(Stored(PropertySection, QStringLiteral("Language")), "0");
}

// The count key plus a name and a path for each of three indices makes 1 + 2×3 = 7 keys. Index
// keys take the form "RecentPrjName 2", with a space.
TEST_F(SettingsTest, RecentProjectsAreStoredByIndexAndReadUpToTheCount) {
    RecentProjectCount = 3;
    for (int i = 0; i < 3; ++i)
        RecentProjectList[i] = {QStringLiteral("p%1").arg(i), QStringLiteral("/w/p%1.mpj").arg(i)};
    ASSERT_TRUE(SaveRecentProjects());
    const QStringList keys = platform::settings::GetKeys(QString::fromLatin1(AppTitle),
                                                         QString::fromLatin1(PropertySection));
    EXPECT_EQ(keys.size(), 7);
    EXPECT_EQ(Stored(PropertySection, QStringLiteral("RecentPrjCnt")), "3");
    EXPECT_EQ(Stored(PropertySection, QStringLiteral("RecentPrjName 2")), "p2");
    EXPECT_EQ(Stored(PropertySection, QStringLiteral("RecentPrjPath 0")), "/w/p0.mpj");

    // Entries beyond a smaller count stay stored and are not read.
    RecentProjectCount = 1;
    ASSERT_TRUE(SaveRecentProjects());
    RecentProjectList = {};
    RecentProjectCount = 0;
    LoadRecentProjects();
    EXPECT_EQ(RecentProjectCount, 1);
    EXPECT_EQ(RecentProjectList[0], (RecentProjectEntry{"p0", "/w/p0.mpj"}));
    EXPECT_TRUE(RecentProjectList[1].Name.isEmpty());
    EXPECT_EQ(Stored(PropertySection, QStringLiteral("RecentPrjName 2")), "p2");
}

TEST_F(SettingsTest, RecentCountThatIsNoSmallNumberIsIgnoredAndALargeOneReadsTheList) {
    // Twelve names are stored so that a large count has more entries than the list can hold.
    for (int i = 0; i < 12; ++i)
        Store(PropertySection, QStringLiteral("RecentPrjName %1").arg(i), QString::number(i));
    // From a preset of 4, "x", "-1" and "256" are ignored and the count stays 4. "0" reads
    // nothing, and both "12" and "255" read ten entries.
    const std::pair<const char*, std::uint8_t> cases[] = {{"x", 4}, {"-1", 4},  {"256", 4},
                                                          {"0", 0}, {"12", 10}, {"255", 10}};
    for (const auto& [stored, count] : cases) {
        Store(PropertySection, QStringLiteral("RecentPrjCnt"), QString::fromLatin1(stored));
        RecentProjectCount = 4;
        LoadRecentProjects();
        EXPECT_EQ(RecentProjectCount, count) << stored;
    }
    // The list fills indices 0 to 9, and index 10 stays empty.
    EXPECT_EQ(RecentProjectList[9].Name, "9");
    EXPECT_TRUE(RecentProjectList[10].Name.isEmpty());
}

TEST_F(SettingsTest, PlacementFallsBackKeyByKey) {
    // With no placement keys the result is 1000, 1000, 6500, 6500.
    EXPECT_EQ(LoadMainPlacement(), (WindowPlacement{1000, 1000, 6500, 6500}));

    struct Case {
        const char* key;
        const char* value;
        WindowPlacement expected;
    };
    // Each case stores one key alone, so only that field may change. Left and top accept negative
    // and fractional values. A non-numeric or infinite value, NaN, or a width or height that is
    // zero or negative falls back to the default for that key only.
    const Case cases[] = {
        {"MainLeft", "1500", {1500, 1000, 6500, 6500}},
        {"MainTop", "-300.5", {1000, -300.5, 6500, 6500}},
        {"MainWidth", "7200", {1000, 1000, 7200, 6500}},
        {"MainLeft", "far", {1000, 1000, 6500, 6500}},
        {"MainTop", "inf", {1000, 1000, 6500, 6500}},
        {"MainWidth", "0", {1000, 1000, 6500, 6500}},
        {"MainHeight", "-20", {1000, 1000, 6500, 6500}},
        {"MainHeight", "nan", {1000, 1000, 6500, 6500}},
    };
    for (const Case& c : cases) {
        platform::settings::DeleteSection(QString::fromLatin1(AppTitle),
                                          QString::fromLatin1(PlacementSection));
        Store(PlacementSection, QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_EQ(LoadMainPlacement(), c.expected) << c.key << "=" << c.value;
    }

    // Numbers are written as short plain text: "1500" with no decimals, "30.5", and "1234567" with
    // no exponent. Reading them back gives equal values.
    ASSERT_TRUE(SaveMainPlacement({1500, 30.5f, 9000, 1234567}));
    EXPECT_EQ(Stored(PlacementSection, QStringLiteral("MainLeft")), "1500");
    EXPECT_EQ(Stored(PlacementSection, QStringLiteral("MainTop")), "30.5");
    EXPECT_EQ(Stored(PlacementSection, QStringLiteral("MainHeight")), "1234567");
    EXPECT_EQ(LoadMainPlacement(), (WindowPlacement{1500, 30.5f, 9000, 1234567}));
}

// A first start takes two thirds of a large screen, but on a small one the larger of that and
// 1024 x 700, within the screen's free area and centred on it.
TEST(FirstStart, TheWindowTakesTwoThirdsOfALargeScreenAndMoreOfASmallOne) {
    struct Case {
        QRect free;
        QRect expected;
    };
    // Take the 1600×1000 case: two thirds is 1066×666, and the height is raised to 700. Centring
    // gives x = (1600−1066)/2 = 267 and y = (1000−700)/2 = 150. At 800×600 the 1024×700 minimum is
    // cut to the whole area. For the offset area, (1366−1024)/2 = 171 and (744−700)/2 = 22, added
    // to 1600 and 24.
    const Case cases[] = {
        {{0, 0, 1600, 1000}, {267, 150, 1066, 700}},    {{0, 0, 1920, 1080}, {320, 180, 1280, 720}},
        {{0, 0, 1024, 768}, {0, 34, 1024, 700}},        {{0, 0, 800, 600}, {0, 0, 800, 600}},
        {{1600, 24, 1366, 744}, {1771, 46, 1024, 700}},
    };
    for (const Case& c : cases) {
        const QRect bounds = FirstStartBounds(c.free);
        EXPECT_EQ(bounds, c.expected) << c.free.width() << "x" << c.free.height();
        EXPECT_TRUE(c.free.contains(bounds)) << c.free.width() << "x" << c.free.height();
    }
}

}  // namespace
