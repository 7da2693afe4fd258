/*
 * Tests the VISA-style C front end against a fake back end installed through InstallBackend.
 * FakeBench is shared by FakeBackend and every FakeConnection it opens, so the tests can script
 * replies, inject a failure status and inspect what was written, which control transfers were made
 * and how many connections are still open. The fixture lists a mix of instrument names and opens a
 * default resource manager before each test; sessions then come from viOpen on that manager. The
 * tests cover resource search by expression, handle lifetimes across closes and back-end
 * replacement, verbatim writes, bounded reads and control-transfer pass-through.
 */
#include "platform/visa/Backend.h"
#include "platform/visa/visa.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace platform::visa;

namespace {

// What the fake instruments hold and saw; shared by the back end and its connections.
struct FakeBench {
    std::vector<std::string> names;
    std::vector<std::string> written;
    std::deque<std::string> replies;
    ViStatus failure = VI_SUCCESS;  // every call of an open connection, e.g. unplugged
    struct Control {
        std::uint8_t type, request;
        std::uint16_t value, index;
        std::vector<std::uint8_t> data;
    };
    // Each control transfer in call order; controlIn entries carry no data.
    std::vector<Control> controls;
    // Bytes handed back by controlIn, cut to the length asked for.
    std::vector<std::uint8_t> controlReply;
    // Raised in each FakeConnection constructor and lowered in its destructor, so it counts
    // connections a session still owns.
    int openConnections = 0;
};

class FakeConnection final : public Connection {
public:
    explicit FakeConnection(std::shared_ptr<FakeBench> bench) : bench_(std::move(bench)) {
        ++bench_->openConnections;
    }
    ~FakeConnection() override { --bench_->openConnections; }

    ViStatus write(const char* data, std::size_t length) override {
        if (ViFailed(bench_->failure)) return bench_->failure;
        bench_->written.emplace_back(data, length);
        return VI_SUCCESS;
    }
    // Each call consumes one whole reply; a reply longer than the buffer is cut and reported as
    // VI_SUCCESS_MAX_CNT, its rest lost.
    ViStatus read(char* buffer, std::size_t capacity, std::size_t* received) override {
        *received = 0;
        if (ViFailed(bench_->failure)) return bench_->failure;
        if (bench_->replies.empty()) return VI_ERROR_TMO;
        const std::string r = bench_->replies.front();
        bench_->replies.pop_front();
        *received = std::min(r.size(), capacity);
        std::memcpy(buffer, r.data(), *received);
        return r.size() > capacity ? VI_SUCCESS_MAX_CNT : VI_SUCCESS;
    }
    ViStatus controlOut(std::uint8_t type, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, const std::uint8_t* data,
                        std::uint16_t length) override {
        if (ViFailed(bench_->failure)) return bench_->failure;
        bench_->controls.push_back({type, request, value, index, {data, data + length}});
        return VI_SUCCESS;
    }
    ViStatus controlIn(std::uint8_t type, std::uint8_t request, std::uint16_t value,
                       std::uint16_t index, std::uint8_t* buffer, std::uint16_t length,
                       std::uint16_t* received) override {
        *received = 0;
        if (ViFailed(bench_->failure)) return bench_->failure;
        bench_->controls.push_back({type, request, value, index, {}});
        // Copies no more than the caller asked for nor than the scripted reply holds.
        const auto n = std::min<std::size_t>(length, bench_->controlReply.size());
        std::memcpy(buffer, bench_->controlReply.data(), n);
        *received = static_cast<std::uint16_t>(n);
        return VI_SUCCESS;
    }

private:
    std::shared_ptr<FakeBench> bench_;
};

class FakeBackend final : public Backend {
public:
    explicit FakeBackend(std::shared_ptr<FakeBench> bench) : bench_(std::move(bench)) {}
    ViStatus list(std::vector<std::string>& names) override {
        names = bench_->names;
        return VI_SUCCESS;
    }
    // Only an exact listed name opens; the timeout argument is ignored.
    ViStatus open(const std::string& name, ViUInt32,
                  std::unique_ptr<Connection>& connection) override {
        for (const std::string& n : bench_->names) {
            if (n != name) continue;
            connection = std::make_unique<FakeConnection>(bench_);
            return VI_SUCCESS;
        }
        return VI_ERROR_RSRC_NFOUND;
    }

private:
    std::shared_ptr<FakeBench> bench_;
};

const char* const kMeterA = "USB0::0x1AB1::0x0588::QT7758A001::INSTR";
const char* const kMeterB = "USB0::0x0699::0x0363::QT7768B002::INSTR";

class VisaFrontEnd : public testing::Test {
protected:
    void SetUp() override {
        // Only the two USB INSTR names should match the USB search; the same meter under RAW and
        // the other buses must be skipped.
        bench->names = {kMeterA,
                        "ASRL1::INSTR",
                        "USB0::0x1AB1::0x0588::QT7758A001::RAW",
                        "TCPIP0::192.168.0.5::inst0::INSTR",
                        kMeterB,
                        "GPIB0::5::INSTR"};
        // The back end must be installed before a resource manager is opened.
        InstallBackend(std::make_unique<FakeBackend>(bench));
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        ASSERT_NE(rm, VI_NULL);
    }

