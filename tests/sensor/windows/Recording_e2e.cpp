#include "platform/meter/SensorSide.h"
#include "sensor/plots/DispFunctionModule.h"

#include "tests/sensor/link/LinkTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <functional>
#include <optional>
#include <set>

using platform::meter::kMinusOverloadReading;
using platform::meter::kNoReading;
using platform::meter::kPlusOverloadReading;
using platform::meter::ReplyReading;
using platform::meter::SensorFunction;
using platform::ui::Answer;
using platform::ui::Icon;

namespace {

using Recording = LinkTest;

constexpr const char* kOverload = "The Data is over load.Do you want to continue? ";

// Whether a button shows the style's standard picture.
bool Shows(const QPushButton* button, QStyle::StandardPixmap picture) {
    const QImage shown = button->icon().pixmap(16).toImage();
    return !shown.isNull() && shown == button->style()->standardIcon(picture).pixmap(16).toImage();
}

TEST_F(Recording, RecordsThroughTheModelEndsAndReplays) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    f.RecordAresBtn_MouseClick();
    const int measRedraws = f.PicTime_Meas->Redraws();
    const int valueRedraws = f.PicTime_Value->Redraws();
    EXPECT_TRUE(g_Measuring);
    EXPECT_EQ(c.meter->commands(), std::vector<std::string>{":FUNCtion:VOLTage:DC"});
    EXPECT_EQ(g_MeasQuery, QStringLiteral(":MEASure:VOLTage:DC?"));
    EXPECT_TRUE(f.Timer1->Enabled());
    EXPECT_EQ(f.Timer1->Interval(), 1000);
    EXPECT_EQ(RunButtons(slot), "0100000");
    EXPECT_FALSE(f.TxtSample->isEnabled());
    EXPECT_FALSE(f.exportCom->isEnabled());

    Tick(slot, 100);
    const WaveView& meas = g_MeasView[slot];
    const WaveView& value = g_ValueView[slot];
    ASSERT_EQ(meas.Count, 100);
    ASSERT_EQ(value.Count, 100);
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 100; ++i) {
        const double reading = ReplyReading(SensorFunction::Dcv, i);
        lo = std::min(lo, reading);
        hi = std::max(hi, reading);
        EXPECT_DOUBLE_EQ(meas.Samples[i].Value, reading) << i;
        EXPECT_DOUBLE_EQ(value.Samples[i].Value, 50 * reading) << i;
        EXPECT_DOUBLE_EQ(value.Samples[i].Index, i);
    }
    EXPECT_DOUBLE_EQ(g_MeasMax[slot], hi);
    EXPECT_DOUBLE_EQ(g_MeasMin[slot], lo);
    EXPECT_DOUBLE_EQ(g_ValueMax[slot], 50 * hi);
    EXPECT_EQ(meas.FirstVisible, 39);
    EXPECT_EQ(meas.LastVisible, 99);
    EXPECT_EQ(f.PicTime_Meas->Redraws() - measRedraws, 100);
    EXPECT_EQ(f.PicTime_Value->Redraws() - valueRedraws, 100);

    f.EndAresBtn_MouseClick();
    EXPECT_FALSE(g_Measuring);
    EXPECT_FALSE(f.Timer1->Enabled());
    EXPECT_EQ(RunButtons(slot), "1010000");
    EXPECT_TRUE(f.ZoomInVAresBtn->isEnabled());
    EXPECT_FALSE(f.FlatScrollBar1->isHidden());
    EXPECT_EQ(f.FlatScrollBar1->maximum(), 50);
    EXPECT_EQ(f.FlatScrollBar1->value(), 50);
    EXPECT_EQ(f.FlatScrollBar2->value(), 50);
    EXPECT_DOUBLE_EQ(meas.ValueBottom, lo);
    EXPECT_DOUBLE_EQ(meas.ValueTop, hi);
    EXPECT_TRUE(f.HScroll1->isEnabled());
    EXPECT_FALSE(f.Recordpic->isHidden());
    EXPECT_EQ(f.HScroll1->maximum(), 99);
    EXPECT_EQ(f.HScroll1->value(), 39);

    f.ReplayAresBtn_MouseClick();
    EXPECT_EQ(RunButtons(slot), "0001111");
    EXPECT_TRUE(f.Timer2->Enabled());
    EXPECT_EQ(f.Timer2->Interval(), 1000);
    EXPECT_EQ(f.PauseImage, SensorProjFrm::PauseImageRunning);
    EXPECT_TRUE(Shows(f.PauseAresBtn, QStyle::SP_MediaPause));
    ReplayTick(slot, 70);
    EXPECT_EQ(meas.Position, 70);
    EXPECT_EQ(value.Position, 70);
    EXPECT_EQ(meas.FirstVisible, 9);

    f.PauseAresBtn_MouseClick();
    EXPECT_FALSE(f.Timer2->Enabled());
    EXPECT_EQ(RunButtons(slot), "0001100");
    EXPECT_TRUE(f.HScroll1->isEnabled());
    EXPECT_EQ(f.PauseImage, SensorProjFrm::PauseImagePaused);
    EXPECT_TRUE(Shows(f.PauseAresBtn, QStyle::SP_MediaPlay));
    f.HScroll1->setValue(0);  // dragged back to the start
    EXPECT_EQ(meas.FirstVisible, 0);
    f.PauseAresBtn_MouseClick();
    EXPECT_EQ(RunButtons(slot), "0001111");
    EXPECT_TRUE(Shows(f.PauseAresBtn, QStyle::SP_MediaPause));
    ReplayTick(slot);
    EXPECT_EQ(meas.Position, 71);
    EXPECT_EQ(meas.FirstVisible, 1);

    // The last sample offers the export and stops.
    ReplayTick(slot, 28);
    testenv::Ui().expectFile(QString());
    ReplayTick(slot);
    EXPECT_EQ(testenv::Ui().fileRequests().back().title, QStringLiteral("Export measure datas"));
    EXPECT_FALSE(f.Timer2->Enabled());
    EXPECT_EQ(RunButtons(slot), "1010000");
    EXPECT_TRUE(f.HScroll1->isEnabled());
}

