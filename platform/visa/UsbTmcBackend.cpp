/*
 * Finds USB devices that have a USB-TMC interface through libusb, names them as resources and
 * opens them by claiming that interface. Each claimed interface becomes one Device, which serves
 * as the BulkPipes for WriteMessage and ReadMessage and carries control requests either through
 * libusb or, when longer than libusb takes, through its usbfs ControlPipe. Sessions are
 * UsbTmcConnection objects holding a shared_ptr to the Device. openDevices_ keeps only weak
 * pointers, so a later open of the same interface joins the live Device, and the interface is
 * released once the last session goes. The libusb Context is shared the same way, so libusb_exit
 * runs only after every Device has closed its handle.
 */
#include "platform/visa/UsbTmcBackend.h"

#include "platform/time/Clock.h"
#include "platform/visa/UsbTmc.h"
#include "platform/visa/UsbfsControl.h"

#include <libusb.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <string>

namespace platform::visa {

namespace usbtmc {

// Shared by the backend and every Device through shared_ptr; copying is deleted so libusb_exit
// runs once. ctx stays null when libusb_init fails, which is what ready() tests.
struct Context {
    libusb_context* ctx = nullptr;
    Context() {
        if (libusb_init(&ctx) < 0) ctx = nullptr;
    }
    ~Context() {
        if (ctx) libusb_exit(ctx);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

namespace {

// Codes not listed here, such as LIBUSB_ERROR_PIPE or LIBUSB_ERROR_OVERFLOW, all become
// VI_ERROR_IO.
ViStatus mapError(int code) {
    switch (code) {
        case LIBUSB_ERROR_NO_DEVICE:
            return VI_ERROR_CONN_LOST;
        case LIBUSB_ERROR_TIMEOUT:
            return VI_ERROR_TMO;
        case LIBUSB_ERROR_BUSY:
            return VI_ERROR_RSRC_BUSY;
        case LIBUSB_ERROR_NOT_FOUND:
            return VI_ERROR_RSRC_NFOUND;
        case LIBUSB_ERROR_NO_MEM:
            return VI_ERROR_ALLOC;
        case LIBUSB_ERROR_INVALID_PARAM:
            return VI_ERROR_INV_PARAMETER;
        case LIBUSB_ERROR_NOT_SUPPORTED:
            return VI_ERROR_NSUP_OPER;
        case LIBUSB_ERROR_ACCESS:
            return VI_ERROR_NPERMISSION;
        default:
            return VI_ERROR_IO;  // access, pipe, overflow, interrupted, I/O, other
    }
}

// Where a device's USB-TMC interface and its two bulk endpoints are.
struct TmcInterface {
    // -1 until findTmcInterface fills it in.
    int number = -1;
    int altSetting = 0;
    std::uint8_t bulkOut = 0;
    std::uint8_t bulkIn = 0;
};

// Uses the active configuration, or configuration index 0 when the device is unconfigured
// (LIBUSB_ERROR_NOT_FOUND). Takes the first alternate setting of class 0xFE, subclass 3 that has
// both a bulk-in and a bulk-out endpoint; a setting lacking either is passed over and the scan
// goes on. found is left untouched when false is returned.
bool findTmcInterface(libusb_device* device, TmcInterface& found) {
    libusb_config_descriptor* config = nullptr;
    int r = libusb_get_active_config_descriptor(device, &config);
    if (r == LIBUSB_ERROR_NOT_FOUND) r = libusb_get_config_descriptor(device, 0, &config);
    if (r < 0) return false;
    bool ok = false;
    for (int i = 0; i < config->bNumInterfaces && !ok; ++i) {
        const libusb_interface& itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting && !ok; ++a) {
            const libusb_interface_descriptor& alt = itf.altsetting[a];
            if (alt.bInterfaceClass != kInterfaceClass ||
                alt.bInterfaceSubClass != kInterfaceSubClass)
                continue;
            TmcInterface t;
            t.number = alt.bInterfaceNumber;
            t.altSetting = alt.bAlternateSetting;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                    continue;
                if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
                    // Only the first bulk endpoint in each direction is kept; later ones are
                    // ignored.
                    if (!t.bulkIn) t.bulkIn = ep.bEndpointAddress;
                } else if (!t.bulkOut) {
                    t.bulkOut = ep.bEndpointAddress;
                }
            }
            if (t.bulkIn && t.bulkOut) {
                found = t;
                ok = true;
            }
        }
    }
    // Reached on every path once the descriptor was obtained, so it is always freed.
    libusb_free_config_descriptor(config);
    return ok;
}

bool readSerial(libusb_device_handle* handle, std::uint8_t index, std::string& serial) {
    if (index == 0)
        return false;  // a USB-TMC device must name itself; one that does not is not ours
    unsigned char text[256];
    // n is the number of bytes written; a failure or an empty string both give n <= 0 and so no
    // name.
    const int n = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text);
    if (n <= 0) return false;
    serial.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
    return true;
}

// A device this user may not open still names itself in sysfs, which everyone may read.
bool sysfsSerial(libusb_device* device, std::string& serial) {
    // Builds the sysfs device directory from the bus and port chain: bus 1, ports 2 then 4 gives
    // /sys/bus/usb/devices/1-2.4. A depth of 0 or less means no port chain is known and ends the
    // lookup.
    std::uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth <= 0) return false;
    std::string path = "/sys/bus/usb/devices/" + std::to_string(libusb_get_bus_number(device));
    for (int i = 0; i < depth; ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    std::ifstream file(path + "/serial");
    if (!std::getline(file, serial)) return false;
    // Drops the trailing newline the sysfs file ends with, and any other trailing whitespace.
    while (!serial.empty() && std::isspace(static_cast<unsigned char>(serial.back())))
        serial.pop_back();
    return !serial.empty();
}

// Case-insensitive and of equal length, so a name typed in another case still finds its device.
bool sameSerial(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// One claimed USB-TMC interface, shared by every session to the device.
struct Device final : BulkPipes {
    std::shared_ptr<Context> context;
    libusb_device_handle* handle = nullptr;
    TmcInterface itf;
    std::string serial;
    // Kept on the Device, not per session, so every session to the device continues one bTag
    // sequence; 0 means none used yet.
    std::uint8_t lastTag = 0;
    // Once set, every transfer returns VI_ERROR_CONN_LOST without touching the handle, and list
    // and open stop reusing this Device.
    bool lost = false;
    ViUInt32 timeoutMs = kDefaultTimeoutMs;
    // Control transfers longer than libusb carries.
    usbfs::ControlPipe longControl;

    ~Device() override {
        libusb_release_interface(handle, itf.number);
        libusb_close(handle);
    }

    // Callers pass endpoint 0 for control transfers, so a stall there never triggers a halt clear.
    ViStatus fail(int code, std::uint8_t endpoint) {
        if (code == LIBUSB_ERROR_NO_DEVICE) lost = true;
        // A halted endpoint stays halted until cleared; clear it so the next exchange can work.
        if (code == LIBUSB_ERROR_PIPE && endpoint) libusb_clear_halt(handle, endpoint);
        return mapError(code);
    }

    ViStatus bulkOut(const std::uint8_t* data, std::size_t length) override {
        if (lost) return VI_ERROR_CONN_LOST;
        int sent = 0;
        // libusb takes a non-const buffer; for an out transfer it only reads from it.
        const int r = libusb_bulk_transfer(handle, itf.bulkOut, const_cast<std::uint8_t*>(data),
                                           static_cast<int>(length), &sent, timeoutMs);
        if (r < 0) return fail(r, itf.bulkOut);
        // A partial send counts as a failure, because a USB-TMC transfer must arrive whole.
        return static_cast<std::size_t>(sent) == length ? VI_SUCCESS : VI_ERROR_IO;
    }

    ViStatus bulkIn(std::uint8_t* buffer, std::size_t capacity, std::size_t* received) override {
        *received = 0;
        if (lost) return VI_ERROR_CONN_LOST;
        int got = 0;
        const int r = libusb_bulk_transfer(handle, itf.bulkIn, buffer, static_cast<int>(capacity),
                                           &got, timeoutMs);
        if (r < 0) return fail(r, itf.bulkIn);
        *received = static_cast<std::size_t>(got);
        return VI_SUCCESS;
    }

    // Adds time for long data stages, e.g. 2000 ms and 4096 bytes gives 2000 + 64 = 2064 ms.
    // Anything over kLibusbControlLimit goes through the usbfs pipe. *moved stays 0 whenever a
    // status of failure is returned.
    ViStatus control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                     std::uint16_t index, std::uint8_t* data, std::uint16_t length, int* moved) {
        *moved = 0;
        if (lost) return VI_ERROR_CONN_LOST;
        const ViUInt32 timeout = usbfs::ControlTimeoutMs(timeoutMs, length);
        if (length > usbfs::kLibusbControlLimit) {
            const ViStatus st = longControl.transfer({requestType, request, value, index, length},
                                                     data, timeout, moved);
            // Carries the pipe's loss over, so bulk transfers stop too.
            if (longControl.gone()) lost = true;
            return st;
        }
        const int r = libusb_control_transfer(handle, requestType, request, value, index, data,
                                              length, timeout);
        if (r < 0) return fail(r, 0);
        *moved = r;
        return VI_SUCCESS;
    }

    // INITIATE_CLEAR, then CHECK_CLEAR_STATUS until the device has dropped its buffers (taking
    // what it still had on its way in), then the bulk-out halt a clear leaves.
    ViStatus clear() {
        // The loop allows check 0 through 50, so at most 51 CHECK_CLEAR_STATUS requests and 50
        // waits between them, each either a 10 ms pause or a draining read.
        constexpr int kChecks = 50;
        constexpr time::Millis kCheckPauseMs = 10;
        const auto itfIndex = static_cast<std::uint16_t>(itf.number);
        std::uint8_t status[2] = {};
        int moved = 0;
        // The reply to INITIATE_CLEAR is a single status byte.
        ViStatus st = control(kClassRequestIn, kInitiateClear, 0, itfIndex, status, 1, &moved);
        if (ViFailed(st)) return st;
        if (moved < 1 || status[0] != kStatusSuccess) return VI_ERROR_IO;
        for (int check = 0;; ++check) {
            // The reply is two bytes: the status, then the bmClear bits tested below.
            st = control(kClassRequestIn, kCheckClearStatus, 0, itfIndex, status, 2, &moved);
            if (ViFailed(st)) return st;
            if (moved >= 1 && status[0] == kStatusSuccess) break;
            if (moved < 1 || status[0] != kStatusPending || check == kChecks) return VI_ERROR_IO;
            if (moved == 2 && (status[1] & kClearBulkInPending)) {
                // Reads one full-size transfer and throws it away; a timed-out or failed read ends
                // the clear with that status.
                std::vector<std::uint8_t> dropped(kMaxTransfer);
                std::size_t got = 0;
                st = bulkIn(dropped.data(), dropped.size(), &got);
                if (ViFailed(st)) return st;
            } else {
                time::SleepMs(kCheckPauseMs);
            }
        }
        // Endpoint 0 is passed so that fail does not try a second halt clear.
        if (const int r = libusb_clear_halt(handle, itf.bulkOut); r < 0) return fail(r, 0);
        return VI_SUCCESS;
    }
};

namespace {

// One session. Every session to a device uses the same Device, its bulk pipes and its lastTag.
class UsbTmcConnection final : public Connection {
public:
    explicit UsbTmcConnection(std::shared_ptr<Device> device) : device_(std::move(device)) {}

