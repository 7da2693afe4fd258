#pragma once

// Caption procedures: each window's texts in the chosen language (LanguageIndex: 0 Chinese, 1
// English; any other value changes nothing). A procedure acts only on a loaded window and never
// loads one; each window's load calls its own first.

#include <cstdint>

class BaseFrm;
class ConfigureFrm;
class DataLogFrm;
class DeviceChoiceFrm;
class EditTskFrm;
class FolderBrowserFrm;
class ProjectFrm;

// The main window's menus and help file. Only the File menu's project commands exist yet.
void SetMainMenuCaptions();

// The task list's buttons and tabs, while it is loaded (BaseFrmLoaded); the shown tab stays.
void SetBaseFrmCaptions(BaseFrm& form);
void SetBaseFrmCaptions();
// The task editor's labels, frames and buttons, while it is loaded.
void SetEditTskFrmCaptions(EditTskFrm& form);
void SetEditTskFrmCaptions();

void SetDeviceChoiceFrmCaptions(DeviceChoiceFrm& form);
void SetProjectFrmCaptions();
void SetFolderBrowserFrmCaptions();
void SetDataLogFrmCaptions();
void SetConfigureFrmCaptions();

// The same texts on one window in a given language (0 Chinese, 1 English); each window takes its
// designed texts, the English ones, from these when it is created.
void SetProjectFrmCaptions(ProjectFrm& form, std::uint8_t language);
void SetFolderBrowserFrmCaptions(FolderBrowserFrm& form, std::uint8_t language);
void SetDataLogFrmCaptions(DataLogFrm& form, std::uint8_t language);
void SetConfigureFrmCaptions(ConfigureFrm& form, std::uint8_t language);
