#pragma once

// Caption procedures: each window's texts in the chosen language (LanguageIndex: 0 Chinese, 1
// English; any other value changes nothing). A procedure acts only on a loaded window and never
// loads one; each window's load calls its own first.

class DeviceChoiceFrm;

// The main window's menus and help file. Only the File menu's project commands exist yet.
void SetMainMenuCaptions();

void SetDeviceChoiceFrmCaptions(DeviceChoiceFrm& form);
void SetProjectFrmCaptions();
void SetFolderBrowserFrmCaptions();
void SetDataLogFrmCaptions();
void SetConfigureFrmCaptions();
