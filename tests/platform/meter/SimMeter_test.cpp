/*
 * Drives simulated meters only through the VISA C calls. SetUp installs a SimBackend holding three
 * meters as the VISA backend, then opens a default resource manager. Each test opens sessions by
 * resource name, writes commands with viVPrintf, and reads replies with viVScanf or USB control
 * transfers. It then checks the replies and what each SimMeter recorded in its log. The fixture
 * keeps shared pointers to the meters, so tests can script handlers, inject faults, unplug meters
 * or change identities while sessions stay open. Reads that find nothing advance the platform
 * clock by kReadTimeoutMs, which tests measure with Ticks or Now.
 */
#include "platform/meter/SimMeter.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/time/Clock.h"
#include "platform/visa/visa.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::meter;

namespace {

// Request-type bytes passed first to the out and in control transfers; a vendor-out handler sees
// kOut back as setup.requestType.
constexpr ViInt16 kOut = 0x40;
constexpr ViInt16 kIn = static_cast<ViInt16>(0xC0);

// Simulated meters on the VISA front end, reached only through the VISA calls.
class SimMeterTest : public testing::Test {
protected:
    // Each meter gets a distinct kind and number, and so a distinct resource name. The backend is
    // installed before the resource manager is opened. A failed open aborts the test through
    // ASSERT.
    void SetUp() override {
        first = MakeSimMeter("qt7700", 1);
        second = MakeSimMeter("qt7758", 2);
        other = MakeSimMeter("other", 3);
        // The backend keeps the meters in this order, which is the order viFindRsrc lists them.
        auto owned = std::make_unique<SimBackend>(std::vector{first, second, other});
        // The raw pointer is taken before the move, since owned is empty afterwards.
        backend = owned.get();
        platform::visa::InstallBackend(std::move(owned));
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    }

    // Access mode 0 and an open timeout of 5000 ms. A failed open is only recorded by EXPECT, so
    // the test goes on with VI_NULL.
    ViSession openSession(const std::shared_ptr<SimMeter>& meter) {
        ViSession vi = VI_NULL;
        EXPECT_EQ(viOpen(rm, meter->resourceName().c_str(), 0, 5000, &vi), VI_SUCCESS);
        return vi;
    }

    // What a 256-character read buffer receives, up to its NUL.
    static std::string read(ViSession vi, ViStatus* status = nullptr) {
        std::array<ViChar, 256> buffer{};
        // The buffer size is passed as the count, so a reply longer than 256 chars is cut there
        // and reported as VI_SUCCESS_MAX_CNT.
        const ViStatus st = viVScanf(vi, "%t", buffer.data(), buffer.size());
        if (status) *status = st;
        // strnlen bounds the copy because a reply that fills all 256 chars leaves no NUL. A
        // timed-out or failed read gives an empty string, since the buffer starts zeroed.
        return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }

    // Appends the newline that ends a command, then reads one reply. A command that gets no reply
    // makes this wait out the read timeout.
    static std::string query(ViSession vi, const std::string& command) {
        EXPECT_EQ(viVPrintf(vi, (command + "\n").c_str()), VI_SUCCESS);
        return read(vi);
    }

    // viFindRsrc returns the first match in desc and the total in count, and viFindNext fetches
    // the rest one at a time. A failed search returns an empty vector before any close.
    std::vector<std::string> found(const char* expression = "USB?*INSTR") {
        std::vector<std::string> names;
        ViFindList list = VI_NULL;
        ViUInt32 count = 0;
        ViChar desc[VI_FIND_BUFLEN];
        if (viFindRsrc(rm, expression, &list, &count, desc) < 0) return names;
        names.emplace_back(desc);
        // Starts at 1 because the first name already came with viFindRsrc.
        for (ViUInt32 i = 1; i < count; ++i) {
            EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
            names.emplace_back(desc);
        }
        viClose(list);
        return names;
    }