TEST_F(Recording, ReplayRunsFasterAndSlowerWithinItsLimits) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    f.RecordAresBtn_MouseClick();
    Tick(slot, 3);
    f.EndAresBtn_MouseClick();
    f.ReplayAresBtn_MouseClick();
    for (int i = 0; i < 10; ++i)
        f.FastAresBtn_MouseClick();
    EXPECT_EQ(f.Timer2->Interval(), 1);
    EXPECT_FALSE(f.FastAresBtn->isEnabled());
    EXPECT_TRUE(f.Timer2->Enabled());
    for (int i = 0; i < 17; ++i)
        f.LowAresBtn_MouseClick();
    EXPECT_EQ(f.Timer2->Interval(), 60000);
    EXPECT_FALSE(f.LowAresBtn->isEnabled());
    EXPECT_TRUE(f.FastAresBtn->isEnabled());
}

// The replay's buttons and ticks work on their own window, whichever window is active.
TEST_F(Recording, ReplayActsOnItsOwnWindow) {
    auto c = ConnectTo("qt7758");
    const int a = AppliedProject();
    Form(a).RecordAresBtn_MouseClick();
    Tick(a, 5);
    Form(a).EndAresBtn_MouseClick();
    const int b = NewProject();
    ASSERT_EQ(main->ActiveProjectSlot(), b);

    Form(a).ReplayAresBtn_MouseClick();
    EXPECT_TRUE(Form(a).Timer2->Enabled());
    EXPECT_FALSE(Form(b).Timer2->Enabled());
    ReplayTick(a, 2);
    EXPECT_EQ(g_MeasView[a].Position, 2);
    EXPECT_EQ(g_MeasView[b].Count, 0);
    Form(a).PauseAresBtn_MouseClick();
    EXPECT_EQ(RunButtons(a), "0001100");
    EXPECT_EQ(RunButtons(b), "1000000");
    Form(a).StopAresBtn_MouseClick();
    EXPECT_EQ(RunButtons(a), "1010000");
}

// The meter's overload is its own number: a unit prefix must not turn it into a reading.
TEST_F(Recording, OverloadsAreRecognisedBeforeScalingAndAskOncePerRun) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject(Choice("DCV", "mV"));
    ASSERT_FLOAT_EQ(g_SensorProj[slot].InScale, 1000.0f);
    c.sensor->queueReadings(
        {kPlusOverloadReading, kMinusOverloadReading, 0.002, kNoReading, -kNoReading});
    Form(slot).RecordAresBtn_MouseClick();

    testenv::Ui().expectBox(QLatin1String(kOverload), Answer::OK);
    Tick(slot, 3);
    testenv::Ui().expectBox(QLatin1String(kOverload), Answer::OK);
    Tick(slot, 2);
    EXPECT_EQ(testenv::Ui().boxes().size(), 2u);
    const WaveView& meas = g_MeasView[slot];
    const WaveView& value = g_ValueView[slot];
    const double stored[] = {-8888, -7777, 2, 9e15, -9e15};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(meas.Samples[i].Value, stored[i]) << i;
        EXPECT_DOUBLE_EQ(value.Samples[i].Value, i == 2 ? 100 : stored[i]) << i;
    }
    // The invalid first reading gave the placeholder extent; the valid one widened it.
    EXPECT_DOUBLE_EQ(meas.ValueTop, 2);
    EXPECT_DOUBLE_EQ(meas.ValueBottom, -0.0001);
    EXPECT_DOUBLE_EQ(value.ValueTop, 100);
}

