#pragma once

// Caption procedures: each window's texts in the chosen language (LanguageIndex).

class BaseFrm;
class DeviceChoiceFrm;
class EditTskFrm;

// The main window's menus and help file. The menus are not built yet, so there is nothing to set.
void SetMainMenuCaptions();

// The task list's buttons and tabs, while it is loaded (BaseFrmLoaded); the shown tab stays.
void SetBaseFrmCaptions(BaseFrm& form);
void SetBaseFrmCaptions();
// The task editor's labels, frames and buttons, while it is loaded.
void SetEditTskFrmCaptions(EditTskFrm& form);
void SetEditTskFrmCaptions();

void SetDeviceChoiceFrmCaptions(DeviceChoiceFrm& form);
