#include "platform/ui/QtUi.h"

#include "platform/ui/KeepOnScreen.h"
#include "platform/ui/QtFileDialog.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringDecoder>

#include <dirent.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

namespace platform::ui {

namespace {

// Besides the title, a window manager's title bar holds the window's icon and its buttons.
constexpr int kTitleBarRoom = 160;

// The window a box or dialog opens over. Right after a dialog has closed, and while the main
// window is first shown, no window may be active yet (the window system hands the focus on
// later): the program's main window then owns it, so it opens over the program and not in the
// middle of the screen.
QWidget* parentWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
    return nullptr;
}

// Qt makes a box as wide as its text, and only a little wider than its title: a short text under
// a longer title leaves the window manager too little room, and it cuts the title short.
void KeepTitleWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QMargins margins = grid->contentsMargins();
    const int needs = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarRoom -
                      margins.left() - margins.right();
    grid->addItem(new QSpacerItem(needs, 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

bool IsUtf8(const char* name) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(name));
    return !utf8.hasError();
}

// Whether Qt shows a name of folder that is not in UTF-8 as name; true too where the folder cannot
// be read and nothing is there under name's UTF-8 spelling, as nothing then tells.
bool ShownForAnotherEncoding(const QString& folder, const QString& name) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        struct stat status {};
        return ::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &status) !=
               0;
    }
    bool shown = false;
    while (const dirent* item = ::readdir(dir))
        if (!IsUtf8(item->d_name) && QFile::decodeName(item->d_name) == name) {
            shown = true;
            break;
        }
    ::closedir(dir);
    return shown;
}

// A name that a file system holds in another encoding than UTF-8 (an old stick's Latin-1
// "caf\xe9.txt") reaches Qt with U+FFFD in place of the bytes it cannot read, and written back it
// names another file: saving would make a second file or write over one that really holds U+FFFD,
// and opening would find none or that other file. Such a choice, of a file or of a folder on its
// way, is refused with a message; a name that holds U+FFFD and stands for no other is kept.
QString ReachableByName(const QString& path) {
    if (!path.contains(QChar::ReplacementCharacter)) return path;
    const QStringList names = path.split(QLatin1Char('/'));
    QString folder = names.front();
    for (qsizetype k = 1; k < names.size(); ++k) {
        const QString& name = names[k];
        if (name.contains(QChar::ReplacementCharacter) &&
            ShownForAnotherEncoding(folder.isEmpty() ? QStringLiteral("/") : folder, name)) {
            MsgBox(QtChineseInUse()
                       ? QStringLiteral("“%1”的名称不是 UTF-8 编码，无法使用。请先重命名该文件或"
                                        "文件夹，或另选一个名称。")
                             .arg(name)
                       : QStringLiteral("The name of \"%1\" is not in UTF-8 and cannot be used. "
                                        "Rename the file or folder first, or choose another name.")
                             .arg(name),
                   Buttons::OK, Icon::Exclamation);
            return {};
        }
        folder += QLatin1Char('/') + name;
    }
    return path;
}

QList<QMessageBox::StandardButton> orderOf(Buttons b) {
    switch (b) {
        case Buttons::OK:
            return {QMessageBox::Ok};
        case Buttons::OKCancel:
            return {QMessageBox::Ok, QMessageBox::Cancel};
        case Buttons::AbortRetryIgnore:
            return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
        case Buttons::YesNoCancel:
            return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        case Buttons::YesNo:
            return {QMessageBox::Yes, QMessageBox::No};
        case Buttons::RetryCancel:
            return {QMessageBox::Retry, QMessageBox::Cancel};
        case Buttons::CancelTryAgainContinue:
            break;
    }
    return {QMessageBox::Ok};
}

QMessageBox::Icon boxIcon(Icon i) {
    switch (i) {
        case Icon::None:
            return QMessageBox::NoIcon;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

Answer toAnswer(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Abort:
            return Answer::Abort;
        case QMessageBox::Retry:
            return Answer::Retry;
        case QMessageBox::Ignore:
            return Answer::Ignore;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::OK;
    }
}

using BoxButtons = std::vector<std::pair<QPushButton*, Answer>>;

// Qt has no Try Again or Continue among its standard buttons, and lays buttons out by role, which
// would put Cancel last: these three stand in the order the set names them, Cancel in Qt's own
// words and the answer to Escape.
BoxButtons AddCancelTryAgainContinue(QMessageBox& box) {
    const bool chinese = QtChineseInUse();
    QPushButton* cancel = box.addButton(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                                        QMessageBox::ActionRole);
    QPushButton* tryAgain =
        box.addButton(chinese ? QStringLiteral("重试(&T)") : QStringLiteral("&Try Again"),
                      QMessageBox::ActionRole);
    QPushButton* goOn =
        box.addButton(chinese ? QStringLiteral("继续(&C)") : QStringLiteral("&Continue"),
                      QMessageBox::ActionRole);
    box.setEscapeButton(cancel);
    return {{cancel, Answer::Cancel}, {tryAgain, Answer::TryAgain}, {goOn, Answer::Continue}};
}

BoxButtons AddButtons(QMessageBox& box, Buttons buttons) {
    if (buttons == Buttons::CancelTryAgainContinue) return AddCancelTryAgainContinue(box);
    BoxButtons added;
    for (const QMessageBox::StandardButton button : orderOf(buttons))
        added.emplace_back(box.addButton(button), toAnswer(button));
    return added;
}

}  // namespace

Answer QtUi::messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
                        DefaultButton focus) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, parentWindow());
    const BoxButtons added = AddButtons(box, buttons);
    // Qt lays standard buttons out by role; the focus follows the order the buttons are named in.
    const auto want = static_cast<std::size_t>(focus);
    if (want < added.size()) box.setDefaultButton(added[want].first);
    KeepTitleWhole(box);
    ExecOnScreen(box);
    for (const auto& [button, answer] : added)
        if (box.clickedButton() == button) return answer;
    // Escape or the close box, where the set has no button for them.
    return CancellingAnswer(buttons);
}

QString QtUi::openFileName(const FileDialogRequest& r) {
    return ReachableByName(RunFileDialog(parentWindow(), r, QFileDialog::AcceptOpen));
}

QString QtUi::saveFileName(const FileDialogRequest& r) {
    return ReachableByName(RunFileDialog(parentWindow(), r, QFileDialog::AcceptSave));
}

QString QtUi::folderName(const QString& title, const QString& folder) {
    QFileDialog dialog(parentWindow(), title, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (ExecOnScreen(dialog) != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

std::optional<QColor> QtUi::colour(const QColor& initial, const QString& title) {
    QColorDialog dialog(initial, parentWindow());
    // Else Qt's own title.
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    if (ExecOnScreen(dialog) != QDialog::Accepted) return std::nullopt;
    const QColor c = dialog.selectedColor();
    if (!c.isValid()) return std::nullopt;
    return c;
}

int QtUi::runModal(QDialog& dialog) {
    return ExecOnScreen(dialog);
}

}  // namespace platform::ui