TEST_F(Recording, CancelAtTheOverloadQuestionEndsTheRecordingWithoutTheReading) {
    auto c = ConnectTo("qt7768");
    const int slot = AppliedProject();
    c.sensor->queueReadings({0.5, kPlusOverloadReading});
    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot);
    testenv::Ui().expectBox(QLatin1String(kOverload), Answer::Cancel);
    Tick(slot);
    EXPECT_FALSE(g_Measuring);
    EXPECT_EQ(g_MeasView[slot].Count, 1);
    EXPECT_EQ(RunButtons(slot), "1010000");
    EXPECT_FALSE(Form(slot).Timer1->Enabled());
}

// A standard sensor on the QT7768 is converted by the meter itself: both plots show what the
// meter reads, drawn as it comes and labelled with the unit it reads in, never what another
// project's model makes of it. The window opens on the plots, and the reference page draws no
// curve the project does not have.
TEST_F(Recording, AStandardSensorOnTheQT7768ShowsWhatTheMeterMeasures) {
    const struct {
        SensorPropertyInput choice;
        SensorFunction function;
    } cases[] = {
        {Choice("TC", "C", "K"), SensorFunction::Dcv},
        {Choice("RTD", "F", "RTD-4WR"), SensorFunction::Res4W},
    };
    for (const auto& k : cases) {
        auto c = ConnectTo("qt7768");
        const int other = AppliedProject();  // a model that multiplies by 50
        const int slot = NewProject(k.choice);
        ASSERT_TRUE(g_SensorProj[slot].StdSensor);
        SensorProjFrm& f = Form(slot);
        EXPECT_EQ(f.TabStrip->currentIndex(), 2);
        EXPECT_EQ(g_ValueView[slot].YUnit, k.choice.CombInunit);
        EXPECT_EQ(g_MeasView[slot].YUnit, k.choice.CombInunit);

        f.RecordAresBtn_MouseClick();
        EXPECT_TRUE(g_ProjInfo[other].CurveApplied);
        EXPECT_EQ(c.meter->commands(),
                  std::vector<std::string>{platform::meter::FunctionCommand(k.function)});
        EXPECT_EQ(g_RefCurve[slot].N, 0);
        const int valueRedraws = f.PicTime_Value->Redraws();
        Tick(slot, 3);
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i < 3; ++i) {
            const double reading = ReplyReading(k.function, i);
            lo = std::min(lo, reading);
            hi = std::max(hi, reading);
            EXPECT_DOUBLE_EQ(g_MeasView[slot].Samples[i].Value, reading) << i;
            EXPECT_DOUBLE_EQ(g_ValueView[slot].Samples[i].Value, reading) << i;
        }
        EXPECT_EQ(f.PicTime_Value->Redraws() - valueRedraws, 3);
        EXPECT_DOUBLE_EQ(g_ValueView[slot].ValueTop, hi);
        EXPECT_DOUBLE_EQ(g_ValueView[slot].ValueBottom, lo);

        f.EndAresBtn_MouseClick();
        EXPECT_FALSE(f.FlatScrollBar1->isHidden());
        f.TabStrip->setCurrentIndex(0);
        EXPECT_EQ(main->PanelText(1), QString());
    }
}

TEST_F(Recording, RecordRefusesWhatItCannotMeasure) {
    struct Case {
        const char* kind;
        SensorPropertyInput choice;
        bool apply;
        const char* message;
    };
    const Case cases[] = {
        {"qt7758", Choice("RTD", "ohm", "RTD-4WR"), false, "You must send the task to QT7768! "},
        {"qt7700", Choice("THERM", "ohm", "10K"), false, "You must send the task to QT7768! "},
        {"qt7758", Choice("DCV"), false, "You must generate reference curve first! "},
    };
    for (const Case& c : cases) {
        auto link = ConnectTo(c.kind);
        const int slot = NewProject(c.choice);
        testenv::Ui().expectBox(QLatin1String(c.message));
        Form(slot).RecordAresBtn_MouseClick();
        EXPECT_FALSE(g_Measuring) << c.message;
        EXPECT_TRUE(link.meter->commands().empty());
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
    }
    main->mnuToolsDisconnect_Click();
    const int slot = AppliedProject();
    testenv::Ui().expectBox(QStringLiteral("Please connect to the instrument! "));
    Form(slot).RecordAresBtn_MouseClick();
    EXPECT_FALSE(g_Measuring);
}

