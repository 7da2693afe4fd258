#pragma once

#include "platform/meter/SimMeter.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::meter {

// The named kinds of simulated meter, as QT7700_LINK=sim:<kind>,<kind>... names them (letter case
// and blanks around a name do not matter):
//
//   qt7700         a QT7700 with the scanner card: type "QT7764", so the logger runs datalog and
//                  scan projects on it (range family 0)
//   qt7700-noscan  a QT7700 without the scanner card: type "QT7761", datalog projects only
//   qt7758         the QT7758: the sensor program knows it by its identity; the logger leaves it
//                  out of its list (type "QT7758")
//   qt7768         the QT7768, likewise for the sensor program and left out by the logger
//   other          an instrument of another maker, whose resource name holds no "QT", so
//                  neither program lists it
//
// Meter n of a list (from 1) is named USB0::0x5345::0x7700::<KIND>-SIM<n>::INSTR, with <KIND>
// the name in capitals; the other maker's is USB0::0x1000::0x0001::OTHER-SIM<n>::INSTR.
// Every kind hands out calibration constants that change no reading, in the medium layout (see
// SimCalibration.h).
std::shared_ptr<SimMeter> MakeSimMeter(const std::string& kind, int number);

// The meters of a comma list of kinds. False, with a message naming the fault, for an empty list,
// an empty item or an unknown kind.
bool ParseSimMeterList(const std::string& list, std::vector<std::shared_ptr<SimMeter>>& meters,
                       std::string& message);

// The kind names, in the order above.
std::vector<std::string> SimMeterKindNames();

}  // namespace platform::meter
