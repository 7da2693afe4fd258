#pragma once

// What the project windows and the project pane ask of the main window that holds them beyond what
// the link asks of it (LinkWindows): the reference-data menu and the commands behind it. The main
// window installs itself while it lives.
class ProjectWindowsHost {
public:
    virtual ~ProjectWindowsHost() = default;

    // Pops the reference-data menu up at the cursor, with Add enabled when addAllowed and the
    // commands on listed rows when rowsListed.
    virtual void PopUpRefDataMenu(bool addAllowed, bool rowsListed) = 0;
    // The reference-data commands on the active project.
    virtual void mnuPopEditDataAdd_Click() = 0;
    virtual void mnuPopEditDataChange_Click() = 0;
};

// The host installed, nullptr while there is none.
ProjectWindowsHost* InstalledProjectWindowsHost();
// Installs the host (not owned); nullptr goes back to none.
void InstallProjectWindowsHost(ProjectWindowsHost* host);
