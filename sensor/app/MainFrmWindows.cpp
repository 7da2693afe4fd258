// The windows part of the main window: the services the project model asks of the project windows
// and the project pane.

#include "sensor/app/MainFrm.h"

#include "platform/ui/Ui.h"
#include "sensor/link/TickTimer.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/StringFunction.h"
#include "sensor/windows/EditDataFrm.h"
#include "sensor/windows/LoadLanguageCode.h"
#include "sensor/windows/ProjectSheetFrm.h"
#include "sensor/windows/SensorProjFrm.h"
#include "sensor/windows/SensorPropertyFrm.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

// Pixel size of the drawn Window pictures; every frame below lies between 2.5 and 21.5, so it fits
// inside the 24 by 24 square.
constexpr int kPictureSize = 24;

// Two to three window frames as the Window commands will arrange them.
QIcon windowsPicture(const QString& key) {
    // Filled transparent so only the drawn frames show on the toolbar.
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(40, 70, 140), 1.5));
    p.setBrush(QColor(200, 215, 240));
    // TileHorizontal draws two 19 by 8 frames stacked with a 3 pixel gap (y 2.5 to 10.5 and 13.5
    // to 21.5), and TileVertical draws the same frames side by side; any other key gets the
    // cascade.
    if (key == QLatin1String("TileHorizontal")) {
        p.drawRect(QRectF(2.5, 2.5, 19, 8));
        p.drawRect(QRectF(2.5, 13.5, 19, 8));
    } else if (key == QLatin1String("TileVertical")) {
        p.drawRect(QRectF(2.5, 2.5, 8, 19));
        p.drawRect(QRectF(13.5, 2.5, 8, 19));
    } else {
        // Cascade picture: three 11 by 11 frames, each 4 pixels lower and further right, at 2.5,
        // 6.5 and 10.5, the last ending at 21.5.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(2.5 + 4 * i, 2.5 + 4 * i, 11, 11));
    }
    return QIcon(pixmap);
}

// A form added with addSubWindow has its QMdiSubWindow as parent; a null form, or a parent that is
// not a subwindow, gives nullptr.
QMdiSubWindow* frameOf(SensorProjFrm* form) {
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

}  // namespace

// Out-of-range slots, including the -1 of ActiveProjectSlot when no project is in front, give
// nullptr, so callers can chain ProjectForm(ActiveProjectSlot()) and test once.
SensorProjFrm* MainFrm::ProjectForm(int slot) const {
    return slot >= 0 && slot < MaxProjects ? g_ProjectForms[slot] : nullptr;
}

// Gives -1 when no subwindow is current or the current one does not hold a SensorProjFrm.
int MainFrm::ActiveProjectSlot() {
    QMdiSubWindow* current = MdiArea->currentSubWindow();
    auto* form = current ? qobject_cast<SensorProjFrm*>(current->widget()) : nullptr;
    return form ? form->Slot() : -1;
}

void MainFrm::subWindowActivated() {
    // While measuring, the first form whose End button is enabled counts as the recording one; if
    // another window came to the front, the recording frame is made active again and the pane
    // highlight is left alone. If the recording window is already in front, the loop stops and the
    // highlight follows it.
    if (g_Measuring) {
        for (SensorProjFrm* form : g_ProjectForms) {
            if (form && form->EndAresBtn->isEnabled()) {
                QMdiSubWindow* frame = frameOf(form);
                if (frame && MdiArea->currentSubWindow() != frame) {
                    MdiArea->setActiveSubWindow(frame);
                    return;
                }
                break;
            }
        }
    }
    showActiveProjectNode();
}

// The pane's Close Project closes the project of the highlighted node: the highlight follows the
// window in front, so that it is the project the user looks at. A project node stands for the
// window's first page; a highlight already on the page shown stays.
void MainFrm::showActiveProjectNode() {
    // Node numbering: the project node is FirstNode and its pages are FirstNode+1 on, and the
    // project node counts as page 1. Example: FirstNode 5, tab 0 shown (page 1): a selection of 5
    // or 6 stays, a selection of 7 moves to 6.
    const int slot = ActiveProjectSlot();
    if (slot < 0 || !g_ProjectUsed[slot] || !g_ShowProjectWindow) return;
    const SensorProjFrm* form = ProjectForm(slot);
    if (!form) return;
    const int first = g_ProjInfo[slot].FirstNode;
    const int page = form->TabStrip->currentIndex() + 1;
    const int selected = SelectedNodeIndex();
    if (selected >= first && selected <= first + g_ProjInfo[slot].NodeSpan &&
        std::max(1, selected - first) == page)
        return;
    ProjectSheet->SelectNode(first + page);
}

