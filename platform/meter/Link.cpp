/*
 * Turns a link value into an installed VISA back end. "sim" or "sim:<list>" parses simulated
 * meters and installs a SimBackend over them; any other value goes to the VISA layer's
 * InstallBackendFor. A value neither accepts leaves a message that names the variable.
 */
#include "platform/meter/Link.h"

#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/visa/Link.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform::meter {

namespace {

constexpr const char* kVariable = "QT7700_LINK";

bool installSimulated(const std::string& list, std::string& message) {
    std::vector<std::shared_ptr<SimMeter>> meters;
    if (!ParseSimMeterList(list, meters, message)) {
        message = std::string(kVariable) + ": " + message;
        return false;
    }
    platform::visa::InstallBackend(std::make_unique<SimBackend>(std::move(meters)));
    return true;
}

}  // namespace

bool InstallLink(const std::string& link, std::string& message) {
    message.clear();
    // A bare "sim" is the same as "sim:qt7700".
    if (link == "sim") return installSimulated("qt7700", message);
    // For example "sim:qt7758,other" hands "qt7758,other" to the list parser.
    if (link.starts_with("sim:")) return installSimulated(link.substr(4), message);
    if (platform::visa::InstallBackendFor(link)) return true;
    message = std::string(kVariable) + " \"" + link +
              "\" is not known; use usb, visa, visa:<library>, sim or sim:<meter>,<meter>...";
    return false;
}

bool InstallLinkFromEnvironment(std::string& message) {
    const char* value = std::getenv(kVariable);
    // Unset is taken as "", which InstallBackendFor is left to accept.
    return InstallLink(value ? value : "", message);
}

}  // namespace platform::meter