    ViStatus write(const char* data, std::size_t length) override {
        return WriteMessage(*device_, device_->lastTag, data, length);
    }

    ViStatus read(char* buffer, std::size_t capacity, std::size_t* received) override {
        return ReadMessage(*device_, device_->lastTag, buffer, capacity, received);
    }

    ViStatus clear() override { return device_->clear(); }

    // A shorter data stage than asked for is reported as VI_ERROR_IO.
    ViStatus controlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, const std::uint8_t* data,
                        std::uint16_t length) override {
        // The direction bit decides which way libusb moves the bytes; data here is read-only.
        if (requestType & LIBUSB_ENDPOINT_IN) return VI_ERROR_INV_PARAMETER;
        int sent = 0;
        const ViStatus st = device_->control(requestType, request, value, index,
                                             const_cast<std::uint8_t*>(data), length, &sent);
        if (ViFailed(st)) return st;
        return sent == length ? VI_SUCCESS : VI_ERROR_IO;
    }

    ViStatus controlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                       std::uint16_t index, std::uint8_t* buffer, std::uint16_t length,
                       std::uint16_t* received) override {
        *received = 0;
        if (!(requestType & LIBUSB_ENDPOINT_IN)) return VI_ERROR_INV_PARAMETER;
        int got = 0;
        const ViStatus st =
            device_->control(requestType, request, value, index, buffer, length, &got);
        *received = static_cast<std::uint16_t>(got);
        return st;
    }

private:
    std::shared_ptr<Device> device_;
};

