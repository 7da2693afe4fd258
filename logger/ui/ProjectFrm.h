#pragma once

class QWidget;

// The project wizard, shown modally at start-up. It is not built yet: it opens a new datalog
// project with the default settings, without a file, so that a run can be started.
void ShowProjectWizard(QWidget* owner);
