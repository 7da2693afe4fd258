// The File menu's project commands of the main window.

#include "logger/app/MainModule.h"
#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/core/ProjectFile.h"
#include "logger/recording/SaveChecks.h"
#include "logger/ui/ProjectFrm.h"
#include "logger/ui/ProjectPaths.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QTimer>

namespace {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

const char* const kProjectEndings[] = {".mpj", ".clt", ".cst"};

// True when the last four characters, lowercased, match a known ending, so "Run.MPJ" counts and
// "run.mpjx" does not; each ending is four characters with its dot.
bool HasProjectEnding(const QString& path) {
    const QString ending = path.right(4).toLower();
    for (const char* known : kProjectEndings)
        if (ending == QLatin1String(known)) return true;
    return false;
}

// The two endings Save As treats as exports rather than as the project's own file.
bool IsExportImage(const QString& path) {
    const QString ending = path.right(4).toLower();
    return ending == QLatin1String(".clt") || ending == QLatin1String(".cst");
}

// Save and Save As show this and stop without writing anything when ProjectOpen is false.
void NoProject() {
    platform::ui::MsgBox(
        LanguageText(QStringLiteral("没有工程！"), QStringLiteral("There is no project! ")),
        Buttons::OK, Icon::Exclamation, Warnning());
}

}  // namespace

// The title names the file the next Save writes, and none while no project is open.
void frmMain::ShowProjectTitle() {
    QString title = QString::fromLatin1(MainCaption);
    if (ProjectOpen) title += QStringLiteral(" - ") + ProjectPath;
    setWindowTitle(title);
}

// Returns false when the calling command must stop: while USBReadTime is active, or when the user
// chose to save an edited project and the write failed. An unedited project, or a "No" answer,
// lets the command go on and leaves the edits unsaved. The opening flag changes only the English
// message's trailing space.
bool frmMain::ProjectCommandGuard(bool opening) {
    const QString warning = LanguageText(QStringLiteral("警告！"), QStringLiteral("warning!"));
    if (USBReadTime->isActive()) {
        platform::ui::MsgBox(
            LanguageText(QStringLiteral("项目正在运行！"), QStringLiteral("Item is running! ")),
            Buttons::OK, Icon::Information, warning);
        return false;
    }
    if (!ProjectModified) return true;
    const Answer answer =
        platform::ui::MsgBox(LanguageText(QStringLiteral("当前工程已被修改，是否保存？"),
                                          QStringLiteral("Present project has been edited,save? ")),
                             Buttons::YesNo, Icon::Information, warning);
    if (answer != Answer::Yes) return true;
    // An edited project that could not be written stays open: the failure has been shown.
    if (!SaveProjectFile(ProjectPath)) return false;
    // Cleared only after a successful write, so a failed save leaves the project marked as edited.
    ProjectModified = FlagFalse;
    platform::ui::MsgBox(LanguageText(QStringLiteral("工程已保存！"),
                                      opening ? QStringLiteral("Project have been saved! ")
                                              : QStringLiteral("Project have been saved!")),
                         Buttons::OK, Icon::Information,
                         LanguageText(QStringLiteral("提示"), QStringLiteral("prompt")));
    return true;
}

void frmMain::mnuFileNew_Click() {
    if (!ProjectCommandGuard(false)) return;
    ShowProjectWizard(this);
    // The title is rebuilt from ProjectOpen and ProjectPath once the wizard returns.
    ShowProjectTitle();
}

void frmMain::mnuFileOpen_Click() {
    if (!ProjectCommandGuard(true)) return;
    platform::ui::FileDialogRequest request;
    request.title = LanguageText(QStringLiteral("打开"), QStringLiteral("Open"));
    // The dialog starts in the open project's folder, or in the home folder when no project is
    // open.
    request.folder = ProjectOpen ? ProjectFolder : QDir::homePath();
    request.filter =
        LanguageText(QStringLiteral("所有文件 (*.mpj)"), QStringLiteral("All Files (*.mpj)"));
    const QString name = platform::ui::ui().openFileName(request);
    // An empty name means nothing is opened, though the guard may already have saved the edits.
    if (name.isEmpty()) return;

    OpenProjectFile(name);
    ShowProjectTitle();
}

void frmMain::mnuFileSave_Click() {
    if (!ProjectOpen) {
        NoProject();
        return;
    }
    // A failed write leaves ProjectModified as it was and shows no success message.
    if (!SaveProjectFile(ProjectPath)) return;
    ProjectModified = FlagFalse;
    platform::ui::MsgBox(
        LanguageText(QStringLiteral("保存成功！"), QStringLiteral("Save successfully! ")),
        Buttons::OK, Icon::None, LanguageText(QStringLiteral("信息"), QStringLiteral("Info")));
}

void frmMain::mnuFileSaveAs_Click() {
    if (!ProjectOpen) {
        NoProject();
        return;
    }
    int chosenFilter = 1;
    platform::ui::FileDialogRequest request;
    request.title = LanguageText(QStringLiteral("另存为"), QStringLiteral("Save As"));
    request.folder = ProjectFolder;
    request.filter = QStringLiteral("(*.mpj);;(*.clt);;(*.cst)");
    // The dialog reports the chosen filter through this pointer, and FilterEnding turns that
    // filter into an ending.
    request.selectedFilter = &chosenFilter;
    QString name = platform::ui::ui().saveFileName(request);
    if (name.isEmpty()) return;
    // A name typed without an ending takes that of the chosen file type.
    if (!HasProjectEnding(name)) {
        const QString ending = platform::ui::FilterEnding(request.filter, chosenFilter);
        // If FilterEnding gives ".cst", a typed "log" becomes "log.cst"; an empty result gives
        // "log.mpj".
        name += ending.isEmpty() ? QStringLiteral(".mpj") : ending;
    }

    // Nothing is written when MayWriteOver declines the name.
    if (!MayWriteOver(name)) return;
    if (!SaveProjectFile(name)) return;
    // An exported image is no copy of the project: the project stays with its .mpj file, and
    // its edits still wait to be saved there.
    if (IsExportImage(name)) return;
    // Only a save to an .mpj name moves the project there: folder, path and title switch to it,
    // and the edits count as saved.
    QString folder;
    QString file;
    SplitProjectPath(name, folder, file);
    ProjectFolder = folder;
    ProjectPath = name;
    ProjectModified = FlagFalse;
    ShowProjectTitle();
}
