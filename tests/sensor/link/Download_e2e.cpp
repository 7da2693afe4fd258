/*
 * Checks the Send Project command (mnuToolsEnableSensor) end to end. A project is built with
 * NewProject, SetRows and an apply, and the modal SendProjFrm is scripted. The vendor-out requests
 * the simulated meter received are then compared byte for byte with payloads built by Payload.
 * Payload writes text, single bytes, 32-bit words and doubles little-endian at fixed offsets in a
 * zeroed buffer. Points, Header and Joined build the expected curve and header blocks, and each
 * model has its own request sequence. Refusals are checked by their message box and by no
 * vendor-out reaching the meter; g_InstrumentSensorMode and the sensor side's stored() show
 * acceptance.
 */
#include "sensor/windows/SendProjFrm.h"

#include "sensor/model/SensorProjectFile.h"
#include "sensor/windows/SensorPropertyFrm.h"
#include "tests/sensor/link/LinkTestSupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <bit>

using platform::ui::Answer;
using platform::ui::Icon;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Requests = std::vector<std::pair<int, Bytes>>;

// Payload bytes written out by hand, little-endian.
class Payload {
public:
    // Zero-filled, so every offset not written, including the end of each text, stays zero.
    explicit Payload(std::size_t size) : bytes(size, 0) {}
    // Copies the characters without the terminating zero; the zero fill supplies it. The caller
    // keeps at plus the text's length within size.
    Payload& text(std::size_t at, const char* s) {
        for (std::size_t i = 0; s[i]; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(s[i]);
        return *this;
    }
    Payload& byte(std::size_t at, std::uint8_t v) {
        bytes[at] = v;
        return *this;
    }
    // Low byte first: 0x01020304 written at 0 gives 04 03 02 01.
    Payload& i32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return *this;
    }
    // The double's bit pattern is split into two 32-bit halves, low half first, so all eight bytes
    // end up little-endian.
    Payload& f64(std::size_t at, double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        i32(at, static_cast<std::uint32_t>(bits));
        return i32(at + 4, static_cast<std::uint32_t>(bits >> 32));
    }
    Bytes bytes;
};

// The three points of the test curve: 0, 1500 and 3000 mV read as volts, the first a segment point.
Bytes Points() {
    // Three 20-byte records, each with x as a double at +0, y as a double at +8 and a flag byte at
    // +17 that is set only on the first record.
    Payload p(60);
    p.f64(0, 0).f64(8, -10).byte(17, 1);
    p.f64(20, 1.5).f64(28, 20);
    p.f64(40, 3.0).f64(48, 50);
    return p.bytes;
}

// The flagged layout moves the unit text from offset 24 to 25 and the 32-bit count from 40 to 44;
// the name sits at 0 in both layouts.
Bytes Header(bool withFlag) {
    Payload h(48);
    h.text(0, "Probe_01");
    if (withFlag)
        h.text(25, "kg").i32(44, 3);
    else
        h.text(24, "kg").i32(40, 3);
    return h.bytes;
}

// a is taken by value so it can be extended and returned without touching the caller's bytes.
Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr const char* kSent = "The project has been sent to the instrument! ";

class Download : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // Each successful Send shows kSent; allowing it here spares every test an expectBox per
        // send.
        testenv::Ui().allowBox(QLatin1String(kSent));
    }

    // Three mV rows, the first flagged, are applied so that the project has a curve to send.
    int CurveProject() {
        const int slot = NewProject(Choice("DCV", "mV"));
        SetRows(slot, {{0, -10, true}, {1500, 20}, {3000, 50}});
        main->mnuPopEditDataApply_Click();
        EXPECT_TRUE(g_ProjInfo[slot].CurveApplied);
        return slot;
    }

    // Opens the send dialog, checks its summary and presses Send.
    void Send(const char* type, const char* length) {
        // shown shows that the dialog opened at all; without it, a send refused before the dialog
        // would skip every check in the handler.
        bool shown = false;
        testenv::Ui().expectModal([&](QDialog& d) {
            auto& f = static_cast<SendProjFrm&>(d);
            shown = true;
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Send Project"));
            EXPECT_EQ(f.LabName->text(), QStringLiteral("Probe_01"));
            EXPECT_EQ(f.LabType->text(), QLatin1String(type));
            EXPECT_EQ(f.LabUnit->text(), QStringLiteral("kg"));
            EXPECT_EQ(f.LabLength->text(), QLatin1String(length));
            f.ComSend_Click();
            return f.result();
        });
        main->mnuToolsEnableSensor_Click();
        EXPECT_TRUE(shown);
    }
};

