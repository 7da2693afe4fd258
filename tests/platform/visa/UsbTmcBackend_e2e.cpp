// The USB back end through unmodified libusb, against a QT7700 emulated at the usbdevfs level with
// the kernel's own limits (tests/support/UsbEmulation.h). Runs under umockdev-wrapper (ctest does
// that).

// GLib's headers go before Qt's, whose "signals" keyword they would otherwise trip over.
#include <umockdev.h>

#include "platform/meter/SimMeterKinds.h"
#include "platform/visa/Backend.h"
#include "platform/visa/UsbTmcBackend.h"
#include "platform/visa/visa.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/UsbEmulation.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

using platform::meter::SimMeter;
using platform::meter::VendorSetup;
using namespace platform::visa;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr ViInt16 kVendorOut = 0x40;
constexpr ViInt16 kVendorIn = static_cast<ViInt16>(0xC0);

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

// Bytes that differ from one place to the next and from one request to another, so a transfer
// cut, shifted or mixed with another shows.
Bytes Pattern(std::size_t length, int request) {
    Bytes b(length);
    std::uint32_t state = static_cast<std::uint32_t>(request) + 1;
    for (std::uint8_t& byte : b) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return b;
}

class UsbTmcBackendE2e : public testing::Test {
protected:
    std::unique_ptr<usbemulation::UsbBed> bed;
    std::shared_ptr<SimMeter> meter;
    std::string name;

    void SetUp() override {
        bed = std::make_unique<usbemulation::UsbBed>();
        if (!bed->Available()) GTEST_SKIP() << "needs umockdev-wrapper, as ctest runs it";
        meter = platform::meter::MakeSimMeter("qt7700", 1);
        name = meter->resourceName();
        bed->Plug(meter);
    }

    void TearDown() override {
        InstallBackend(nullptr);
        bed.reset();
    }

    std::vector<std::string> find(ViSession rm) {
        ViFindList list = VI_NULL;
        ViUInt32 count = 0;
        ViChar found[VI_FIND_BUFLEN] = {};
        std::vector<std::string> names;
        if (ViFailed(viFindRsrc(rm, "USB?*INSTR", &list, &count, found))) return names;
        for (ViUInt32 i = 0; i < count; ++i) {
            names.emplace_back(found);
            if (i + 1 < count) viFindNext(list, found);
        }
        viClose(list);
        return names;
    }

    // A session on the meter through the real back end; transfers time out after timeoutMs (and
    // a long control transfer a little later).
    ViSession openMeter(ViSession& rm, ViUInt32 timeoutMs = usbtmc::kDefaultTimeoutMs) {
        InstallBackend(std::make_unique<UsbTmcBackend>(timeoutMs));
        ViSession vi = VI_NULL;
        EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        EXPECT_EQ(viOpen(rm, name.c_str(), 0, 2000, &vi), VI_SUCCESS);
        return vi;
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

    // An in request the meter answers with its whole length of Pattern(length, request).
    void answerWithPattern(std::uint8_t request) {
        meter->onVendorIn(request, [request](const VendorSetup& setup, std::span<std::uint8_t> b) {
            const Bytes p = Pattern(setup.length, request);
            std::copy(p.begin(), p.end(), b.begin());
            return static_cast<int>(setup.length);
        });
    }

    // The payload of the last vendor-out request the meter took.
    Bytes lastOutPayload() const {
        const auto log = meter->vendorRequests();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->kind == platform::meter::MeterEvent::Kind::VendorOut) return it->data;
        return {};
    }
};