// Only the QT7758 measures diodes; the type comes from a project file, never from the dialog.
TEST_F(Recording, DiodesAreMeasuredOnTheQT7758Only) {
    for (const char* kind : {"qt7768", "qt7700", "qt7758"}) {
        auto c = ConnectTo(kind);
        const int slot = AppliedProject();
        g_SensorProj[slot].TypeCode = SensorDiode;
        const bool accepted = std::string(kind) == "qt7758";
        if (!accepted)
            testenv::Ui().expectBox(QStringLiteral("You must send current task to QT7758! "));
        Form(slot).RecordAresBtn_MouseClick();
        EXPECT_EQ(g_Measuring, accepted) << kind;
        if (accepted) {
            EXPECT_EQ(c.meter->commands(), std::vector<std::string>{":FUNCtion:DIODe"});
            Tick(slot);
            EXPECT_DOUBLE_EQ(g_MeasView[slot].Samples[0].Value,
                             ReplyReading(SensorFunction::Diode, 0));
        }
    }
}

TEST_F(Recording, ANewRecordingAsksBeforeItReplacesTheOldOne) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot, 4);
    Form(slot).EndAresBtn_MouseClick();
    testenv::Ui().expectBox(QStringLiteral("Data exists, whether coverage? "), Answer::No);
    Form(slot).RecordAresBtn_MouseClick();
    EXPECT_FALSE(g_Measuring);
    EXPECT_EQ(g_MeasView[slot].Count, 4);

    testenv::Ui().expectBox(QStringLiteral("Data exists, whether coverage? "), Answer::Yes);
    Form(slot).RecordAresBtn_MouseClick();
    EXPECT_EQ(g_MeasView[slot].Count, 0);
    EXPECT_EQ(g_MeasView[slot].Position, -1);
    Tick(slot);
    EXPECT_EQ(g_MeasView[slot].Samples.size(), 1u);
}

TEST_F(Recording, RecordStopsTheMetersOwnSensorFirst) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    g_InstrumentSensorMode = true;
    testenv::Ui().expectBox(
        QStringLiteral("Stop instrument measurement and start software measurement! "));
    const auto before = testenv::Clock().ticks();
    Form(slot).RecordAresBtn_MouseClick();
    EXPECT_EQ(testenv::Clock().ticks() - before, 2000);
    EXPECT_FALSE(g_InstrumentSensorMode);
    ASSERT_EQ(c.meter->log().size(), 2u);
    EXPECT_EQ(c.meter->log()[0].command, ":FUNCtion:VOLTage:DC");
    EXPECT_EQ(c.meter->log()[1].setup.request, 31);
    EXPECT_EQ(c.meter->log()[1].setup.length, 0);
    EXPECT_TRUE(Form(slot).Timer1->Enabled());
}

TEST_F(Recording, AFailedStopOfTheMetersSensorEndsTheRecordingAndTheLink) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    g_InstrumentSensorMode = true;
    c.meter->onVendorOut(31, [](auto&, auto) { return VI_ERROR_IO; });
    testenv::Ui().expectBox(QStringLiteral("Stop instrument measurement"));
    testenv::Ui().expectBox(QStringLiteral("Unable to connect to USB device! "));
    Form(slot).RecordAresBtn_MouseClick();
    EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("USB Send Message"));
    EXPECT_FALSE(g_Measuring);
    EXPECT_FALSE(g_Connected);
    EXPECT_FALSE(Form(slot).Timer1->Enabled());
    EXPECT_EQ(RunButtons(slot), "1010000");

    // The meter may still be converting by itself, so the next Record stops it again.
    EXPECT_TRUE(g_InstrumentSensorMode);
    platform::meter::InstallSensorSide(*c.meter);
    main->mnuToolsConnect_Click();
    ASSERT_TRUE(g_Connected);
    c.meter->clearLog();
    testenv::Ui().expectBox(QStringLiteral("Stop instrument measurement"));
    Form(slot).RecordAresBtn_MouseClick();
    EXPECT_TRUE(g_Measuring);
    EXPECT_FALSE(g_InstrumentSensorMode);
    ASSERT_EQ(VendorOuts(*c.meter).size(), 1u);
    EXPECT_EQ(VendorOuts(*c.meter)[0].first, 31);
}

// One meter, one measurement: a second window's Record must not start another recording.
TEST_F(Recording, RecordIsRefusedWhileAnotherWindowRecords) {
    auto c = ConnectTo("qt7768");
    const int a = AppliedProject();
    const int b = NewProject(Choice("TC", "mV", "K"));  // needs no applied curve on the QT7768
    Form(a).RecordAresBtn_MouseClick();
    Tick(a);
    c.meter->clearLog();

    testenv::Ui().expectBox(QStringLiteral("Measuring is running! "));
    Form(b).RecordAresBtn_MouseClick();
    EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
    EXPECT_TRUE(c.meter->commands().empty());
    EXPECT_FALSE(Form(b).Timer1->Enabled());
    EXPECT_EQ(RunButtons(b), "1000000");
    EXPECT_FALSE(g_ProjInfo[b].CurveApplied);

    Tick(a);
    EXPECT_EQ(g_MeasView[a].Count, 2);
    EXPECT_EQ(g_MeasView[b].Count, 0);
    Form(a).EndAresBtn_MouseClick();
    Form(b).RecordAresBtn_MouseClick();
    EXPECT_TRUE(g_Measuring);
    EXPECT_TRUE(Form(b).Timer1->Enabled());
}

