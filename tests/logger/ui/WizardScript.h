#pragma once

// Scripted answers to the project wizard that start-up and File > New show. Header-only, so the
// test programs of other folders can use it.

#include "logger/ui/ProjectFrm.h"
#include "tests/support/TestEnvironment.h"

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>

namespace wizardscript {

// The wizard's next showing is cancelled: no project is opened.
inline void ExpectWizardCancelled() {
    testenv::Ui().expectModal([](QDialog& dialog) {
        static_cast<ProjectFrm&>(dialog).CancelButton_Click();
        return dialog.result();
    });
}

// The wizard's next showing creates a project on its New page.
inline void ExpectWizardNewProject(const QString& folder, const QString& name, bool scan = false) {
    testenv::Ui().expectModal([=](QDialog& dialog) {
        auto& wizard = static_cast<ProjectFrm&>(dialog);
        wizard.FolderText->setText(folder);
        wizard.ProjectNameText->setText(name);
        wizard.ProjectModeOption[scan ? 1 : 0]->setChecked(true);
        wizard.FinishButton_Click();
        return dialog.result();
    });
}

}  // namespace wizardscript