TEST_F(UsbTmcBackendE2e, AMeterThroughLibusbFromDiscoveryToUnplugAndBack) {
    InstallBackend(std::make_unique<UsbTmcBackend>());
    ViSession rm = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(find(rm), std::vector<std::string>{name});

    ViSession vi = VI_NULL;
    ASSERT_EQ(viOpen(rm, name.c_str(), 0, 2000, &vi), VI_SUCCESS);
    EXPECT_TRUE(bed->Meter().claimed());
    const std::string idn = meter->identity().idnReply + "\n";
    EXPECT_EQ(query(vi, "*IDN?\n"), idn);

    // Vendor requests 36, 1 and 2 as the simulated meter answers them; others stall.
    std::vector<ViByte> expected(1560), got(1560);
    const int calibration = meter->vendorInHandler(36)({0xC0, 36, 0, 0, 1560}, std::span(expected));
    ViUInt16 returned = 0;
    EXPECT_EQ(viUsbControlIn(vi, kVendorIn, 36, 0, 0, 1560, got.data(), &returned), VI_SUCCESS);
    EXPECT_EQ(returned, calibration);
    EXPECT_EQ(got, expected);
    std::vector<ViByte> info(300);
    EXPECT_EQ(viUsbControlIn(vi, kVendorIn, 1, 0, 0, 300, info.data(), &returned), VI_SUCCESS);
    EXPECT_EQ(returned, 300);
    EXPECT_EQ(std::string(info.begin(), info.begin() + idn.size() - 1), meter->identity().idnReply);
    const ViByte clock[8] = {0xE8, 0x07, 2, 29, 13, 45, 30, 0};
    EXPECT_EQ(viUsbControlOut(vi, kVendorOut, 2, 0, 0, 8, clock), VI_SUCCESS);
    const ViByte badClock[8] = {0xE8, 0x07, 2, 30, 13, 45, 30, 0};
    EXPECT_TRUE(ViFailed(viUsbControlOut(vi, kVendorOut, 2, 0, 0, 8, badClock)));
    EXPECT_TRUE(ViFailed(viUsbControlIn(vi, kVendorIn, 99, 0, 0, 8, info.data(), &returned)));
    EXPECT_EQ(query(vi, "*IDN?\n"), idn);

    // A reply of several transfers, each delivered in short pieces, read whole or cut, and
    // nothing of it left for the next query.
    std::string longReply;
    for (int i = 0; longReply.size() < 10000; ++i)
        longReply += std::to_string(i) + ",";
    meter->onCommand("LONG?", [&](const std::string&) { return longReply; });
    bed->Meter().setChunk(500);
    ViStatus st = VI_SUCCESS;
    EXPECT_TRUE(query(vi, "LONG?\n", &st, 16384) == longReply + "\n");
    EXPECT_EQ(st, VI_SUCCESS);
    EXPECT_EQ(query(vi, "LONG?\n", &st), longReply.substr(0, 256));
    EXPECT_EQ(st, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(query(vi, "*IDN?\n"), idn);
    bed->Meter().setChunk(SIZE_MAX);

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
    bed->Meter().unplugAtNextRead();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(query(vi, "*IDN?\n", &st), "");
    EXPECT_EQ(st, VI_ERROR_CONN_LOST);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500));
    EXPECT_EQ(query(vi, "*IDN?\n", &st), "");
    EXPECT_EQ(st, VI_ERROR_CONN_LOST);
    bed->RemoveFromBus();
    EXPECT_TRUE(WaitFor([&] { return find(rm).empty(); }));

    // Plugged in again, at a new address: found and opened anew.
    bed->Plug(meter, 3);
    bed->AnnounceAdd();
    EXPECT_TRUE(WaitFor([&] { return find(rm) == std::vector<std::string>{name}; }));
    ViSession again = VI_NULL;
    ASSERT_EQ(viOpen(rm, name.c_str(), 0, 2000, &again), VI_SUCCESS);
    EXPECT_EQ(query(again, "*IDN?\n"), idn);

    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    EXPECT_EQ(viClose(again), VI_SUCCESS);
    EXPECT_EQ(viClose(rm), VI_SUCCESS);
}

