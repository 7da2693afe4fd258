#pragma once

#include <QString>

// The GPIB transport is reserved and sends nothing.
inline void GpibSendCommand(const QString&) {}
