#pragma once

// What the run toolbar's parts share: the run control's pauses, the pane's colours and run lines,
// and the boxes of a refused command. The main window's start, end and poll each live in a file
// of their own (frmMainStart, frmMainEnd, frmMainRun).

#include "platform/time/Clock.h"

#include <QColor>
#include <QString>

#include <cstdint>

namespace runcontrol {

// Pauses of the run control, as the meter needs them.
constexpr platform::time::Millis StopSettleMs = 800;
constexpr platform::time::Millis ShortPauseMs = 100;
constexpr platform::time::Millis ArmSettleMs = 1000;
constexpr platform::time::Millis ArmRetryMs = 500;
constexpr platform::time::Millis FastTickWaitMs = 1000;

inline const QColor Red{255, 0, 0};
inline const QColor Blue{0, 0, 255};
inline const QColor Green{0, 255, 0};

// A scan's lines stay in the log around what the run told on its way (the results it could not
// store), where a datalog's status replaces the whole log.
void ShowScanRunning();
void ShowScanStopped();
void ShowDatalogStopped();
// Where the system gives no notices of writes (the user's inotify instances or watches used up),
// an append sees another program's write only by the file's length and its last bytes.
void TellTimedSaveUnwatched();
void Refuse(const QString& chinese, const QString& english, const QString& title);
void Inform(const QString& chinese, const QString& english, const QString& title);
void RefuseCanceledTimerSave();
void RefuseWithoutProject();
// Whether the open project's datalog settings are of a fast rate.
bool IsFastRate();

}  // namespace runcontrol
