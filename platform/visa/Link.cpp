/*
 * Maps a link setting to a back end and installs it only when its library started. Otherwise it
 * installs none, so the previous back end is dropped either way.
 */
#include "platform/visa/Link.h"

#include "platform/visa/Backend.h"
#include "platform/visa/SystemVisa.h"
#include "platform/visa/UsbTmcBackend.h"

#include <string_view>

namespace platform::visa {

namespace {

template <typename B>
void installIfReady(std::unique_ptr<B> backend) {
    if (backend->ready())
        InstallBackend(std::move(backend));
    else
        InstallBackend(nullptr);
}

}  // namespace

bool InstallBackendFor(const std::string& link) {
    if (link.empty() || link == "usb") {
        installIfReady(std::make_unique<UsbTmcBackend>());
        return true;
    }
    constexpr std::string_view kVisa = "visa";
    if (link == kVisa) {
        installIfReady(std::make_unique<SystemVisaBackend>());
        return true;
    }
    if (link.starts_with("visa:")) {
        // Skips "visa:"; a bare "visa:" gives an empty name and so the default library.
        const std::string library = link.substr(kVisa.size() + 1);
        installIfReady(std::make_unique<SystemVisaBackend>(
            library.empty() ? SystemVisaBackend::kDefaultLibrary : library));
        return true;
    }
    // Only an unknown setting returns here, before anything is installed.
    return false;
}

}  // namespace platform::visa