// The emulated kernel is no kinder than the real one: a path that only the emulation accepted
// would fail on a real meter.
TEST_F(UsbTmcBackendE2e, TheEmulatedKernelRefusesWhatUsbfsRefuses) {
    meter->onVendorIn(36, [](const VendorSetup& setup, std::span<std::uint8_t> b) {
        std::fill(b.begin(), b.end(), std::uint8_t{0x5A});
        return static_cast<int>(setup.length);
    });
    const int fd = ::open(bed->Node().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);

    // The synchronous control ioctl takes one page of data stage at most.
    Bytes data(30000);
    usbdevfs_ctrltransfer sync{0xC0, 36, 0, 0, 4096, 1000, data.data()};
    EXPECT_EQ(::ioctl(fd, USBDEVFS_CONTROL, &sync), 4096);
    sync.wLength = 4097;
    errno = 0;
    EXPECT_EQ(::ioctl(fd, USBDEVFS_CONTROL, &sync), -1);
    EXPECT_EQ(errno, EINVAL);

    // A control URB whose buffer does not hold its whole data stage is refused.
    Bytes urbBytes = {0xC0, 36, 0, 0, 0, 0, 0x30, 0x75};  // wLength 30000
    urbBytes.resize(8 + 100);
    usbdevfs_urb urb{};
    urb.type = USBDEVFS_URB_TYPE_CONTROL;
    urb.buffer = urbBytes.data();
    urb.buffer_length = static_cast<int>(urbBytes.size());
    errno = 0;
    EXPECT_EQ(::ioctl(fd, USBDEVFS_SUBMITURB, &urb), -1);
    EXPECT_EQ(errno, EINVAL);
    ::close(fd);

    // The back end carries such a transfer all the same, as one URB of its whole length.
    ViSession rm = VI_NULL;
    const ViSession vi = openMeter(rm);
    ViUInt16 returned = 0;
    EXPECT_EQ(viUsbControlIn(vi, kVendorIn, 36, 0, 0, 30000, data.data(), &returned), VI_SUCCESS);
    EXPECT_EQ(returned, 30000);
    EXPECT_EQ(bed->Meter().vendorUrbLengths().at(30000), 1);
}

// Every transfer the programs use, at its full length, as one control transfer: those over 4096
// bytes go past libusb as one URB each, the rest through libusb as before.
TEST_F(UsbTmcBackendE2e, EveryVendorTransferArrivesWholeAndByteExactAtItsFullLength) {
    struct Case {
        const char* what;
        bool in;
        std::uint8_t request;
        std::uint16_t length;
    };
    const Case cases[] = {
        {"calibration image", true, 36, 30000},
        {"full chunk of scan results", true, 11, 30000},
        {"5000 datalog words", true, 16, 20000},
        {"500-point sensor definition (QT7768)", false, 27, 48 + 20 * 500},
        {"500 sensor points", false, 28, 20 * 500},
        {"the longest libusb carries", true, 16, 4096},
        {"one byte more", true, 16, 4097},
        {"one byte more, out", false, 28, 4097},
        {"the longest a setup packet can announce", true, 11, 65535},
        {"the longest, out", false, 28, 65535},
        {"a scan table", false, 3, 4004},
    };
    for (const Case& c : cases)
        if (c.in) answerWithPattern(c.request);
    for (std::uint8_t out : {3, 27, 28})
        meter->onVendorOut(
            out, [](const VendorSetup&, std::span<const std::uint8_t>) { return VI_SUCCESS; });

    ViSession rm = VI_NULL;
    const ViSession vi = openMeter(rm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes expected = Pattern(c.length, c.request);
        if (c.in) {
            Bytes got(c.length, 0);
            ViUInt16 returned = 0;
            EXPECT_EQ(
                viUsbControlIn(vi, kVendorIn, c.request, 0, 0, c.length, got.data(), &returned),
                VI_SUCCESS);
            EXPECT_EQ(returned, c.length);
            EXPECT_TRUE(got == expected);
        } else {
            EXPECT_EQ(viUsbControlOut(vi, kVendorOut, c.request, 0, 0, c.length, expected.data()),
                      VI_SUCCESS);
            EXPECT_TRUE(lastOutPayload() == expected);
        }
    }
    // Each went to the meter as one transfer of its own length, never split.
    std::map<std::size_t, int> urbs;
    for (const Case& c : cases)
        ++urbs[c.length];
    EXPECT_EQ(bed->Meter().vendorUrbLengths(), urbs);
    // Text still goes its own way beside them.
    EXPECT_EQ(query(vi, "*IDN?\n"), meter->identity().idnReply + "\n");
    EXPECT_EQ(bed->Meter().outstandingUrbs(), 0u);
}

