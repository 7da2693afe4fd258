#pragma once

class QWidget;

// The project wizard, shown modally at start-up. It is not built yet: it opens no project, so
// start-up ends with none.
void ShowProjectWizard(QWidget* owner);
