/*
 * Exercises the main window's connect and disconnect commands against simulated meters on a
 * simulated bus. Each test plugs meters with Plug, which installs a new backend, then calls
 * mnuToolsConnect_Click. It then checks the link globals (g_Connected, g_InstrumentModel,
 * g_VisaSession, g_VisaResource), status panel 2, the lamp and CheckLinkTimer. The keep-alive is
 * driven by advancing testenv::Clock and calling CheckLinkTimer_Timer by hand. Message boxes and
 * modal dialogs are scripted in advance with expectBox and expectModal. boxes() records what was
 * shown, so an empty list proves no message appeared.
 */
#include "tests/sensor/link/LinkTestSupport.h"

using platform::meter::MakeSimMeter;
using platform::meter::SimMeter;
using platform::ui::Answer;
using platform::ui::Icon;

namespace {

using Connect = LinkTest;

// A successful connect sends exactly these commands, in this order; comparing a meter's whole
// command log with this list shows nothing else was sent.
const std::vector<std::string> kSetUp = {"IDNSET TALVO", "CMDSET TALVO", "*IDN?"};

TEST_F(Connect, IdentifiesEachModelAndKeepsTheLinkAlive) {
    // Each kind given to Plug is paired with the model code the connect must record; "qt7700" is
    // identified and connects, but maps to ModelOther.
    const std::pair<const char*, std::int16_t> models[] = {
        {"qt7758", ModelQT7758}, {"qt7768", ModelQT7768}, {"qt7700", ModelOther}};
    for (const auto& [kind, model] : models) {
        // Plug installs a fresh backend on every pass, so each iteration works with one new meter
        // whose log holds only this iteration's commands.
        auto meter = Plug({kind})[0];
        main->mnuToolsConnect_Click();
        EXPECT_TRUE(g_Connected) << kind;
        EXPECT_EQ(g_InstrumentModel, model) << kind;
        EXPECT_EQ(meter->commands(), kSetUp) << kind;
        EXPECT_EQ(main->PanelText(2), QStringLiteral("Connect"));
        EXPECT_TRUE(main->ConnectedLampShown());
        EXPECT_TRUE(main->CheckLinkTimer->Enabled());

        // The keep-alive tick runs by hand after the clock moves on; it must resend the first
        // set-up command to the meter.
        testenv::Clock().advance(1000);
        main->CheckLinkTimer_Timer();
        EXPECT_EQ(meter->commands().back(), "IDNSET TALVO");
        main->mnuToolsDisconnect_Click();
        EXPECT_EQ(main->PanelText(2), QStringLiteral("Unconnected"));
        EXPECT_FALSE(main->ConnectedLampShown());
        // A disconnect clears the link and the lamp but leaves g_InstrumentModel as it was.
        EXPECT_EQ(g_InstrumentModel, model) << "kept after a disconnect";
        // Once disconnected, a tick turns the timer off instead of probing the meter.
        main->CheckLinkTimer_Timer();
        EXPECT_FALSE(main->CheckLinkTimer->Enabled());
    }
    EXPECT_TRUE(testenv::Ui().boxes().empty());
}

TEST_F(Connect, TheIdentityIsComparedWithoutLetterCase) {
    struct Case {
        const char* reply;
        bool connects;
        std::int16_t model;
    };
    // The maker field matches in any letter case. An unknown or cut-short model field still
    // connects, as ModelOther. Another maker, or a semicolon in place of the comma, does not
    // connect.
    const Case cases[] = {
        {"talvo technologies,qt7758,SN1,1.0", true, ModelQT7758},
        {"TALVO Technologies,QT7799,SN1,1.0", true, ModelOther},
        {"TALVO Technologies,QT77", true, ModelOther},
        {"Other Instruments,QT7758,SN1,1.0", false, ModelOther},
        {"TALVO Technologies;QT7758", false, ModelOther},
    };
    auto meter = Plug({"qt7768"})[0];
    for (const Case& c : cases) {
        // Reset before each case so that a refused reply can be seen leaving the model untouched.
        g_InstrumentModel = ModelQT7768;
        meter->identity().idnReply = c.reply;
        main->mnuToolsConnect_Click();
        EXPECT_EQ(g_Connected, c.connects) << c.reply;
        // For "Other Instruments,QT7758,..." connects is false, so the expected model is the
        // ModelQT7768 set just above, not the case's model.
        const std::int16_t expected = c.connects ? c.model : std::int16_t{ModelQT7768};
        EXPECT_EQ(g_InstrumentModel, expected) << c.reply;
        main->mnuToolsDisconnect_Click();
    }
    EXPECT_TRUE(testenv::Ui().boxes().empty());
}

TEST_F(Connect, EmptyIdentityRepliesAreAskedAgainAfterAPause) {
    auto meter = Plug({"qt7758"})[0];
    // Each *IDN? pops the front reply: two empty answers, then a valid identity on the third ask.
    std::vector<std::string> replies = {"", "", "TALVO Technologies,QT7758,SN,1"};
    meter->onCommand("*IDN?", [&](const std::string&) {
        std::string r = replies.front();
        replies.erase(replies.begin());
        return r;
    });
    const auto before = testenv::Clock().ticks();
    main->mnuToolsConnect_Click();
    EXPECT_TRUE(g_Connected);
    // The two retries together waited exactly 100 ticks of the test clock.
    EXPECT_EQ(testenv::Clock().ticks() - before, 100);
}

// A meter that does not identify itself is not kept open, and nothing is said.
TEST_F(Connect, AFailedIdentityClosesTheSession) {
    auto meter = Plug({"qt7758"})[0];
    meter->identity().idnReply = "Someone else,DMM,1,1";
    main->mnuToolsConnect_Click();
    EXPECT_FALSE(g_Connected);
    EXPECT_EQ(g_VisaSession, VI_NULL);
    EXPECT_EQ(main->PanelText(2), QStringLiteral("Unconnected"));
    EXPECT_FALSE(main->CheckLinkTimer->Enabled());
    const std::vector<std::string> sent = meter->commands();
    // The identity is asked three times in all before the session is closed.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "*IDN?"), 3);
    EXPECT_TRUE(testenv::Ui().boxes().empty());
}

TEST_F(Connect, OnlyMetersWhoseNameHoldsQTAreListed) {
    Plug({"other"});
    testenv::Ui().expectBox(QStringLiteral("Unable to connect to USB device！ "));
    // With no meter named QT on the bus, the connect shows the error box, titled "USB Init" with
    // an exclamation icon, and g_Connecting is cleared as well.
    main->mnuToolsConnect_Click();
    EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("USB Init"));
    EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
    EXPECT_FALSE(g_Connected);
    EXPECT_FALSE(g_Connecting);

