#pragma once

// The kinds of save the writers make, for the tests of this folder: a file written whole, a
// database made by name in the temporary file, as the measurement database is, and a timed append
// of lines; and a folder on a modelled file system to make them in.

#include "platform/db/Database.h"
#include "platform/files/AppendingFile.h"
#include "platform/files/FileOutput.h"
#include "tests/support/OpenHooks.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QString>

namespace saves {

inline bool Replace(const QString& path, const QByteArray& bytes) {
    return platform::files::ReplaceFile(path, bytes.constData(),
                                        static_cast<std::size_t>(bytes.size()));
}

inline bool SaveDatabase(const QString& path) {
    platform::files::ReplacingFile file(path, true);
    if (!file.open()) return false;
    platform::db::Database db;
    const bool made =
        db.open(file.temporaryPath(), platform::db::Journal::None) == platform::db::Ok &&
        db.begin() == platform::db::Ok &&
        db.exec("CREATE TABLE DataLog (n INTEGER)") == platform::db::Ok &&
        db.exec("INSERT INTO DataLog VALUES (1)") == platform::db::Ok &&
        db.commit() == platform::db::Ok;
    db.close();
    return made && file.commit();
}

// Appends lines as timed saving does; whether they are on the disk.
inline bool Append(platform::files::AppendTarget& target, const QByteArray& lines) {
    platform::files::AppendingFile file(target);
    return file.open() && file.write(lines.constData(), static_cast<std::size_t>(lines.size())) &&
           file.commit();
}

// A fresh folder of its own on a file system of this kind, as the hooks make it seem.
inline QString FolderOn(const FileSystemKind& fs, OpenHooks& hooks, const QString& more = {}) {
    const QString folder = testenv::TempFolder() + "/" + fs.what + more;
    EXPECT_TRUE(QDir().mkpath(folder));
    hooks.model(fs);
    return folder;
}

}  // namespace saves