// A reading the meter never delivered is not a reading of 0: its tick keeps its place, empty.
TEST_F(Recording, ReadsThatBringNothingAreCountedAndLeaveTheirPlaceEmpty) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot, 2);
    c.meter->cutNextReply(0);  // an empty reply
    Tick(slot, 2);
    c.meter->setBusy(true);  // the read times out
    Tick(slot);
    c.meter->setBusy(false);

    EXPECT_TRUE(g_Measuring);
    EXPECT_TRUE(testenv::Ui().boxes().empty());
    const WaveView& meas = g_MeasView[slot];
    const WaveView& value = g_ValueView[slot];
    ASSERT_EQ(meas.Count, 5);
    ASSERT_EQ(value.Count, 5);
    // The meter's reading 2 came as the empty reply; the read of reading 4 timed out.
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(meas.Samples[i].Index, i);
        if (i == 2 || i == 4) {
            EXPECT_TRUE(IsMissedReading(meas.Samples[i].Value)) << i;
            EXPECT_TRUE(IsMissedReading(value.Samples[i].Value)) << i;
            continue;
        }
        const double reading = ReplyReading(SensorFunction::Dcv, i);
        EXPECT_DOUBLE_EQ(meas.Samples[i].Value, reading) << i;
        EXPECT_DOUBLE_EQ(value.Samples[i].Value, 50 * reading) << i;
    }
    EXPECT_EQ(g_MissedReadings, 2);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("Readings not received: 2"));
    // The count follows the language, also when it grows after the switch.
    main->mnuHelpLang_Chinese_Click();
    EXPECT_EQ(main->PanelText(1), QStringLiteral("未收到的读数：2"));
    c.meter->cutNextReply(0);
    Tick(slot);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("未收到的读数：3"));
    main->mnuHelpLang_English_Click();
    EXPECT_EQ(main->PanelText(1), QStringLiteral("Readings not received: 3"));

    Form(slot).EndAresBtn_MouseClick();
    testenv::Ui().expectBox(QStringLiteral("Data exists, whether coverage? "), Answer::Yes);
    Form(slot).RecordAresBtn_MouseClick();
    EXPECT_EQ(g_MissedReadings, 0);
    EXPECT_TRUE(main->PanelText(1).isEmpty());
    // A count no longer shown does not come back with a switch.
    main->mnuHelpLang_Chinese_Click();
    EXPECT_TRUE(main->PanelText(1).isEmpty());
}

// The meter's reading that each tick asked for, or nothing for a tick whose read gave up; the
// meter is busy at the late ticks, and when clearsFail it does not take the clears either.
template <typename Link>
std::vector<std::optional<std::uint64_t>> RecordWithLateTicks(Link& c,
                                                              const std::function<void()>& tick,
                                                              const std::set<int>& late,
                                                              bool clearsFail) {
    std::vector<std::optional<std::uint64_t>> asked;
    for (int i = 0; i < 12; ++i) {
        const std::uint64_t reading = c.sensor->readingsTaken(SensorFunction::Dcv);
        c.meter->setBusy(late.count(i) > 0);
        if (clearsFail && late.count(i) > 0) c.meter->failNextClears(1);
        tick();
        asked.push_back(late.count(i) > 0 ? std::nullopt : std::optional(reading));
    }
    c.meter->setBusy(false);
    return asked;
}

void ExpectEachTicksOwnReading(const WaveView& meas,
                               const std::vector<std::optional<std::uint64_t>>& asked) {
    ASSERT_EQ(meas.Count, static_cast<int>(asked.size()));
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (asked[i])
            EXPECT_DOUBLE_EQ(meas.Samples[i].Value, ReplyReading(SensorFunction::Dcv, *asked[i]))
                << i;
        else
            EXPECT_TRUE(IsMissedReading(meas.Samples[i].Value)) << i;
    }
}

// A reply that comes after its read gave up must not answer a later query: every sample is the
// reading its own tick asked for, in this recording and in the next.
TEST_F(Recording, AReadThatTimedOutLeavesNoLateReplyForLaterTicks) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    const auto asked = RecordWithLateTicks(
        c, [&] { Tick(slot); }, {3, 7, 8}, false);
    EXPECT_EQ(g_MissedReadings, 3);
    ExpectEachTicksOwnReading(g_MeasView[slot], asked);

    Form(slot).EndAresBtn_MouseClick();
    testenv::Ui().expectBox(QStringLiteral("Data exists, whether coverage? "), Answer::Yes);
    Form(slot).RecordAresBtn_MouseClick();
    const std::uint64_t first = c.sensor->readingsTaken(SensorFunction::Dcv);
    Tick(slot);
    EXPECT_DOUBLE_EQ(g_MeasView[slot].Samples[0].Value, ReplyReading(SensorFunction::Dcv, first));
}

