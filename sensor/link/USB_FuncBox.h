#pragma once

#include <QString>

// The USB transport through VISA: the one instrument session in g_VisaSession.

// Finds the instruments whose resource name holds "QT", lets the user choose one when there are
// several, and opens it. g_Connecting stays true when one was opened.
void UsbOpenInstrument();
// Writes a command line, only while connected; true when the meter took it. A write that times
// out goes once more after a device clear; when that times out too, the command is lost but the
// link is not. Any other failed write ends a running measurement and marks the link lost, after
// telling the user.
bool UsbSendCommand(const QString& command);
// One reply, at most 256 characters; empty when nothing could be read. readOk, when given, is
// false when the read itself failed or timed out; the meter is then cleared, so a reply that comes
// late cannot answer the next query. When the clear fails too, the replies still to come are
// counted (g_LateReplies) and read and dropped before the next reply: until they are all gone,
// a read answers nothing rather than another query.
QString UsbReadReply(bool* readOk = nullptr);
// While not connected nothing is written, and the read is made all the same. A command the meter
// did not take is not waited for.
QString UsbQuery(const QString& command, bool* readOk = nullptr);
