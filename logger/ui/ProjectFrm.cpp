#include "logger/ui/ProjectFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/MainModule.h"

void ShowProjectWizard(QWidget*) {
    InitGlobalDefaults();
    ProjectType = ProjectModeDatalog;
    InitProjectWindows();
}
