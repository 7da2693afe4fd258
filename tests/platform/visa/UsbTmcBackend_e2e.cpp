// The USB back end through unmodified libusb, against a QT7700 emulated at the usbdevfs level:
// umockdev builds its sysfs entries and hands every ioctl on its device node to the meter below.
// Runs under umockdev-wrapper (ctest does that).

// GLib's headers go before Qt's, whose "signals" keyword they would otherwise trip over.
#include <umockdev.h>

#include "platform/meter/SimMeterKinds.h"
#include "platform/visa/Backend.h"
#include "platform/visa/UsbTmc.h"
#include "platform/visa/UsbTmcBackend.h"
#include "platform/visa/visa.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using platform::meter::SimMeter;
using namespace platform::visa;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kVendor = 0x5345, kProduct = 0x7700;
constexpr char kSerial[] = "QT7700-E2E";
constexpr std::uint8_t kBulkOut = 0x01, kBulkIn = 0x82, kInterruptIn = 0x83;

void PutLe16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The descriptors sysfs shows: device, then the configuration with its USB-TMC interface
// (class 0xFE, subclass 3) and its bulk-out, bulk-in and interrupt-in endpoints.
Bytes MeterDescriptors() {
    Bytes b = {18, 1};
    PutLe16(b, 0x0200);
    b.insert(b.end(), {0, 0, 0, 64});
    PutLe16(b, kVendor);
    PutLe16(b, kProduct);
    PutLe16(b, 0x0100);
    b.insert(b.end(), {1, 2, 3, 1});
    b.insert(b.end(), {9, 2});
    PutLe16(b, 9 + 9 + 3 * 7);
    b.insert(b.end(), {1, 1, 0, 0x80, 50});
    b.insert(b.end(), {9, 4, 0, 0, 3, usbtmc::kInterfaceClass, usbtmc::kInterfaceSubClass, 1, 0});
    for (const auto& [address, type, size] :
         {std::tuple{kBulkOut, 2, 512}, std::tuple{kBulkIn, 2, 512},
          std::tuple{kInterruptIn, 3, 2}}) {
        b.insert(b.end(), {7, 5, address, static_cast<std::uint8_t>(type)});
        PutLe16(b, static_cast<unsigned>(size));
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
    PutLe16(b, 9 + 9 + 7);
    b.insert(b.end(), {1, 1, 0, 0xE0, 0});
    b.insert(b.end(), {9, 4, 0, 0, 1, 9, 0, 0, 0});
    b.insert(b.end(), {7, 5, 0x81, 3, 4, 0, 12});
    return b;
}

Bytes StringDescriptor(const std::string& text) {
    Bytes b = {static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
    for (char c : text)
        PutLe16(b, static_cast<unsigned char>(c));
    return b;
}

// A QT7700 at the usbdevfs level: URBs in, URBs reaped. Text goes to a simulated meter session
// and comes back as DEV_DEP_MSG_IN transfers; vendor requests go to the simulated meter, which
// stalls the ones it does not know. Runs on umockdev's worker thread; the test's hooks lock.
class EmulatedMeter {
public:
    explicit EmulatedMeter(std::shared_ptr<SimMeter> meter) : meter_(std::move(meter)) {
        meter_->open(session_);
        handler_ = umockdev_ioctl_base_new();
        g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&EmulatedMeter::onIoctl), this);
    }
    ~EmulatedMeter() {
        for (auto* queue : {&waiting_, &done_})
            for (const Urb& u : *queue)
                release(u);
        g_object_unref(handler_);
    }
    EmulatedMeter(const EmulatedMeter&) = delete;
    EmulatedMeter& operator=(const EmulatedMeter&) = delete;

    UMockdevIoctlBase* handler() const { return handler_; }

    // Each bulk-in URB then gets at most this many bytes of a transfer, as a device that sends
    // a transfer in several short packets.
    void setChunk(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        chunk_ = bytes;
    }
    // The meter goes away as soon as the next bulk-in URB waits for it.
    void unplugAtNextRead() {
        std::lock_guard lock(mutex_);
        unplugAtRead_ = true;
    }
    bool claimed() {
        std::lock_guard lock(mutex_);
        return claimed_;
    }

private:
    struct Urb {
        UMockdevIoctlData* urb = nullptr;
        UMockdevIoctlData* buffer = nullptr;
        usbdevfs_urb* view() const { return reinterpret_cast<usbdevfs_urb*>(urb->data); }
    };

    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        std::lock_guard lock(static_cast<EmulatedMeter*>(self)->mutex_);
        return static_cast<EmulatedMeter*>(self)->handle(client);
    }

    static void release(const Urb& u) {
        if (u.buffer) g_object_unref(u.buffer);
        g_object_unref(u.urb);
    }

    gboolean handle(UMockdevIoctlClient* client) {
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        const gulong request = umockdev_ioctl_client_get_request(client);
        if (lost_ && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        switch (request) {
            case USBDEVFS_GET_CAPABILITIES: {
                UMockdevIoctlData* caps =
                    umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
                const guint32 value =
                    USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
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
            case USBDEVFS_CLEAR_HALT:
            case USBDEVFS_SETINTERFACE:
            case USBDEVFS_RESETEP:
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            case USBDEVFS_GETDRIVER:
            case USBDEVFS_IOCTL:  // no kernel driver to give the interface back to
                umockdev_ioctl_client_complete(client, -1, ENODATA);
                return TRUE;
            case USBDEVFS_SUBMITURB:
                return submit(client, arg);
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY:
                return reap(client, arg);
            case USBDEVFS_DISCARDURB:
                return discard(client, arg);
            default:
                umockdev_ioctl_client_complete(client, -1, ENOTTY);
                return TRUE;
        }
    }

    gboolean submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        Urb u;
        u.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!u.urb) return FALSE;
        const usbdevfs_urb* view = u.view();
        if (view->buffer_length > 0)
            u.buffer =
                umockdev_ioctl_data_resolve(u.urb, offsetof(usbdevfs_urb, buffer),
                                            static_cast<gsize>(view->buffer_length), nullptr);
        usbdevfs_urb* urb = u.view();
        urb->status = 0;
        urb->actual_length = 0;
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->endpoint == 0) {
            control(u);
            done_.push_back(u);
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == kBulkOut) {
            bulkOut(u);
            done_.push_back(u);
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == kBulkIn) {
            waiting_.push_back(u);
            if (unplugAtRead_) unplug();
            deliver();
        } else {
            release(u);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    gboolean reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        if (done_.empty()) {
            umockdev_ioctl_client_complete(client, -1, lost_ ? ENODEV : EAGAIN);
            return TRUE;
        }
        UMockdevIoctlData* target = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        if (!target) return FALSE;
        const Urb u = done_.front();
        done_.pop_front();
        umockdev_ioctl_data_set_ptr(target, 0, u.urb);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(target);
        release(u);
        return TRUE;
    }

    gboolean discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        gulong address = 0;
        std::memcpy(&address, arg->data, sizeof address);
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            if (it->urb->client_addr != address) continue;
            it->view()->status = -ENOENT;
            done_.push_back(*it);
            waiting_.erase(it);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    }

    // The kernel ends every URB of a device that went away with ENODEV.
    void unplug() {
        lost_ = true;
        meter_->unplug();
        for (const Urb& u : waiting_) {
            u.view()->status = -ENODEV;
            done_.push_back(u);
        }
        waiting_.clear();
    }

    void control(const Urb& u) {
        usbdevfs_urb* urb = u.view();
        std::uint8_t* bytes = u.buffer ? u.buffer->data : nullptr;
        if (!bytes || urb->buffer_length < 8) {
            urb->status = -EPIPE;
            return;
        }
        const std::uint8_t type = bytes[0], request = bytes[1];
        const std::uint16_t value = bytes[2] | bytes[3] << 8, index = bytes[4] | bytes[5] << 8;
        const std::uint16_t length = static_cast<std::uint16_t>(
            std::min<int>(bytes[6] | bytes[7] << 8, urb->buffer_length - 8));
        std::uint8_t* data = bytes + 8;
        int moved = -1;
        if (type == 0x80 && request == 6 && (value >> 8) == 3) {
            const int which = value & 0xFF;
            const Bytes text = which == 0   ? Bytes{4, 3, 0x09, 0x04}
                               : which == 1 ? StringDescriptor("TALVO")
                               : which == 2 ? StringDescriptor("QT7700")
                               : which == 3 ? StringDescriptor(kSerial)
                                            : Bytes{};
            if (!text.empty()) {
                moved = static_cast<int>(std::min<std::size_t>(text.size(), length));
                std::memcpy(data, text.data(), static_cast<std::size_t>(moved));
            }
        } else if (type == 0x40) {
            if (!ViFailed(session_->controlOut(type, request, value, index, data, length)))
                moved = length;
        } else if (type == 0xC0) {
            std::uint16_t got = 0;
            if (!ViFailed(session_->controlIn(type, request, value, index, data, length, &got)))
                moved = got;
        } else if (type == usbtmc::kClassRequestIn) {
            moved = clearRequest(request, data, length);
        }
        if (moved < 0)
            urb->status = -EPIPE;  // a stall
        else
            urb->actual_length = moved;
    }

    // A device clear drops at once what the meter holds, so its status check finds it done.
    int clearRequest(std::uint8_t request, std::uint8_t* data, std::uint16_t length) {
        if (request == usbtmc::kInitiateClear && length >= 1) {
            session_->clear();
            text_.clear();
            reply_.clear();
            in_.clear();
            inEnds_.clear();
            data[0] = usbtmc::kStatusSuccess;
            return 1;
        }
        if (request == usbtmc::kCheckClearStatus && length >= 2) {
            data[0] = usbtmc::kStatusSuccess;
            data[1] = 0;
            return 2;
        }
        return -1;
    }

    void bulkOut(const Urb& u) {
        usbdevfs_urb* urb = u.view();
        const std::uint8_t* b = u.buffer ? u.buffer->data : nullptr;
        urb->actual_length = urb->buffer_length;
        if (!b || urb->buffer_length < static_cast<int>(usbtmc::kHeaderSize)) return;
        const std::uint32_t size =
            b[4] | b[5] << 8 | b[6] << 16 | static_cast<std::uint32_t>(b[7]) << 24;
        if (b[0] == usbtmc::kDevDepMsgOut) {
            text_.append(reinterpret_cast<const char*>(b) + usbtmc::kHeaderSize, size);
            if (b[8] & 1) {
                session_->write(text_.data(), text_.size());
                text_.clear();
            }
        } else if (b[0] == usbtmc::kRequestDevDepMsgIn) {
            answer(b[1], size);
        }
    }

    // One DEV_DEP_MSG_IN transfer of at most maxSize bytes of the pending reply, or nothing (the
    // read then times out) when the meter has nothing to say.
    void answer(std::uint8_t tag, std::uint32_t maxSize) {
        if (unplugAtRead_) return;  // gone before it answers
        if (reply_.empty()) {
            std::string text(1 << 16, '\0');
            std::size_t got = 0;
            if (ViFailed(session_->read(text.data(), text.size(), &got))) return;
            reply_.assign(text, 0, got);
        }
        const std::size_t n = std::min<std::size_t>(reply_.size(), maxSize);
        const bool end = n == reply_.size();
        Bytes t = {usbtmc::kDevDepMsgIn, tag, static_cast<std::uint8_t>(~tag), 0};
        PutLe16(t, static_cast<unsigned>(n & 0xFFFF));
        PutLe16(t, static_cast<unsigned>(n >> 16));
        t.insert(t.end(), {static_cast<std::uint8_t>(end ? 1 : 0), 0, 0, 0});
        t.insert(t.end(), reply_.begin(), reply_.begin() + static_cast<std::ptrdiff_t>(n));
        while (t.size() % 4)
            t.push_back(0);
        reply_.erase(0, n);
        in_.insert(in_.end(), t.begin(), t.end());
        inEnds_.push_back(in_.size());
        deliver();
    }

    // Hands waiting bulk-in URBs what the meter has to send, never two transfers in one URB.
    void deliver() {
        while (!waiting_.empty() && !in_.empty()) {
            const Urb u = waiting_.front();
            waiting_.pop_front();
            usbdevfs_urb* urb = u.view();
            const std::size_t n =
                std::min({inEnds_.front(), chunk_, static_cast<std::size_t>(urb->buffer_length)});
            std::copy_n(in_.begin(), n, u.buffer->data);
            in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
            for (auto& end : inEnds_)
                end -= n;
            if (inEnds_.front() == 0) inEnds_.pop_front();
            urb->actual_length = static_cast<int>(n);
            done_.push_back(u);
        }
    }

    std::shared_ptr<SimMeter> meter_;
    std::unique_ptr<Connection> session_;
    UMockdevIoctlBase* handler_ = nullptr;
    std::mutex mutex_;
    std::deque<Urb> waiting_;         // bulk-in URBs the meter has nothing for yet
    std::deque<Urb> done_;            // URBs to be reaped, in order
    std::deque<std::uint8_t> in_;     // bytes of the transfers the meter is sending
    std::deque<std::size_t> inEnds_;  // where each of those transfers ends in in_
    std::string text_;                // a message out still missing its end
    std::string reply_;               // what is left of the reply being sent
    std::size_t chunk_ = SIZE_MAX;
    bool unplugAtRead_ = false;
    bool lost_ = false;
    bool claimed_ = false;
};

