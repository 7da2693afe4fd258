#pragma once

#include <QObject>
#include <QString>

#include <initializer_list>
#include <span>
#include <utility>

class EditDataFrm;
class QWidget;
class SendProjFrm;
class SensorPropertyFrm;

// The texts of Tallowprobe's windows in Chinese and English, as tables: each row names a control
// by its object name (an empty name is the window's own title) with its two texts. A language of
// 0 writes the Chinese texts, 1 the English ones, any other value nothing.

struct CaptionRow {
    const char* control;
    const char* english;
    const char* chinese;
    bool toolTip = false;  // the text is the control's tool tip, not its caption
};

// Gives controls the object names the tables address them by.
inline void NameControls(std::initializer_list<std::pair<QObject*, const char*>> controls) {
    for (const auto& [control, name] : controls)
        control->setObjectName(QString::fromUtf8(name));
}

// The text of a language: the English one for 1, the Chinese one otherwise.
QString CaptionText(const char* english, const char* chinese, int language);

// Writes one table into a window. Rows whose control the window does not hold are skipped; the
// names of those rows are returned, so a test can tell a table from its window.
QStringList ApplyCaptions(QObject& window, std::span<const CaptionRow> rows, int language);

// The tables, for the main window's language procedure, the procedures below and the tests that
// walk every window.
std::span<const CaptionRow> MainToolTipCaptions();     // the toolbar's tool tips
std::span<const CaptionRow> MainMenuCaptions();        // menus and the reference-data menu
std::span<const CaptionRow> ProjectSheetCaptions();    // the project pane and its menus
std::span<const CaptionRow> ProjectWindowToolTips();   // the buttons of each project window
std::span<const CaptionRow> EditDataCaptions();        // the reference-point editor
std::span<const CaptionRow> SensorPropertyCaptions();  // the sensor property dialog
std::span<const CaptionRow> RefPicColorCaptions();     // colours of the reference picture
std::span<const CaptionRow> Wave1ColorCaptions();      // colours of the value plot
std::span<const CaptionRow> Wave2ColorCaptions();      // colours of the reading plot
std::span<const CaptionRow> SendProjCaptions();        // the send dialog

// The dialogs' text procedures, called by each dialog's load.
void LoadLanguageSendProj(SendProjFrm& form, int language);
void LoadLanguageEditData(EditDataFrm& form, int language);
void LoadLanguageSensorProperty(SensorPropertyFrm& form, int language);
void LoadLanguageRefPicColor(QWidget& form, int language);
void LoadLanguageWave1Color(QWidget& form, int language);
void LoadLanguageWave2Color(QWidget& form, int language);
