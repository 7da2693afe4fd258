/*
 * Tests a back end that carries the VISA front end's calls to a system VISA library, here replaced
 * by plain functions that all work on one shared FakeLibrary. Each fixture points the global `lib`
 * at its own FakeLibrary in SetUp and uninstalls the back end before clearing `lib` in TearDown,
 * so the fakes may only run between the two. fakeApi bundles the fakes into the SystemVisaApi a
 * SystemVisaBackend is built from. Tests either call that back end directly or install it and go
 * through viOpen, viVPrintf and the other front-end calls. Missing libraries and the choice of
 * back end from link settings are covered without the fakes.
 */
#include "platform/visa/SystemVisa.h"

#include "platform/visa/Link.h"
#include "platform/visa/visa.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace platform::visa;

namespace {

// A VISA library in the test: what it holds, what it was asked.
struct FakeLibrary {
    // What fakeOpenDefaultRM returns when it is a failure; while it is VI_SUCCESS the fake hands
    // out kManager instead.
    ViStatus managerStatus = VI_SUCCESS;
    // The resources the library holds. fakeFindRsrc returns the first and fakeFindNext the rest in
    // order through nextName, and fakeOpen accepts only these.
    std::vector<std::string> names;
    std::size_t nextName = 0;
    std::string expression;
    std::vector<ViObject> closed;
    std::deque<std::string> messages;
    // How many bytes of the front message fakeRead has already served; it goes back to 0 when that
    // message is popped.
    std::size_t offset = 0;
    std::vector<std::string> written;
    std::vector<ViSession> cleared;
    // Each fakeOpen takes this and adds one, so the first session opened in a test is 300.
    ViSession nextSession = 300;
};

// The fakes have fixed VISA signatures with no user data, so this global is their only way to the
// fixture's state; it is null outside a fixture.
FakeLibrary* lib = nullptr;

constexpr ViSession kManager = 100;
constexpr ViFindList kFindList = 200;

ViStatus fakeOpenDefaultRM(ViSession* rm) {
    if (ViFailed(lib->managerStatus)) return lib->managerStatus;
    *rm = kManager;
    return VI_SUCCESS;
}

// The expression is only recorded and never matched: every name is returned, so any narrowing to a
// pattern comes from the code under test.
ViStatus fakeFindRsrc(ViSession, const ViChar* expr, ViFindList* list, ViUInt32* count,
                      ViChar* desc) {
    lib->expression = expr;
    if (lib->names.empty()) return VI_ERROR_RSRC_NFOUND;
    *list = kFindList;
    *count = static_cast<ViUInt32>(lib->names.size());
    std::strcpy(desc, lib->names[0].c_str());
    lib->nextName = 1;
    return VI_SUCCESS;
}

ViStatus fakeFindNext(ViFindList, ViChar* desc) {
    if (lib->nextName >= lib->names.size()) return VI_ERROR_RSRC_NFOUND;
    std::strcpy(desc, lib->names[lib->nextName++].c_str());
    return VI_SUCCESS;
}

ViStatus fakeOpen(ViSession rm, const ViChar* name, ViAccessMode, ViUInt32, ViSession* vi) {
    if (rm != kManager) return VI_ERROR_INV_OBJECT;
    if (std::find(lib->names.begin(), lib->names.end(), name) == lib->names.end())
        return VI_ERROR_RSRC_NFOUND;
    *vi = lib->nextSession++;
    return VI_SUCCESS;
}

ViStatus fakeClose(ViObject obj) {
    lib->closed.push_back(obj);
    return VI_SUCCESS;
}

// Serves the front message in chunks of at most count bytes, as viRead does.
ViStatus fakeRead(ViSession, ViByte* buffer, ViUInt32 count, ViUInt32* returned) {
    *returned = 0;
    // With nothing queued the read times out, which is how a reply dropped by a device clear
    // shows.
    if (lib->messages.empty()) return VI_ERROR_TMO;
    const std::string& m = lib->messages.front();
    // A 601-byte message read with count 256 is served as 256 and 256 bytes with
    // VI_SUCCESS_MAX_CNT, then 89 bytes with VI_SUCCESS, which also pops it.
    const std::size_t n = std::min<std::size_t>(count, m.size() - lib->offset);
    std::memcpy(buffer, m.data() + lib->offset, n);
    *returned = static_cast<ViUInt32>(n);
    lib->offset += n;
    if (lib->offset < m.size()) return VI_SUCCESS_MAX_CNT;
    lib->messages.pop_front();
    lib->offset = 0;
    return VI_SUCCESS;
}

ViStatus fakeWrite(ViSession, const ViByte* buffer, ViUInt32 count, ViUInt32* returned) {
    lib->written.emplace_back(reinterpret_cast<const char*>(buffer), count);
    *returned = count;
    return VI_SUCCESS;
}

// Dropping queued messages lets a test see that a late reply is gone after a clear.
ViStatus fakeClear(ViSession vi) {
    lib->cleared.push_back(vi);
    lib->messages.clear();
    return VI_SUCCESS;
}

ViStatus fakeControlOut(ViSession, ViInt16, ViInt16, ViUInt16, ViUInt16, ViUInt16, const ViByte*) {
    return VI_SUCCESS;
}

ViStatus fakeControlIn(ViSession, ViInt16, ViInt16, ViUInt16, ViUInt16, ViUInt16 length,
                       ViByte* buffer, ViUInt16* returned) {
    // Every byte is set and the full length is reported, so a caller can check the count it gets
    // back.
    std::memset(buffer, 0x5A, length);
    *returned = length;
    return VI_SUCCESS;
}

SystemVisaApi fakeApi() {
    SystemVisaApi api;
    api.openDefaultRM = fakeOpenDefaultRM;
    api.findRsrc = fakeFindRsrc;
    api.findNext = fakeFindNext;
    api.open = fakeOpen;
    api.close = fakeClose;
    api.read = fakeRead;
    api.write = fakeWrite;
    api.usbControlOut = fakeControlOut;
    api.usbControlIn = fakeControlIn;
    api.clear = fakeClear;
    return api;
}

class SystemVisa : public testing::Test {
protected:
    void SetUp() override {
        lib = &fake;
        fake.names = {"USB0::0x1AB1::0x0588::QT7758A001::INSTR", "ASRL1::INSTR",
                      "TCPIP0::192.168.0.5::inst0::INSTR"};
    }
    // The back end goes first: uninstalling it closes the manager session through fakeClose, which
    // still writes to `lib`.
    void TearDown() override {
        InstallBackend(nullptr);
        lib = nullptr;
    }
    FakeLibrary fake;
};

const char* const kNoSuchLibrary = "libtalvo-no-such-visa.so";

}  // namespace

