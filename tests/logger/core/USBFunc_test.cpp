/*
 * Drives the USB link layer against simulated meters installed through linkfixtures, checking the
 * globals it leaves behind: LastQueryReply after a query, DeviceModel and RangeSet after a type
 * reply, and InstrumentSession, InstrumentResourceName, ChosenResourceName and LastVisaStatus
 * after discovery. OpenUsbInstrument lists the meters, asks each listable maker's meter for its
 * type, and either opens the single listable one, shows the DeviceChoiceFrm chooser when there are
 * several, or opens nothing. IsUsbInstrumentPresent, the clock and information requests and the
 * retry text then work through the session or status that discovery left. LockedMeterBackend
 * stands in for a bus whose only meter refuses to be opened.
 */
#include "logger/core/USBFunc.h"

#include "logger/core/DataDefine.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/time/Clock.h"
#include "platform/ui/DeviceChoiceFrm.h"
#include "platform/visa/visa.h"
#include "tests/logger/support/LinkFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <string>

using platform::meter::MakeSimMeter;
using platform::meter::SimMeter;

namespace {

class LinkLayerTest : public linkfixtures::LinkTest {};

TEST_F(LinkLayerTest, QueryKeepsAReplyWithoutItsLineFeedOnlyWhenItFitsTheBuffer) {
    auto meter = MakeSimMeter("qt7700", 1);
    linkfixtures::InstallMeters({meter});
    linkfixtures::OpenSessionTo(*meter);
    std::string reply;
    // The handler returns whatever reply holds at the moment, so each case only has to assign
    // reply before querying.
    meter->onCommand("reply?", [&](const std::string&) { return reply; });
    // A command the meter does not answer reads nothing.
    LastQueryReply = QStringLiteral("stale");
    VisaQuery(QStringLiteral(":no:reply"));
    EXPECT_TRUE(LastQueryReply.isEmpty());

    struct Case {
        std::string reply;
        std::function<void()> hook;
        QString kept;
    };
    const std::string long254(254, 'a');
    const Case cases[] = {
        {"QT7764", {}, "QT7764"},
        {long254, {}, QString::fromStdString(long254)},
        {std::string(255, 'b'), {}, ""},  // with its line feed it fills all 256 characters
        {std::string(400, 'c'), {}, ""},
        {"", {}, ""},
        // A reply cut before its line feed loses its last character all the same.
        {"QT7764", [&] { meter->cutNextReply(4); }, "QT7"},
        {"QT7764", [&] { meter->cutNextReply(0); }, ""},
        {"QT7764", [&] { meter->failNextOperations(2); }, ""},
        {"QT7764", [&] { meter->setBusy(true); }, ""},
    };
    for (const Case& c : cases) {
        reply = c.reply;
        // Setting a stale value first means an empty kept value proves the query overwrote it
        // rather than leaving it untouched.
        LastQueryReply = QStringLiteral("stale");
        // The hook runs just before the query so its cut, failure or busy state hits that query.
        if (c.hook) c.hook();
        VisaQuery(QStringLiteral("reply?"));
        // Busy is cleared after each query so the busy case does not reach the next one.
        meter->setBusy(false);
        EXPECT_EQ(LastQueryReply, c.kept) << c.reply.size();
    }
}

TEST_F(LinkLayerTest, TypeReplyRules) {
    struct Case {
        QString reply;
        bool listed;
        std::uint8_t model;     // from 3
        std::int16_t rangeSet;  // from 9, which no rule gives
    };
    const Case cases[] = {
        {"QT7764", true, 3, 0},   {"QT7761", true, 1, 0},  {"QT7752", true, 2, 1},
        {"QT7758", false, 3, 1},  {"QT7769", true, 3, 0},  {"QT7764A", true, 3, 0},
        {"QT7754B", true, 3, 1},  {"QT7O58", false, 3, 1}, {"QT775", true, 3, 9},
        {"QT7764XY", true, 3, 9}, {"", true, 3, 9},        {"#~%&@!", true, 3, 9},
    };
    for (const Case& c : cases) {
        // DeviceModel 3 and RangeSet 9 are preset each time, so a value left unchanged shows no
        // rule applied to that reply.
        DeviceModel = 3;
        RangeSet = 9;
        SetDeviceModelFromType(c.reply);
        SetRangeSetFromType(c.reply);
        // Of these replies only QT7758 and QT7O58 are refused listing; the empty and symbol-only
        // replies are still listed, and the five- and eight-character ones leave RangeSet at 9.
        EXPECT_EQ(TypeReplyListed(c.reply), c.listed) << c.reply.toStdString();
        EXPECT_EQ(DeviceModel, c.model) << c.reply.toStdString();
        EXPECT_EQ(RangeSet, c.rangeSet) << c.reply.toStdString();
    }
}

TEST_F(LinkLayerTest, DiscoveryOpensTheOneListableMeter) {
    auto scanner = MakeSimMeter("qt7700-noscan", 1);
    auto hidden = MakeSimMeter("qt7758", 2);
    auto other = MakeSimMeter("other", 3);
    linkfixtures::InstallMeters({hidden, scanner, other});

    // With one listable meter no chooser is shown and it is opened directly; DeviceModel comes
    // from its type reply.
    EXPECT_EQ(OpenUsbInstrument(), 1);
    EXPECT_EQ(InstrumentResourceName, linkfixtures::Name(*scanner));
    EXPECT_EQ(DeviceModel, 1);
    EXPECT_GE(LastVisaStatus, 0);
    // The session carries the traffic to the meter opened.
    scanner->clearLog();
    VisaWriteLine(QStringLiteral("CMDSET TALVO"));
    EXPECT_EQ(scanner->commands(), std::vector<std::string>{"CMDSET TALVO"});
    // The other maker's instrument is never asked anything; the hidden one only for its type.
    EXPECT_TRUE(other->log().empty());
    // The hidden meter is asked its type and then not listed, since its reply is one
    // TypeReplyRules refuses.
    EXPECT_EQ(hidden->commands(), std::vector<std::string>{":system:type?"});
}

TEST_F(LinkLayerTest, AMeterThatDoesNotAnswerItsTypeIsStillListed) {
    auto mute = MakeSimMeter("qt7700", 1);
    // With no type reply the meter is still listed, and DeviceModel stays 3, as the empty reply
    // leaves it in TypeReplyRules.
    mute->identity().typeReply.clear();
    linkfixtures::InstallMeters({mute});
    EXPECT_EQ(OpenUsbInstrument(), 1);
    EXPECT_EQ(DeviceModel, 3);
    EXPECT_NE(InstrumentSession, 0u);
}

TEST_F(LinkLayerTest, ChooserListsTheMetersAndOpensThePickedOneByItsWholeName) {
    auto first = MakeSimMeter("qt7700", 1);
    const std::string longName =
        "USB0::0x5345::0x7700::QT7700-SIM-WITH-A-SERIAL-NUMBER-LONGER-THAN-FIFTY::INSTR";
    // The second meter's name runs past fifty characters, so the test sees the whole name kept
    // from the list through ChosenResourceName to the opened resource.
    auto second = std::make_shared<SimMeter>(longName, first->identity());
    second->identity().typeReply = "QT7761";
    linkfixtures::InstallMeters({first, second});

    QStringList shown;
    // Two listable meters bring up the modal chooser; Form_Activate fills the list with the first
    // selected, and the script picks the second and presses OK.
    testenv::Ui().expectModal([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<DeviceChoiceFrm&>(dialog);
        chooser.Form_Activate();
        for (int i = 0; i < chooser.CbDeviceList->count(); ++i)
            shown << chooser.CbDeviceList->itemText(i);
        EXPECT_EQ(chooser.CbDeviceList->currentIndex(), 0);
        EXPECT_EQ(chooser.windowTitle(), "Device Choice");
        chooser.CbDeviceList->setCurrentIndex(1);
        chooser.BtOk_Click();
        return chooser.result();
    });
    EXPECT_EQ(OpenUsbInstrument(), 2);
    EXPECT_EQ(shown, (QStringList{linkfixtures::Name(*first), QString::fromStdString(longName)}));
    EXPECT_EQ(ChosenResourceName.toStdString(), longName);
    EXPECT_EQ(InstrumentResourceName.toStdString(), longName);
    // The picked meter's QT7761 reply gives DeviceModel 1, as in TypeReplyRules.
    EXPECT_EQ(DeviceModel, 1);
}

TEST_F(LinkLayerTest, ClosingTheChooserOpensNothing) {
    auto first = MakeSimMeter("qt7700", 1);
    auto second = MakeSimMeter("qt7700-noscan", 2);
    linkfixtures::InstallMeters({first, second});
    testenv::Ui().expectModal([](QDialog& dialog) {
        // Rejecting the chooser leaves no chosen name, no session and a negative status, and later
        // writes reach neither meter.
        dialog.reject();
        return dialog.result();
    });
    EXPECT_EQ(OpenUsbInstrument(), 0);
    EXPECT_EQ(InstrumentSession, 0u);
    EXPECT_TRUE(ChosenResourceName.isEmpty());
    EXPECT_EQ(DeviceModel, 3);
    EXPECT_LT(LastVisaStatus, 0);
    first->clearLog();
    second->clearLog();
    VisaWriteLine(QStringLiteral("IDNSET TALVO"));
    EXPECT_TRUE(first->log().empty());
    EXPECT_TRUE(second->log().empty());
}

TEST_F(LinkLayerTest, NoMeterOpensNothingAndNoLibraryIsADriverError) {
    linkfixtures::InstallMeters({MakeSimMeter("qt7768", 1), MakeSimMeter("other", 2)});
    // Neither a refused QT7768 nor another maker's meter is listable, so nothing opens and the
    // result is 0.
    EXPECT_EQ(OpenUsbInstrument(), 0);
    EXPECT_EQ(InstrumentSession, 0u);

    // With no VISA backend installed, opening reports -1 with one critical Driver error box, and
    // presence reads 0.
    platform::visa::InstallBackend(nullptr);
    testenv::Ui().expectBox("Driver error!");
    EXPECT_EQ(OpenUsbInstrument(), -1);
    ASSERT_EQ(testenv::Ui().boxes().size(), 1u);
    EXPECT_EQ(testenv::Ui().boxes()[0].title, "Error");
    EXPECT_EQ(testenv::Ui().boxes()[0].icon, platform::ui::Icon::Critical);
    EXPECT_EQ(IsUsbInstrumentPresent(), 0);
}

TEST_F(LinkLayerTest, PresenceOfTheConnectedMeterIsNotAnsweredByAnother) {
    auto first = MakeSimMeter("qt7700", 1);
    auto second = MakeSimMeter("qt7700", 2);
    auto hidden = MakeSimMeter("qt7768", 3);
    linkfixtures::InstallMeters({first, second, hidden});
    linkfixtures::OpenSessionTo(*first);
    const std::uint32_t session = InstrumentSession;

    // Asked by name, presence checks that meter alone: after it is unplugged the answer is 0 even
    // though the second meter is still listable.
    EXPECT_EQ(IsUsbInstrumentPresent(linkfixtures::Name(*first)), 1);
    first->unplug();
    EXPECT_EQ(IsUsbInstrumentPresent(linkfixtures::Name(*first)), 0);
    // Without a name any listable meter counts, while the hidden meter counts by name not at all.
    EXPECT_EQ(IsUsbInstrumentPresent(), 1);
    EXPECT_EQ(IsUsbInstrumentPresent(linkfixtures::Name(*hidden)), 0);
    second->unplug();
    EXPECT_EQ(IsUsbInstrumentPresent(), 0);
    // Presence checks never replace the session opened to the first meter.
    EXPECT_EQ(InstrumentSession, session);
}

TEST_F(LinkLayerTest, ClockAndInformationRequests) {
    auto meter = MakeSimMeter("qt7700", 1);
    linkfixtures::InstallMeters({meter});
    linkfixtures::OpenSessionTo(*meter);
    // The clock write sends 0xD9 0x07 (2009, low byte first), 3, 7, 14, 5, 9 and a zero byte, and
    // the simulated meter's clock then reads that same time.
    testenv::Clock().setNow(platform::time::CivilMs(2009, 3, 7, 14, 5, 9));

    SetInstrumentClock();
    EXPECT_EQ(LastVisaStatus, VI_SUCCESS);
    ReadVendorInfoBlock();
    EXPECT_EQ(LastVisaStatus, VI_SUCCESS);
    const auto requests = meter->vendorRequests();
    ASSERT_EQ(requests.size(), 2u);
    // 0x40 is a vendor request from host to device; the information read uses 0xC0, device to
    // host, asking for 300 bytes.
    EXPECT_EQ(requests[0].setup.requestType, 0x40);
    EXPECT_EQ(requests[0].setup.request, 2);
    EXPECT_EQ(requests[0].data,
              (std::vector<std::uint8_t>{0xD9, 0x07, 0x03, 0x07, 0x0E, 0x05, 0x09, 0x00}));
    EXPECT_EQ(meter->instrumentNow(), platform::time::CivilMs(2009, 3, 7, 14, 5, 9));
    EXPECT_EQ(requests[1].setup.requestType, 0xC0);
    EXPECT_EQ(requests[1].setup.request, 1);
    EXPECT_EQ(requests[1].setup.length, 300);

    // Once the meter is unplugged the same clock write fails with VI_ERROR_CONN_LOST.
    meter->unplug();
    SetInstrumentClock();
    EXPECT_EQ(LastVisaStatus, VI_ERROR_CONN_LOST);
}

}  // namespace