// The devices libusb sees now, freed with the list.
class DeviceList {
public:
    // A negative count_ is a libusb error code; the list was then never allocated and is not
    // freed.
    explicit DeviceList(libusb_context* ctx) : count_(libusb_get_device_list(ctx, &devices_)) {}
    ~DeviceList() {
        if (count_ >= 0) libusb_free_device_list(devices_, 1);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    ViStatus status() const { return count_ < 0 ? mapError(static_cast<int>(count_)) : VI_SUCCESS; }
    libusb_device* const* begin() const { return devices_; }
    // A failed list iterates as empty.
    libusb_device* const* end() const { return devices_ + std::max<ssize_t>(count_, 0); }

private:
    libusb_device** devices_ = nullptr;
    ssize_t count_;
};

// Claims the interface, waiting up to the open time-out while another program holds it.
int claim(libusb_device_handle* handle, const TmcInterface& itf, ViUInt32 openTimeoutMs) {
    // Lets libusb detach a kernel driver bound to the interface while it is claimed.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // Retries every 50 ms at most while the interface is busy. With openTimeoutMs of 120, attempts
    // come at about 0, 50, 100 and 120 ms before giving up with LIBUSB_ERROR_BUSY; with 0 there is
    // a single attempt.
    const time::Millis deadline = time::Ticks() + openTimeoutMs;
    int r;
    while ((r = libusb_claim_interface(handle, itf.number)) == LIBUSB_ERROR_BUSY) {
        const time::Millis left = deadline - time::Ticks();
        if (left <= 0) break;
        time::SleepMs(std::min<time::Millis>(left, 50));
    }
    if (r == 0 && itf.altSetting != 0) {
        r = libusb_set_interface_alt_setting(handle, itf.number, itf.altSetting);
        // Released again so the caller can close the handle with nothing claimed.
        if (r < 0) libusb_release_interface(handle, itf.number);
    }
    return r;
}

}  // namespace
}  // namespace usbtmc