void MainFrm::SetUpProjectWindow(int slot, const ProjectWindowTexts& texts) {
    SensorProjFrm* form = ProjectForm(slot);
    if (!form) {
        // A slot without a form gets a new one; its tab changes move the pane highlight only while
        // this form is the active project.
        form = new SensorProjFrm(slot);
        connect(form->TabStrip, &QTabBar::currentChanged, this, [this, form] {
            if (ProjectForm(ActiveProjectSlot()) == form) showActiveProjectNode();
        });
        QMdiSubWindow* frame = MdiArea->addSubWindow(form);
        // Closing the frame deletes it along with the form it holds.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // A project window is a document: it carries the picture of New, not the toolkit's logo.
        frame->setWindowIcon(ToolButtonPicture(QStringLiteral("New")));
    }
    // Tag and the set-up texts are applied on every call, so a slot that already has a window is
    // set up again rather than duplicated. It then opens maximized and in front.
    form->Tag = QString::number(slot);
    form->SetUp(texts, true);
    QMdiSubWindow* frame = frameOf(form);
    frame->showMaximized();
    MdiArea->setActiveSubWindow(frame);
}

void MainFrm::ResetProjectWindow(int slot, const ProjectWindowTexts& texts) {
    // Unlike SetUpProjectWindow, this passes false to SetUp and neither creates, shows nor
    // activates the window; a slot without a form is ignored.
    if (SensorProjFrm* form = ProjectForm(slot)) form->SetUp(texts, false);
}

void MainFrm::SetProjectCaption(int slot, const QString& caption) {
    if (SensorProjFrm* form = ProjectForm(slot)) form->setWindowTitle(caption);
}

void MainFrm::SetUndoRedo(int slot, bool undoEnabled, bool redoEnabled) {
    if (SensorProjFrm* form = ProjectForm(slot)) {
        form->UndoAresBtn->setEnabled(undoEnabled);
        form->RedoAresBtn->setEnabled(redoEnabled);
    }
}

void MainFrm::SetRefListEnabled(int slot, bool enabled) {
    if (SensorProjFrm* form = ProjectForm(slot)) form->EditDataView->setEnabled(enabled);
}

// The list is rebuilt from scratch, with columns in the order Number, Input, Output, Algorithm,
// Segment, and each row's selection copied from the model.
void MainFrm::FillRefList(int slot, const std::vector<RefListRow>& rows) {
    SensorProjFrm* form = ProjectForm(slot);
    if (!form) return;
    QTreeWidget* list = form->EditDataView;
    list->clear();
    for (const RefListRow& row : rows) {
        auto* item = new QTreeWidgetItem(
            list, {row.Number, row.Input, row.Output, row.Algorithm, row.Segment});
        item->setSelected(row.Selected);
    }
}

void MainFrm::ShowPage(int slot, int page) {
    // Pages are 1-based for callers and the stacked widget is 0-based: page 1 is index 0.
    if (SensorProjFrm* form = ProjectForm(slot)) form->Pages->setCurrentIndex(page - 1);
}

void MainFrm::ActivateProjectWindow(int slot, int page) {
    SensorProjFrm* form = ProjectForm(slot);
    if (!form) return;
    form->Tag = QString::number(slot);
    // The page first: brought to the front, the window already shows the node's page, and the
    // node stays highlighted.
    form->TabStrip->setCurrentIndex(page - 1);
    MdiArea->setActiveSubWindow(frameOf(form));
}

void MainFrm::CloseProjectWindow(int slot) {
    // Closes through the frame so the delete-on-close attribute disposes of the window; a missing
    // form does nothing.
    if (QMdiSubWindow* frame = frameOf(ProjectForm(slot))) frame->close();
}

