#pragma once

// The ten projects most recently created or opened, most recent first (RecentProjectList and
// RecentProjectCount), with the choice the project wizard's Existing and Recent pages make. Every
// change is stored in the settings store at once; the stored list is read before the first change
// of a run, so a change never drops the entries of earlier runs.

#include <QString>

#include <cstdint>

// The full path of the project chosen on the wizard's page, and the 1-based row of the chosen
// recent entry (0: no row chosen).
extern QString SelectedPath;
extern std::int16_t RecentIndex;

// The list from the settings store, and from then on the list in memory for this run.
void ReadRecentProjects();
// Makes the next change read the store first again; for tests.
void ForgetRecentProjectsRead();

// Puts a project at the head of the list (moving it there if it is listed already) and stores the
// list. A path without a separator is refused with "Error" and changes nothing.
void RecentProjectArrayAddProc(const QString& path);
// Removes the entry at a 0-based index and stores the list; any other index is refused with
// "Project Error" and changes nothing.
void RecentProjectArrayDeleteProc(std::int16_t index);

// The full path of an entry (0-based).
QString RecentProjectPath(int index);