// When the meter does not take the clear after a read that gave up, the late replies are still on
// their way: they are read and dropped before the next tick's own, also when two are late at
// once, so no sample holds another tick's reading. The meter that answers 1, 2, 3, 4 is recorded
// as 1, nothing, 3, 4, never 1, 2, 3.
TEST_F(Recording, ALateReplyTheClearDidNotTakeNeverAnswersALaterTick) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    const auto asked = RecordWithLateTicks(
        c, [&] { Tick(slot); }, {3, 7, 8}, true);
    EXPECT_TRUE(g_Measuring);
    EXPECT_TRUE(testenv::Ui().boxes().empty());
    EXPECT_EQ(g_MissedReadings, 3);
    ExpectEachTicksOwnReading(g_MeasView[slot], asked);
    EXPECT_EQ(g_LateReplies, 0);

    // A clear that works again after all takes what is still to come.
    c.meter->setBusy(true);
    c.meter->failNextClears(1);
    Tick(slot);
    c.meter->failNextClears(0);
    Tick(slot);
    c.meter->setBusy(false);
    EXPECT_EQ(g_LateReplies, 0);
    const std::uint64_t next = c.sensor->readingsTaken(SensorFunction::Dcv);
    Tick(slot);
    EXPECT_DOUBLE_EQ(g_MeasView[slot].Samples.back().Value,
                     ReplyReading(SensorFunction::Dcv, next));
}

// A write the meter does not take in time is sent once more; one that keeps timing out costs
// that reading only. Neither ends the recording or the link: only a meter that is gone does.
TEST_F(Recording, AWriteThatTimesOutIsSentAgainAndNeverEndsTheRecording) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot);
    c.meter->failNextOperations(1, VI_ERROR_TMO);  // the query's write
    Tick(slot);
    c.meter->failNextOperations(3, VI_ERROR_TMO);  // the write, the clear, the write again
    Tick(slot);
    Tick(slot);

    EXPECT_TRUE(g_Measuring);
    EXPECT_TRUE(g_Connected);
    EXPECT_EQ(main->PanelText(2), QStringLiteral("Connect"));
    EXPECT_TRUE(testenv::Ui().boxes().empty());
    EXPECT_EQ(g_MissedReadings, 1);
    // The lost query's tick stays empty; the meter never took it, so the next tick has the
    // meter's next reading.
    const WaveView& meas = g_MeasView[slot];
    ASSERT_EQ(meas.Count, 4);
    EXPECT_TRUE(IsMissedReading(meas.Samples[2].Value));
    for (const auto& [i, reading] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{3, 2}})
        EXPECT_DOUBLE_EQ(meas.Samples[i].Value, ReplyReading(SensorFunction::Dcv, reading)) << i;

    // The keep-alive too keeps the link through a write that times out.
    Form(slot).EndAresBtn_MouseClick();
    c.meter->failNextOperations(3, VI_ERROR_TMO);
    main->CheckLinkTimer_Timer();
    EXPECT_TRUE(g_Connected);
    EXPECT_TRUE(main->CheckLinkTimer->Enabled());
    EXPECT_TRUE(testenv::Ui().boxes().empty());
}

// The reply's number ends at the first character that does not belong to it; a reply with no
// whole number, or one cut short, is no reading.
TEST_F(Recording, ATickReadsOnlyAWholeNumberAtTheStartOfAWholeReply) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    const char* replies[] = {"1 2", "&H10", "+2.5E-01V", "abc", "+1.", "+3.000000E+00"};
    int next = 0;
    c.meter->onCommand(":MEASure:VOLTage:DC?",
                       [&](const std::string&) { return std::string(replies[next++]); });
    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot, 5);
    c.meter->cutNextReply(5);  // "+3.00" of the last reply, without its line feed
    Tick(slot);

    EXPECT_TRUE(g_Measuring);
    const WaveView& meas = g_MeasView[slot];
    ASSERT_EQ(meas.Count, 6);
    EXPECT_DOUBLE_EQ(meas.Samples[0].Value, 1);
    EXPECT_DOUBLE_EQ(meas.Samples[2].Value, 0.25);
    for (int i : {1, 3, 4, 5})
        EXPECT_TRUE(IsMissedReading(meas.Samples[i].Value)) << i;
    EXPECT_EQ(g_ValueView[slot].Count, 6);
    EXPECT_EQ(g_MissedReadings, 4);
}

