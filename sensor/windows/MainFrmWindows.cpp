// The windows part of the main window: the services the project model asks of the project windows
// and the project pane.

#include "sensor/link/MainFrm.h"

#include "sensor/link/TickTimer.h"
#include "sensor/model/CodeModule.h"
#include "sensor/windows/ProjectSheetFrm.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>

namespace {

// A form shown in the MDI area has the QMdiSubWindow that addSubWindow wrapped it in as its
// parent. A null form, or a form that is not in the area, yields null.
QMdiSubWindow* frameOf(SensorProjFrm* form) {
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

}  // namespace

// Slots outside 0 to MaxProjects−1 give null. Every service below that looks up a form therefore
// does nothing for such a slot, or for an empty one.
SensorProjFrm* MainFrm::ProjectForm(int slot) const {
    return slot >= 0 && slot < MaxProjects ? g_ProjectForms[slot] : nullptr;
}

// Returns −1 when no sub-window is active or when the active one holds something other than a
// project form.
int MainFrm::ActiveProjectSlot() {
    QMdiSubWindow* current = MdiArea->currentSubWindow();
    auto* form = current ? qobject_cast<SensorProjFrm*>(current->widget()) : nullptr;
    return form ? form->Slot() : -1;
}

// While a measurement runs, activation is forced back to the first project window in slot order
// whose End button is enabled. Comparing against the current sub-window first means an activation
// that is already correct is not repeated.
void MainFrm::subWindowActivated() {
    if (!g_Measuring) return;
    for (SensorProjFrm* form : g_ProjectForms) {
        if (form && form->EndAresBtn->isEnabled()) {
            QMdiSubWindow* frame = frameOf(form);
            if (frame && MdiArea->currentSubWindow() != frame) MdiArea->setActiveSubWindow(frame);
            return;
        }
    }
}

void MainFrm::SetUpProjectWindow(int slot, const ProjectWindowTexts& texts) {
    SensorProjFrm* form = ProjectForm(slot);
    // A slot without a form gets a new one. With WA_DeleteOnClose set, closing the frame destroys
    // both the frame and the form.
    if (!form) {
        form = new SensorProjFrm(slot);
        QMdiSubWindow* frame = MdiArea->addSubWindow(form);
        frame->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Tag holds the slot as text, for example slot 3 gives "3". ActivateProjectWindow renews it
    // too.
    form->Tag = QString::number(slot);
    // The second argument is true here and false in ResetProjectWindow. The two otherwise share
    // SetUp with the same texts.
    form->SetUp(texts, true);
    QMdiSubWindow* frame = frameOf(form);
    frame->showMaximized();
    MdiArea->setActiveSubWindow(frame);
}

void MainFrm::ResetProjectWindow(int slot, const ProjectWindowTexts& texts) {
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

void MainFrm::FillRefList(int slot, const std::vector<RefListRow>& rows) {
    SensorProjFrm* form = ProjectForm(slot);
    if (!form) return;
    QTreeWidget* list = form->EditDataView;
    // The list is rebuilt from scratch. Each item is parented to the list, which owns it and frees
    // it on the next clear.
    list->clear();
    for (const RefListRow& row : rows) {
        auto* item = new QTreeWidgetItem(
            list, {row.Number, row.Input, row.Output, row.Algorithm, row.Segment});
        item->setSelected(row.Selected);
    }
}

void MainFrm::ShowPage(int slot, int page) {
    // Pages are numbered from 1 but the stack index from 0, so page 2 shows index 1.
    // ActivateProjectWindow converts the tab strip's index the same way.
    if (SensorProjFrm* form = ProjectForm(slot)) form->Pages->setCurrentIndex(page - 1);
}

void MainFrm::ActivateProjectWindow(int slot, int page) {
    SensorProjFrm* form = ProjectForm(slot);
    if (!form) return;
    form->Tag = QString::number(slot);
    MdiArea->setActiveSubWindow(frameOf(form));
    form->TabStrip->setCurrentIndex(page - 1);
}

void MainFrm::CloseProjectWindow(int slot) {
    // When the frame was made by SetUpProjectWindow, closing it also deletes it together with its
    // form.
    if (QMdiSubWindow* frame = frameOf(ProjectForm(slot))) frame->close();
}

void MainFrm::DrawRefAxisLabels(int slot) {
    if (SensorProjFrm* form = ProjectForm(slot)) form->DrawRefLabels();
}

void MainFrm::DrawSensorModelCurve(int slot) {
    if (SensorProjFrm* form = ProjectForm(slot)) {
        // The grid is drawn first so that the curve is painted over it.
        form->DrawRefGridOnly();
        form->DrawRefCurve(true);
    }
}

// The slot is ignored. Nodes are added to the project pane by name only, and the text the pane
// returns is passed back unchanged.
QString MainFrm::AddProjectNodes(int, const QString& name) {
    return ProjectSheet->AddProjectNodes(name);
}

QString MainFrm::SetNodeText(int index, const QString& text) {
    return ProjectSheet->SetNodeText(index, text);
}

void MainFrm::RemoveNode(int index) {
    ProjectSheet->RemoveNode(index);
}

int MainFrm::SelectedNodeIndex() {
    return ProjectSheet->SelectedNodeIndex();
}

// The sensor property dialog is not built yet: nothing is created or changed.
void MainFrm::ShowSensorPropertyFrm() {}