TEST_F(Download, AUserCurveGoesToEachModelInItsLayout) {
    const Bytes header = Header(true);
    struct Case {
        const char* kind;
        Requests requests;
    };
    // The QT7758 takes the header (27) and the points (28) as separate requests. The QT7768 takes
    // both joined in 27. The QT7700 takes the unflagged header layout. All three end with empty
    // requests 29 and 30.
    const Case cases[] = {
        {"qt7758", {{27, header}, {28, Points()}, {29, {}}, {30, {}}}},
        {"qt7768", {{27, Joined(header, Points())}, {29, {}}, {30, {}}}},
        {"qt7700", {{27, Header(false)}, {28, Points()}, {29, {}}, {30, {}}}},
    };
    for (const Case& c : cases) {
        auto link = ConnectTo(c.kind);
        CurveProject();
        // Cleared first so that finding it true afterwards proves this Send set it.
        g_InstrumentSensorMode = false;
        Send("DCV", "3");
        EXPECT_EQ(VendorOuts(*link.meter), c.requests) << c.kind;
        EXPECT_TRUE(g_InstrumentSensorMode) << c.kind;
        ASSERT_TRUE(link.sensor->stored()) << c.kind;
        EXPECT_TRUE(link.sensor->sensorRunning());
        EXPECT_EQ(link.sensor->stored()->points.size(), 3u);
        EXPECT_DOUBLE_EQ(link.sensor->stored()->points[1].x, 1.5);
    }
    // Each Send that worked said so, and nothing else was shown.
    ASSERT_EQ(testenv::Ui().boxes().size(), std::size(cases));
    for (const auto& box : testenv::Ui().boxes()) {
        EXPECT_EQ(box.text, QLatin1String(kSent));
        EXPECT_EQ(box.icon, Icon::Information);
    }
}

TEST_F(Download, AStandardSensorGoesToTheQT7768WithItsBlock) {
    auto link = ConnectTo("qt7768");
    const int slot = NewProject(Choice("RTD", "ohm", "RTD-4WR"));
    ASSERT_FALSE(g_ProjInfo[slot].CurveApplied);  // the QT7768 does not ask for an applied curve
    Send("4WR", "NONE");
    Payload block(48);
    block.text(0, "Probe_01").text(20, "o").byte(36, StdKindRTD).i32(40, 0x42C80000);  // R0 100
    Payload header(48);
    header.text(0, "Probe_01").i32(20, Sensor4WR).text(25, "kg").i32(44, 2);
    // A standard sensor on the QT7768 sends no request 27; the standard block and the header
    // travel joined in request 28. The header holds the type at 20, the unit at 25 and a count at
    // 44.
    const Requests expected = {{28, Joined(block.bytes, header.bytes)}, {29, {}}, {30, {}}};
    EXPECT_EQ(VendorOuts(*link.meter), expected);
    ASSERT_TRUE(link.sensor->stored());
    EXPECT_EQ(link.sensor->stored()->standard->kind, StdKindRTD);
    EXPECT_FLOAT_EQ(link.sensor->stored()->standard->rtdR0, 100);
}

