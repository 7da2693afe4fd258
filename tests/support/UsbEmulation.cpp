// GLib's headers go before Qt's, whose "signals" keyword they would otherwise trip over.
#include <umockdev.h>

#include "tests/support/UsbEmulation.h"

#include "platform/visa/UsbTmc.h"

#include <gtest/gtest.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <tuple>

using platform::meter::SimMeter;
namespace usbtmc = platform::visa::usbtmc;

namespace usbemulation {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Endpoint addresses with bit 0x80 set are IN, from the device to the host.
constexpr std::uint8_t kBulkOut = 0x01, kBulkIn = 0x82, kInterruptIn = 0x83;
constexpr std::uint8_t kVendorOut = 0x40, kVendorIn = 0xC0;
// Every control transfer begins with this 8-byte setup packet; wLength is in its bytes 6 and 7.
constexpr std::size_t kSetupSize = 8;
// The synchronous control ioctl copies the data stage through one page of its own.
constexpr std::uint16_t kSyncControlLimit = 4096;
// What control() answers besides a byte count.
constexpr int kStall = -1;
// Both are negative, so control() can return them alongside any real byte count.
constexpr int kNoAnswer = -2;

// Little-endian, low byte first: 0x0200 becomes 00 02.
void PutLe16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The descriptors sysfs shows: device, then the configuration with its USB-TMC interface
// (class 0xFE, subclass 3) and its bulk-out, bulk-in and interrupt-in endpoints.
Bytes MeterDescriptors(std::uint16_t vendor, std::uint16_t product) {
    Bytes b = {18, 1};
    PutLe16(b, 0x0200);
    b.insert(b.end(), {0, 0, 0, 64});
    PutLe16(b, vendor);
    PutLe16(b, product);
    PutLe16(b, 0x0100);
    b.insert(b.end(), {1, 2, 3, 1});
    b.insert(b.end(), {9, 2});
    // The configuration's total length covers its own 9 bytes, the interface's 9 and three 7-byte
    // endpoints: 9 + 9 + 21 = 39.
    PutLe16(b, 9 + 9 + 3 * 7);
    b.insert(b.end(), {1, 1, 0, 0x80, 50});
    b.insert(b.end(), {9, 4, 0, 0, 3, usbtmc::kInterfaceClass, usbtmc::kInterfaceSubClass, 1, 0});
    for (const auto& [address, type, size] :
         {std::tuple{kBulkOut, 2, 512}, std::tuple{kBulkIn, 2, 512},
          std::tuple{kInterruptIn, 3, 2}}) {
        b.insert(b.end(), {7, 5, address, static_cast<std::uint8_t>(type)});
        PutLe16(b, static_cast<unsigned>(size));
        // Only the interrupt endpoint gets a nonzero polling interval.
        b.push_back(type == 3 ? 10 : 0);
    }
    return b;
}

Bytes RootHubDescriptors() {
    Bytes b = {18, 1};
    PutLe16(b, 0x0200);
    b.insert(b.end(), {9, 0, 1, 64});
    PutLe16(b, 0x1d6b);
    PutLe16(b, 0x0002);
    PutLe16(b, 0x0606);
    b.insert(b.end(), {3, 2, 1, 1});
    b.insert(b.end(), {9, 2});
    // One configuration, one interface and one endpoint: 9 + 9 + 7 = 25.
    PutLe16(b, 9 + 9 + 7);
    b.insert(b.end(), {1, 1, 0, 0xE0, 0});
    b.insert(b.end(), {9, 4, 0, 0, 1, 9, 0, 0, 0});
    b.insert(b.end(), {7, 5, 0x81, 3, 4, 0, 12});
    return b;
}

Bytes StringDescriptor(const std::string& text) {
    // Each character becomes a 16-bit little-endian unit after a 2-byte header, so a 6-character
    // text gives 14 bytes.
    Bytes b = {static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
    for (char c : text)
        PutLe16(b, static_cast<unsigned char>(c));
    return b;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) {
        char hex[3];
        // Two uppercase digits per byte: {0x12, 0x01} gives "1201".
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
    }
    return text;
}

// A device in umockdev's description format; attribute values end in a line feed, as sysfs
// gives them.
std::string Description(const std::string& path, int address, const char* dev,
                        const Bytes& descriptors,
                        const std::vector<std::pair<std::string, std::string>>& more) {
    char node[32];
    // For example, address 5 gives "bus/usb/001/005".
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", address);
    std::string d = "P: " + path + "\nN: " + node + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" +
                    "E: DEVNAME=/dev/" + node + "\n";
    std::vector<std::pair<std::string, std::string>> attributes = {
        {"busnum", "1"},
        {"devnum", std::to_string(address)},
        {"speed", "480"},
        {"bConfigurationValue", "1"},
        {"dev", dev}};
    attributes.insert(attributes.end(), more.begin(), more.end());
    for (const auto& [key, value] : attributes)
        d += "A: " + key + "=" + value + "\\n\n";
    // The blank line ends the device's record.
    return d + "H: descriptors=" + Hex(descriptors) + "\n\n";
}

std::string Hex4(std::uint16_t value) {
    char hex[5];
    // Four lowercase digits: 0x1a2b gives "1a2b".
    std::snprintf(hex, sizeof hex, "%04x", value);
    return hex;
}

}  // namespace

