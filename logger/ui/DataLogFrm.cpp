#include "logger/ui/DataLogFrm.h"

void ShowDataLogFrm(QWidget*) {}