// A bounded wait for what libusb's hot-plug thread does on its own.
template <typename Pred>
bool WaitFor(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class UsbTmcBackendE2e : public testing::Test {
protected:
    UMockdevTestbed* bed = nullptr;
    std::shared_ptr<SimMeter> meter;
    std::vector<std::unique_ptr<EmulatedMeter>> plugged;  // each plug-in keeps its emulation
    std::string meterPath;

    void SetUp() override {
        bed = umockdev_testbed_new();
        // Known only once a test bed exists.
        if (!umockdev_in_mock_environment())
            GTEST_SKIP() << "needs umockdev-wrapper, as ctest runs it";
        add(Description("/devices/usb1", 1, "189:0", RootHubDescriptors(), {}));
        meter = platform::meter::MakeSimMeter("qt7700", 1);
        plug(2);
    }

    void TearDown() override {
        InstallBackend(nullptr);
        plugged.clear();
        if (bed) g_object_unref(bed);
    }

    // A device in umockdev's description format; attribute values end in a line feed, as sysfs
    // gives them.
    static std::string Description(const std::string& path, int address, const char* dev,
                                   const Bytes& descriptors,
                                   const std::vector<std::pair<std::string, std::string>>& more) {
        char node[32];
        std::snprintf(node, sizeof node, "bus/usb/001/%03d", address);
        std::string d = "P: " + path + "\nN: " + node +
                        "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" + "E: DEVNAME=/dev/" + node +
                        "\n";
        std::vector<std::pair<std::string, std::string>> attributes = {
            {"busnum", "1"},
            {"devnum", std::to_string(address)},
            {"speed", "480"},
            {"bConfigurationValue", "1"},
            {"dev", dev}};
        attributes.insert(attributes.end(), more.begin(), more.end());
        for (const auto& [key, value] : attributes)
            d += "A: " + key + "=" + value + "\\n\n";
        d += "H: descriptors=";
        for (std::uint8_t b : descriptors) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", b);
            d += hex;
        }
        return d + "\n\n";
    }

    void add(const std::string& description) {
        GError* error = nullptr;
        ASSERT_TRUE(umockdev_testbed_add_from_string(bed, description.c_str(), &error))
            << (error ? error->message : "");
    }

    // The meter on port 1 of the root hub, at a device address as the kernel gives one.
    void plug(int address) {
        meterPath = "/sys/devices/usb1/1-1";
        add(Description("/devices/usb1/1-1", address, "189:1", MeterDescriptors(),
                        {{"serial", kSerial}, {"idVendor", "5345"}, {"idProduct", "7700"}}));
        meter->plugIn();
        auto emulated = std::make_unique<EmulatedMeter>(meter);
        char node[32];
        std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", address);
        GError* error = nullptr;
        ASSERT_TRUE(umockdev_testbed_attach_ioctl(bed, node, emulated->handler(), &error))
            << (error ? error->message : "");
        plugged.push_back(std::move(emulated));
    }

    // umockdev does not announce a removal by itself: the test sends the event.
    void removeFromBus() {
        umockdev_testbed_uevent(bed, meterPath.c_str(), "remove");
        umockdev_testbed_remove_device(bed, meterPath.c_str());
    }

    std::vector<std::string> find(ViSession rm) {
        ViFindList list = VI_NULL;
        ViUInt32 count = 0;
        ViChar name[VI_FIND_BUFLEN] = {};
        std::vector<std::string> names;
        if (ViFailed(viFindRsrc(rm, "USB?*INSTR", &list, &count, name))) return names;
        for (ViUInt32 i = 0; i < count; ++i) {
            names.emplace_back(name);
            if (i + 1 < count) viFindNext(list, name);
        }
        viClose(list);
        return names;
    }

    static std::string query(ViSession vi, const char* command, ViStatus* status = nullptr,
                             std::size_t capacity = 256) {
        std::string reply(capacity, '\0');
        ViStatus st = viVPrintf(vi, command);
        if (!ViFailed(st)) st = viVScanf(vi, "%t", reply.data(), static_cast<ViUInt32>(capacity));
        if (status) *status = st;
        reply.resize(ViFailed(st) ? 0 : strnlen(reply.data(), capacity));
        return reply;
    }
};