// Holds one reference to the caller's URB struct and one to its data buffer; buffer stays null
// when the URB has no data. release() drops both references.
struct EmulatedMeter::Urb {
    UMockdevIoctlData* urb = nullptr;
    UMockdevIoctlData* buffer = nullptr;
    usbdevfs_urb* view() const { return reinterpret_cast<usbdevfs_urb*>(urb->data); }
    void release() const {
        if (buffer) g_object_unref(buffer);
        g_object_unref(urb);
    }
};

// What the kernel keeps per open descriptor: its URBs still under way and those to be reaped.
struct EmulatedMeter::Client {
    std::deque<Urb> waiting;  // bulk-in URBs with nothing for them yet, unanswered requests
    std::deque<Urb> done;     // to be reaped, in order
};

struct EmulatedMeter::Stream {
    std::deque<std::uint8_t> in;     // bytes of the transfers the meter is sending
    std::deque<std::size_t> inEnds;  // where each of those transfers ends in in
    std::string text;                // a message out still missing its end
    std::string reply;               // what is left of the reply being sent
    // Caps the bytes that deliver() puts into one URB; SIZE_MAX means there is no cap.
    std::size_t chunk = SIZE_MAX;
};

EmulatedMeter::EmulatedMeter(std::shared_ptr<SimMeter> meter)
    : meter_(std::move(meter)), stream_(std::make_unique<Stream>()) {
    // Opens the simulated meter's session before any ioctl can arrive, because control() and
    // bulkOut() use session_ at once.
    meter_->open(session_);
    handler_ = umockdev_ioctl_base_new();
    // this is the signal's user data, so the EmulatedMeter must outlive every ioctl routed through
    // handler_.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&EmulatedMeter::onIoctl), this);
}

EmulatedMeter::~EmulatedMeter() {
    // Drops the references of every URB that no client reaped, then the handler.
    for (auto& [client, queues] : clients_)
        for (auto* queue : {&queues->waiting, &queues->done})
            for (const Urb& u : *queue)
                u.release();
    g_object_unref(handler_);
}

// Affects only later deliveries: a 20-byte transfer with chunk 8 reaches the host in URBs of 8, 8
// and 4 bytes.
void EmulatedMeter::setChunk(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    stream_->chunk = bytes;
}

// The next bulk-in submit unplugs the device, and answer() queues nothing in the meantime.
void EmulatedMeter::unplugAtNextRead() {
    std::lock_guard lock(mutex_);
    unplugAtRead_ = true;
}

void EmulatedMeter::unplugAtNextVendorRequest() {
    std::lock_guard lock(mutex_);
    unplugAtVendor_ = true;
}

bool EmulatedMeter::claimed() {
    std::lock_guard lock(mutex_);
    return claimed_;
}

// Counts URBs submitted but not yet reaped across all descriptors; zero means the host has reaped
// everything it submitted.
std::size_t EmulatedMeter::outstandingUrbs() {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [client, queues] : clients_)
        count += queues->waiting.size() + queues->done.size();
    return count;
}

// Maps each wLength to how many vendor control requests carried it, counting both the synchronous
// and the URB path.
std::map<std::size_t, int> EmulatedMeter::vendorUrbLengths() {
    std::lock_guard lock(mutex_);
    return vendorLengths_;
}

int EmulatedMeter::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    auto* meter = static_cast<EmulatedMeter*>(self);
    // The lock serializes ioctl handling with the test-side setters above.
    std::lock_guard lock(meter->mutex_);
    return meter->handle(client);
}