// A recording shorter than the one before: End sets the time bar without moving the window
// to where the old bar position was clamped.
TEST_F(Recording, EndAfterALongerRecordingShowsTheNewOneFromItsStart) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    f.RecordAresBtn_MouseClick();
    Tick(slot, 100);
    f.EndAresBtn_MouseClick();
    ASSERT_EQ(f.HScroll1->value(), 39);

    testenv::Ui().expectBox(QStringLiteral("Data exists, whether coverage? "), Answer::Yes);
    f.RecordAresBtn_MouseClick();
    Tick(slot, 10);
    f.EndAresBtn_MouseClick();
    EXPECT_EQ(f.HScroll1->maximum(), 9);
    EXPECT_EQ(f.HScroll1->value(), 0);
    for (const WaveView* v : {&g_MeasView[slot], &g_ValueView[slot]}) {
        EXPECT_EQ(v->FirstVisible, 0);
        EXPECT_EQ(v->LastVisible, 60);
        EXPECT_DOUBLE_EQ(v->ViewStart, 0);
    }
}

TEST_F(Recording, ChangingThePropertiesStopsTheReplay) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    f.RecordAresBtn_MouseClick();
    Tick(slot, 5);
    f.EndAresBtn_MouseClick();
    f.ReplayAresBtn_MouseClick();
    ReplayTick(slot, 2);
    ASSERT_TRUE(f.Timer2->Enabled());

    ASSERT_TRUE(ApplySensorProperties(Choice("DCV", "mV")));
    EXPECT_FALSE(f.Timer2->Enabled());
    EXPECT_EQ(RunButtons(slot), "1000000");
}

TEST_F(Recording, UnpluggingDuringARecordingEndsItAndLosesTheLink) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    const int other = NewProject();  // the recording window is not the active one
    ASSERT_EQ(main->ActiveProjectSlot(), other);
    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot, 2);
    c.meter->unplug();
    testenv::Ui().expectBox(
        QStringLiteral("Unable to connect to USB device, Measurement has been stopped! "));
    Tick(slot);
    EXPECT_FALSE(g_Measuring);
    EXPECT_FALSE(g_Connected);
    EXPECT_EQ(g_VisaSession, VI_NULL);
    EXPECT_EQ(main->PanelText(2), QStringLiteral("Unconnected"));
    EXPECT_EQ(g_MeasView[slot].Count, 2);
    EXPECT_EQ(RunButtons(slot), "1010000");
    main->CheckLinkTimer_Timer();
    EXPECT_FALSE(main->CheckLinkTimer->Enabled());
    EXPECT_EQ(testenv::Ui().boxes().size(), 1u);
}

TEST_F(Recording, AFullRecordingOffersTheExportAndEnds) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot, 3);
    // As if the recording had run for six days at one sample a second.
    for (WaveView* v : {&g_MeasView[slot], &g_ValueView[slot]}) {
        v->Samples.resize(MaxRecordSamples, v->Samples.back());
        v->Count = MaxRecordSamples;
        v->Position = MaxRecordSamples - 1;
    }
    testenv::Ui().expectFile(QString());
    Tick(slot);
    EXPECT_FALSE(g_Measuring);
    EXPECT_EQ(g_MeasView[slot].Count, MaxRecordSamples);
    EXPECT_EQ(g_ValueView[slot].Count, MaxRecordSamples);
    EXPECT_EQ(Form(slot).HScroll1->maximum(), (MaxRecordSamples - 1) / 17);
}

TEST_F(Recording, ThePeriodBoxSetsTheTimerAndRetimesThePlots) {
    const int slot = NewProject();
    SensorProjFrm& f = Form(slot);
    f.TxtSample->setText(QStringLiteral("2.5"));
    f.TxtSample_LostFocus();
    EXPECT_EQ(f.Timer1->Interval(), 2500);
    EXPECT_DOUBLE_EQ(g_MeasView[slot].Period, 2.5);
    EXPECT_DOUBLE_EQ(g_ValueView[slot].ViewEnd, 150);

    testenv::Ui().expectBox(QStringLiteral("The sampling precision is 0.1 second! "));
    f.TxtSample->setText(QStringLiteral("1.25"));
    f.TxtSample_LostFocus();
    EXPECT_EQ(f.TxtSample->text(), QStringLiteral("1.2"));
    EXPECT_EQ(f.Timer1->Interval(), 1200);

    testenv::Ui().expectBox(QStringLiteral("The Minimum sampling cycle is 1 second! "));
    f.TxtSample->setText(QStringLiteral("1E99"));
    f.TxtSample_LostFocus();
    EXPECT_EQ(f.TxtSample->text(), QStringLiteral("1.0"));
    EXPECT_EQ(f.Timer1->Interval(), 1200);

    int key = 'x';
    f.TxtSample_KeyPress(key);
    EXPECT_EQ(key, 0);
}

