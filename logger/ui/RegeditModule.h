#pragma once

// Caption procedures: each window's texts in the chosen language (LanguageIndex).

class DeviceChoiceFrm;

// The main window's menus and help file. The menus are not built yet, so there is nothing to set.
void SetMainMenuCaptions();

void SetDeviceChoiceFrmCaptions(DeviceChoiceFrm& form);