int EmulatedMeter::handle(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const gulong request = umockdev_ioctl_client_get_request(client);
    // Each open descriptor gets its own queues on its first ioctl.
    auto& queues = clients_[client];
    if (!queues) queues = std::make_unique<Client>();
    // A device that went away answers nothing but the reaps of what it left behind.
    if (lost_ && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
            // Reports bulk continuation and no packet-size limit, so a host may submit bulk URBs
            // of any length.
            const guint32 value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            std::memcpy(caps->data, &value, sizeof value);
            umockdev_ioctl_client_complete(client, 0, 0);
            g_object_unref(caps);
            return TRUE;
        }
        case USBDEVFS_DISCONNECT_CLAIM:
        case USBDEVFS_CLAIMINTERFACE:
            claimed_ = true;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_RELEASEINTERFACE:
            claimed_ = false;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        // Accepted with no effect on the emulated state.
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_RESETEP:
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:  // no kernel driver to give the interface back to
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            return TRUE;
        case USBDEVFS_CONTROL:
            return syncControl(client);
        case USBDEVFS_SUBMITURB:
            return submit(client, *queues);
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            return reap(client, *queues);
        case USBDEVFS_DISCARDURB:
            return discard(client, *queues);
        default:
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
            return TRUE;
    }
}

// Completes the submit ioctl with 0 for every URB it queues; the URB's own result goes into its
// status and actual_length and is read when the URB is reaped.
int EmulatedMeter::submit(UMockdevIoctlClient* client, Client& queues) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    Urb u;
    u.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    if (!u.urb) return FALSE;
    if (u.view()->buffer_length > 0)
        u.buffer =
            umockdev_ioctl_data_resolve(u.urb, offsetof(usbdevfs_urb, buffer),
                                        static_cast<gsize>(u.view()->buffer_length), nullptr);
    usbdevfs_urb* urb = u.view();
    urb->status = 0;
    urb->actual_length = 0;
    // Drops the references taken above and fails the submit, so nothing is queued.
    const auto refuse = [&](int error) {
        u.release();
        umockdev_ioctl_client_complete(client, -1, error);
        return TRUE;
    };

    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        // Endpoint 0 is the only control endpoint; the buffer holds the setup packet and the
        // whole data stage its wLength announces.
        if ((urb->endpoint & 0x7F) != 0 || !u.buffer || urb->buffer_length < 8)
            return refuse(EINVAL);
        std::uint8_t* bytes = u.buffer->data;
        // Bytes 0x40 and 0x00 give a wLength of 64.
        const std::uint16_t length = static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
        // With a wLength of 64 the buffer must hold at least 72 bytes.
        if (urb->buffer_length < static_cast<int>(kSetupSize) + length) return refuse(EINVAL);
        const std::uint8_t type = bytes[0];
        if (type == kVendorOut || type == kVendorIn) {
            // Counted before the unplug check, so the request that triggers the unplug is still
            // counted.
            ++vendorLengths_[length];
            if (unplugAtVendor_) {
                // Queued as waiting first so that unplug() ends it with ESHUTDOWN; the submit
                // itself still succeeds.
                queues.waiting.push_back(u);
                unplug();
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            }
        }
        // For IN requests, control() writes the answer into the buffer right after the setup
        // packet.
        const int moved = control(bytes, length);
        if (moved == kNoAnswer) {
            // Stays waiting until the host discards it or the device is unplugged.
            queues.waiting.push_back(u);
        } else {
            if (moved == kStall)
                urb->status = -EPIPE;
            else
                urb->actual_length = moved;
            queues.done.push_back(u);
        }
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == kBulkOut) {
        // Bulk-out URBs finish at once and are reaped in submit order.
        bulkOut(u);
        queues.done.push_back(u);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == kBulkIn) {
        queues.waiting.push_back(u);
        if (unplugAtRead_) unplug();
        // An empty deliver() leaves this URB waiting until answer() queues bytes.
        deliver();
    } else {
        return refuse(EINVAL);
    }
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

