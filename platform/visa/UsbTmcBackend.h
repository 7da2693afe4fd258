#pragma once

#include "platform/visa/Backend.h"
#include "platform/visa/UsbTmc.h"

#include <map>
#include <memory>
#include <tuple>

namespace platform::visa {

namespace usbtmc {
struct Context;
struct Device;
}  // namespace usbtmc

// Real instruments on USB through libusb-1.0: every device with a USB-TMC interface, text as
// USB-TMC bulk messages, vendor requests as control transfers (those longer than libusb carries
// as control URBs through usbfs). Sessions to one device share one claimed interface, since the
// kernel lets only one handle claim it.
class UsbTmcBackend final : public Backend {
public:
    // timeoutMs: how long one transfer may take; a long control transfer gets more (see
    // usbfs::ControlTimeoutMs).
    explicit UsbTmcBackend(ViUInt32 timeoutMs = usbtmc::kDefaultTimeoutMs);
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
    ViUInt32 timeoutMs_;
    std::map<DeviceKey, std::weak_ptr<usbtmc::Device>> openDevices_;
};

}  // namespace platform::visa