void MainFrm::DrawRefAxisLabels(int slot) {
    if (SensorProjFrm* form = ProjectForm(slot)) form->DrawRefLabels();
}

void MainFrm::DrawSensorModelCurve(int slot) {
    if (SensorProjFrm* form = ProjectForm(slot)) {
        // The grid is drawn first so the curve is painted over it.
        form->DrawRefGridOnly();
        form->DrawRefCurve(true);
    }
}

// A hidden or unloaded pane holds no project nodes: tree work waits until it is shown again, when
// it is built from the open projects.
QString MainFrm::AddProjectNodes(int, const QString& name) {
    // An empty result means no failure; while the pane is hidden no nodes are made.
    if (!g_ShowProjectWindow) return {};
    const QString failure = ProjectSheet->AddProjectNodes(name);
    // The new project's window came to the front before its nodes were there.
    showActiveProjectNode();
    return failure;
}

QString MainFrm::SetNodeText(int index, const QString& text) {
    if (!g_ShowProjectWindow) return {};
    return ProjectSheet->SetNodeText(index, text);
}

void MainFrm::RemoveNode(int index) {
    if (g_ShowProjectWindow) ProjectSheet->RemoveNode(index);
}

int MainFrm::SelectedNodeIndex() {
    // Asks the pane even when it is hidden.
    return ProjectSheet->SelectedNodeIndex();
}

void MainFrm::ShowSensorPropertyFrm() {
    // A modal dialog on the stack; Form_Load runs before it is shown and the dialog is gone when
    // this returns.
    SensorPropertyFrm dialog(this);
    dialog.Form_Load();
    platform::ui::RunModal(dialog);
}

QIcon MainFrm::ToolButtonPicture(const QString& key) const {
    const QStyle* s = style();
    // Seven keys use the style's standard icons; TileHorizontal, TileVertical, CasadeWindows and
    // any unknown key get a drawn picture, the unknown ones the cascade.
    const std::pair<const char*, QStyle::StandardPixmap> standard[] = {
        {"New", QStyle::SP_FileIcon},
        {"Open", QStyle::SP_DialogOpenButton},
        {"Save", QStyle::SP_DialogSaveButton},
        {"Connect", QStyle::SP_DriveNetIcon},
        {"DisConnect", QStyle::SP_BrowserStop},
        {"Options", QStyle::SP_FileDialogDetailedView},
        {"Help", QStyle::SP_MessageBoxQuestion},
    };
    for (const auto& [name, picture] : standard)
        if (key == QLatin1String(name)) return s->standardIcon(picture);
    return windowsPicture(key);
}

// --- Menus and names ---------------------------------------------------------------------------

