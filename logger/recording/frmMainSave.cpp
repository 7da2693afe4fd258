// The save part of the main window. Saving is not built yet: the timed-save file keeps the path
// set before, the timer and the appenders write nothing, and the save questions ask nothing.

#include "logger/core/frmMain.h"

void frmMain::TimerSaveDataLogDataProc() {}

void frmMain::TimerSaveTimer_Timer() {}

void frmMain::TimerSaveDataLogDataToTxt(const QString&) {}

void frmMain::TimerSaveDataLogDataToCsv(const QString&) {}

void frmMain::TimerSaveScanDataToTxt(const QString&) {}

void frmMain::TimerSaveScanDataToCSv(const QString&) {}

void frmMain::SaveDataLogDataProc() {}

void frmMain::SaveScanDataProc() {}
