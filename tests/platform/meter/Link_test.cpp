/*
 * Checks how the simulated meter back end is chosen and what its meters answer, using only the
 * VISA calls a real program would make. ParseSimMeterList turns a comma list of kinds into meters,
 * and InstallLink installs a back end from a "sim" or "sim:list" value. survey then opens every
 * USB instrument the installed back end finds and records its three replies. Because survey reads
 * through whatever back end was installed last, each test installs its own before surveying.
 */
#include "platform/meter/Link.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/visa/visa.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::meter;

namespace {

// One instrument as survey saw it: its resource name and its replies to the type, identity and
// scan card queries, each without the trailing newline.
struct Listed {
    std::string name;
    std::string type;
    std::string idn;
    std::string scanCard;
};

// Sends one command line and reads one reply. A failed write or read counts as a test failure but
// still returns what the buffer holds, which after a failed read is the empty string, since the
// buffer starts zeroed.
std::string query(ViSession vi, const std::string& command) {
    EXPECT_EQ(viVPrintf(vi, (command + "\n").c_str()), VI_SUCCESS);
    std::array<ViChar, 256> buffer{};
    EXPECT_GE(viVScanf(vi, "%t", buffer.data(), buffer.size()), 0) << command;
    // strnlen bounds the copy to the 256-byte buffer even if the reply fills it with no
    // terminator.
    std::string reply(buffer.data(), strnlen(buffer.data(), buffer.size()));
    if (reply.ends_with('\n')) reply.pop_back();
    return reply;
}

// Every instrument the installed back end offers, with its answers, through the VISA calls.
std::vector<Listed> survey() {
    std::vector<Listed> all;
    ViSession rm = VI_NULL;
    if (viOpenDefaultRM(&rm) < 0) return all;
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    ViChar desc[VI_FIND_BUFLEN];
    ViStatus st = viFindRsrc(rm, "USB?*INSTR", &list, &count, desc);
    // viFindRsrc puts the first match in desc and the total in count, and each later name needs
    // one viFindNext. The call is skipped after the last name, and a failed call ends the loop.
    for (ViUInt32 i = 0; i < count && st >= 0; ++i) {
        ViSession vi = VI_NULL;
        EXPECT_EQ(viOpen(rm, desc, 0, 5000, &vi), VI_SUCCESS);
        all.push_back({desc, query(vi, ":system:type?"), query(vi, "*IDN?"),
                       query(vi, ":system:scanserial?")});
        // Each session is closed before the next name is fetched, so at most one instrument is
        // open at a time.
        viClose(vi);
        if (i + 1 < count) st = viFindNext(list, desc);
    }
    viClose(list);
    viClose(rm);
    return all;
}

TEST(SimMeterList, GoodListsGiveTheNamedMetersInOrder) {
    struct Case {
        std::string list;
        std::vector<std::string> names;
        std::string firstModel;
    };
    const Case cases[] = {
        {"qt7700", {"USB0::0x5345::0x7700::QT7700-SIM1::INSTR"}, "QT7764"},
        {" QT7758 , qt7700-noscan,Other",
         {"USB0::0x5345::0x7700::QT7758-SIM1::INSTR",
          "USB0::0x5345::0x7700::QT7700-NOSCAN-SIM2::INSTR",
          "USB0::0x1000::0x0001::OTHER-SIM3::INSTR"},
         "QT7758"},
        {"qt7700,qt7700",
         {"USB0::0x5345::0x7700::QT7700-SIM1::INSTR", "USB0::0x5345::0x7700::QT7700-SIM2::INSTR"},
         "QT7764"},
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<SimMeter>> meters;
        std::string message;
        // Items are trimmed and matched without regard to case, and duplicates are kept. The
        // number ending each resource name is the item's position in the list, so the third item
        // gets SIM3 whatever its kind.
        ASSERT_TRUE(ParseSimMeterList(c.list, meters, message)) << c.list << ": " << message;
        std::vector<std::string> names;
        for (const auto& m : meters)
            names.push_back(m->resourceName());
        EXPECT_EQ(names, c.names) << c.list;
        // The model comes from the meter's identity and need not match the kind's name, as the
        // first and third cases show.
        EXPECT_EQ(meters[0]->identity().model, c.firstModel) << c.list;
    }
}

TEST(SimMeterList, BadListsAreRefusedWithAMessageNamingTheFault) {
    struct Case {
        std::string list;
        std::string inMessage;
    };
    const Case cases[] = {
        {"", "empty"},
        {"  ", "empty"},
        {"qt7700,,qt7758", "empty item"},
        {"qt7700,", "empty item"},
        {",qt7700", "empty item"},
        {"qt7700,qt7799", "\"qt7799\""},
        {"qt 7700", "\"qt 7700\""},
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<SimMeter>> meters;
        std::string message;
        EXPECT_FALSE(ParseSimMeterList(c.list, meters, message)) << c.list;
        // A refused list leaves the output vector empty, even when an item before the bad one was
        // good, as in the unknown second item.
        EXPECT_TRUE(meters.empty()) << c.list;
        // The check is a substring search. An empty list says "empty", a blank item says "empty
        // item", and an unknown item is quoted as written, inner space included.
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << c.list << ": " << message;
    }
}

// What each kind is for: the logger lists a "QT" name unless the 6th character of its type reply
// is "8", and scans on it when that character is "4"; the sensor program takes the model from
// the identity reply.
TEST(SimMeterList, EachKindAnswersAsItsNameSays) {
    std::string message;
    // "sim:" followed by a kind list installs those meters in that order, and the index-matched
    // table below relies on survey returning them in the same order.
    ASSERT_TRUE(InstallLink("sim:qt7700,qt7700-noscan,qt7758,qt7768,other", message)) << message;
    const std::vector<Listed> all = survey();
    ASSERT_EQ(all.size(), 5u);

    struct Expect {
        bool holdsQt;
        char family;   // 5th character of the type reply: "6" range family 0, "5" family 1
        char variant;  // 6th character
        std::string scanCard;
        std::string idnPrefix;
    };
    const Expect expected[] = {
        {true, '6', '4', "Installed", "TALVO Technologies,QT7764,"},
        {true, '6', '1', "NONE", "TALVO Technologies,QT7761,"},
        {true, '5', '8', "NONE", "TALVO Technologies,QT7758,"},
        {true, '6', '8', "NONE", "TALVO Technologies,QT7768,"},
        {false, 0, 0, "NONE", "Other Instruments,"},
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Listed& m = all[i];
        EXPECT_EQ(m.name.find("QT") != std::string::npos, expected[i].holdsQt) << m.name;
        if (expected[i].holdsQt) {
            // Guards the indexing of characters 4 and 5, so a short type reply fails here instead
            // of reading out of range.
            ASSERT_GE(m.type.size(), 6u);
            EXPECT_EQ(m.type[5], expected[i].variant) << m.name;
            EXPECT_EQ(m.type[4], expected[i].family) << m.name;
        }
        EXPECT_EQ(m.scanCard, expected[i].scanCard) << m.name;
        EXPECT_TRUE(m.idn.starts_with(expected[i].idnPrefix)) << m.idn;
    }
}

TEST(InstallLink, SimGivesOneScanCapableMeter) {
    std::string message;
    // Plain "sim" gives a single meter of the default kind, and success leaves the message empty.
    ASSERT_TRUE(InstallLink("sim", message)) << message;
    EXPECT_TRUE(message.empty());
    const std::vector<Listed> all = survey();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "USB0::0x5345::0x7700::QT7700-SIM1::INSTR");
    EXPECT_EQ(all[0].type, "QT7764");
    EXPECT_EQ(all[0].scanCard, "Installed");
}

TEST(InstallLink, UnknownValuesAreRefusedAndLeaveTheBackEndAsItWas) {
    std::string message;
    // A good install comes first, so each refusal below can be seen to keep these two meters.
    ASSERT_TRUE(InstallLink("sim:qt7758,qt7768", message)) << message;
    // Values are case sensitive: "SIM" is refused, unlike kind names inside a list. An empty or
    // unknown list after "sim:" is refused too.
    for (const std::string value :
         {"sim:", "sim:qt7700,", "sim:bogus", "simulated", "SIM", "xyz"}) {
        EXPECT_FALSE(InstallLink(value, message)) << value;
        // Every refusal message mentions QT7700_LINK, whatever was wrong with the value.
        EXPECT_NE(message.find("QT7700_LINK"), std::string::npos) << message;
        EXPECT_EQ(survey().size(), 2u) << value;
    }
}

}  // namespace
