#pragma once

// The life of Tarnwick's process: the application title, the named lock held from start to exit,
// the one main window and the graph windows it owns, and the reset of the windows after a project
// was created or opened.

#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QLockFile;
class frmMain;
class GraphFrm;

// Names the settings of every logger setting and the lock; it is not the window caption.
inline constexpr char AppTitle[] = "Talvo Kestrelview";
inline constexpr char MainCaption[] = "Kestrelview";

constexpr int MaxGraphWindows = 16;

// Held from start-up to the end of shut-down. A second copy of the program finds it taken and
// starts all the same.
extern std::unique_ptr<QLockFile> AppMutexHandle;
extern frmMain* MainWindow;
extern std::array<QPointer<GraphFrm>, MaxGraphWindows> GraphWindows;

// The lock file carries the application title and lives in the settings folder.
void CreateAppMutex();
void CloseAppMutex();

// Unloads every graph window; GraphCount is 0 afterwards.
void UnloadGraphWindows();

// After a project was created or opened (ProjectType already set): closes every graph window and
// shows the windows of the project's type.
void InitProjectWindows();

// The text of the chosen language: Chinese for LanguageIndex 0, English otherwise, as a stored
// language the program does not know is read as English.
QString LanguageText(const QString& chinese, const QString& english);
