#pragma once

// The two kinds of save the writers make, for the tests of this folder: a file written whole, and a
// database made by name in the temporary file, as the measurement database is.

#include "platform/db/Database.h"
#include "platform/files/FileOutput.h"

#include <QByteArray>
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

}  // namespace saves
