#pragma once

#include <QString>
#include <QStringList>

// The per-user settings store: application, section, key and a text value, kept in one INI file
// per application under the store folder.
namespace platform::settings {

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Returns false when the value could not be written.
bool SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);
void DeleteSetting(const QString& app, const QString& section, const QString& key);
void DeleteSection(const QString& app, const QString& section);
QStringList GetKeys(const QString& app, const QString& section);

// The folder that holds the files; tests point it at a temporary folder.
QString StoreFolder();
void SetStoreFolder(const QString& folder);

}  // namespace platform::settings
