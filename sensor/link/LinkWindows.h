#pragma once

#include <QString>

#include <functional>

class DeviceChoiceFrm;

// What the link asks of Tallowprobe's windows: the main window's status panels, lamps, keep-alive
// timer and device chooser, and the project window that records. The project windows above reach
// the status panels and the keep-alive timer the same way. The main window installs itself while
// it lives.
class LinkWindows {
public:
    virtual ~LinkWindows() = default;

    // Status bar panels 1 to 4.
    virtual void SetPanelText(int panel, const QString& text) = 0;
    // Panel 1 showing what `text` makes in the language of the moment: a language switch makes it
    // again, until another text takes the panel.
    virtual void ShowStatusText(std::function<QString()> text) = 0;
    // The connected lamp (true) or the disconnected one.
    virtual void ShowLamps(bool connected) = 0;
    // Starts the keep-alive timer.
    virtual void StartLinkCheck() = 0;
    // The chooser of the meter to open when several are attached.
    virtual DeviceChoiceFrm& DeviceChooser() = 0;
    // Ends the recording that runs, in whichever project window it runs.
    virtual void EndRunningMeasurement() = 0;
};

// The windows installed, nullptr while there are none.
LinkWindows* InstalledLinkWindows();
// Installs the windows (not owned); nullptr goes back to none.
void InstallLinkWindows(LinkWindows* windows);
