#pragma once

// The scan run configuration dialog, shown modally. It is not built yet: it shows nothing and
// changes no setting.
void ShowConfigureFrm();
