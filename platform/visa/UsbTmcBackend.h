#pragma once

#include "platform/visa/Backend.h"

#include <map>
#include <memory>
#include <tuple>

namespace platform::visa {

namespace usbtmc {
struct Context;
struct Device;
}  // namespace usbtmc

// Real instruments on USB through libusb-1.0: every device with a USB-TMC interface, text as
// USB-TMC bulk messages, vendor requests as control transfers. Sessions to one device share one
// claimed interface, since the kernel lets only one handle claim it.
class UsbTmcBackend final : public Backend {
public:
    UsbTmcBackend();
    ~UsbTmcBackend() override;

    // Whether libusb started; when it did not, every call fails.
    bool ready() const;

    ViStatus list(std::vector<std::string>& names) override;
    ViStatus open(const std::string& name, ViUInt32 openTimeoutMs,
                  std::unique_ptr<Connection>& connection) override;

private:
    // Bus number, device address, interface number: unique while the device stays plugged in.
    using DeviceKey = std::tuple<int, int, int>;

    std::shared_ptr<usbtmc::Context> context_;
    std::map<DeviceKey, std::weak_ptr<usbtmc::Device>> openDevices_;
};

}  // namespace platform::visa
