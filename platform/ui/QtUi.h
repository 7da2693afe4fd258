/*
 * Declares the Ui whose message boxes and file, folder and colour dialogs are real Qt windows,
 * each run through ExecOnScreen.
 */
#pragma once

#include "platform/ui/Ui.h"

namespace platform::ui {

// Real dialogs, parented to the active window.
class QtUi final : public Ui {
public:
    // Returns the clicked button's answer, or the set's cancelling one.
    Answer messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
                      DefaultButton focus) override;
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;
    QString folderName(const QString& title, const QString& folder) override;
    std::optional<QColor> colour(const QColor& initial, const QString& title) override;
    int runModal(QDialog& dialog) override;
};

}  // namespace platform::ui
