// Tallowprobe's recording over any meter replies: each reply is read as a number or as no reading,
// the tick stores it in both plots or skips it, and the recording's counts, window and extremes
// stay sound whatever arrives. The meter may also time out or fail.
//
// Input: records of an outcome byte, a length byte and that many reply bytes.

#include "platform/meter/SensorSide.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "sensor/app/MainFrm.h"
#include "sensor/link/TickTimer.h"
#include "sensor/model/CodeModule.h"
#include "sensor/windows/SensorProjFrm.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/sensor/support/RefRows.h"

#include <cmath>
#include <deque>
#include <optional>
#include <string>

namespace {

struct Bench {
    std::unique_ptr<MainFrm> main;
    std::shared_ptr<platform::meter::SimMeter> meter;
    std::shared_ptr<platform::meter::SimSensorSide> sensor;
    int slot = 0;
    std::deque<std::optional<std::string>> replies;
};

// Tallowprobe connected to a QT7758, with a project whose model turns x into 50 x.
Bench& TheBench() {
    static Bench* bench = [] {
        auto* b = new Bench;
        ResetSensorModel();
        ResetLinkState();
        b->main = std::make_unique<MainFrm>();
        b->meter = platform::meter::MakeSimMeter("qt7758", 1);
        b->sensor = platform::meter::InstallSensorSide(*b->meter);
        platform::visa::InstallBackend(std::make_unique<platform::meter::SimBackend>(
            std::vector<std::shared_ptr<platform::meter::SimMeter>>{b->meter}));
        b->main->mnuToolsConnect_Click();
        FUZZ_CHECK(g_Connected);
        SensorPropertyInput in;
        in.Txtname = QStringLiteral("Probe_01");
        in.Combtype = QStringLiteral("DCV");
        in.CombInunit = QStringLiteral("V");
        in.Comboa = QStringLiteral("Pt385");
        in.TextR0 = QStringLiteral("100");
        in.CombOutunit = QStringLiteral("kg");
        FUZZ_CHECK(NewSensorProject(in));
        b->slot = g_CurProject;
        SetRows(b->slot, {{0, 0, true}, {2, 100}});
        b->main->mnuPopEditDataApply_Click();
        FUZZ_CHECK(g_ProjInfo[b->slot].CurveApplied);
        return b;
    }();
    return *bench;
}

void CheckRecording(const WaveView& view, double max, double min) {
    FUZZ_CHECK(view.Count >= 0 && view.Count <= MaxRecordSamples);
    FUZZ_CHECK(static_cast<std::size_t>(view.Count) <= view.Samples.size());
    if (view.Count == 0) return;
    FUZZ_CHECK(std::isfinite(view.Samples[view.Count - 1].Value));
    // The window is a screen wide and shows the newest sample.
    FUZZ_CHECK(view.FirstVisible >= 0);
    FUZZ_CHECK(view.LastVisible - view.FirstVisible + 1 == view.PointsPerScreen);
    FUZZ_CHECK(view.Position == view.Count - 1);
    FUZZ_CHECK(view.FirstVisible <= view.Position && view.Position <= view.LastVisible);
    FUZZ_CHECK(!(max < min));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Init();
    Bench& b = TheBench();
    fuzz::Reset();
    platform::ui::ScriptedUi& ui = fuzz::Ui();
    ui.allowBox(QStringLiteral("Data exists"), platform::ui::Answer::Yes);
    // Go on after an overload for odd inputs, stop the recording there for even ones.
    if (size % 2) ui.allowBox(QStringLiteral("over load"), platform::ui::Answer::OK);

    SensorProjFrm& form = *g_ProjectForms[b.slot];
    if (g_Measuring) form.EndAresBtn_MouseClick();
    // A link the last input failed was dropped: connect again, as the user would.
    for (int attempt = 0; attempt < 3 && !g_Connected; ++attempt)
        b.main->mnuToolsConnect_Click();
    FUZZ_CHECK(g_Connected);
    b.meter->onCommandPrefix(":MEAS", [&b](const std::string&) -> std::optional<std::string> {
        if (b.replies.empty()) return std::string("+1.000000E+00");
        auto reply = b.replies.front();
        b.replies.pop_front();
        return reply;
    });
    form.RecordAresBtn_MouseClick();
    FUZZ_CHECK(g_Measuring);

    std::size_t at = 0;
    while (at + 2 <= size && g_Measuring) {
        const std::uint8_t outcome = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::string reply(reinterpret_cast<const char*>(data + at + 2), length);
        at += 2 + length;
        b.replies.clear();
        switch (outcome % 8) {
            case 0:
                b.meter->failNextOperations(1, VI_ERROR_TMO);
                break;
            case 1:
                b.meter->failNextOperations(1, VI_ERROR_IO);
                break;
            case 2:
                b.replies.push_back(std::nullopt);
                break;
            default:
                b.replies.push_back(reply);
                break;
        }
        const int before = g_MeasView[b.slot].Count;
        platform::time::virtualClock().advance(form.Timer1->Interval());
        form.Timer1_Timer();
        if (!g_Measuring || !g_Connected) break;
        const WaveView& meas = g_MeasView[b.slot];
        const WaveView& value = g_ValueView[b.slot];
        FUZZ_CHECK(meas.Count == before || meas.Count == before + 1);
        FUZZ_CHECK(value.Count == meas.Count);
        CheckRecording(meas, g_MeasMax[b.slot], g_MeasMin[b.slot]);
        CheckRecording(value, g_ValueMax[b.slot], g_ValueMin[b.slot]);
    }
    if (g_Measuring) form.EndAresBtn_MouseClick();
    return 0;
}