// URBs come back in completion order. Both reap requests act alike and never block: nothing done
// gives EAGAIN, or ENODEV once the device is gone and drained.
int EmulatedMeter::reap(UMockdevIoctlClient* client, Client& queues) {
    if (queues.done.empty()) {
        umockdev_ioctl_client_complete(client, -1, lost_ ? ENODEV : EAGAIN);
        return TRUE;
    }
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* target = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    if (!target) return FALSE;
    const Urb u = queues.done.front();
    queues.done.pop_front();
    // Sets the caller's pointer to its own URB, which is how the host tells which request
    // finished.
    umockdev_ioctl_data_set_ptr(target, 0, u.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(target);
    u.release();
    return TRUE;
}

// The argument's raw bytes are the URB's address in the caller, matched against client_addr of the
// waiting URBs.
int EmulatedMeter::discard(UMockdevIoctlClient* client, Client& queues) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    gulong address = 0;
    std::memcpy(&address, arg->data, sizeof address);
    for (auto it = queues.waiting.begin(); it != queues.waiting.end(); ++it) {
        if (it->urb->client_addr != address) continue;
        // A discarded URB still has to be reaped, so it moves to done with -ENOENT.
        it->view()->status = -ENOENT;
        queues.done.push_back(*it);
        // erase invalidates it, so the loop returns right away.
        queues.waiting.erase(it);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // Not under way (any more): the kernel has nothing to discard.
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return TRUE;
}

// The synchronous control ioctl: the kernel copies the data stage through one page and refuses a
// longer one before anything reaches the device.
int EmulatedMeter::syncControl(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* transfer =
        umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ctrltransfer), nullptr);
    if (!transfer) return FALSE;
    auto* ctrl = reinterpret_cast<usbdevfs_ctrltransfer*>(transfer->data);
    // A wLength of 4096 passes; 4097 fails with EINVAL before the meter sees the request.
    if (ctrl->wLength > kSyncControlLimit) {
        g_object_unref(transfer);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    }
    UMockdevIoctlData* data =
        ctrl->wLength ? umockdev_ioctl_data_resolve(transfer, offsetof(usbdevfs_ctrltransfer, data),
                                                    ctrl->wLength, nullptr)
                      : nullptr;
    // Rebuilds the setup packet little-endian with the data after it, the same layout the URB path
    // hands to control().
    Bytes bytes = {ctrl->bRequestType,
                   ctrl->bRequest,
                   static_cast<std::uint8_t>(ctrl->wValue),
                   static_cast<std::uint8_t>(ctrl->wValue >> 8),
                   static_cast<std::uint8_t>(ctrl->wIndex),
                   static_cast<std::uint8_t>(ctrl->wIndex >> 8),
                   static_cast<std::uint8_t>(ctrl->wLength),
                   static_cast<std::uint8_t>(ctrl->wLength >> 8)};
    if (data) bytes.insert(bytes.end(), data->data, data->data + ctrl->wLength);
    if (ctrl->bRequestType == kVendorOut || ctrl->bRequestType == kVendorIn)
        ++vendorLengths_[ctrl->wLength];
    const int moved = control(bytes.data(), ctrl->wLength);
    // Copies the bytes after the setup packet back into the caller's data stage.
    if (data && moved > 0) std::copy_n(bytes.begin() + kSetupSize, moved, data->data);
    if (data) g_object_unref(data);
    g_object_unref(transfer);
    if (moved == kStall)
        umockdev_ioctl_client_complete(client, -1, EPIPE);
    else if (moved == kNoAnswer)
        umockdev_ioctl_client_complete(client, -1, ETIMEDOUT);
    else
        umockdev_ioctl_client_complete(client, moved, 0);
    return TRUE;
}

// The host controller ends every URB of a device that went away with ESHUTDOWN.
void EmulatedMeter::unplug() {
    lost_ = true;
    meter_->unplug();
    for (auto& [client, queues] : clients_) {
        for (const Urb& u : queues->waiting) {
            u.view()->status = -ESHUTDOWN;
            queues->done.push_back(u);
        }
        queues->waiting.clear();
    }
}

