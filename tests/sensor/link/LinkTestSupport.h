#pragma once

#include "platform/meter/SensorSide.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/ui/DeviceChoiceFrm.h"
#include "platform/visa/Backend.h"
#include "sensor/app/MainFrm.h"
#include "sensor/link/TickTimer.h"
#include "sensor/model/CodeModule.h"
#include "sensor/windows/SensorProjFrm.h"
#include "tests/sensor/support/RefRows.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

// Tallowprobe started from scratch: its main window loaded (English, no project, not connected)
// and, once a test plugs them in, simulated meters on the bus.
class LinkTest : public testing::Test {
protected:
    std::unique_ptr<MainFrm> main;
    platform::meter::SimBackend* bus = nullptr;

    void SetUp() override {
        ResetSensorModel();
        ResetLinkState();
        main = std::make_unique<MainFrm>();
    }

    void TearDown() override {
        main.reset();
        ResetSensorModel();
        ResetLinkState();
    }

    // Meters of the named kinds on the bus, in this order.
    std::vector<std::shared_ptr<platform::meter::SimMeter>> Plug(
        const std::vector<std::string>& kinds) {
        std::vector<std::shared_ptr<platform::meter::SimMeter>> meters;
        for (const std::string& kind : kinds)
            meters.push_back(
                platform::meter::MakeSimMeter(kind, static_cast<int>(meters.size()) + 1));
        auto backend = std::make_unique<platform::meter::SimBackend>(meters);
        bus = backend.get();
        platform::visa::InstallBackend(std::move(backend));
        return meters;
    }

    // One meter of a kind, connected and identified, with the test hooks of its sensor side.
    struct Connected {
        std::shared_ptr<platform::meter::SimMeter> meter;
        std::shared_ptr<platform::meter::SimSensorSide> sensor;
    };
    Connected ConnectTo(const std::string& kind) {
        Connected c;
        c.meter = Plug({kind})[0];
        c.sensor = platform::meter::InstallSensorSide(*c.meter);
        main->mnuToolsConnect_Click();
        EXPECT_TRUE(g_Connected) << kind;
        c.meter->clearLog();
        return c;
    }

    static SensorPropertyInput Choice(const char* type = "DCV", const char* inUnit = "V",
                                      const char* subType = "") {
        SensorPropertyInput in;
        in.Txtname = QStringLiteral("Probe_01");
        in.Combtype = QString::fromUtf8(type);
        in.CombSubType = QString::fromUtf8(subType);
        in.CombInunit = QString::fromUtf8(inUnit);
        in.Comboa = QStringLiteral("Pt385");
        in.TextR0 = QStringLiteral("100");
        in.CombOutunit = QStringLiteral("kg");
        return in;
    }

    // A new project; its slot. Its window is the active one.
    int NewProject(const SensorPropertyInput& in = Choice()) {
        EXPECT_TRUE(NewSensorProject(in));
        return g_CurProject;
    }

    // A project whose applied model turns a reading x into 50 x.
    int AppliedProject(const SensorPropertyInput& in = Choice()) {
        const int slot = NewProject(in);
        SetRows(slot, {{0, 0, true}, {2, 100}});
        main->mnuPopEditDataApply_Click();
        EXPECT_TRUE(g_ProjInfo[slot].CurveApplied);
        return slot;
    }

    SensorProjFrm& Form(int slot) { return *g_ProjectForms[slot]; }

    // One period of the acquisition timer passes and its tick runs.
    void Tick(int slot, int count = 1) {
        for (int i = 0; i < count; ++i) {
            testenv::Clock().advance(Form(slot).Timer1->Interval());
            Form(slot).Timer1_Timer();
        }
    }

    void ReplayTick(int slot, int count = 1) {
        for (int i = 0; i < count; ++i) {
            testenv::Clock().advance(Form(slot).Timer2->Interval());
            Form(slot).Timer2_Timer();
        }
    }

    // Windows closed by now are gone.
    static void DeleteClosedWindows() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The vendor-out requests the meter received, as (request, payload).
    static std::vector<std::pair<int, std::vector<std::uint8_t>>> VendorOuts(
        const platform::meter::SimMeter& meter) {
        std::vector<std::pair<int, std::vector<std::uint8_t>>> out;
        for (const auto& e : meter.vendorRequests())
            if (e.kind == platform::meter::MeterEvent::Kind::VendorOut)
                out.emplace_back(e.setup.request, e.data);
        return out;
    }

    // Which of the run buttons are enabled, in the order Record, End, Replay, Pause, Stop, Fast,
    // Low, as a text of 1 and 0.
    std::string RunButtons(int slot) {
        std::string s;
        SensorProjFrm& f = Form(slot);
        for (QPushButton* b : {f.RecordAresBtn, f.EndAresBtn, f.ReplayAresBtn, f.PauseAresBtn,
                               f.StopAresBtn, f.FastAresBtn, f.LowAresBtn})
            s += b->isEnabled() ? '1' : '0';
        return s;
    }
};
