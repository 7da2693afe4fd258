#pragma once

#include "platform/meter/SimMeter.h"
#include "platform/visa/Backend.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::meter {

// The VISA back end of the simulated meters: the plugged-in ones are listed in the order they
// were added.
class SimBackend final : public platform::visa::Backend {
public:
    SimBackend() = default;
    explicit SimBackend(std::vector<std::shared_ptr<SimMeter>> meters);

    ViStatus list(std::vector<std::string>& names) override;
    ViStatus open(const std::string& name, ViUInt32 openTimeoutMs,
                  std::unique_ptr<platform::visa::Connection>& connection) override;

    // False when a meter of that resource name is there already.
    bool add(std::shared_ptr<SimMeter> meter);
    // Takes the meter off the bus for good: it is unplugged, so its sessions are lost.
    bool remove(const std::string& name);
    std::shared_ptr<SimMeter> find(const std::string& name) const;
    const std::vector<std::shared_ptr<SimMeter>>& meters() const { return meters_; }

private:
    std::vector<std::shared_ptr<SimMeter>> meters_;
};

}  // namespace platform::meter