TEST_F(UsbTmcBackendE2e, AMeterThroughLibusbFromDiscoveryToUnplugAndBack) {
    InstallBackend(std::make_unique<UsbTmcBackend>());
    ViSession rm = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    const std::string name = "USB0::0x5345::0x7700::QT7700-E2E::INSTR";
    ASSERT_EQ(find(rm), std::vector<std::string>{name});

    ViSession vi = VI_NULL;
    ASSERT_EQ(viOpen(rm, name.c_str(), 0, 2000, &vi), VI_SUCCESS);
    EXPECT_TRUE(plugged.back()->claimed());
    const std::string idn = meter->identity().idnReply + "\n";
    EXPECT_EQ(query(vi, "*IDN?\n"), idn);

    // Vendor requests 36, 1 and 2 as the simulated meter answers them; others stall.
    std::vector<ViByte> expected(1560), got(1560);
    const int calibration = meter->vendorInHandler(36)({0xC0, 36, 0, 0, 1560}, std::span(expected));
    ViUInt16 returned = 0;
    EXPECT_EQ(viUsbControlIn(vi, 0xC0, 36, 0, 0, 1560, got.data(), &returned), VI_SUCCESS);
    EXPECT_EQ(returned, calibration);
    EXPECT_EQ(got, expected);
    std::vector<ViByte> info(300);
    EXPECT_EQ(viUsbControlIn(vi, 0xC0, 1, 0, 0, 300, info.data(), &returned), VI_SUCCESS);
    EXPECT_EQ(returned, 300);
    EXPECT_EQ(std::string(info.begin(), info.begin() + idn.size() - 1), meter->identity().idnReply);
    const ViByte clock[8] = {0xE8, 0x07, 2, 29, 13, 45, 30, 0};
    EXPECT_EQ(viUsbControlOut(vi, 0x40, 2, 0, 0, 8, clock), VI_SUCCESS);
    const ViByte badClock[8] = {0xE8, 0x07, 2, 30, 13, 45, 30, 0};
    EXPECT_TRUE(ViFailed(viUsbControlOut(vi, 0x40, 2, 0, 0, 8, badClock)));
    EXPECT_TRUE(ViFailed(viUsbControlIn(vi, 0xC0, 99, 0, 0, 8, info.data(), &returned)));
    EXPECT_EQ(query(vi, "*IDN?\n"), idn);

    // A reply of several transfers, each delivered in short pieces, read whole or cut, and
    // nothing of it left for the next query.
    std::string longReply;
    for (int i = 0; longReply.size() < 10000; ++i)
        longReply += std::to_string(i) + ",";
    meter->onCommand("LONG?", [&](const std::string&) { return longReply; });
    plugged.back()->setChunk(500);
    ViStatus st = VI_SUCCESS;
    EXPECT_TRUE(query(vi, "LONG?\n", &st, 16384) == longReply + "\n");
    EXPECT_EQ(st, VI_SUCCESS);
    EXPECT_EQ(query(vi, "LONG?\n", &st), longReply.substr(0, 256));
    EXPECT_EQ(st, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(query(vi, "*IDN?\n"), idn);
    plugged.back()->setChunk(SIZE_MAX);

    // A reply that comes too late: the read times out, and a device clear drops the late reply,
    // so the next query is answered by its own.
    int asked = 0;
    meter->onCommand("COUNT?", [&](const std::string&) { return std::to_string(++asked); });
    meter->setBusy(true);
    EXPECT_EQ(query(vi, "COUNT?\n", &st), "");
    EXPECT_EQ(st, VI_ERROR_TMO);
    meter->setBusy(false);
    EXPECT_EQ(viClear(vi), VI_SUCCESS);
    EXPECT_EQ(query(vi, "COUNT?\n"), "2\n");

    // Unplugged while a read waits: the read ends at once with the connection lost.
    plugged.back()->unplugAtNextRead();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(query(vi, "*IDN?\n", &st), "");
    EXPECT_EQ(st, VI_ERROR_CONN_LOST);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500));
    EXPECT_EQ(query(vi, "*IDN?\n", &st), "");
    EXPECT_EQ(st, VI_ERROR_CONN_LOST);
    removeFromBus();
    EXPECT_TRUE(WaitFor([&] { return find(rm).empty(); }));

    // Plugged in again, at a new address: found and opened anew.
    plug(3);
    umockdev_testbed_uevent(bed, meterPath.c_str(), "add");
    EXPECT_TRUE(WaitFor([&] { return find(rm) == std::vector<std::string>{name}; }));
    ViSession again = VI_NULL;
    ASSERT_EQ(viOpen(rm, name.c_str(), 0, 2000, &again), VI_SUCCESS);
    EXPECT_EQ(query(again, "*IDN?\n"), idn);

    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    EXPECT_EQ(viClose(again), VI_SUCCESS);
    EXPECT_EQ(viClose(rm), VI_SUCCESS);
}

