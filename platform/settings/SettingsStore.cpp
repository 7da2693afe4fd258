/*
 * Keeps text settings in one INI file per application, in a folder that defaults to "talvo" under
 * the user's generic config location unless SetStoreFolder overrides it. Each call opens its own
 * QSettings on that file and addresses a value as section/key, with slashes and backslashes in
 * each part turned into underscores. Only SaveSetting creates the folder and syncs at once; the
 * other writers leave the write to the QSettings destructor.
 */
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace platform::settings {

namespace {

// A function-local static, so it exists before first use; an empty value means no override, so
// setting an empty folder restores the default.
QString& folderOverride() {
    static QString folder;
    return folder;
}

// Section and key names are stored as given; QSettings would read '/' and '\' as groups.
QString cleanName(QString name) {
    // "a/b\c" becomes "a_b_c", so "a/b" and "a_b" name the same entry.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

QString filePath(const QString& app) {
    return QDir(StoreFolder()).filePath(cleanName(app) + QStringLiteral(".ini"));
}

QString fullKey(const QString& section, const QString& key) {
    return cleanName(section) + QLatin1Char('/') + cleanName(key);
}

}  // namespace

QString StoreFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/talvo");
}

void SetStoreFolder(const QString& folder) {
    folderOverride() = folder;
}

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue) {
    QSettings s(filePath(app), QSettings::IniFormat);
    const QVariant v = s.value(fullKey(section, key));
    // A key stored with an empty value returns that empty text; only an absent key yields
    // defaultValue.
    return v.isValid() ? v.toString() : defaultValue;
}

bool SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value) {
    // The folder must exist before the file can be written on a first save; mkpath also succeeds
    // when the folder is already there.
    QDir().mkpath(StoreFolder());
    QSettings s(filePath(app), QSettings::IniFormat);
    s.setValue(fullKey(section, key), value);
    // Without this flush, status() would not yet reflect the write.
    s.sync();
    return s.status() == QSettings::NoError;
}

void DeleteSetting(const QString& app, const QString& section, const QString& key) {
    QSettings s(filePath(app), QSettings::IniFormat);
    s.remove(fullKey(section, key));
}

void DeleteSection(const QString& app, const QString& section) {
    QSettings s(filePath(app), QSettings::IniFormat);
    // Removing the group name removes every key stored under that section.
    s.remove(cleanName(section));
}

QStringList GetKeys(const QString& app, const QString& section) {
    QSettings s(filePath(app), QSettings::IniFormat);
    s.beginGroup(cleanName(section));
    // Lists only the keys directly in the section, in their stored (cleaned) form; a missing
    // section gives an empty list.
    return s.childKeys();
}

}  // namespace platform::settings