// Typed and left with Tab, as a user does: Tab moves on, and the period is checked and applied
// on the way out, a bad one corrected and reported.
TEST_F(Recording, TabLeavesThePeriodBoxAndAppliesThePeriod) {
    main->resize(1024, 768);
    main->show();
    const int slot = NewProject();
    SensorProjFrm& f = Form(slot);
    f.TabStrip->setCurrentIndex(2);
    QApplication::setActiveWindow(main.get());
    const struct {
        const char* typed;
        const char* box;  // empty: none
        const char* shown;
        int ms;
    } entries[] = {
        {"2.5", "", "2.5", 2500},
        {"0.5", "The Minimum sampling cycle is 1 second! ", "1.0", 1000},
        {"75", "The maximum sampling cycle is 1 minute! ", "60.0", 60000},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.typed);
        f.TxtSample->setFocus();
        ASSERT_TRUE(f.TxtSample->hasFocus());
        f.TxtSample->selectAll();
        QTest::keyClicks(f.TxtSample, QString::fromLatin1(e.typed));
        if (*e.box) testenv::Ui().expectBox(QString::fromLatin1(e.box));
        QTest::keyClick(f.TxtSample, Qt::Key_Tab);
        EXPECT_FALSE(f.TxtSample->hasFocus());
        EXPECT_EQ(f.TxtSample->text(), QString::fromLatin1(e.shown));
        EXPECT_EQ(f.Timer1->Interval(), e.ms);
    }
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

// The project's table was set after it was made, so it is also offered to be saved; the recording
// ends only once both questions let the close go on.
TEST_F(Recording, ClosingTheRecordingWindowAsksAndEndsTheRecording) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    const char* question = "Measuring is running, the action will stop and remove this project! ";
    const QString save = QStringLiteral("The project \"Project-1\" has been changed, save it? ");
    testenv::Ui().expectBox(QLatin1String(question), Answer::Cancel);
    main->CloseProjectWindow(slot);
    EXPECT_TRUE(g_Measuring);
    EXPECT_TRUE(g_ProjectUsed[slot]);

    testenv::Ui().expectBox(QLatin1String(question), Answer::OK);
    testenv::Ui().expectBox(save, Answer::Cancel);
    main->CloseProjectWindow(slot);
    EXPECT_TRUE(g_Measuring);
    EXPECT_TRUE(g_ProjectUsed[slot]);

    testenv::Ui().expectBox(QLatin1String(question), Answer::OK);
    testenv::Ui().expectBox(save, Answer::No);
    main->CloseProjectWindow(slot);
    EXPECT_FALSE(g_Measuring);
    EXPECT_FALSE(g_ProjectUsed[slot]);
    EXPECT_EQ(g_ProjectForms[slot], nullptr);
}

// Closing the program during a recording asks before any project is closed: Cancel keeps every
// project and the recording, whether the close box or File > Exit asked, and at the question for
// the recording project's unsaved table as well.
TEST_F(Recording, ClosingTheProgramDuringARecordingAsksBeforeAnythingCloses) {
    const QString question = QStringLiteral(
        "Measuring is running, the action will stop measuring and remove all projects! ");
    const QString save = QStringLiteral("The project \"Project-2\" has been changed, save it? ");
    auto c = ConnectTo("qt7758");
    const int other = NewProject();
    const int slot = AppliedProject();
    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot, 2);
    for (bool exit : {false, true}) {
        testenv::Ui().expectBox(question, Answer::Cancel);
        if (exit)
            main->mnuFileExit->trigger();
        else
            EXPECT_FALSE(main->close());
        EXPECT_TRUE(g_Measuring) << exit;
        EXPECT_TRUE(g_ProjectUsed[other]) << exit;
        EXPECT_TRUE(g_ProjectUsed[slot]) << exit;
        EXPECT_FALSE(g_ClosingAll) << exit;
        EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("Warning"));
    }
    testenv::Ui().expectBox(question, Answer::OK);
    testenv::Ui().expectBox(save, Answer::Cancel);
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(g_Measuring);
    EXPECT_EQ(g_ProjectCount, 2);
    EXPECT_FALSE(g_ClosingAll);
    Tick(slot);
    EXPECT_EQ(g_MeasView[slot].Count, 3);

    testenv::Ui().expectBox(question, Answer::OK);
    testenv::Ui().expectBox(save, Answer::No);
    main->mnuFileExit->trigger();
    EXPECT_FALSE(g_Measuring);
    EXPECT_EQ(g_ProjectCount, 0);
    EXPECT_EQ(testenv::Ui().boxes().size(), 6u);
}

}  // namespace