    // One of three: opened without the chooser.
    auto meters = Plug({"other", "qt7768", "other"});
    // With a single QT meter among three, no chooser opens; the second plugged meter is opened
    // directly.
    main->mnuToolsConnect_Click();
    EXPECT_TRUE(g_Connected);
    EXPECT_EQ(g_VisaResource, QString::fromStdString(meters[1]->resourceName()));
}

TEST_F(Connect, SeveralMetersAreChosenFromAList) {
    auto meters = Plug({"qt7758", "other", "qt7768"});
    QStringList listed;
    // The handler stands in for the user: Form_Activate fills the list, the items are recorded,
    // the second entry is picked and OK is pressed.
    testenv::Ui().expectModal([&](QDialog& d) {
        auto& chooser = static_cast<DeviceChoiceFrm&>(d);
        chooser.Form_Activate();
        for (int i = 0; i < chooser.CbDeviceList->count(); ++i)
            listed << chooser.CbDeviceList->itemText(i);
        EXPECT_EQ(chooser.CbDeviceList->currentIndex(), 0);
        chooser.CbDeviceList->setCurrentIndex(1);
        chooser.BtOk_Click();
        return chooser.result();
    });
    main->mnuToolsConnect_Click();
    // Only the two QT meters are listed, in bus order, so list index 1 is meters[2], the QT7768
    // that then receives the set-up commands.
    EXPECT_EQ(listed, (QStringList{QString::fromStdString(meters[0]->resourceName()),
                                   QString::fromStdString(meters[2]->resourceName())}));
    EXPECT_EQ(g_InstrumentModel, ModelQT7768);
    EXPECT_EQ(meters[2]->commands(), kSetUp);
}