// A project file written before the name rule may name its sensor with characters the meter
// cannot show. Send Project refuses such a name with the rule's message and nothing reaches the
// meter; mended in the sensor properties, the project goes out under the mended name.
TEST_F(Download, ANameOfOtherCharactersIsRefusedUntilItIsMended) {
    // Each name breaks the rule: a hyphen; non-Latin characters with a space; a degree sign.
    const char* names[] = {"Pt-100", "压力 x", "Pt\u00B0"};
    int file = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto link = ConnectTo("qt7758");
        // The copied project is renamed directly, which bypasses the rule the properties dialog
        // enforces.
        SensorProj old = g_SensorProj[CurveProject()];
        old.Name = QString::fromUtf8(name);
        const QString path = testenv::TempFolder() + QStringLiteral("/old%1.spj").arg(++file);
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The old file is written with SensorProjectFileText, then opened through
            // FileOpenCommand, with expectFile answering the file dialog.
            out.write(SensorProjectFileText(old, g_RefPoints[g_CurProject]));
        }
        testenv::Ui().expectFile(path);
        FileOpenCommand();
        const int slot = ActiveProjectSlot();
        ASSERT_EQ(g_SensorProj[slot].Name, old.Name);
        main->mnuPopEditDataApply_Click();
        ASSERT_TRUE(g_ProjInfo[slot].CurveApplied);
        // The log is cleared so that only the requests of the sends below are counted.
        link.meter->clearLog();
        g_InstrumentSensorMode = false;

        testenv::Ui().expectBox(
            QStringLiteral("Sensor name can only hold letters, digits and \"_\"! "));
        main->mnuToolsEnableSensor->trigger();
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
        EXPECT_TRUE(VendorOuts(*link.meter).empty());
        EXPECT_FALSE(g_InstrumentSensorMode);

        testenv::Ui().expectModal([](QDialog& d) {
            auto& f = static_cast<SensorPropertyFrm&>(d);
            f.Txtname->selectAll();
            // selectAll and then the typed text replace the old name in the field.
            QTest::keyClicks(f.Txtname, QStringLiteral("Pt100"));
            f.ComdEnter_Click();
            return f.result();
        });
        main->mnuSettingsSensorOption->trigger();
        main->mnuPopEditDataApply_Click();
        testenv::Ui().expectModal([](QDialog& d) {
            auto& f = static_cast<SendProjFrm&>(d);
            EXPECT_EQ(f.LabName->text(), QStringLiteral("Pt100"));
            f.ComSend_Click();
            return f.result();
        });
        main->mnuToolsEnableSensor->trigger();
        const Requests sent = VendorOuts(*link.meter);
        // The four requests match the QT7758 sequence; the header begins with the new name and its
        // terminating zero.
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_EQ(Bytes(sent[0].second.begin(), sent[0].second.begin() + 6),
                  (Bytes{'P', 't', '1', '0', '0', 0}));
        EXPECT_TRUE(g_InstrumentSensorMode);
    }
}

TEST_F(Download, AThermocoupleCurveIsSentAsVoltsWithItsFlag) {
    auto link = ConnectTo("qt7758");
    const int slot = NewProject(Choice("TC", "mV", "K"));
    ASSERT_EQ(g_SensorProj[slot].TypeCode, SensorThermocouple);
    SetRows(slot, {{0, 0, true}, {10, 250}});
    main->mnuPopEditDataApply_Click();
    bool shown = false;
    testenv::Ui().expectModal([&](QDialog& d) {
        auto& f = static_cast<SendProjFrm&>(d);
        shown = true;
        EXPECT_EQ(f.LabType->text(), QStringLiteral("TC"));
        f.ComSend_Click();
        return f.result();
    });
    main->mnuToolsEnableSensor_Click();
    ASSERT_TRUE(shown);
    const Requests sent = VendorOuts(*link.meter);
    ASSERT_FALSE(sent.empty());
    // Byte 20 of the header is 0 for the thermocouple. Byte 24, left zero in the flagged layout
    // for a DCV curve, carries 0xFF; the sensor side stores it as thermocoupleFlag.
    EXPECT_EQ(sent[0].second[20], 0);
    EXPECT_EQ(sent[0].second[24], 0xFF);
    EXPECT_EQ(link.sensor->stored()->thermocoupleFlag, 0xFF);
}

