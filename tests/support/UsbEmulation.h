#pragma once

// A QT7700 on a USB bus that exists only for the test: umockdev builds its sysfs entries and hands
// every ioctl on its device node to the emulation below, which answers as the kernel's usbfs does
// and passes text and vendor requests on to a simulated meter. The programs reach it through the
// real USB back end and unmodified libusb. Such tests run under umockdev-wrapper (ctest does
// that: see the e2e.cmake of their folders).

#include "platform/meter/SimMeter.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace usbemulation {

// The meter at the usbdevfs level: URBs in, URBs reaped, on every descriptor of its node apart,
// as the kernel keeps them. The kernel's limits hold: the synchronous USBDEVFS_CONTROL takes a
// data stage of at most one page (4096 bytes, else EINVAL); a control URB takes what its wLength
// says, up to 65535 bytes, if its buffer holds the setup packet and that many bytes (else
// EINVAL); once the meter is gone every ioctl but the reaps answers ENODEV, and a reap answers
// ENODEV when nothing completed is left. Text goes to a simulated meter session and comes back as
// DEV_DEP_MSG_IN transfers; vendor requests go to the simulated meter: one it fails stalls the
// pipe, one that times out there is never answered (the device goes on NAKing), and the host must
// discard it. Runs on umockdev's worker thread; the hooks lock.
class EmulatedMeter {
public:
    explicit EmulatedMeter(std::shared_ptr<platform::meter::SimMeter> meter);
    ~EmulatedMeter();
    EmulatedMeter(const EmulatedMeter&) = delete;
    EmulatedMeter& operator=(const EmulatedMeter&) = delete;

    UMockdevIoctlBase* handler() const { return handler_; }

    // Each bulk-in URB then gets at most this many bytes of a transfer, as a device that sends a
    // transfer in several short packets.
    void setChunk(std::size_t bytes);
    // The meter goes away as soon as the next bulk-in URB waits for it.
    void unplugAtNextRead();
    // The meter goes away while it takes the next vendor request.
    void unplugAtNextVendorRequest();
    bool claimed();
    // URBs submitted and not reaped yet, on every descriptor.
    std::size_t outstandingUrbs();
    // Vendor control URBs submitted, by the length of their data stage.
    std::map<std::size_t, int> vendorUrbLengths();

private:
    struct Urb;
    struct Client;

    static int onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    int handle(UMockdevIoctlClient* client);
    int submit(UMockdevIoctlClient* client, Client& queues);
    int reap(UMockdevIoctlClient* client, Client& queues);
    int discard(UMockdevIoctlClient* client, Client& queues);
    int syncControl(UMockdevIoctlClient* client);
    void unplug();
    int control(std::uint8_t* setupAndData, std::uint16_t length);
    int clearRequest(std::uint8_t request, std::uint8_t* data, std::uint16_t length);
    void bulkOut(const Urb& u);
    void answer(std::uint8_t tag, std::uint32_t maxSize);
    void deliver();

    std::shared_ptr<platform::meter::SimMeter> meter_;
    std::unique_ptr<platform::visa::Connection> session_;
    UMockdevIoctlBase* handler_ = nullptr;
    std::mutex mutex_;
    std::map<UMockdevIoctlClient*, std::unique_ptr<Client>> clients_;
    struct Stream;
    std::unique_ptr<Stream> stream_;  // the USB-TMC side: bytes on their way in and out
    std::map<std::size_t, int> vendorLengths_;
    bool unplugAtRead_ = false;
    bool unplugAtVendor_ = false;
    bool lost_ = false;
    bool claimed_ = false;
};

// A umockdev test bed with a root hub and, once plugged, the meter on its port 1. The meter's
// USB ids and serial number are those of its resource name.
class UsbBed {
public:
    UsbBed();
    ~UsbBed();
    UsbBed(const UsbBed&) = delete;
    UsbBed& operator=(const UsbBed&) = delete;

    // False when the test does not run under umockdev-wrapper (the test should skip); known only
    // once a test bed exists.
    bool Available() const;

    // Plugs the meter in at a device address as the kernel gives one; the emulation answers on
    // its node from then on. A meter plugged in again gets a new emulation.
    void Plug(std::shared_ptr<platform::meter::SimMeter> meter, int address = 2);
    // Announces the plug-in (umockdev does not by itself), as a plug-in after start-up does.
    void AnnounceAdd();
    // Takes the meter off the bus and announces it.
    void RemoveFromBus();

    EmulatedMeter& Meter() { return *plugged_.back(); }
    // The meter's device node, /dev/bus/usb/001/<address>.
    const std::string& Node() const { return node_; }
    UMockdevTestbed* Testbed() const { return bed_; }

private:
    void add(const std::string& description);

    UMockdevTestbed* bed_ = nullptr;
    std::vector<std::unique_ptr<EmulatedMeter>> plugged_;  // each plug-in keeps its emulation
    std::string sysPath_;
    std::string node_;
};

}  // namespace usbemulation
