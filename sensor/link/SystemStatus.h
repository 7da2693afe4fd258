#pragma once

#include <QString>

#include <optional>

// The link to the meter: connect, identify, keep-alive and disconnect, and the link state the main
// window shows.

// The identity reply's model: 1 QT7758, 2 QT7768, 0 another meter of the series; nothing when the
// reply is not a meter of the series.
std::optional<std::int16_t> IdentifyInstrument(const QString& reply);

// Closes an open link first (asking during a recording), then opens, sets up and identifies.
void ConnectInstrument();
void DisconnectInstrument();
// After a failed write: not connected any more, and the session is closed.
void MarkLinkLost();
// The keep-alive tick's work; false when the timer is to stop.
bool KeepLinkAlive();

// Closes g_VisaSession when it is open.
void CloseVisaSession();
// Status panel 2's text for a link state, in the program's language.
QString LinkStateText(bool connected);
// Status panel 2 and the two lamps.
void ShowLinkState(bool connected);
// Ends the recording that runs, in whichever project window it runs.
void EndRunningMeasurement();