TEST(SystemVisaMissing, LibraryOrEntryPointMissingFailsEveryCall) {
    // libm loads but has no VISA entry points.
    for (const char* name : {kNoSuchLibrary, "/nonexistent/libvisa.so", "libm.so.6"}) {
        SystemVisaBackend backend(name);
        // The same three cases cover a name that does not load, a path that does not exist, and a
        // library without the entry points.
        EXPECT_FALSE(backend.ready()) << name;
        std::vector<std::string> names{"stale"};
        EXPECT_EQ(backend.list(names), VI_ERROR_LIBRARY_NFOUND) << name;
        // Listing empties the caller's vector even when it fails.
        EXPECT_TRUE(names.empty());
        std::unique_ptr<Connection> c;
        EXPECT_EQ(backend.open("USB0::0x1AB1::0x0588::QT1::INSTR", 0, c), VI_ERROR_LIBRARY_NFOUND);
        EXPECT_EQ(c, nullptr);
    }

    InstallBackend(std::make_unique<SystemVisaBackend>(kNoSuchLibrary));
    ViSession rm;
    // Installed directly, a back end with no library still opens a manager; the failure only shows
    // on viFindRsrc and viOpen.
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ViFindList list;
    ViUInt32 count;
    ViChar desc[VI_FIND_BUFLEN];
    EXPECT_EQ(viFindRsrc(rm, "USB?*INSTR", &list, &count, desc), VI_ERROR_LIBRARY_NFOUND);
    ViSession vi;
    EXPECT_EQ(viOpen(rm, "USB0::0x1AB1::0x0588::QT1::INSTR", 0, 5000, &vi),
              VI_ERROR_LIBRARY_NFOUND);
}

TEST_F(SystemVisa, ListsEveryInstrumentAndClosesTheFindList) {
    SystemVisaBackend backend(fakeApi());
    ASSERT_TRUE(backend.ready());
    std::vector<std::string> names;
    ASSERT_EQ(backend.list(names), VI_SUCCESS);
    EXPECT_EQ(fake.expression, "?*INSTR");
    EXPECT_EQ(names, fake.names);
    // The find list opened by listing is closed exactly once and nothing else is closed.
    EXPECT_EQ(fake.closed, std::vector<ViObject>{kFindList});

    fake.names.clear();
    names = {"stale"};
    // fakeFindRsrc reports VI_ERROR_RSRC_NFOUND for an empty library, yet listing counts that as
    // success with no names.
    EXPECT_EQ(backend.list(names), VI_SUCCESS);
    EXPECT_TRUE(names.empty());
}