// One control transfer on endpoint 0: the setup packet, then length bytes of data. The bytes
// moved, or kStall, or kNoAnswer for a request the meter never answers.
int EmulatedMeter::control(std::uint8_t* bytes, std::uint16_t length) {
    const std::uint8_t type = bytes[0], request = bytes[1];
    const std::uint16_t value = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
    const std::uint16_t index = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    std::uint8_t* data = bytes + kSetupSize;
    ViStatus st = VI_SUCCESS;
    int moved = kStall;
    // A standard device-to-host GET_DESCRIPTOR (request 6) for a string (high byte 3); the low
    // byte picks the string, and index 0 answers the language list.
    if (type == 0x80 && request == 6 && (value >> 8) == 3) {
        usbtmc::UsbResource r;
        usbtmc::ParseUsbResourceName(meter_->resourceName(), r);
        const int which = value & 0xFF;
        const Bytes text = which == 0   ? Bytes{4, 3, 0x09, 0x04}
                           : which == 1 ? StringDescriptor("TALVO")
                           : which == 2 ? StringDescriptor("QT7700")
                           : which == 3 ? StringDescriptor(r.serial)
                                        : Bytes{};
        if (!text.empty()) {
            // Truncated to wLength: asking for 2 bytes of a 14-byte descriptor moves 2.
            moved = static_cast<int>(std::min<std::size_t>(text.size(), length));
            std::memcpy(data, text.data(), static_cast<std::size_t>(moved));
        }
    } else if (type == kVendorOut) {
        st = session_->controlOut(type, request, value, index, data, length);
        // An OUT request that succeeds reports its whole data stage as moved.
        if (!ViFailed(st)) moved = length;
    } else if (type == kVendorIn) {
        std::uint16_t got = 0;
        st = session_->controlIn(type, request, value, index, data, length, &got);
        if (!ViFailed(st)) moved = got;
    } else if (type == usbtmc::kClassRequestIn) {
        // Class IN requests go to clearRequest; any other request stalls.
        moved = clearRequest(request, data, length);
    }
    // A meter that does not answer in time keeps NAKing: the transfer never ends by itself.
    if (st == VI_ERROR_TMO) return kNoAnswer;
    return moved;
}

// A device clear drops at once what the meter holds, so its status check finds it done.
int EmulatedMeter::clearRequest(std::uint8_t request, std::uint8_t* data, std::uint16_t length) {
    if (request == usbtmc::kInitiateClear && length >= 1) {
        session_->clear();
        *stream_ = Stream{{}, {}, {}, {}, stream_->chunk};
        data[0] = usbtmc::kStatusSuccess;
        return 1;
    }
    if (request == usbtmc::kCheckClearStatus && length >= 2) {
        data[0] = usbtmc::kStatusSuccess;
        data[1] = 0;
        return 2;
    }
    // Other class requests, or a data stage too short for the answer, stall.
    return kStall;
}

// The whole buffer always counts as sent; a buffer shorter than the header is otherwise ignored.
void EmulatedMeter::bulkOut(const Urb& u) {
    usbdevfs_urb* urb = u.view();
    const std::uint8_t* b = u.buffer ? u.buffer->data : nullptr;
    urb->actual_length = urb->buffer_length;
    if (!b || urb->buffer_length < static_cast<int>(usbtmc::kHeaderSize)) return;
    // The transfer size, little-endian in bytes 4 to 7: 05 00 00 00 gives 5.
    const std::uint32_t size =
        b[4] | b[5] << 8 | b[6] << 16 | static_cast<std::uint32_t>(b[7]) << 24;
    if (b[0] == usbtmc::kDevDepMsgOut) {
        stream_->text.append(reinterpret_cast<const char*>(b) + usbtmc::kHeaderSize, size);
        // Bit 0 of byte 8 marks the message's last transfer; only then does the joined text reach
        // the meter.
        if (b[8] & 1) {
            session_->write(stream_->text.data(), stream_->text.size());
            stream_->text.clear();
        }
    } else if (b[0] == usbtmc::kRequestDevDepMsgIn) {
        // b[1] is the request's tag, echoed in the answer; size is the most the host will take.
        answer(b[1], size);
    }
}

// One DEV_DEP_MSG_IN transfer of at most maxSize bytes of the pending reply, or nothing (the
// read then times out) when the meter has nothing to say.
void EmulatedMeter::answer(std::uint8_t tag, std::uint32_t maxSize) {
    // Nothing is queued, so the waiting bulk-in URB ends only through the unplug.
    if (unplugAtRead_) return;  // gone before it answers
    std::string& reply = stream_->reply;
    if (reply.empty()) {
        // Reads up to 65536 bytes at once; a failed read leaves reply empty and queues no
        // transfer.
        std::string text(1 << 16, '\0');
        std::size_t got = 0;
        if (ViFailed(session_->read(text.data(), text.size(), &got))) return;
        reply.assign(text, 0, got);
    }
    // A 10-byte reply with maxSize 4 goes out as 4 and 4 bytes without the end bit, then 2 with
    // it.
    const std::size_t n = std::min<std::size_t>(reply.size(), maxSize);
    const bool end = n == reply.size();
    // A 12-byte header: type, tag, inverted tag, a reserved byte, the 32-bit size, the end bit and
    // three reserved bytes.
    Bytes t = {usbtmc::kDevDepMsgIn, tag, static_cast<std::uint8_t>(~tag), 0};
    PutLe16(t, static_cast<unsigned>(n & 0xFFFF));
    PutLe16(t, static_cast<unsigned>(n >> 16));
    t.insert(t.end(), {static_cast<std::uint8_t>(end ? 1 : 0), 0, 0, 0});
    t.insert(t.end(), reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(n));
    // Pads to a multiple of 4: a 12-byte header and 5 bytes of reply give 17 bytes, padded to 20.
    while (t.size() % 4)
        t.push_back(0);
    reply.erase(0, n);
    stream_->in.insert(stream_->in.end(), t.begin(), t.end());
    // Records where this transfer ends so that deliver() never merges it with the next.
    stream_->inEnds.push_back(stream_->in.size());
    deliver();
}