// A refused request is reported and the rest is not sent: the meter holds no complete definition,
// so the program must not take it to convert by itself.
TEST_F(Download, AFailedRequestIsReportedAndTheMeterIsNotTakenToConvert) {
    auto link = ConnectTo("qt7758");
    CurveProject();
    // Only request 28 fails. Header 27 has already gone, so exactly two requests are logged, and
    // 29 and 30 are never sent.
    link.meter->onVendorOut(28, [](auto&, auto) { return VI_ERROR_IO; });
    testenv::Ui().expectBox(QStringLiteral("Sending the project to the instrument failed! "));
    Send("DCV", "3");
    ASSERT_EQ(testenv::Ui().boxes().size(), 1u);
    EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
    const Requests sent = VendorOuts(*link.meter);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].first, 28);
    EXPECT_FALSE(g_InstrumentSensorMode);
    // g_LastApiResult keeps the negative status of the failed request.
    EXPECT_LT(g_LastApiResult, 0);
}

TEST_F(Download, SendEndsARunningRecordingFirst) {
    auto link = ConnectTo("qt7768");
    const int slot = CurveProject();
    Form(slot).RecordAresBtn_MouseClick();
    Tick(slot, 2);
    // After two ticks of recording the log is cleared, so only what Send causes is checked.
    link.meter->clearLog();
    testenv::Ui().expectBox(QStringLiteral("Stop soft sensor and Start instrument sensor! "));
    Send("DCV", "3");
    EXPECT_FALSE(g_Measuring);
    // Only Record and Replay are left enabled once the recording has been ended.
    EXPECT_EQ(RunButtons(slot), "1010000");
    // Ending the recording sends no text command; the meter gets only the three vendor-outs of a
    // QT7768 send.
    EXPECT_EQ(link.meter->commands(), std::vector<std::string>{});
    EXPECT_EQ(VendorOuts(*link.meter).size(), 3u);

    // The next recording stops the meter's own conversion first.
    testenv::Ui().expectBox(QStringLiteral("Data exists, whether coverage? "), Answer::Yes);
    testenv::Ui().expectBox(QStringLiteral("Stop instrument measurement"));
    Form(slot).RecordAresBtn_MouseClick();
    EXPECT_FALSE(link.sensor->sensorRunning());
}

