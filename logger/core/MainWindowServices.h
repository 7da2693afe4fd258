#pragma once

// What the windows and procedures below the main window ask of it: its widget as the parent of
// their dialogs, a place in its MDI area, and a refresh of the panes and lists it owns. The main
// window registers itself on creation; without one (a window tested on its own) there is none,
// and each caller does what it does without a main window.

class QWidget;

class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    // The main window itself: the parent of dialogs and popups, the owner of the menus.
    virtual QWidget* Widget() = 0;
    // Shows an MDI child in front of the others; a null child is left alone.
    virtual void ShowChild(QWidget* child, bool maximised = false) = 0;
    // The project tree's task branch made again from the project's tasks.
    virtual void RefreshTaskTree() = 0;
    // The text list's rows made again; with load, the text list is loaded first if it is not.
    virtual void RefreshTextList(bool load) = 0;
    // After a change of language: the window toolbar, the connection panel, the project tree and
    // the loaded text list in the chosen language.
    virtual void SetToolbarAndPaneCaptions() = 0;
    // After a project was created or opened (ProjectType already set): closes every graph window
    // and shows the windows of the project's type.
    virtual void InitProjectWindows() = 0;
    // After a failed request: a connection it found lost is dropped as the hot-plug watch drops
    // it, and while none is connected the meter is connected again at once when it is back on the
    // bus (a bus reset, a loose plug), as the watch would on its next check. True when it is
    // connected again.
    virtual bool ReconnectLostMeter() = 0;
};

// The main window, or null while there is none.
MainWindowServices* MainServices();
void SetMainServices(MainWindowServices* services);
// The main window's widget, or null while there is none.
QWidget* MainWidget();
