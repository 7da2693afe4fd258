#pragma once

#include "sensor/model/CodeModule.h"

#include <QString>

#include <cstdint>
#include <vector>

// The sensor download: the records that carry a project's sensor definition into the meter, and
// the vendor requests 27 to 30 that carry them, by instrument model.

inline constexpr std::size_t SensorHeaderSize = 48;
inline constexpr std::size_t DownloadPointSize = 20;
inline constexpr std::size_t StdSensorBlockSize = 48;

using Bytes = std::vector<std::uint8_t>;

// What the send dialog prepares from a slot: g_DownloadSource and g_StdSensorBlock.
DownloadSource MakeDownloadSource(int slot);
StdSensorBlock MakeStdSensorBlock(const SensorProj& proj);

// The first of the prepared points (counted from 1) that is no number once its input value is
// divided by the input scale (an input of 1E+306 in a kohm project), or whose output is none; 0
// when every point can be sent.
int FirstUnsendablePoint(const DownloadSource& source);

// The header; withFlag for the QT7758 and the QT7768, which carry the thermocouple flag byte.
Bytes SensorDownloadHeader(const DownloadSource& source, bool withFlag);
// The point records of rows 1..Count.
Bytes DownloadPoints(const DownloadSource& source);
Bytes StdSensorBlockImage(const StdSensorBlock& block);

struct DownloadRequest {
    std::uint8_t Request = 0;
    Bytes Data;
};
// The requests that carry a definition to a meter of a model, in the order they are sent.
std::vector<DownloadRequest> SensorDownloadRequests(std::int16_t model, bool stdSensor,
                                                    const DownloadSource& source,
                                                    const StdSensorBlock& block);

// The summary texts of the send dialog.
QString DownloadTypeText(const SensorProj& proj);
QString DownloadLengthText(const SensorProj& proj, int points);
