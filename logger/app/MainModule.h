#pragma once

// The life of Tarnwick's process: the named lock held from start to exit, the one main window, the
// unloading of the graph windows it owns, and the reset of the windows after a project was created
// or opened.

#include <memory>

class QLockFile;
class frmMain;

inline constexpr char MainCaption[] = "Kestrelview";

// Held from start-up to the end of shut-down. A second copy of the program finds it taken and
// starts all the same.
extern std::unique_ptr<QLockFile> AppMutexHandle;
extern frmMain* MainWindow;

// The lock file carries the application title and lives in the settings folder.
void CreateAppMutex();
void CloseAppMutex();

// Unloads every graph window; GraphCount is 0 afterwards.
void UnloadGraphWindows();

// After a project was created or opened (ProjectType already set): closes every graph window and
// shows the windows of the project's type.
void InitProjectWindows();
