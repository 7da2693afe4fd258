#include "logger/ui/ProjectFrm.h"

void ShowProjectWizard(QWidget*) {}