namespace {

// A meter on the bus that this user may not open.
class LockedMeterBackend final : public platform::visa::Backend {
public:
    ViStatus list(std::vector<std::string>& names) override {
        names = {"USB0::0x5345::0x7700::QT7700-LOCKED::INSTR"};
        return VI_SUCCESS;
    }
    // Opening always fails with VI_ERROR_NPERMISSION and leaves no connection behind.
    ViStatus open(const std::string&, ViUInt32,
                  std::unique_ptr<platform::visa::Connection>& connection) override {
        connection.reset();
        return VI_ERROR_NPERMISSION;
    }
};

TEST_F(LinkLayerTest, AMeterThisUserMayNotOpenIsReportedAsSuch) {
    linkfixtures::InstallMeters({});
    // With no meter at all the retry question keeps its ordinary wording.
    EXPECT_EQ(OpenUsbInstrument(), 0);  // no meter at all: the ordinary question
    EXPECT_EQ(UsbConnectRetryText(), "USB can not connect，retry? ");

    platform::visa::InstallBackend(std::make_unique<LockedMeterBackend>());
    // The locked meter is listed but cannot be opened, so the result is still 0 while
    // LastVisaStatus keeps the permission error that changes the retry text.
    EXPECT_EQ(OpenUsbInstrument(), 0);
    EXPECT_EQ(InstrumentSession, 0u);
    EXPECT_EQ(LastVisaStatus, VI_ERROR_NPERMISSION);
    EXPECT_TRUE(UsbConnectRetryText().startsWith("A meter was found, but this user may not open"));
    EXPECT_TRUE(UsbConnectRetryText().endsWith("Retry?"));
    // LanguageIndex 0 selects the Chinese wording of the same message.
    LanguageIndex = 0;
    EXPECT_TRUE(UsbConnectRetryText().startsWith(QStringLiteral("已找到仪表")));
    // Not present for the hot-plug watch, which would otherwise ask again at every tick.
    EXPECT_EQ(IsUsbInstrumentPresent(), 0);
}

}  // namespace
