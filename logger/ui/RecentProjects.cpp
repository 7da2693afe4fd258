/*
 * Keeps the recent project list in RecentProjectList and RecentProjectCount, and saves it to the
 * settings store after each add or delete. The first add of a run loads the stored list before
 * changing it; recentRead records that the load has happened. The add procedure moves or inserts
 * an entry at the head, and the delete procedure closes the gap an entry leaves. RecentProjectPath
 * turns an entry's folder and name back into a full path.
 */
#include "logger/ui/RecentProjects.h"

#include "logger/core/DataDefine.h"
#include "logger/ui/ProjectPaths.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "platform/ui/Ui.h"

QString SelectedPath;
std::int16_t RecentIndex = 0;

namespace {

// Set by ReadRecentProjects and cleared by ForgetRecentProjectsRead; an add reads the store only
// while it is false.
bool recentRead = false;

void PlainBox(const QString& chinese, const QString& english) {
    platform::ui::MsgBox(LanguageText(chinese, english));
}

}  // namespace

void ReadRecentProjects() {
    LoadRecentProjects();
    recentRead = true;
}

void ForgetRecentProjectsRead() {
    recentRead = false;
}

void RecentProjectArrayAddProc(const QString& path) {
    RecentProjectEntry entry;
    if (!SplitProjectPath(path, entry.Path, entry.Name)) {
        PlainBox(QStringLiteral("错误"), QStringLiteral("Error"));
        return;
    }
    if (!recentRead) ReadRecentProjects();

    // An entry matches when its folder and name both equal the new entry's, so the same file added
    // twice is moved, not listed twice.
    int found = -1;
    for (int i = 0; i < RecentProjectCount; ++i) {
        if (RecentProjectList[i] == entry) {
            found = i;
            break;
        }
    }
    // Entries above the one that goes to the head move down a place; with none found every entry
    // moves, and the tenth falls into the spare slot that is never shown or stored.
    const int last = found >= 0 ? found : RecentProjectCount;
    // With the project found at index 3, slots 2, 1 and 0 shift to 3, 2 and 1. The old copy at 3
    // is overwritten, slot 0 takes the entry, and the count stays the same.
    for (int i = last; i > 0; --i)
        RecentProjectList[i] = RecentProjectList[i - 1];
    RecentProjectList[0] = entry;
    // Only a new entry raises the count, and never past RecentProjectLimit.
    if (found < 0 && RecentProjectCount < RecentProjectLimit) ++RecentProjectCount;
    SaveRecentProjects();
}

void RecentProjectArrayDeleteProc(std::int16_t index) {
    if (index < 0 || index >= RecentProjectCount) {
        PlainBox(QStringLiteral("工程错误"), QStringLiteral("Project Error"));
        return;
    }
    // Each later entry moves up one place; the last slot, now a duplicate, is cleared after the
    // count drops.
    for (int k = index; k < RecentProjectCount; ++k)
        RecentProjectList[k] = RecentProjectList[k + 1];
    --RecentProjectCount;
    RecentProjectList[RecentProjectCount] = {};
    SaveRecentProjects();
}

QString RecentProjectPath(int index) {
    if (index < 0 || index >= RecentProjectCount) return {};
    return JoinProjectPath(RecentProjectList[index].Path, RecentProjectList[index].Name);
}
