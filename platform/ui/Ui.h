#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

// Every message box, common dialog and modal window run goes through here, so tests can script
// the answers instead of blocking in a modal loop.
namespace platform::ui {

enum class Buttons {
    OK,
    OKCancel,
    AbortRetryIgnore,
    YesNoCancel,
    YesNo,
    RetryCancel,
    CancelTryAgainContinue
};
enum class Icon { None, Critical, Question, Exclamation, Information };
// Numbered as the message-box answers of the original platform.
enum class Answer {
    OK = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    TryAgain = 10,
    Continue = 11
};
// Which button has the focus when the box opens.
enum class DefaultButton { First, Second, Third };

struct FileDialogRequest {
    QString title;
    QString folder;    // starting folder
    QString fileName;  // proposed name
    QString filter;    // Qt filter text, "Project (*.mpj);;All (*)"
    // When set, receives the chosen filter's place in `filter`, counted from 1.
    int* selectedFilter = nullptr;
};

// The ending (".csv") named by entry `chosen` (counted from 1) of a Qt filter text such as
// "Text (*.txt);;CSV (*.csv)"; empty when that entry names none.
QString FilterEnding(const QString& filter, int chosen);
// A name chosen in a save dialog with the ending of filter entry `chosen` added when its file-name
// part has none ("press1" gives "press1.spj"), so the open dialog's filter shows the file; a name
// with an ending of its own is kept.
QString WithFilterEnding(const QString& name, const QString& filter, int chosen);

class Ui {
public:
    virtual ~Ui() = default;
    virtual Answer messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
                              DefaultButton focus) = 0;
    // Empty text when cancelled.
    virtual QString openFileName(const FileDialogRequest& request) = 0;
    virtual QString saveFileName(const FileDialogRequest& request) = 0;
    virtual QString folderName(const QString& title, const QString& folder) = 0;
    virtual std::optional<QColor> colour(const QColor& initial, const QString& title) = 0;
    // Runs a dialog modally; returns its result code (QDialog::Accepted / Rejected or done()'s).
    virtual int runModal(QDialog& dialog) = 0;
};

// The layer in force; the Qt one unless another was installed.
Ui& ui();
// Installs a layer (not owned); nullptr goes back to the Qt one.
void setUi(Ui* layer);

// The program title used for boxes without a title of their own.
void SetDefaultTitle(const QString& title);
QString DefaultTitle();

// What a box answers when it is closed without a button: OK for a notice, otherwise the
// answer that does nothing.
Answer CancellingAnswer(Buttons buttons);

// Shows a message box; an empty title gives the program title.
Answer MsgBox(const QString& text, Buttons buttons = Buttons::OK, Icon icon = Icon::None,
              const QString& title = QString(), DefaultButton focus = DefaultButton::First);
inline int RunModal(QDialog& dialog) {
    return ui().runModal(dialog);
}

}  // namespace platform::ui