// A request the meter does not answer times out as a short one does, whatever its length and
// direction; the transfer given up is taken back from the kernel, and the next one gets its own
// answer.
TEST_F(UsbTmcBackendE2e, AnUnansweredTransferTimesOutAtAnyLength) {
    answerWithPattern(36);
    answerWithPattern(16);
    meter->onVendorOut(
        27, [](const VendorSetup&, std::span<const std::uint8_t>) { return VI_SUCCESS; });
    ViSession rm = VI_NULL;
    const ViSession vi = openMeter(rm, 100);
    struct Case {
        bool in;
        std::uint8_t request;
        std::uint16_t length;
    };
    for (const Case& c : {Case{true, 16, 300}, Case{true, 36, 30000}, Case{true, 16, 20000},
                          Case{false, 27, 10048}}) {
        SCOPED_TRACE(c.length);
        Bytes bytes = Pattern(c.length, c.request);
        ViUInt16 returned = 0;
        meter->failNextOperations(1, VI_ERROR_TMO);
        const ViStatus st =
            c.in ? viUsbControlIn(vi, kVendorIn, c.request, 0, 0, c.length, bytes.data(), &returned)
                 : viUsbControlOut(vi, kVendorOut, c.request, 0, 0, c.length, bytes.data());
        EXPECT_EQ(st, VI_ERROR_TMO);
        EXPECT_EQ(returned, 0);
        EXPECT_EQ(bed->Meter().outstandingUrbs(), 0u);

        Bytes again(c.length, 0);
        if (c.in) {
            EXPECT_EQ(
                viUsbControlIn(vi, kVendorIn, c.request, 0, 0, c.length, again.data(), &returned),
                VI_SUCCESS);
            EXPECT_TRUE(again == Pattern(c.length, c.request));
        } else {
            EXPECT_EQ(viUsbControlOut(vi, kVendorOut, c.request, 0, 0, c.length, bytes.data()),
                      VI_SUCCESS);
        }
    }
}

// A meter pulled out while it takes a request is lost, for that transfer and every later one, as
// libusb reports it for a short one.
TEST_F(UsbTmcBackendE2e, AMeterUnpluggedDuringATransferIsLostAtAnyLength) {
    answerWithPattern(16);
    InstallBackend(std::make_unique<UsbTmcBackend>());
    ViSession rm = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    int address = 2;
    for (const std::uint16_t length : {std::uint16_t{20000}, std::uint16_t{300}}) {
        SCOPED_TRACE(length);
        ViSession vi = VI_NULL;
        ASSERT_EQ(viOpen(rm, name.c_str(), 0, 2000, &vi), VI_SUCCESS);
        Bytes bytes(20000);
        ViUInt16 returned = 0;
        bed->Meter().unplugAtNextVendorRequest();
        EXPECT_EQ(viUsbControlIn(vi, kVendorIn, 16, 0, 0, length, bytes.data(), &returned),
                  VI_ERROR_CONN_LOST);
        for (const std::uint16_t next : {std::uint16_t{300}, std::uint16_t{20000}})
            EXPECT_EQ(viUsbControlIn(vi, kVendorIn, 16, 0, 0, next, bytes.data(), &returned),
                      VI_ERROR_CONN_LOST);
        EXPECT_EQ(viClose(vi), VI_SUCCESS);

        bed->RemoveFromBus();
        ASSERT_TRUE(WaitFor([&] { return find(rm).empty(); }));
        bed->Plug(meter, ++address);
        bed->AnnounceAdd();
        ASSERT_TRUE(WaitFor([&] { return find(rm) == std::vector<std::string>{name}; }));
    }
}

// Without a udev rule the meter's device node is not writable for the user: the meter is still
// listed, by the serial number sysfs shows everyone, and opening it says the user may not. Root
// may write anything, so the look is taken by a child process that runs as nobody.
TEST_F(UsbTmcBackendE2e, AMeterThisUserMayNotOpenIsListedAndRefusedWithTheReason) {
    gchar* root = umockdev_testbed_get_root_dir(bed->Testbed());
    const std::string top = root;
    g_free(root);
    // Without its emulation the node is a plain file, which the open then fails on.
    ASSERT_TRUE(umockdev_testbed_detach_ioctl(bed->Testbed(), bed->Node().c_str(), nullptr));
    ASSERT_EQ(chmod((top + bed->Node()).c_str(), 0444), 0);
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
        if (names != std::vector<std::string>{name}) _exit(12);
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
