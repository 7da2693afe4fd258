#pragma once

#include "sensor/model/CodeModule.h"

#include <QString>

class QSerialPort;

// Tallowprobe's text commands go through here to the transport the settings choose: USB through
// VISA, the serial port (write only) or GPIB (nothing).

// Not connected, the red lamp, the I/O settings; on the serial transport the port is opened with
// them.
void InitCommunication(QSerialPort* port);
void LoadIoSettings();
// The language the settings store holds: 0 Chinese, 1 English, also when none or another value is
// stored. Read at start, before any window, so that the first message speaks it.
int StoredLanguage();

void SendCommand(const QString& command);
// The reply, or the empty text on the serial and GPIB transports, which cannot read. readOk, when
// given, tells whether a reply was read at all (false after a failed or timed-out read).
QString QueryCommand(const QString& command, bool* readOk = nullptr);