using namespace usbtmc;

UsbTmcBackend::UsbTmcBackend(ViUInt32 timeoutMs)
    : context_(std::make_shared<Context>()), timeoutMs_(timeoutMs) {}

UsbTmcBackend::~UsbTmcBackend() = default;

bool UsbTmcBackend::ready() const {
    return context_->ctx != nullptr;
}

// A device already open and not lost is named from its cached serial without being opened again.
// Other devices are opened briefly to read the serial; one denied access takes its serial from
// sysfs, and any other open error, or a device without a serial, leaves it out. Success is
// returned even when nothing is listed.
ViStatus UsbTmcBackend::list(std::vector<std::string>& names) {
    names.clear();
    if (!ready()) return VI_ERROR_LIBRARY_NFOUND;
    const DeviceList devices(context_->ctx);
    if (ViFailed(devices.status())) return devices.status();
    for (libusb_device* dev : devices) {
        TmcInterface itf;
        libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(dev, &desc) < 0 || !findTmcInterface(dev, itf)) continue;

        UsbResource r{desc.idVendor, desc.idProduct, {}};
        const DeviceKey key{libusb_get_bus_number(dev), libusb_get_device_address(dev), itf.number};
        auto held = openDevices_.find(key);
        if (held != openDevices_.end()) {
            if (auto device = held->second.lock(); device && !device->lost) {
                r.serial = device->serial;
                names.push_back(FormatUsbResourceName(r));
                continue;
            }
        }
        libusb_device_handle* handle = nullptr;
        bool named = false;
        if (const int opened = libusb_open(dev, &handle); opened == 0) {
            named = readSerial(handle, desc.iSerialNumber, r.serial);
            libusb_close(handle);
        } else if (opened == LIBUSB_ERROR_ACCESS) {
            // Listed all the same, so opening it can tell the user why it fails.
            named = sysfsSerial(dev, r.serial);
        }
        if (named) names.push_back(FormatUsbResourceName(r));
    }
    return VI_SUCCESS;
}