// Closing the chooser is no choice: the last name the search found is not opened.
TEST_F(Connect, ClosingTheChooserOpensNothing) {
    auto meters = Plug({"qt7758", "qt7768", "other"});
    // Returning Rejected acts as closing the chooser without pressing OK.
    testenv::Ui().expectModal([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    main->mnuToolsConnect_Click();
    EXPECT_FALSE(g_Connected);
    EXPECT_FALSE(g_Connecting);
    EXPECT_EQ(g_VisaSession, VI_NULL);
    // An empty log for every meter shows that none was opened or sent anything.
    for (const auto& meter : meters)
        EXPECT_TRUE(meter->log().empty());
    EXPECT_TRUE(testenv::Ui().boxes().empty());
}

TEST_F(Connect, LongResourceNamesAreKeptWhole) {
    // The meter's identity is borrowed from a simulated qt7758. Plug({}) installs an empty
    // backend, and the long-named meter is then added to it.
    auto meter = std::make_shared<SimMeter>(
        "USB0::0x5345::0x7700::QT7758-SIM-WITH-A-SERIAL-NUMBER-LONGER-THAN-FIFTY::INSTR",
        MakeSimMeter("qt7758", 1)->identity());
    Plug({});
    bus->add(meter);
    main->mnuToolsConnect_Click();
    EXPECT_TRUE(g_Connected);
    EXPECT_EQ(g_VisaResource, QString::fromStdString(meter->resourceName()));
}

TEST_F(Connect, ConnectingAgainReplacesTheSession) {
    auto meter = Plug({"qt7758"})[0];
    main->mnuToolsConnect_Click();
    // The first handle is kept so the test can show the second connect opened a new session and
    // closed this one: printing on it returns a negative status.
    const ViSession first = g_VisaSession;
    main->mnuToolsConnect_Click();
    EXPECT_TRUE(g_Connected);
    EXPECT_NE(g_VisaSession, first);
    EXPECT_LT(viVPrintf(first, "IDNSET TALVO\n"), 0);
    // Log entries carry the session number; the last was made by session 2.
    EXPECT_EQ(meter->log().back().session, 2);
    EXPECT_EQ(main->PanelText(2), QStringLiteral("Connect"));
}

TEST_F(Connect, LinkChangesDuringARecordingAskFirst) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    ASSERT_TRUE(g_Measuring);

    // Both link commands are tried during the recording; Cancel on the warning leaves measuring,
    // the link and the acquisition timer running.
    for (auto command : {&MainFrm::mnuToolsConnect_Click, &MainFrm::mnuToolsDisconnect_Click}) {
        testenv::Ui().expectBox(
            QStringLiteral("Measuring is running, the action will stop measuring"), Answer::Cancel);
        ((*main).*command)();
        EXPECT_TRUE(g_Measuring);
        EXPECT_TRUE(g_Connected);
        EXPECT_TRUE(Form(slot).Timer1->Enabled());
    }
    // With the default answer the disconnect proceeds: the recording stops, Timer1 stops and
    // Record is enabled again.
    testenv::Ui().expectBox(QStringLiteral("Measuring is running, the action will stop measuring"));
    main->mnuToolsDisconnect_Click();
    EXPECT_FALSE(g_Measuring);
    EXPECT_FALSE(g_Connected);
    EXPECT_FALSE(Form(slot).Timer1->Enabled());
    EXPECT_TRUE(Form(slot).RecordAresBtn->isEnabled());
}

TEST_F(Connect, AnUnpluggedMeterIsFoundByTheKeepAlive) {
    auto c = ConnectTo("qt7758");
    const ViSession session = g_VisaSession;
    // After the unplug, the next keep-alive tick fails on the bus.
    c.meter->unplug();
    testenv::Ui().expectBox(QStringLiteral("Unable to connect to USB device! "));
    testenv::Clock().advance(1000);
    main->CheckLinkTimer_Timer();
    EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("USB Send Message"));
    EXPECT_FALSE(g_Connected);
    EXPECT_EQ(main->PanelText(2), QStringLiteral("Unconnected"));
    EXPECT_FALSE(main->ConnectedLampShown());
    // The lost session is closed, not left open until the next connect.
    EXPECT_EQ(g_VisaSession, VI_NULL);
    // Closing the old handle again reports an invalid object, so the tick has already closed it.
    EXPECT_EQ(viClose(session), VI_ERROR_INV_OBJECT);

    // A second tick only stops the timer; no new box is shown.
    main->CheckLinkTimer_Timer();
    EXPECT_FALSE(main->CheckLinkTimer->Enabled());
    EXPECT_EQ(testenv::Ui().boxes().size(), 1u);

    // Plugged in again, a connect brings it back.
    c.meter->plugIn();
    // After the meter is plugged in again, a connect restores the link and restarts the
    // keep-alive.
    main->mnuToolsConnect_Click();
    EXPECT_TRUE(g_Connected);
    EXPECT_TRUE(main->CheckLinkTimer->Enabled());
}

TEST_F(Connect, TheKeepAliveStopsDuringARecordingAndResumesAtItsEnd) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    // During a recording the tick turns the timer off and sends nothing; the only logged command
    // comes from starting the recording.
    main->CheckLinkTimer_Timer();
    EXPECT_FALSE(main->CheckLinkTimer->Enabled());
    EXPECT_EQ(c.meter->commands(), std::vector<std::string>{":FUNCtion:VOLTage:DC"});
    // One acquisition tick, then End; ending the recording turns the keep-alive back on.
    Tick(slot);
    Form(slot).EndAresBtn_MouseClick();
    EXPECT_TRUE(main->CheckLinkTimer->Enabled());
}

}  // namespace