TEST_F(SystemVisa, ManagerFailurePassesThrough) {
    fake.managerStatus = VI_ERROR_SYSTEM_ERROR;
    SystemVisaBackend backend(fakeApi());
    std::vector<std::string> names;
    EXPECT_EQ(backend.list(names), VI_ERROR_SYSTEM_ERROR);
    std::unique_ptr<Connection> c;
    EXPECT_EQ(backend.open(fake.names[0], 0, c), VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(c, nullptr);
}

TEST_F(SystemVisa, SessionsThroughTheFrontEnd) {
    InstallBackend(std::make_unique<SystemVisaBackend>(fakeApi()));
    ViSession rm, vi;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ViFindList list;
    ViUInt32 count;
    ViChar desc[VI_FIND_BUFLEN];
    ASSERT_EQ(viFindRsrc(rm, "USB?*INSTR", &list, &count, desc), VI_SUCCESS);
    // Of the three fixture names only the first starts with USB.
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(viOpen(rm, desc, 0, 5000, &vi), VI_SUCCESS);

    ASSERT_EQ(viVPrintf(vi, "*IDN?\n"), VI_SUCCESS);
    EXPECT_EQ(fake.written, std::vector<std::string>{"*IDN?\n"});

    // A reply longer than the buffer is cut, and its rest does not leak into the next one.
    fake.messages = {std::string(600, 'x') + "\n", "+1.000E+00\n"};
    ViChar reply[256];
    // The 601-byte reply is cut to the 256-byte buffer; the next read must get the second message,
    // not the 345 bytes left over.
    EXPECT_EQ(viVScanf(vi, "%t", reply, sizeof reply), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(std::string(reply, 256), std::string(256, 'x'));
    EXPECT_EQ(viVScanf(vi, "%t", reply, sizeof reply), VI_SUCCESS);
    EXPECT_STREQ(reply, "+1.000E+00\n");

    ViByte in[4];
    ViUInt16 got = 0;
    EXPECT_EQ(viUsbControlIn(vi, 0xC0, 2, 0, 0, 4, in, &got), VI_SUCCESS);
    EXPECT_EQ(got, 4);

    // A device clear goes to the library's own, on the library's session.
    fake.messages = {"late\n"};
    EXPECT_EQ(viClear(vi), VI_SUCCESS);
    // 300 is the library's session for the meter, whatever handle the front end gave back as vi.
    EXPECT_EQ(fake.cleared, std::vector<ViSession>{300});
    EXPECT_EQ(viVScanf(vi, "%t", reply, sizeof reply), VI_ERROR_TMO);

    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    EXPECT_EQ(fake.closed.back(), 300u);
    InstallBackend(nullptr);
    // Uninstalling the back end closes the manager session last.
    EXPECT_EQ(fake.closed.back(), kManager);
}

// A library without a device clear still serves every call the programs need.
TEST_F(SystemVisa, ALibraryWithoutDeviceClearSaysSoAndServesTheRest) {
    SystemVisaApi api = fakeApi();
    api.clear = nullptr;
    InstallBackend(std::make_unique<SystemVisaBackend>(api));
    ViSession rm, vi;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, fake.names[0].c_str(), 0, 5000, &vi), VI_SUCCESS);
    EXPECT_EQ(viClear(vi), VI_ERROR_NSUP_OPER);
    EXPECT_EQ(viVPrintf(vi, "*IDN?\n"), VI_SUCCESS);
}

TEST_F(SystemVisa, LinkSettingsChooseTheBackEnd) {
    InstallBackend(std::make_unique<SystemVisaBackend>(fakeApi()));
    Backend* before = CurrentBackend();
    for (const char* unknown : {"sim", "sim:QT7758", "USB", " usb", "visa2", "bogus"}) {
        // Each unknown setting is refused and leaves the installed back end in place.
        EXPECT_FALSE(InstallBackendFor(unknown)) << unknown;
        EXPECT_EQ(CurrentBackend(), before) << unknown;
    }

    // A library that is not there is reported by the very first call.
    EXPECT_TRUE(InstallBackendFor(std::string("visa:") + kNoSuchLibrary));
    // Through InstallBackendFor a missing library leaves no back end at all, unlike installing one
    // directly.
    EXPECT_EQ(CurrentBackend(), nullptr);
    ViSession rm;
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_LIBRARY_NFOUND);

    // Whether libusb can start depends on the machine; either way the old back end is gone.
    for (const char* usb : {"", "usb"}) {
        InstallBackend(std::make_unique<SystemVisaBackend>(fakeApi()));
        before = CurrentBackend();
        // An empty setting and "usb" are both accepted and replace the back end installed just
        // before.
        EXPECT_TRUE(InstallBackendFor(usb)) << usb;
        EXPECT_NE(CurrentBackend(), before) << usb;
    }
}
