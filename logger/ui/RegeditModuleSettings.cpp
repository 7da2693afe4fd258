/*
 * Reads and writes the values kept between runs through the platform settings store. Each key is
 * fetched as text and parsed here, so a missing or malformed value falls back to a default or
 * leaves the global as it was. The load functions fill LanguageIndex, RecentProjectCount and
 * RecentProjectList, or return a WindowPlacement. The save functions write those values back,
 * attempt every write, and return false if any single write failed.
 */
#include "logger/ui/RegeditModuleSettings.h"

#include "logger/core/DataDefine.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>

namespace {

// Index 1 (English) is used when the stored language is missing, is not a number, or is above 1.
constexpr std::uint8_t DefaultLanguage = 1;

QString app() {
    return QString::fromLatin1(AppTitle);
}

QString property(const QString& key) {
    return platform::settings::GetSetting(app(), QString::fromLatin1(PropertySection), key);
}

bool storeProperty(const QString& key, const QString& value) {
    return platform::settings::SaveSetting(app(), QString::fromLatin1(PropertySection), key, value);
}

// A stored whole number from 0 to 255, as the settings hold small counts and codes.
std::optional<std::uint8_t> smallNumber(const QString& text) {
    bool ok = false;
    // Whitespace around the digits is ignored: " 7 " gives 7, while "-1", "300" or "7x" give no
    // value.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Each recent entry has one key per index: the name "RecentPrjName" with index 2 gives
// "RecentPrjName 2".
QString recentKey(const char* name, int index) {
    return QString::fromLatin1(name) + QLatin1Char(' ') + QString::number(index);
}

// SaveMainPlacement writes and LoadMainPlacement reads these same four key names;
// MainPlacementStored checks every one of them.
constexpr const char* PlacementKeys[] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};
// Two thirds of a small screen leave the child windows no room beside the panes.
constexpr QSize LeastFirstStart(1024, 700);

std::optional<float> storedPlacementValue(const char* key) {
    const QString text = platform::settings::GetSetting(
        app(), QString::fromLatin1(PlacementSection), QString::fromLatin1(key));
    bool ok = false;
    // Text such as "inf" or "nan" can parse as a float, so non-finite results are rejected along
    // with failed parses.
    const float value = text.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

float placementValue(const char* key, float fallback) {
    return storedPlacementValue(key).value_or(fallback);
}

}  // namespace

void LoadLanguageSetting() {
    const std::optional<std::uint8_t> stored = smallNumber(property(QStringLiteral("Language")));
    // A stored 2 passes smallNumber but is no known language, so it also falls back to the
    // default.
    LanguageIndex = stored && *stored <= 1 ? *stored : DefaultLanguage;
}

bool SaveLanguageSetting() {
    return storeProperty(QStringLiteral("Language"), QString::number(LanguageIndex));
}

void LoadRecentProjects() {
    // When the stored count is missing or invalid, RecentProjectCount keeps its value from before
    // the call, and the loop reads that many entries.
    if (const auto count = smallNumber(property(QStringLiteral("RecentPrjCnt"))))
        RecentProjectCount = std::min<std::uint8_t>(*count, RecentProjectLimit);
    for (int i = 0; i < RecentProjectCount; ++i) {
        RecentProjectList[i].Name = property(recentKey("RecentPrjName", i));
        RecentProjectList[i].Path = property(recentKey("RecentPrjPath", i));
    }
}

bool SaveRecentProjects() {
    bool ok = storeProperty(QStringLiteral("RecentPrjCnt"), QString::number(RecentProjectCount));
    const int count = std::min<int>(RecentProjectCount, RecentProjectLimit + 1);
    for (int i = 0; i < count; ++i) {
        // The store call comes before the &&, so a failed earlier write does not skip the later
        // ones; ok ends false if any write failed.
        ok = storeProperty(recentKey("RecentPrjName", i), RecentProjectList[i].Name) && ok;
        ok = storeProperty(recentKey("RecentPrjPath", i), RecentProjectList[i].Path) && ok;
    }
    return ok;
}

WindowPlacement LoadMainPlacement() {
    const WindowPlacement defaults;
    WindowPlacement p;
    p.Left = placementValue("MainLeft", defaults.Left);
    p.Top = placementValue("MainTop", defaults.Top);
    p.Width = placementValue("MainWidth", defaults.Width);
    p.Height = placementValue("MainHeight", defaults.Height);
    // Only width and height are checked; a negative or large left or top is kept as stored.
    if (p.Width <= 0) p.Width = defaults.Width;
    if (p.Height <= 0) p.Height = defaults.Height;
    return p;
}

bool MainPlacementStored() {
    return std::any_of(std::begin(PlacementKeys), std::end(PlacementKeys),
                       [](const char* key) { return storedPlacementValue(key).has_value(); });
}

QRect FirstStartBounds(const QRect& available) {
    // With a free area of 1920 x 1040 at (0,0), two thirds give 1280 x 693, the least size raises
    // the height to 700, and centring puts the rect at (320,170). On an 800 x 600 area the 1024 x
    // 700 least size is cut back to 800 x 600.
    const QSize share(available.width() * 2 / 3, available.height() * 2 / 3);
    const QSize size = share.expandedTo(LeastFirstStart).boundedTo(available.size());
    QRect bounds(QPoint(0, 0), size);
    bounds.moveCenter(available.center());
    return bounds;
}

bool SaveMainPlacement(const WindowPlacement& placement) {
    const QString section = QString::fromLatin1(PlacementSection);
    bool ok = true;
    const std::pair<const char*, float> values[] = {{"MainLeft", placement.Left},
                                                    {"MainTop", placement.Top},
                                                    {"MainWidth", placement.Width},
                                                    {"MainHeight", placement.Height}};
    for (const auto& [key, value] : values)
        ok = platform::settings::SaveSetting(app(), section, QString::fromLatin1(key),
                                             PlacementText(value)) &&
             ok;
    return ok;
}

QString PlacementText(float twips) {
    char text[64];
    // With no precision given, fixed format yields the fewest digits that read back as the same
    // float: 6500 becomes "6500" and 1234.5 becomes "1234.5".
    const auto result = std::to_chars(text, text + sizeof text, twips, std::chars_format::fixed);
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}