TEST_F(Download, TheCommandRefusesWhatCannotBeSent) {
    // Without a connection the command refuses before looking at the project.
    testenv::Ui().expectBox(QStringLiteral("Not establish communication! "));
    NewProject();
    main->mnuToolsEnableSensor_Click();

    struct Case {
        const char* kind;
        SensorPropertyInput choice;
        bool points;
        bool apply;
        const char* message;
    };
    // Missing points are refused on every model; points that are not applied are refused on the
    // QT7700; a THERM project is refused on the QT7758 with a request to use the QT7768.
    const Case cases[] = {
        {"qt7758", Choice("DCV"), false, false, "There is no reference data! "},
        {"qt7700", Choice("DCV"), true, false,
         "Please apply reference data and then send project to the instrument! "},
        {"qt7768", Choice("DCV"), false, false, "There is no reference data! "},
        {"qt7758", Choice("THERM", "ohm", "10K"), true, false,
         "You must send the task to QT7768! "},
    };
    for (const Case& c : cases) {
        auto link = ConnectTo(c.kind);
        const int slot = NewProject(c.choice);
        if (c.points) SetRows(slot, {{0, 0, true}, {1, 1}});
        testenv::Ui().expectBox(QLatin1String(c.message));
        main->mnuToolsEnableSensor_Click();
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation) << c.message;
        EXPECT_TRUE(VendorOuts(*link.meter).empty()) << c.message;
    }

    // A point that is no number in the meter's unit (1E+306 kohm is 1E+309 ohm) is named and
    // nothing is sent: not the header, not the other points.
    for (const double x : {1e306, -1e306}) {
        auto link = ConnectTo("qt7768");
        const int slot = NewProject(Choice("2WR", "kohm"));
        // The out-of-range point is placed first or last, so the message numbers it 1 or 3,
        // counting from one.
        if (x < 0)
            SetRows(slot, {{x, 5, true}, {0, 0}, {1, 1}});
        else
            SetRows(slot, {{0, 0, true}, {1, 1}, {x, 5}});
        testenv::Ui().expectBox(
            QStringLiteral("Reference point %1 cannot be sent: its value in the "
                           "instrument's unit is out of range! ")
                .arg(x < 0 ? 1 : 3));
        main->mnuToolsEnableSensor_Click();
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
        EXPECT_TRUE(VendorOuts(*link.meter).empty()) << x;
        EXPECT_FALSE(g_InstrumentSensorMode);
    }

    // Cancel in the dialog sends nothing.
    auto link = ConnectTo("qt7758");
    CurveProject();
    // Cancel closes the dialog, so the send stops before any request.
    testenv::Ui().expectModal([](QDialog& d) {
        static_cast<SendProjFrm&>(d).ComCancel_Click();
        return d.result();
    });
    main->mnuToolsEnableSensor_Click();
    EXPECT_TRUE(VendorOuts(*link.meter).empty());
    EXPECT_FALSE(g_InstrumentSensorMode);
}

// The QT7768 measures at most 0.22 A: a DC-current table made for another meter, or opened from a
// file, may hold a point over that. Such a point is named and nothing is sent; a point at the
// limit, or the same table on the QT7758, goes out.
TEST_F(Download, APointOverTheMetersInputLimitIsNamedAndNothingIsSent) {
    const struct {
        const char* kind;
        double x;
        const char* box;  // none: the dialog opens and sends
    } cases[] = {
        {"qt7768", 250, "Reference point 3 is over the instrument's input limit (220 mA)! "},
        {"qt7768", -220.5, "Reference point 1 is over the instrument's input limit (220 mA)! "},
        {"qt7768", 220, nullptr},
        {"qt7758", 250, nullptr},
    };
    for (const auto& c : cases) {
        auto link = ConnectTo(c.kind);
        const int slot = NewProject(Choice("DCI", "mA"));
        // The same placement as above numbers the offending point 1 or 3. The limit is on
        // magnitude, so -220.5 counts as over.
        if (c.x < 0)
            SetRows(slot, {{c.x, 2, true}, {0, 0}, {100, 1}});
        else
            SetRows(slot, {{0, 0, true}, {100, 1}, {c.x, 2}});
        main->mnuPopEditDataApply_Click();
        ASSERT_TRUE(g_ProjInfo[slot].CurveApplied) << c.kind;
        bool shown = false;
        if (c.box)
            testenv::Ui().expectBox(QLatin1String(c.box));
        else
            testenv::Ui().expectModal([&](QDialog& d) {
                shown = true;
                static_cast<SendProjFrm&>(d).ComSend_Click();
                return d.result();
            });
        main->mnuToolsEnableSensor_Click();
        // No scripted box or dialog is left unused, so the expected path was taken.
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0) << c.kind << " " << c.x;
        EXPECT_EQ(shown, !c.box) << c.kind << " " << c.x;
        // Exactly 220 mA is accepted, so the limit is inclusive; the QT7758 accepts 250.
        EXPECT_EQ(VendorOuts(*link.meter).empty(), c.box != nullptr) << c.kind << " " << c.x;
    }
}

}  // namespace
