#pragma once

#include <string>

namespace platform::meter {

// Installs the VISA back end that the environment variable QT7700_LINK names:
//   unset, "" or "usb"           instruments on USB
//   "visa" or "visa:<library>"   a VISA library on the system
//   "sim"                        one simulated QT7700 with the scanner card
//   "sim:<kind>,<kind>..."       the simulated meters named (see SimMeterKinds.h): qt7700,
//                                qt7700-noscan, qt7758, qt7768, other
// False, with a message and nothing installed, for a value it does not know.
bool InstallLinkFromEnvironment(std::string& message);

// The same for a value given here.
bool InstallLink(const std::string& link, std::string& message);

}  // namespace platform::meter
