/*
 * Checks the wizard's folder text and name for a new project, and builds and splits project paths
 * with "/" as the only separator. NewProjectPath strips trailing separators before adding its own.
 * SplitProjectPath and JoinProjectPath undo each other around the last separator: "/data/x.mpj"
 * splits into "/data" and "x.mpj", and joins back to the same path.
 */
#include "logger/ui/ProjectPaths.h"

#include <QDir>

// The checks run in a fixed order: folder, then forbidden characters, then emptiness. An empty
// name in a relative folder reports FolderPathError, and "a/b" in "/data" reports
// NameHasForbiddenCharacter.
NewProjectCheck CheckNewProject(const QString& folderText, const QString& name) {
    if (folderText.isEmpty() || !QDir::isAbsolutePath(folderText))
        return NewProjectCheck::FolderPathError;
    for (const char* c = ForbiddenNameCharacters; *c; ++c)
        if (name.contains(QLatin1Char(*c))) return NewProjectCheck::NameHasForbiddenCharacter;
    if (name.isEmpty()) return NewProjectCheck::NameEmpty;
    return NewProjectCheck::Accepted;
}

QString StripTrailingSeparators(const QString& folder) {
    QString stripped = folder;
    while (stripped.endsWith(QLatin1Char('/')))
        stripped.chop(1);
    return stripped;
}

QString NewProjectPath(const QString& folder, const QString& name) {
    // "/data/" with "run" gives "/data/run.mpj"; "/" with "run" gives "/run.mpj", since "/" strips
    // to empty.
    return StripTrailingSeparators(folder) + QLatin1Char('/') + name + QStringLiteral(".mpj");
}

bool SplitProjectPath(const QString& path, QString& folder, QString& name) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return false;
    folder = path.left(cut);
    name = path.mid(cut + 1);
    return true;
}

QString JoinProjectPath(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}