// Without a udev rule the meter's device node is not writable for the user: the meter is still
// listed, by the serial number sysfs shows everyone, and opening it says the user may not. Root
// may write anything, so the look is taken by a child process that runs as nobody.
TEST_F(UsbTmcBackendE2e, AMeterThisUserMayNotOpenIsListedAndRefusedWithTheReason) {
    gchar* root = umockdev_testbed_get_root_dir(bed);
    const std::string top = root;
    g_free(root);
    // Without its emulation the node is a plain file, which the open then fails on.
    ASSERT_TRUE(umockdev_testbed_detach_ioctl(bed, "/dev/bus/usb/001/002", nullptr));
    ASSERT_EQ(chmod((top + "/dev/bus/usb/001/002").c_str(), 0444), 0);
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        // nobody reads the test bed and makes its own event socket in it.
        ASSERT_EQ(chmod(top.c_str(), 01777), 0);
        ASSERT_EQ(chmod((top + "/ioctl/_default").c_str(), 0777), 0);
    }

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (asRoot && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(10);
        UsbTmcBackend backend;
        std::vector<std::string> names;
        if (ViFailed(backend.list(names))) _exit(11);
        if (names != std::vector<std::string>{"USB0::0x5345::0x7700::QT7700-E2E::INSTR"}) _exit(12);
        std::unique_ptr<Connection> connection;
        const ViStatus status = backend.open(names[0], 0, connection);
        _exit(status == VI_ERROR_NPERMISSION && !connection ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 10: could not become nobody; 11: no list; 12: not listed; 13: another status on opening.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
