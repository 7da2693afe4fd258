#pragma once

#include "platform/visa/visa.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Control transfers on endpoint 0 straight through the kernel's usbfs, for the ones libusb will
// not carry.
//
// libusb's Linux back end refuses a control transfer whose data stage is longer than 4096 bytes
// (LIBUSB_ERROR_INVALID_PARAM, before anything reaches the device), and so does the kernel's
// synchronous USBDEVFS_CONTROL ioctl (one page). A control URB submitted with USBDEVFS_SUBMITURB
// is not limited that way: its data stage may be as long as wLength can say, 65535 bytes. The
// meter's long vendor requests (a calibration image, a chunk of scan results, a block of datalog
// words, a sensor definition) go that way, on a descriptor of the device node of our own. A
// vendor request needs no claimed interface, so that descriptor claims nothing and libusb's own
// descriptor, with the USB-TMC interface it claimed, is left alone.
namespace platform::visa::usbfs {

// The longest data stage libusb takes in one control transfer on Linux.
inline constexpr std::size_t kLibusbControlLimit = 4096;

// The usbfs node of the device at this bus number and address: /dev/bus/usb/BBB/DDD.
std::string DeviceNode(int bus, int address);

// How long a control transfer of length data bytes may take: the usual time-out, and a
// millisecond more for every 64-byte packet, so that a full-speed device that moves only one
// packet in each 1 ms frame still finishes in time.
ViUInt32 ControlTimeoutMs(ViUInt32 usualMs, std::size_t length);

struct ControlSetup {
    std::uint8_t requestType = 0;  // bit 7 set: device to host
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;
};

// One device node opened for control URBs. Every transfer is one URB, submitted, waited for with
// poll and the time-out, and reaped; one that times out is discarded, and its buffers are kept
// until the kernel has given it back. ENODEV or ESHUTDOWN, from an ioctl or as a URB's status,
// mean the device is gone, for good.
class ControlPipe {
public:
    ControlPipe();
    ~ControlPipe();
    ControlPipe(const ControlPipe&) = delete;
    ControlPipe& operator=(const ControlPipe&) = delete;

    // Opens the node for reading and writing; the status says why not (no such node, no
    // permission). Transfers on a pipe that did not open fail with that status.
    ViStatus open(const std::string& node);

    // One control transfer. Host to device: length bytes of data are sent. Device to host: at
    // most length bytes are received into data and their number goes to moved. A stall is
    // VI_ERROR_IO, the time-out VI_ERROR_TMO, a device that went away VI_ERROR_CONN_LOST.
    ViStatus transfer(const ControlSetup& setup, std::uint8_t* data, ViUInt32 timeoutMs,
                      int* moved);

    bool gone() const { return gone_; }

private:
    struct Urb;
    enum class Wait { Reaped, TimedOut, Failed };

    // Waits up to waitMs for urb to be reaped; URBs given up earlier that come back on the way
    // are let go. On Failed, error holds the errno.
    Wait await(const Urb& urb, long long waitMs, int& error);
    void letGo(const void* reaped);
    ViStatus failure(int error);

    int fd_ = -1;
    ViStatus openStatus_ = VI_ERROR_RSRC_NFOUND;
    bool gone_ = false;
    // URBs that timed out and were discarded but not reaped yet. The kernel writes their status
    // (and an in-transfer's data) into our memory when they are reaped, so they stay alive until
    // then or until the descriptor is closed.
    std::vector<std::unique_ptr<Urb>> givenUp_;
};

}  // namespace platform::visa::usbfs
