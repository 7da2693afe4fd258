#pragma once

class QWidget;

// The datalog settings dialog, shown modally. It is not built yet: it shows nothing and changes
// no setting.
void ShowDataLogFrm(QWidget* owner);