// Hands waiting bulk-in URBs what the meter has to send, never two transfers in one URB.
void EmulatedMeter::deliver() {
    Stream& s = *stream_;
    for (auto& [client, queues] : clients_) {
        auto& waiting = queues->waiting;
        for (auto it = waiting.begin(); it != waiting.end() && !s.in.empty();) {
            usbdevfs_urb* urb = it->view();
            // Unanswered control URBs also wait here; they are skipped and never filled.
            if (urb->type != USBDEVFS_URB_TYPE_BULK) {
                ++it;
                continue;
            }
            const std::size_t n =
                std::min({s.inEnds.front(), s.chunk, static_cast<std::size_t>(urb->buffer_length)});
            std::copy_n(s.in.begin(), n, it->buffer->data);
            s.in.erase(s.in.begin(), s.in.begin() + static_cast<std::ptrdiff_t>(n));
            // Every recorded end shifts down by the n bytes just removed.
            for (auto& end : s.inEnds)
                end -= n;
            // The front transfer is fully handed out once its end reaches 0.
            if (s.inEnds.front() == 0) s.inEnds.pop_front();
            urb->actual_length = static_cast<int>(n);
            queues->done.push_back(*it);
            it = waiting.erase(it);
        }
    }
}

UsbBed::UsbBed() : bed_(umockdev_testbed_new()) {
    // The testbed object always exists, but devices are added only under umockdev's environment.
    if (!Available()) return;
    add(Description("/devices/usb1", 1, "189:0", RootHubDescriptors(), {}));
}

UsbBed::~UsbBed() {
    // The emulated meters release their ioctl handlers before the testbed goes.
    plugged_.clear();
    if (bed_) g_object_unref(bed_);
}

bool UsbBed::Available() const {
    return umockdev_in_mock_environment();
}

void UsbBed::add(const std::string& description) {
    GError* error = nullptr;
    // ASSERT_TRUE returns only from add(); its callers carry on after a failed add.
    ASSERT_TRUE(umockdev_testbed_add_from_string(bed_, description.c_str(), &error))
        << (error ? error->message : "");
}

// Adds the meter at the fixed sysfs path 1-1 with the given address as its device number, then
// routes ioctls on its /dev node to a new EmulatedMeter; sysPath_ keeps the path for the later add
// and remove events.
void UsbBed::Plug(std::shared_ptr<SimMeter> meter, int address) {
    usbtmc::UsbResource r;
    ASSERT_TRUE(usbtmc::ParseUsbResourceName(meter->resourceName(), r)) << meter->resourceName();
    sysPath_ = "/sys/devices/usb1/1-1";
    add(Description(
        "/devices/usb1/1-1", address, "189:1", MeterDescriptors(r.vendorId, r.productId),
        {{"serial", r.serial}, {"idVendor", Hex4(r.vendorId)}, {"idProduct", Hex4(r.productId)}}));
    // Plugged in before the EmulatedMeter is made, because its constructor opens a session.
    meter->plugIn();
    auto emulated = std::make_unique<EmulatedMeter>(std::move(meter));
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", address);
    node_ = node;
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_attach_ioctl(bed_, node, emulated->handler(), &error))
        << (error ? error->message : "");
    plugged_.push_back(std::move(emulated));
}

// Plug only adds the device; this add event lets hotplug listeners see it.
void UsbBed::AnnounceAdd() {
    umockdev_testbed_uevent(bed_, sysPath_.c_str(), "add");
}

// umockdev does not announce a removal by itself: the test sends the event.
void UsbBed::RemoveFromBus() {
    umockdev_testbed_uevent(bed_, sysPath_.c_str(), "remove");
    // The event goes out first, while the device still exists in the testbed.
    umockdev_testbed_remove_device(bed_, sysPath_.c_str());
}

}  // namespace usbemulation
