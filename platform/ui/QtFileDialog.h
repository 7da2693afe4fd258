#pragma once

#include "platform/ui/Ui.h"

#include <QFileDialog>

namespace platform::ui {

// Qt's own open and save dialog as both programs show it: its date column written in the
// program's language (Qt writes it in the desktop's), and its size, type and date columns as wide
// as what they show, in a dialog wide enough to keep the names readable beside them. Returns the
// chosen path, empty when cancelled; the chosen filter's place goes where the request says.
QString RunFileDialog(QWidget* parent, const FileDialogRequest& request,
                      QFileDialog::AcceptMode mode);

// The date a file dialog shows for a file changed at this moment, in the program's language.
QString FileDialogDateText(const QDateTime& changed);

}  // namespace platform::ui