    // Kept by the fixture so tests can script and inspect the same meters the backend serves.
    std::shared_ptr<SimMeter> first, second, other;
    // Non-owning; the VISA layer holds the backend after InstallBackend.
    SimBackend* backend = nullptr;
    // Default resource manager from SetUp, used by every viOpen and viFindRsrc here.
    ViSession rm = VI_NULL;
};

TEST_F(SimMeterTest, ListsEveryPluggedMeterInOrderAndOpensItByName) {
    EXPECT_EQ(found(), (std::vector<std::string>{"USB0::0x5345::0x7700::QT7700-SIM1::INSTR",
                                                 "USB0::0x5345::0x7700::QT7758-SIM2::INSTR",
                                                 "USB0::0x1000::0x0001::OTHER-SIM3::INSTR"}));
    // The name of the third kind carries different IDs and no QT serial.
    EXPECT_EQ(other->resourceName().find("QT"), std::string::npos);

    ViSession vi = VI_NULL;
    EXPECT_EQ(viOpen(rm, second->resourceName().c_str(), 0, 5000, &vi), VI_SUCCESS);
    EXPECT_NE(vi, VI_NULL);
    // A failed open writes VI_NULL into vi, even though vi held a session just before.
    EXPECT_EQ(viOpen(rm, "USB0::0x5345::0x7700::NOPE::INSTR", 0, 5000, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(vi, VI_NULL);
}

TEST_F(SimMeterTest, AnswersTheFourIdentityQueriesWithWhatItIsGiven) {
    const ViSession vi = openSession(first);
    // Each reply comes from the meter's identity with a newline appended.
    EXPECT_EQ(query(vi, ":system:type?"), "QT7764\n");
    EXPECT_EQ(query(vi, "*IDN?"), "TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.20\n");
    EXPECT_EQ(query(vi, ":system:scanserial?"), "Installed\n");
    EXPECT_EQ(query(vi, ":system:lanserial?"), "NONE\n");

    // The meter's parser ignores letter case, and a changed identity answers at once.
    first->identity().typeReply = "QT7O58";
    first->identity().lanSerial = "Installed";
    EXPECT_EQ(query(vi, ":SYSTEM:TYPE?"), "QT7O58\n");
    EXPECT_EQ(query(vi, ":System:LanSerial?"), "Installed\n");
}

TEST_F(SimMeterTest, LogsEveryCommandAndIgnoresUnknownOnesWithoutAReply) {
    const ViSession vi = openSession(first);
    // viVPrintf succeeds for any text; whether a command was understood shows only in the log.
    ASSERT_EQ(viVPrintf(vi, "IDNSET TALVO\n"), VI_SUCCESS);
    ASSERT_EQ(viVPrintf(vi, "CMDSET TALVO\n"), VI_SUCCESS);
    ASSERT_EQ(viVPrintf(vi, ":bogus:command 12\n"), VI_SUCCESS);

    // commands() holds every line without its newline, known or not, in arrival order.
    EXPECT_EQ(first->commands(),
              (std::vector<std::string>{"IDNSET TALVO", "CMDSET TALVO", ":bogus:command 12"}));
    EXPECT_EQ(first->unknownCommands(), std::vector<std::string>{":bogus:command 12"});

    // None of these commands queued a reply, so the read must time out, and the clock moves by
    // exactly kReadTimeoutMs while it waits.
    const auto before = platform::time::Ticks();
    ViStatus st = VI_SUCCESS;
    EXPECT_EQ(read(vi, &st), "");
    EXPECT_EQ(st, VI_ERROR_TMO);
    EXPECT_EQ(platform::time::Ticks() - before, kReadTimeoutMs);

    // One call clears both the full log and the list of unknown commands.
    first->clearLog();
    EXPECT_TRUE(first->log().empty());
    EXPECT_TRUE(first->unknownCommands().empty());
}

TEST_F(SimMeterTest, DispatchesExactCommandsBeforeTheLongestMatchingPrefix) {
    std::vector<std::string> seen;
    // Builds a handler that records the command and replies with a fixed text. seen is captured by
    // reference, so every handler appends to the same list.
    auto answer = [&](std::string reply) {
        return [&seen, reply](const std::string& command) -> std::optional<std::string> {
            seen.push_back(command);
            return reply;
        };
    };
    // An exact command wins over any prefix, and among prefixes the longest match wins. Matching
    // ignores letter case.
    first->onCommandPrefix(":MEASure", answer("short"));
    first->onCommandPrefix(":MEASure:VOLTage", answer("long"));
    first->onCommand(":MEASure:VOLTage:DC?", answer("exact"));
    // Returning nullopt takes the command but queues no reply.
    first->onCommandPrefix(":FUNCtion", [&](const std::string& c) -> std::optional<std::string> {
        seen.push_back(c);
        return std::nullopt;
    });

    // Commands that no part of the meter handles, so only the handlers above take them.
    const ViSession vi = openSession(first);
    // The exact handler matches the lowercase text, and it receives the command as sent, not as
    // registered.
    EXPECT_EQ(query(vi, ":measure:voltage:dc?"), "exact\n");
    // Not exact, but both prefixes match; the longer ":MEASure:VOLTage" wins.
    EXPECT_EQ(query(vi, ":MEASure:VOLTage:PEAK 3"), "long\n");
    // Only ":MEASure" matches here.
    EXPECT_EQ(query(vi, ":MEASure:DIGitize 2"), "short\n");

    // Two lines in one write are two commands with a reply each, kept in order; a handler with
    // nothing to say queues nothing.
    ASSERT_EQ(viVPrintf(vi, ":FUNCtion:DIGitize\n:MEASure:CURRent:PEAK 1\n*IDN?\n"), VI_SUCCESS);
    // ":FUNCtion:DIGitize" queued nothing. The first reply therefore belongs to
    // ":MEASure:CURRent:PEAK 1", which only ":MEASure" matches.
    EXPECT_EQ(read(vi), "short\n");
    EXPECT_EQ(read(vi), "TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.20\n");
    ViStatus st = VI_SUCCESS;
    // A third read finds the queue empty.
    read(vi, &st);
    EXPECT_EQ(st, VI_ERROR_TMO);

    EXPECT_EQ(seen, (std::vector<std::string>{":measure:voltage:dc?", ":MEASure:VOLTage:PEAK 3",
                                              ":MEASure:DIGitize 2", ":FUNCtion:DIGitize",
                                              ":MEASure:CURRent:PEAK 1"}));
    // Commands taken by a handler are never unknown, even when the handler returns nothing.
    EXPECT_TRUE(first->unknownCommands().empty());
}

TEST_F(SimMeterTest, AReplyLongerThanTheBufferIsCutAndItsRestDiscarded) {
    // 300 chars plus the newline exceed the 256-char read buffer.
    first->onCommand("LONG?", [](const std::string&) { return std::string(300, 'x'); });
    const ViSession vi = openSession(first);
    ASSERT_EQ(viVPrintf(vi, "LONG?\n"), VI_SUCCESS);
    std::array<ViChar, 256> buffer{};
    // All 256 chars are filled with 'x' and no NUL follows, which is why the whole array is
    // compared.
    EXPECT_EQ(viVScanf(vi, "%t", buffer.data(), buffer.size()), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(256, 'x'));
    ViStatus st = VI_SUCCESS;
    // The remaining 44 chars and the newline were dropped, not kept for the next read.
    read(vi, &st);
    EXPECT_EQ(st, VI_ERROR_TMO);
}

TEST_F(SimMeterTest, EachSessionOfAMeterHasItsOwnReplies) {
    const ViSession a = openSession(first);
    const ViSession b = openSession(first);
    // Two opens of one meter give distinct sessions, each with its own reply queue.
    ASSERT_NE(a, b);
    ASSERT_EQ(viVPrintf(a, ":system:type?\n"), VI_SUCCESS);
    ASSERT_EQ(viVPrintf(b, "*IDN?\n"), VI_SUCCESS);
    ASSERT_EQ(viVPrintf(b, ":system:scanserial?\n"), VI_SUCCESS);

    // b's first reply answers b's first command even though a wrote earlier; replies are queued
    // per session and in order.
    EXPECT_EQ(read(b), "TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.20\n");
    EXPECT_EQ(read(a), "QT7764\n");
    EXPECT_EQ(read(b), "Installed\n");

    // Closing one session leaves the other working.
    EXPECT_EQ(viClose(a), VI_SUCCESS);
    EXPECT_EQ(query(b, ":system:lanserial?"), "NONE\n");

    // Four commands: a's type query, b's two, then b's lanserial. The session field tells a's
    // entry (1) from b's (2).
    ASSERT_EQ(first->log().size(), 4u);
    EXPECT_EQ(first->log()[0].session, 1);
    EXPECT_EQ(first->log()[1].session, 2);
    EXPECT_EQ(first->log()[3].session, 2);
}

TEST_F(SimMeterTest, UnpluggedMeterIsGoneAndItsSessionsStayDeadAfterReplug) {
    // A vendor-out handler for request 4 is set before the unplug, so the fresh session at the end
    // shows handlers outlive unplug and replug.
    first->onVendorOut(
        4, [](const VendorSetup&, std::span<const std::uint8_t>) { return VI_SUCCESS; });
    const ViSession old = openSession(first);
    const ViSession elsewhere = openSession(second);

    // unplug keeps the meter object and its name but hides it from the search and refuses new
    // opens.
    first->unplug();
    EXPECT_FALSE(first->plugged());
    EXPECT_EQ(found(), (std::vector<std::string>{second->resourceName(), other->resourceName()}));
    ViSession vi = VI_NULL;
    EXPECT_LT(viOpen(rm, first->resourceName().c_str(), 0, 5000, &vi), 0);

    // got starts nonzero to show that a lost in-transfer writes 0 into it.
    auto expectLost = [](ViSession s) {
        ViChar buffer[256];
        ViByte bytes[4] = {};
        ViUInt16 got = 7;
        EXPECT_EQ(viVPrintf(s, "*IDN?\n"), VI_ERROR_CONN_LOST);
        EXPECT_EQ(viVScanf(s, "%t", buffer, sizeof buffer), VI_ERROR_CONN_LOST);
        // Arguments after the session: request type, request number, value, index, length, data.
        EXPECT_EQ(viUsbControlOut(s, kOut, 4, 0, 0, 0, nullptr), VI_ERROR_CONN_LOST);
        EXPECT_EQ(viUsbControlIn(s, kIn, 12, 0, 0, 4, bytes, &got), VI_ERROR_CONN_LOST);
        EXPECT_EQ(got, 0);
    };
    expectLost(old);
    // Another meter on the bus does not notice.
    EXPECT_EQ(query(elsewhere, ":system:type?"), "QT7758\n");

    // After plugIn the meter is listed first again, its place in the backend's order.
    first->plugIn();
    EXPECT_EQ(found().front(), first->resourceName());
    // Sessions opened before the unplug stay lost after replug; only new opens work.
    expectLost(old);
    const ViSession fresh = openSession(first);
    EXPECT_EQ(query(fresh, ":system:type?"), "QT7764\n");
    EXPECT_EQ(viUsbControlOut(fresh, kOut, 4, 0, 0, 0, nullptr), VI_SUCCESS);
}

TEST_F(SimMeterTest, UnpluggingTheOnlyMeterLeavesNothingToFind) {
    SimBackend* b = backend;
    // remove returns true only for a name still on the bus, as the repeated remove of other shows.
    ASSERT_TRUE(b->remove(second->resourceName()));
    ASSERT_TRUE(b->remove(other->resourceName()));
    EXPECT_FALSE(b->remove(other->resourceName()));
    // The last meter is unplugged rather than removed; an unplugged meter drops out of the search
    // just like a removed one.
    first->unplug();
    ViFindList list = VI_NULL;
    // count starts at 9 to show that the failed search writes 0 into it.
    ViUInt32 count = 9;
    ViChar desc[VI_FIND_BUFLEN];
    EXPECT_EQ(viFindRsrc(rm, "USB?*INSTR", &list, &count, desc), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(count, 0u);
}

TEST_F(SimMeterTest, BackendAddsFindsAndRemovesMetersByName) {
    const ViSession s = openSession(second);
    EXPECT_EQ(backend->find(second->resourceName()), second);
    // add rejects a meter whose resource name is already present, even when it is a new object.
    EXPECT_FALSE(backend->add(MakeSimMeter("qt7758", 2)));  // the same name again
    ASSERT_TRUE(backend->remove(second->resourceName()));
    EXPECT_EQ(backend->find(second->resourceName()), nullptr);
    // A meter taken off the bus has lost its sessions.
    EXPECT_EQ(viVPrintf(s, "*IDN?\n"), VI_ERROR_CONN_LOST);

    // An added meter goes to the end of the search order, and its *IDN? carries its own kind and
    // serial.
    auto added = MakeSimMeter("qt7768", 4);
    EXPECT_TRUE(backend->add(added));
    EXPECT_EQ(found().back(), "USB0::0x5345::0x7700::QT7768-SIM4::INSTR");
    EXPECT_EQ(query(openSession(added), "*IDN?"),
              "TALVO Technologies,QT7768,QT7768-SIM4,03.03.33.20\n");
}

TEST_F(SimMeterTest, DispatchesVendorRequestsByNumberAndFailsUnhandledOnes) {
    std::vector<std::uint8_t> clock;
    VendorSetup outSetup;
    // Records the setup and payload so the test can check exactly what reached the handler.
    first->onVendorOut(2, [&](const VendorSetup& setup, std::span<const std::uint8_t> data) {
        outSetup = setup;
        clock.assign(data.begin(), data.end());
        return VI_SUCCESS;
    });
    // The handler decides by the setup's index: 5 passes, and 6 fails with the status it returns.
    first->onVendorOut(3, [](const VendorSetup& setup, std::span<const std::uint8_t>) {
        return setup.index <= 5 ? VI_SUCCESS : VI_ERROR_INV_PARAMETER;
    });
    // An in handler fills the caller's buffer and returns how many bytes it wrote; that count
    // becomes got.
    first->onVendorIn(14, [](const VendorSetup&, std::span<std::uint8_t> buffer) {
        const std::uint8_t count[4] = {0x10, 0x27, 0, 0};  // 10000
        std::memcpy(buffer.data(), count, sizeof count);
        return 4;
    });
    // A negative return is a failure status handed straight back to the caller.
    first->onVendorIn(12, [](const VendorSetup&, std::span<std::uint8_t>) { return -5; });

    const ViSession vi = openSession(first);
    // Eight payload bytes; only their round trip to the handler is checked.
    const ViByte time[8] = {0xD9, 0x07, 0x03, 0x07, 0x0E, 0x05, 0x09, 0x00};
    EXPECT_EQ(viUsbControlOut(vi, kOut, 2, 0, 0, 8, time), VI_SUCCESS);
    EXPECT_EQ(clock, std::vector<std::uint8_t>(time, time + 8));
    EXPECT_EQ(outSetup.requestType, 0x40);
    EXPECT_EQ(outSetup.length, 8);

    const ViByte zeros[4] = {};
    EXPECT_EQ(viUsbControlOut(vi, kOut, 3, 0, 5, 4, zeros), VI_SUCCESS);
    EXPECT_EQ(viUsbControlOut(vi, kOut, 3, 0, 6, 4, zeros), VI_ERROR_INV_PARAMETER);

    std::array<ViByte, 300> area{};
    ViUInt16 got = 0;
    // The caller offers 300 bytes, but the handler wrote 4, so got is 4.
    EXPECT_EQ(viUsbControlIn(vi, kIn, 14, 0, 0, 300, area.data(), &got), VI_SUCCESS);
    EXPECT_EQ(got, 4);
    // Little-endian low half: 0x10 + 0x27 × 256 = 16 + 9984 = 10000.
    EXPECT_EQ(area[0] | area[1] << 8, 10000);

    // A handler's failure and an unknown number both fail the transfer, and both are logged.
    EXPECT_EQ(viUsbControlIn(vi, kIn, 12, 0, 0, 300, area.data(), &got), -5);
    EXPECT_EQ(got, 0);
    // No out handler is registered for 8, so the transfer fails.
    EXPECT_LT(viUsbControlOut(vi, kOut, 8, 0, 0, 0, nullptr), 0);
    EXPECT_LT(viUsbControlIn(vi, kIn, 99, 0, 0, 300, area.data(), &got), 0);
    EXPECT_EQ(got, 0);
    // The in and out directions are dispatched apart.
    EXPECT_LT(viUsbControlIn(vi, kIn, 2, 0, 0, 8, area.data(), &got), 0);

    // Eight events, failures included: out 2, out 3 (index 5), out 3 (index 6), in 14, in 12, out
    // 8, in 99, in 2.
    const auto requests = first->vendorRequests();
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[2].setup.index, 6);
    EXPECT_EQ(requests[3].kind, MeterEvent::Kind::VendorIn);
    EXPECT_EQ(requests[3].setup.request, 14);
    // length records the 300 bytes requested, not the 4 produced.
    EXPECT_EQ(requests[3].setup.length, 300);
    EXPECT_EQ(requests[5].kind, MeterEvent::Kind::VendorOut);
    EXPECT_EQ(requests[5].setup.request, 8);
    // A zero-length out transfer logs empty data.
    EXPECT_TRUE(requests[5].data.empty());
}

TEST_F(SimMeterTest, FailNextOperationsFailsThatManyAndTheyReachNothing) {
    first->onVendorIn(12, [](const VendorSetup&, std::span<std::uint8_t> buffer) {
        buffer[0] = 1;
        return 1;
    });
    const ViSession vi = openSession(first);
    // Each following operation takes one of the three: the write, the control transfer and the
    // read. By default each fails with VI_ERROR_IO.
    first->failNextOperations(3);
    ViByte byte = 0;
    ViUInt16 got = 0;
    EXPECT_EQ(viVPrintf(vi, "*IDN?\n"), VI_ERROR_IO);
    EXPECT_EQ(viUsbControlIn(vi, kIn, 12, 0, 0, 1, &byte, &got), VI_ERROR_IO);
    ViStatus st = VI_SUCCESS;
    read(vi, &st);
    EXPECT_EQ(st, VI_ERROR_IO);
    // The failed write never reached the meter, so nothing is logged and no reply waits.
    EXPECT_TRUE(first->log().empty());

    // The count ran out after three, so this query works normally.
    EXPECT_EQ(query(vi, ":system:type?"), "QT7764\n");

    // The second argument picks the status the failures return.
    first->failNextOperations(1, VI_ERROR_TMO);
    EXPECT_EQ(viUsbControlIn(vi, kIn, 12, 0, 0, 1, &byte, &got), VI_ERROR_TMO);
    EXPECT_EQ(viUsbControlIn(vi, kIn, 12, 0, 0, 1, &byte, &got), VI_SUCCESS);
    // This time the handler ran and wrote its 1.
    EXPECT_EQ(byte, 1);
}

TEST_F(SimMeterTest, CutAndGarbledRepliesAffectOnlyTheNextReply) {
    first->onVendorIn(14, [](const VendorSetup&, std::span<std::uint8_t> buffer) {
        for (std::size_t i = 0; i < 4; ++i)
            buffer[i] = static_cast<std::uint8_t>(i + 1);
        return 4;
    });
    const ViSession vi = openSession(first);

    // keep is how many reply chars survive, counting the newline; reply is what read should
    // return.
    struct Case {
        std::size_t keep;
        std::string reply;
    };
    // "QT7764\n" is 7 chars. Keeping 6 drops only the newline, and 99 leaves the reply whole. 0
    // delivers an empty reply whose read still succeeds.
    for (const Case& c : {Case{3, "QT7"}, Case{0, ""}, Case{6, "QT7764"}, Case{99, "QT7764\n"}}) {
        first->cutNextReply(c.keep);
        // st starts as an error, so the success below must be written by the read.
        ViStatus st = VI_ERROR_IO;
        ASSERT_EQ(viVPrintf(vi, ":system:type?\n"), VI_SUCCESS);
        EXPECT_EQ(read(vi, &st), c.reply) << c.keep;
        EXPECT_EQ(st, VI_SUCCESS);
        // The hook spends itself on one reply; the next query is whole again.
        EXPECT_EQ(query(vi, ":system:type?"), "QT7764\n") << "only the next reply";
    }

    // Garbling keeps the length and the final newline but leaves no newline, comma or original
    // text inside.
    first->garbleNextReply();
    const std::string garbled = query(vi, "*IDN?");
    ASSERT_EQ(garbled.size(),
              std::string("TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.20\n").size());
    EXPECT_EQ(garbled.back(), '\n');
    EXPECT_EQ(garbled.find('\n'), garbled.size() - 1);
    EXPECT_EQ(garbled.find("TALVO"), std::string::npos);
    EXPECT_EQ(garbled.find(','), std::string::npos);
    EXPECT_EQ(query(vi, ":system:type?"), "QT7764\n");

    // A vendor-in reply takes the hooks as well: an empty reply, then junk.
    std::array<ViByte, 300> area{};
    // got starts at 9 to show that a reply cut to nothing writes 0 into it.
    ViUInt16 got = 9;
    // Cutting a vendor reply to 0 bytes still lets the transfer succeed.
    first->cutNextReply(0);
    EXPECT_EQ(viUsbControlIn(vi, kIn, 14, 0, 0, 300, area.data(), &got), VI_SUCCESS);
    EXPECT_EQ(got, 0);
    first->garbleNextReply();
    EXPECT_EQ(viUsbControlIn(vi, kIn, 14, 0, 0, 300, area.data(), &got), VI_SUCCESS);
    EXPECT_EQ(got, 4);
    // Garbling changes the bytes but not their count.
    EXPECT_NE(area[0], 1);
    // The third transfer is untouched, so the handler's first byte 1 is back.
    EXPECT_EQ(viUsbControlIn(vi, kIn, 14, 0, 0, 300, area.data(), &got), VI_SUCCESS);
    EXPECT_EQ(area[0], 1);
}

TEST_F(SimMeterTest, ABusyMeterLetsEveryReadTimeOutOnTheSharedClock) {
    const ViSession vi = openSession(first);
    // While busy, the meter logs the command but holds its reply back, so every read waits the
    // full timeout.
    first->setBusy(true);
    ASSERT_EQ(viVPrintf(vi, "*IDN?\n"), VI_SUCCESS);
    const auto before = platform::time::Now();
    for (int i = 0; i < 3; ++i) {
        ViStatus st = VI_SUCCESS;
        EXPECT_EQ(read(vi, &st), "");
        EXPECT_EQ(st, VI_ERROR_TMO);
    }
    // Three timed-out reads move the shared clock by exactly 3 × kReadTimeoutMs.
    EXPECT_EQ(platform::time::Now() - before, 3 * kReadTimeoutMs);
    EXPECT_EQ(first->commands(), std::vector<std::string>{"*IDN?"});

    first->setBusy(false);
    // Once not busy, the held reply arrives on the next read.
    EXPECT_EQ(read(vi), "TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.20\n");
}

// A device clear drops the replies the busy meter held back, and only this session's.
TEST_F(SimMeterTest, AClearDropsTheRepliesOfItsSession) {
    const ViSession vi = openSession(first);
    // This local session hides the fixture's meter named other inside this test.
    const ViSession other = openSession(first);
    first->setBusy(true);
    ASSERT_EQ(viVPrintf(vi, "*IDN?\n"), VI_SUCCESS);
    ASSERT_EQ(viVPrintf(other, "*IDN?\n"), VI_SUCCESS);
    first->setBusy(false);
    // viClear drops only vi's held reply; the other session's reply stays queued.
    EXPECT_EQ(viClear(vi), VI_SUCCESS);
    ViStatus st = VI_SUCCESS;
    EXPECT_EQ(read(vi, &st), "");
    EXPECT_EQ(st, VI_ERROR_TMO);
    EXPECT_EQ(read(other), "TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.20\n");

    first->unplug();
    // A clear on a session of an unplugged meter reports a lost connection, like the other calls.
    EXPECT_EQ(viClear(vi), VI_ERROR_CONN_LOST);
}

TEST_F(SimMeterTest, AHandlerMayRegisterHandlersWhileItRuns) {
    // A state machine replaces its own handler when its state changes.
    first->onCommand("ARM", [this](const std::string&) -> std::optional<std::string> {
        first->onCommand("ARM", [](const std::string&) { return std::string("armed already"); });
        first->onCommandPrefix("AR", [](const std::string&) { return std::string("prefix"); });
        return std::string("armed");
    });
    const ViSession vi = openSession(first);
    EXPECT_EQ(query(vi, "ARM"), "armed\n");
    EXPECT_EQ(query(vi, "ARM"), "armed already\n");
    // "ARMS" is not the exact "ARM", so the new prefix handler takes it.
    EXPECT_EQ(query(vi, "ARMS"), "prefix\n");
}

TEST_F(SimMeterTest, TheLogKeepsOnlyTheNewestEvents) {
    // A reply-less prefix handler keeps the commands known without queuing replies.
    first->onCommandPrefix("N", [](const std::string&) { return std::nullopt; });
    const ViSession vi = openSession(first);
    // kLogLimit + 5 commands, so the five oldest, N0 to N4, fall out.
    for (std::size_t i = 0; i < kLogLimit + 5; ++i)
        ASSERT_EQ(viVPrintf(vi, ("N" + std::to_string(i) + "\n").c_str()), VI_SUCCESS);
    ASSERT_EQ(first->log().size(), kLogLimit);
    EXPECT_EQ(first->log().front().command, "N5");
    EXPECT_EQ(first->log().back().command, "N" + std::to_string(kLogLimit + 4));
}

}  // namespace
