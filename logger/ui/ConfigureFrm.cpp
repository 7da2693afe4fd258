#include "logger/ui/ConfigureFrm.h"

void ShowConfigureFrm() {}
