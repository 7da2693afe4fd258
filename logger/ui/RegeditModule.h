#pragma once

// Caption procedures: each window's texts in the chosen language (LanguageIndex: 0 Chinese, 1
// English; any other value changes nothing). A procedure without a window argument acts only on
// the loaded window and never loads one; each window's load calls it first. The procedures with a
// window and a language set that window's texts in that language; a window created takes its
// designed texts, the English ones, from them.

#include <QString>

class QWidget;

#include <cstdint>

class BaseFrm;
class ConfigureFrm;
class DataLogFrm;
class DeviceChoiceFrm;
class EditTskFrm;
class FolderBrowserFrm;
class OptionFrm;
class PicSetFrm;
class ProjectFrm;

// The help file Help > Contents opens; empty until the menus were captioned in a known language.
extern QString HelpFilePath;

// The main window's menu captions and the help file of the language.
void SetMainMenuCaptions();
// The menu captions of a main window in a language; the help file stays.
void SetMainMenuCaptions(QWidget& window, std::uint8_t language);
// After the language was chosen in the Options dialog: every loaded window's captions, the main
// menus last, and Qt's own texts.
void ApplyLanguageToAllForms();

// The task list's buttons and tabs, while it is loaded (BaseFrmLoaded); the tab of CurrentKind
// stays selected.
void SetBaseFrmCaptions();
void SetConfigureFrmCaptions();
void SetDataLogFrmCaptions();
void SetEditTskFrmCaptions();
void SetFolderBrowserFrmCaptions();
void SetOptionFrmCaptions();
void SetPicSetFrmCaptions();
void SetProjectFrmCaptions();
void SetDeviceChoiceFrmCaptions();

void SetBaseFrmCaptions(BaseFrm& form, std::uint8_t language);
void SetConfigureFrmCaptions(ConfigureFrm& form, std::uint8_t language);
void SetDataLogFrmCaptions(DataLogFrm& form, std::uint8_t language);
void SetEditTskFrmCaptions(EditTskFrm& form, std::uint8_t language);
void SetFolderBrowserFrmCaptions(FolderBrowserFrm& form, std::uint8_t language);
void SetOptionFrmCaptions(OptionFrm& form, std::uint8_t language);
void SetPicSetFrmCaptions(PicSetFrm& form, std::uint8_t language);
void SetProjectFrmCaptions(ProjectFrm& form, std::uint8_t language);
void SetDeviceChoiceFrmCaptions(DeviceChoiceFrm& form, std::uint8_t language);