void MainFrm::buildWindowParts() {
    // Entries of the hidden Settings and Library menus, kept for their captions.
    mnuSettingsArithmeticSetting = mnuSettings->addAction(QString());
    // Entries without text; their captions come later through the object names given below.
    mnuSettingsUserDefine = mnuSettings->addAction(QString());
    mnuSettingsIO = mnuSettings->addAction(QString());
    mnuSettingsCommand = mnuSettings->addAction(QString());
    // Library sits in the menu bar just before Window but stays hidden.
    mnuLibrary = new QMenu(menuBar());
    menuBar()->insertMenu(mnuWindow->menuAction(), mnuLibrary);
    mnuLibrary->menuAction()->setVisible(false);

    // The reference-data menu: Add, Modify, Delete, Delete All, Apply, and the hidden Export.
    QAction* apply = mnuPopEditDataApply;
    // Each new action is inserted ahead of Apply and wired to its handler, so the menu reads Add,
    // separator, Modify, separator, Delete, Delete All, separator, Apply.
    const auto before = [this, apply](void (MainFrm::*handler)()) {
        auto* a = new QAction(mnuPopEditData);
        mnuPopEditData->insertAction(apply, a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    mnuPopEditDataAdd = before(&MainFrm::mnuPopEditDataAdd_Click);
    mnuPopEditData->insertSeparator(apply);
    mnuPopEditDataChange = before(&MainFrm::mnuPopEditDataChange_Click);
    mnuPopEditData->insertSeparator(apply);
    mnuPopEditDataDelete = before(&MainFrm::mnuPopEditDataDelete_Click);
    mnuPopEditDataDeleteAll = before(&MainFrm::mnuPopEditDataDeleteAll_Click);
    mnuPopEditData->insertSeparator(apply);
    // Export is appended after Apply and hidden.
    mnuPopEditDataExport = mnuPopEditData->addAction(QString());
    mnuPopEditDataExport->setVisible(false);

    // The object names are the keys the caption tables use; an entry left out here would keep an
    // empty caption.
    NameControls({{mnuFile, "mnuFile"},
                  {mnuFileNew, "mnuFileNew"},
                  {mnuFileOpen, "mnuFileOpen"},
                  {mnuFileSave, "mnuFileSave"},
                  {mnuFileSaveAs, "mnuFileSaveAs"},
                  {mnuFileSaveAllProject, "mnuFileSaveAllProject"},
                  {mnuFileCloseAllProjects, "mnuFileCloseAllProjects"},
                  {mnuFilePageSetup, "mnuFilePageSetup"},
                  {mnuFileExit, "mnuFileExit"},
                  {mnuView, "mnuView"},
                  {mnuViewToolbar, "mnuViewToolbar"},
                  {mnuViewStatusBar, "mnuViewStatusBar"},
                  {mnuViewProjectWindow, "mnuViewProjectWindow"},
                  {mnuSettings, "mnuSettings"},
                  {mnuSettingsSensorOption, "mnuSettingsSensorOption"},
                  {mnuSettingsArithmeticSetting, "mnuSettingsArithmeticSetting"},
                  {mnuSettingsUserDefine, "mnuSettingsUserDefine"},
                  {mnuSettingsIO, "mnuSettingsIO"},
                  {mnuSettingsCommand, "mnuSettingsCommand"},
                  {mnuTools, "mnuTools"},
                  {mnuToolsConnect, "mnuToolsConnect"},
                  {mnuToolsDisconnect, "mnuToolsDisconnect"},
                  {mnuToolsSensorOption, "mnuToolsSensorOption"},
                  {mnuToolsEnableSensor, "mnuToolsEnableSensor"},
                  {mnuLibrary, "mnuLibrary"},
                  {mnuWindow, "mnuWindow"},
                  {mnuWindowTileHorizontal, "mnuWindowTileHorizontal"},
                  {mnuWindowTileVertical, "mnuWindowTileVertical"},
                  {mnuWindowArrangeIcons, "mnuWindowArrangeIcons"},
                  {mnuWindowCascade, "mnuWindowCascade"},
                  {mnuHelp, "mnuHelp"},
                  {mnuHelpContents, "mnuHelpContents"},
                  {mnuHelpAbout, "mnuHelpAbout"},
                  {mnuHelpLanguage, "mnuHelpLanguage"},
                  {mnuHelpLang_Chinese, "mnuHelpLang_Chinese"},
                  {mnuHelpLang_English, "mnuHelpLang_English"},
                  {mnuPopEditData, "mnuPopEditData"},
                  {mnuPopEditDataAdd, "mnuPopEditDataAdd"},
                  {mnuPopEditDataChange, "mnuPopEditDataChange"},
                  {mnuPopEditDataDelete, "mnuPopEditDataDelete"},
                  {mnuPopEditDataDeleteAll, "mnuPopEditDataDeleteAll"},
                  {mnuPopEditDataApply, "mnuPopEditDataApply"},
                  {mnuPopEditDataExport, "mnuPopEditDataExport"}});
    // Toolbar buttons are named "tb" plus their key, for example tbNew, and take their pictures
    // here; only the pictures show.
    for (const auto& [key, button] : toolButtons_) {
        button->setObjectName(QStringLiteral("tb") + key);
        button->setIcon(ToolButtonPicture(key));
    }
    tbToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// --- Reference-data commands -------------------------------------------------------------------

namespace {

// A standard sensor converts in the meter and has no reference table.
bool refusedAsStandardSensor(int slot) {
    // Only a project marked StdSensor is refused, with a message; any other slot returns false at
    // once.
    if (!g_SensorProj[slot].StdSensor) return false;
    MsgBox(LangText("Temperature sensor task does not need a reference points!",
                    "温度传感器任务不需要参考点!"),
           Buttons::OK, Icon::Exclamation);
    return true;
}

bool confirmed(const char* english, const char* chinese) {
    // True only when the user presses OK; Cancel or closing the box counts as no.
    return MsgBox(LangText(english, chinese), Buttons::OKCancel, Icon::None,
                  LangText("Warning", "警告")) == Answer::OK;
}

}  // namespace

void MainFrm::PopUpRefDataMenu(bool addAllowed, bool rowsListed) {
    // Add depends on the caller's addAllowed; the row commands, Apply included, need listed rows.
    // The menu opens at the mouse pointer.
    mnuPopEditDataAdd->setEnabled(addAllowed);
    for (QAction* a :
         {mnuPopEditDataChange, mnuPopEditDataDelete, mnuPopEditDataDeleteAll, mnuPopEditDataApply})
        a->setEnabled(rowsListed);
    mnuPopEditData->popup(QCursor::pos());
}

void MainFrm::mnuPopEditDataAdd_Click() {
    const int slot = ActiveProjectSlot();
    if (slot < 0 || refusedAsStandardSensor(slot)) return;
    // The next free index follows the last used reference point; with MaxRefPoints already used
    // there is no room and nothing opens. g_EditModify 0 with g_EditRow one past the last is set
    // before the dialog loads, for adding.
    g_RefCount = LastRefPointIndex(g_RefPoints[slot]);
    if (g_RefCount >= MaxRefPoints) return;
    g_EditRow = g_RefCount + 1;
    g_EditModify = 0;
    EditDataFrm dialog(this);
    dialog.Form_Load();
    platform::ui::RunModal(dialog);
}

void MainFrm::mnuPopEditDataChange_Click() {
    const int slot = ActiveProjectSlot();
    SensorProjFrm* form = ProjectForm(slot);
    // A standard sensor is skipped silently here, unlike Add, which shows a message. A row number
    // below 1 opens nothing.
    if (!form || g_SensorProj[slot].StdSensor) return;
    const int row = form->SelectedRefRow();
    if (row < 1) return;
    g_EditRow = row;
    // Modify mode with the chosen row; the number field is made read-only after Form_Load.
    g_EditModify = 1;
    EditDataFrm dialog(this);
    dialog.Form_Load();
    dialog.NOTxt->setReadOnly(true);
    platform::ui::RunModal(dialog);
}

void MainFrm::mnuPopEditDataDelete_Click() {
    const int slot = ActiveProjectSlot();
    SensorProjFrm* form = ProjectForm(slot);
    if (!form || form->EditDataView->topLevelItemCount() == 0) return;
    if (!confirmed("This action will delete data selected", "此操作将删除所选数据")) return;
    // The points are copied to the undo store before any change, which is what Undo restores.
    CopyRefPoints(g_RefPoints[slot], g_RefPointsUndo[slot]);
    QTreeWidget* list = form->EditDataView;
    // List row i-1 stands for point i; for example a selected second row clears point 2. Rows past
    // MaxRefPoints are not looked at.
    for (int i = 1; i <= list->topLevelItemCount() && i <= MaxRefPoints; ++i)
        if (list->topLevelItem(i - 1)->isSelected()) g_RefPoints[slot][i].Used = false;
    // The points are re-sorted and every reference list rebuilt, then Undo is enabled and Redo
    // cleared.
    SortRefPoints(slot);
    RefreshRefLists();
    SetUndoRedo(slot, true, false);
}

void MainFrm::mnuPopEditDataDeleteAll_Click() {
    const int slot = ActiveProjectSlot();
    SensorProjFrm* form = ProjectForm(slot);
    if (!form || form->EditDataView->topLevelItemCount() == 0) return;
    if (!confirmed("This action will delete all of the data", "此操作将删除所有数据")) return;
    CopyRefPoints(g_RefPoints[slot], g_RefPointsUndo[slot]);
    // Every point from 1 to MaxRefPoints is marked unused and the list is emptied directly, with
    // no sort or refresh needed.
    for (int row = 1; row <= MaxRefPoints; ++row)
        g_RefPoints[slot][row].Used = false;
    form->EditDataView->clear();
    SetUndoRedo(slot, true, false);
}
