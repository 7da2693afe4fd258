/*
 * Holds the process's lock file and main window pointer, and resets the windows when a project is
 * created or opened. CreateAppMutex creates the settings folder, names the lock after AppTitle,
 * and holds it until CloseAppMutex drops it. InitProjectWindows needs MainWindow set. It first
 * unloads every graph window. A datalog project then gets the text list shown and the task window
 * hidden; any other type gets zeroed task counts and the task window shown with each kind's list
 * refreshed. Both rebuild the browser's tree when it exists.
 */
#include "logger/app/MainModule.h"

#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "logger/views/BrowserFrm.h"
#include "logger/views/GraphFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QLockFile>

std::unique_ptr<QLockFile> AppMutexHandle;
frmMain* MainWindow = nullptr;

void CreateAppMutex() {
    const QString folder = platform::settings::StoreFolder();
    QDir().mkpath(folder);
    AppMutexHandle = std::make_unique<QLockFile>(
        QDir(folder).filePath(QString::fromLatin1(AppTitle) + QStringLiteral(".lock")));
    // Nothing refuses a second copy: the lock is only held, never tested.
    AppMutexHandle->tryLock(0);
}

void CloseAppMutex() {
    AppMutexHandle.reset();
}

void UnloadGraphWindows() {
    // A QPointer to a window deleted elsewhere reads null and is skipped, but every slot is still
    // cleared.
    for (QPointer<GraphFrm>& graph : GraphWindows) {
        if (graph) frmMain::UnloadChild(graph);
        graph = nullptr;
    }
    GraphCount = 0;
}

void InitProjectWindows() {
    ProjectOpen = FlagTrue;
    UnloadGraphWindows();

    if (ProjectType == ProjectModeDatalog) {
        // The settings dialog loads again from this project's settings, and nothing reads the
        // previous project's working copy meanwhile.
        UnloadDataLogFrm();
        DataLogConfigEdit = DataLogConfig;
        DataLogSaveEdit = DataLogSave;
        // Passing false keeps a task window that was never loaded from being created just to hide
        // it.
        MainWindow->HideChild(MainWindow->baseFrm(false));
        MainWindow->ShowChild(MainWindow->textFrm(), true);
        MainWindow->textFrm()->RefreshTextListView();
        if (BrowserFrm* tree = MainWindow->browserFrm()) tree->tsktreeview_gene();
        return;
    }
    TotalTaskCount = 0;
    for (int kind = 0; kind < UsedTaskKinds; ++kind)
        TaskCount[kind] = 0;
    MainWindow->ShowChild(MainWindow->baseFrm(), true);
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind)
        MainWindow->baseFrm()->RefreshTaskListView(kind);
    if (BrowserFrm* tree = MainWindow->browserFrm()) tree->tsktreeview_gene();
}