ViStatus UsbTmcBackend::open(const std::string& name, ViUInt32 openTimeoutMs,
                             std::unique_ptr<Connection>& connection) {
    connection.reset();
    if (!ready()) return VI_ERROR_LIBRARY_NFOUND;
    UsbResource wanted;
    if (!ParseUsbResourceName(name, wanted)) return VI_ERROR_INV_RSRC_NAME;
    // Dropping expired entries first keeps the map from growing with devices no session holds any
    // more.
    std::erase_if(openDevices_, [](const auto& entry) { return entry.second.expired(); });
    const DeviceList devices(context_->ctx);
    if (ViFailed(devices.status())) return devices.status();

    // Stays VI_ERROR_RSRC_NFOUND unless a device that may be the wanted one fails to open; then
    // the latest such libusb error is returned.
    ViStatus failure = VI_ERROR_RSRC_NFOUND;
    for (libusb_device* dev : devices) {
        libusb_device_descriptor desc;
        TmcInterface itf;
        if (libusb_get_device_descriptor(dev, &desc) < 0 || desc.idVendor != wanted.vendorId ||
            desc.idProduct != wanted.productId || !findTmcInterface(dev, itf))
            continue;

        const DeviceKey key{libusb_get_bus_number(dev), libusb_get_device_address(dev), itf.number};
        auto held = openDevices_.find(key);
        if (held != openDevices_.end()) {
            if (auto device = held->second.lock(); device && !device->lost) {
                // Same bus, address and interface with another serial is not the device asked for.
                if (!sameSerial(device->serial, wanted.serial)) continue;
                connection = std::make_unique<UsbTmcConnection>(device);
                return VI_SUCCESS;
            }
        }

        libusb_device_handle* handle = nullptr;
        if (const int r = libusb_open(dev, &handle); r < 0) {
            std::string serial;
            // A device denied to this user whose sysfs serial shows it is another device does not
            // change the result; one whose serial can't be read might be the wanted one, so it
            // does.
            if (r != LIBUSB_ERROR_ACCESS || !sysfsSerial(dev, serial) ||
                sameSerial(serial, wanted.serial))
                failure = mapError(r);
            continue;
        }
        std::string serial;
        if (!readSerial(handle, desc.iSerialNumber, serial) || !sameSerial(serial, wanted.serial)) {
            libusb_close(handle);
            continue;
        }
        // A claim failure ends the search with its own error rather than trying further devices.
        if (const int r = claim(handle, itf, openTimeoutMs); r < 0) {
            libusb_close(handle);
            return mapError(r);
        }
        auto device = std::make_shared<Device>();
        device->context = context_;
        device->handle = handle;
        device->itf = itf;
        device->serial = serial;
        device->timeoutMs = timeoutMs_;
        // Opened now, with the same rights libusb just had, so that a long transfer later does not
        // find the node gone or changed.
        device->longControl.open(
            usbfs::DeviceNode(libusb_get_bus_number(dev), libusb_get_device_address(dev)));
        // Only a weak reference, so the map never keeps a Device, and its claimed interface,
        // alive.
        openDevices_[key] = device;
        connection = std::make_unique<UsbTmcConnection>(std::move(device));
        return VI_SUCCESS;
    }
    return failure;
}

}  // namespace platform::visa
