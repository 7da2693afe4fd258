#pragma once

#include <QString>

class QSerialPort;

// The serial transport: command lines end in a carriage return, and nothing is read back.

// Opens the port with the stored settings; false, after telling the user, when it cannot be
// opened.
bool OpenSerialPort(QSerialPort& port);

void Rs232SendCommand(const QString& command);
// Writes the line and waits until its characters have left the port at 9600 baud.
void Rs232WriteLine(const QString& command);
// That wait, in milliseconds, for a command of this many characters.
int SerialPauseMs(int characters);

// The serial events by the event codes of the serial control: an event text or an error text.
// Sends and receives leave both unchanged.
inline constexpr int CommEventSend = 1;
inline constexpr int CommEventReceive = 2;
inline constexpr int CommEventUnknown = 0;
void CommEventTexts(int code, QString& eventText, QString& errorText);
