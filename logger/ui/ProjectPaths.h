#pragma once

// The rules by which the project wizard turns a folder text and a name into the path of a new
// project file, and splits a project path into its folder and file name. Paths use "/"; the root
// folder "/" is a folder like any other and gets no second separator.

#include <QString>

enum class NewProjectCheck { Accepted, FolderPathError, NameHasForbiddenCharacter, NameEmpty };

// The folder must be a full path (so a project never lands where the program happened to start);
// the name, used as typed, must hold none of / \ : * ? < > | (so it never leaves the folder and
// the file still opens on Windows) and must not be empty.
NewProjectCheck CheckNewProject(const QString& folderText, const QString& name);

// The characters a project name may not hold, in the order the refusal lists them.
inline constexpr char ForbiddenNameCharacters[] = "/\\:*?<>|";

// The folder without its trailing separators ("/" becomes empty).
QString StripTrailingSeparators(const QString& folder);
// Folder, one separator, the name and ".mpj" (a name already ending in ".mpj" gets it again).
QString NewProjectPath(const QString& folder, const QString& name);

// The parts of a project path around its last separator; false when it has none.
bool SplitProjectPath(const QString& path, QString& folder, QString& name);
// The path of a folder and a file name split that way.
QString JoinProjectPath(const QString& folder, const QString& name);
