#pragma once

#include <string>

namespace platform::visa {

// Installs the back end a link setting names: "" or "usb" for instruments on USB, "visa" or
// "visa:<library>" for a VISA library on the system. A back end that cannot start is not
// installed, so the first VISA call already reports the missing library. False, with nothing
// changed, for a setting this layer does not know.
bool InstallBackendFor(const std::string& link);

}  // namespace platform::visa
