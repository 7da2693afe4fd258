#pragma once

#include <QString>

// The USB transport through VISA: the one instrument session in g_VisaSession.

// Finds the instruments whose resource name holds "QT", lets the user choose one when there are
// several, and opens it. g_Connecting stays true when one was opened.
void UsbOpenInstrument();
// Writes a command line; only while connected. A failed write ends a running measurement and
// marks the link lost, after telling the user.
void UsbSendCommand(const QString& command);
// One reply, at most 256 characters; empty when nothing could be read. readOk, when given, is
// false when the read itself failed or timed out.
QString UsbReadReply(bool* readOk = nullptr);
QString UsbQuery(const QString& command, bool* readOk = nullptr);