    ViSession openMeter(const char* name = kMeterA) {
        ViSession vi = VI_NULL;
        EXPECT_EQ(viOpen(rm, name, 0, 5000, &vi), VI_SUCCESS);
        EXPECT_NE(vi, VI_NULL);
        return vi;
    }

    std::shared_ptr<FakeBench> bench = std::make_shared<FakeBench>();
    ViSession rm = VI_NULL;
};

}  // namespace

TEST_F(VisaFrontEnd, FindListsUsbInstrumentsInOrder) {
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    ViChar desc[VI_FIND_BUFLEN];
    // The count covers all matches while desc gets the first; viFindNext then yields the rest in
    // listing order and reports VI_ERROR_RSRC_NFOUND once they run out.
    ASSERT_EQ(viFindRsrc(rm, "USB?*INSTR", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(desc, kMeterA);
    ASSERT_EQ(viFindNext(list, desc), VI_SUCCESS);
    EXPECT_STREQ(desc, kMeterB);
    EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);

    // Set to a non-zero value to show that a search with no match resets count and empties desc.
    count = 7;
    EXPECT_EQ(viFindRsrc(rm, "VXI?*INSTR", &list, &count, desc), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(count, 0u);
    EXPECT_STREQ(desc, "");
    // A leading '*' repeats nothing, so the expression is invalid rather than unmatched.
    EXPECT_EQ(viFindRsrc(rm, "*INSTR", &list, &count, desc), VI_ERROR_INV_EXPR);
}

TEST(ResourceExpression, WildcardsSetsAndRepeats) {
    struct Case {
        const char* expr;
        const char* name;
        bool match;
    };
    // '?' is one character and '*' or '+' repeat what precedes them zero or more or one or more
    // times; sets and negated sets take one character, a backslash makes '?' literal, case is
    // ignored, the whole name must match, and an unclosed set matches nothing.
    const Case cases[] = {
        {"USB?*INSTR", "usb0::0x1ab1::0x0588::qt1::instr", true},
        {"USB?*INSTR", "USB0INSTR", true},
        {"USB?*INSTR", "USBINSTR", true},  // '?*' is any run, the empty one too
        {"USB?*INSTR", "USB0::0x1::0x2::S::INSTR::x", false},
        {"USB?*INSTR", "XUSB0::INSTR", false},
        {"?*INSTR", "ASRL1::INSTR", true},
        {"?*INSTR", "INSTR", true},
        {"?INSTR", "INSTR", false},
        {"USB[0-9]::?*", "USB3::x", true},
        {"USB[0-9]::?*", "USBA::x", false},
        {"USB[^0]::?*", "USB0::x", false},
        {"USB[^0]::?*", "USB1::x", true},
        {"A+B", "AAAB", true},
        {"A+B", "B", false},
        {"A*B", "B", true},
        {"USB\\?", "USB?", true},
        {"USB\\?", "USBX", false},
        {"*USB", "USB", false},  // a repeat of nothing
        {"USB[0-9", "USB0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchResourceExpression(c.expr, c.name), c.match) << c.expr << " ~ " << c.name;
}

TEST_F(VisaFrontEnd, OpenCloseAndStaleHandles) {
    // Set to a non-null value to show that a failed open clears the handle.
    ViSession missing = 99;
    EXPECT_EQ(viOpen(rm, "USB0::0x1AB1::0x0588::NOPE::INSTR", 0, 5000, &missing),
              VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(missing, VI_NULL);

    const ViSession vi = openMeter();
    EXPECT_EQ(bench->openConnections, 1);
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    EXPECT_EQ(bench->openConnections, 0);

    ViChar reply[256];
    ViByte data[2] = {1, 2};
    ViUInt16 got = 0;
    // Once closed, the handle is refused by every call and nothing reaches the connection.
    EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viVPrintf(vi, "*IDN?\n"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viVScanf(vi, "%t", reply, sizeof reply), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viUsbControlOut(vi, 0x40, 1, 0, 0, 2, data), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viUsbControlIn(vi, 0xC0, 1, 0, 0, 2, data, &got), VI_ERROR_INV_OBJECT);
    EXPECT_TRUE(bench->written.empty());

    // A new session never takes an old number, and a find list is no session.
    ViFindList list;
    ViUInt32 count;
    // A find list gets its own handle, which text calls refuse; closing it invalidates it for
    // viFindNext.
    ASSERT_EQ(viFindRsrc(rm, "USB?*INSTR", &list, &count, reply), VI_SUCCESS);
    EXPECT_EQ(viVPrintf(list, "X\n"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(list), VI_SUCCESS);
    EXPECT_EQ(viFindNext(list, reply), VI_ERROR_INV_OBJECT);
    // The reopened meter must get a handle different from the closed one.
    EXPECT_NE(openMeter(), vi);

    // A manager handle cannot open once closed.
    EXPECT_EQ(viClose(rm), VI_SUCCESS);
    ViSession late;
    EXPECT_EQ(viOpen(rm, kMeterA, 0, 0, &late), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaFrontEnd, ClosingAManagerClosesOnlyWhatItOpened) {
    ViSession probeRm;
    ASSERT_EQ(viOpenDefaultRM(&probeRm), VI_SUCCESS);
    ViSession probe;
    ASSERT_EQ(viOpen(probeRm, kMeterA, 0, 5000, &probe), VI_SUCCESS);
    ViFindList probeList;
    ViUInt32 count;
    ViChar desc[VI_FIND_BUFLEN];
    ASSERT_EQ(viFindRsrc(probeRm, "USB?*INSTR", &probeList, &count, desc), VI_SUCCESS);
    const ViSession kept = openMeter();
    ASSERT_EQ(bench->openConnections, 2);

    // Closing a manager closes the session and find list it made, while a session opened through
    // the fixture's manager keeps working.
    EXPECT_EQ(viClose(probeRm), VI_SUCCESS);
    EXPECT_EQ(bench->openConnections, 1);
    EXPECT_EQ(viVPrintf(probe, "X\n"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viFindNext(probeList, desc), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viVPrintf(kept, "Y\n"), VI_SUCCESS);
}

TEST_F(VisaFrontEnd, ReplacingTheBackEndClosesEverySession) {
    const ViSession vi = openMeter();
    // Installing a back end again destroys every connection and invalidates all sessions, the
    // manager included.
    InstallBackend(std::make_unique<FakeBackend>(bench));
    EXPECT_EQ(bench->openConnections, 0);
    EXPECT_EQ(viVPrintf(vi, "X\n"), VI_ERROR_INV_OBJECT);
    ViSession stale;
    EXPECT_EQ(viOpen(rm, kMeterA, 0, 0, &stale), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaFrontEnd, TextGoesOutVerbatim) {
    const ViSession vi = openMeter();
    // With no arguments to format, the percent signs go out as written.
    ASSERT_EQ(viVPrintf(vi, ":CONF:VOLT 10%;%s %d %n\n"), VI_SUCCESS);
    ASSERT_EQ(bench->written.size(), 1u);
    EXPECT_EQ(bench->written[0], ":CONF:VOLT 10%;%s %d %n\n");
}

TEST_F(VisaFrontEnd, ReadIsBoundedByTheBuffer) {
    const ViSession vi = openMeter();
    struct Case {
        std::size_t length;
        std::size_t stored;
        bool terminated;
    };
    const Case cases[] = {
        {0, 0, true}, {10, 10, true}, {255, 255, true}, {256, 256, false}, {300, 256, false}};
    for (const Case& c : cases) {
        std::string reply(c.length, 'r');
        for (std::size_t i = 0; i < reply.size(); ++i)
            reply[i] = static_cast<char>('a' + i % 26);
        bench->replies = {reply};
        char buffer[256 + 8];
        // The eight bytes past the 256 given to viVScanf are guards that must stay untouched.
        std::memset(buffer, '#', sizeof buffer);
        viVScanf(vi, "%t", buffer, 256);
        EXPECT_EQ(std::string(buffer, c.stored), reply.substr(0, c.stored)) << c.length;
        if (c.terminated) {
            EXPECT_EQ(buffer[c.stored], '\0') << c.length;
        }
        // No zero byte may appear inside the stored text.
        EXPECT_EQ(std::memchr(buffer, '\0', c.terminated ? c.stored : 256), nullptr) << c.length;
        EXPECT_EQ(std::string(buffer + 256, 8), "########") << c.length;
    }
    bench->replies = {"1\n"};
    char buffer[16] = "untouched";
    // Only %t is supported; another format fails before any reply is consumed.
    EXPECT_EQ(viVScanf(vi, "%s", buffer, sizeof buffer), VI_ERROR_NSUP_OPER);
    EXPECT_EQ(bench->replies.size(), 1u);
}

TEST_F(VisaFrontEnd, ControlTransfersPassTheirFields) {
    const ViSession vi = openMeter();
    const ViByte header[4] = {0x10, 0x20, 0x30, 0x40};
    ASSERT_EQ(viUsbControlOut(vi, 0x40, 27, 0, 3, 4, header), VI_SUCCESS);
    bench->controlReply = {9, 8, 7, 6, 5};
    ViByte in[8] = {};
    ViUInt16 got = 0;
    // A request for 3 bytes gets 3 of the 5 scripted ones and leaves the fourth byte zero.
    ASSERT_EQ(viUsbControlIn(vi, 0xC0, 36, 0, 2, 3, in, &got), VI_SUCCESS);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(in[0] * 100 + in[1] * 10 + in[2], 987);
    EXPECT_EQ(in[3], 0);

    ASSERT_EQ(bench->controls.size(), 2u);
    const auto& out = bench->controls[0];
    EXPECT_EQ(out.type, 0x40);
    EXPECT_EQ(out.request, 27);
    EXPECT_EQ(out.index, 3);
    EXPECT_EQ(out.data, std::vector<std::uint8_t>(header, header + 4));
    EXPECT_EQ(bench->controls[1].type, 0xC0);
    EXPECT_EQ(bench->controls[1].request, 36);
    EXPECT_EQ(bench->controls[1].index, 2);
}

TEST_F(VisaFrontEnd, UnpluggedConnectionStatusPassesThrough) {
    const ViSession vi = openMeter();
    // Every connection call now fails with this status, which the front end must return unchanged.
    bench->failure = VI_ERROR_CONN_LOST;
    ViChar buffer[256];
    ViByte data[2] = {};
    ViUInt16 got = 5;
    EXPECT_EQ(viVPrintf(vi, "*IDN?\n"), VI_ERROR_CONN_LOST);
    EXPECT_EQ(viVScanf(vi, "%t", buffer, sizeof buffer), VI_ERROR_CONN_LOST);
    // A failed read leaves an empty string in the buffer, and a failed control-in sets the
    // received count to 0.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(viUsbControlOut(vi, 0x40, 5, 0, 0, 2, data), VI_ERROR_CONN_LOST);
    EXPECT_EQ(viUsbControlIn(vi, 0xC0, 5, 0, 0, 2, data, &got), VI_ERROR_CONN_LOST);
    EXPECT_EQ(got, 0);
}

// With no back end, opening and searching fail with VI_ERROR_LIBRARY_NFOUND and clear their
// outputs; the other calls only need to return a failure status.
TEST(VisaWithoutBackEnd, EveryCallFails) {
    ViSession rm = 42;
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(rm, VI_NULL);
    ViFindList list;
    ViUInt32 count = 3;
    ViChar desc[VI_FIND_BUFLEN] = "old";
    EXPECT_EQ(viFindRsrc(1, "USB?*INSTR", &list, &count, desc), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(count, 0u);
    EXPECT_STREQ(desc, "");
    ViSession vi = 7;
    EXPECT_EQ(viOpen(1, kMeterA, 0, 5000, &vi), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(vi, VI_NULL);
    EXPECT_LT(viVPrintf(1, "*IDN?\n"), 0);
    EXPECT_LT(viVScanf(1, "%t", desc, sizeof desc), 0);
    EXPECT_LT(viFindNext(1, desc), 0);
    EXPECT_LT(viClose(1), 0);
}
