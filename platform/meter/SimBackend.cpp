/*
 * Keeps the simulated meters in the order they were added, one per resource name, and answers the
 * VISA back end's listing and opening from them. list reports only the meters that are plugged in,
 * and open passes the session request to the meter found by name.
 */
#include "platform/meter/SimBackend.h"

#include <algorithm>

namespace platform::meter {

SimBackend::SimBackend(std::vector<std::shared_ptr<SimMeter>> meters) {
    // Going through add drops null meters and any later meter with a name already taken, so the
    // first one added keeps the name.
    for (auto& meter : meters)
        add(std::move(meter));
}

ViStatus SimBackend::list(std::vector<std::string>& names) {
    names.clear();
    for (const auto& meter : meters_)
        if (meter->plugged()) names.push_back(meter->resourceName());
    return VI_SUCCESS;
}

ViStatus SimBackend::open(const std::string& name, ViUInt32,
                          std::unique_ptr<platform::visa::Connection>& connection) {
    const std::shared_ptr<SimMeter> meter = find(name);
    if (!meter) return VI_ERROR_RSRC_NFOUND;
    return meter->open(connection);
}

bool SimBackend::add(std::shared_ptr<SimMeter> meter) {
    // Refusing a name already present keeps names unique, so find's first match is the only one.
    if (!meter || find(meter->resourceName())) return false;
    meters_.push_back(std::move(meter));
    return true;
}

bool SimBackend::remove(const std::string& name) {
    auto it = std::find_if(meters_.begin(), meters_.end(),
                           [&](const auto& meter) { return meter->resourceName() == name; });
    if (it == meters_.end()) return false;
    (*it)->unplug();
    meters_.erase(it);
    return true;
}

std::shared_ptr<SimMeter> SimBackend::find(const std::string& name) const {
    for (const auto& meter : meters_)
        if (meter->resourceName() == name) return meter;
    return nullptr;
}

}  // namespace platform::meter
