// The run part of the project window: Record and the acquisition tick, End, and the replay with its
// pause, stop and speed buttons. Every handler works on its own window's slot.

#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"
#include "platform/visa/visa.h"
#include "sensor/link/CommunicateFunBox.h"
#include "sensor/link/LinkWindows.h"
#include "sensor/link/Measurement.h"
#include "sensor/link/SystemStatus.h"
#include "sensor/link/TickTimer.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/StringFunction.h"
#include "sensor/plots/DispFunctionModule.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cmath>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

constexpr int kStopSensorRequest = 31;
constexpr ViInt16 kVendorOut = 0x40;
constexpr int kStopSensorPauseMs = 2000;
constexpr int kTimeBarLargeStep = 10;
constexpr int kVerticalBarLargeStep = 10;

void refuse(const char* english, const char* chinese) {
    MsgBox(LangText(english, chinese), Buttons::OK, Icon::Exclamation);
}

// Shows a plot's whole recorded range with its bar at the foot.
void setVerticalBar(QScrollBar* bar, WaveView& view, double max, double min) {
    view.VZoom = 1;
    bar->setRange(0, VerticalBarSteps * view.VZoom);
    bar->setSingleStep(1);
    bar->setPageStep(kVerticalBarLargeStep);
    bar->setValue(VerticalBarPosition(view.ValueBottom, min, max, bar->maximum()));
    view.ValueTop = view.ValueBottom + (max - min) / view.VZoom;
}

}  // namespace

void SensorProjFrm::setPauseImage(int image) {
    PauseImage = image;
    // Running, the button shows what it does next: pause; paused, go on.
    PauseAresBtn->setIcon(style()->standardIcon(image == PauseImageRunning ? QStyle::SP_MediaPause
                                                                           : QStyle::SP_MediaPlay));
}

void SensorProjFrm::setRunControls(RunState state) {
    const bool idle = state == RunState::Idle;
    const bool replay = state == RunState::Replaying || state == RunState::Paused;
    TxtSample->setEnabled(idle);
    exportCom->setEnabled(idle);
    RecordAresBtn->setEnabled(idle);
    EndAresBtn->setEnabled(state == RunState::Recording);
    ReplayAresBtn->setEnabled(idle);
    PauseAresBtn->setEnabled(replay);
    StopAresBtn->setEnabled(replay);
    FastAresBtn->setEnabled(state == RunState::Replaying);
    LowAresBtn->setEnabled(state == RunState::Replaying);
}

// --- Recording -------------------------------------------------------------------------------

void SensorProjFrm::RecordAresBtn_MouseClick() {
    const int slot = Slot();
    SensorProj& proj = g_SensorProj[slot];
    // Another window's Record can still be clicked while one records; two recordings would share
    // the one meter and the one measurement flag.
    if (g_Measuring) return refuse("Measuring is running! ", "测量正在进行! ");
    if (!g_Connected) return refuse("Please connect to the instrument! ", "请先连接仪器! ");
    // The meter converts a standard sensor itself: it needs no table of the program's applied, and
    // has no curve to show.
    if (proj.StdSensor) {
        if (g_InstrumentModel != ModelQT7768)
            return refuse("You must send the task to QT7768! ", "必须将此任务发送到QT7768! ");
        g_ProjInfo[slot].CurveApplied = true;
    }
    if (proj.TypeCode == SensorDiode && g_InstrumentModel != ModelQT7758)
        return refuse("You must send current task to QT7758! ", "必须将当前任务发送到QT7758! ");
    if (!g_ProjInfo[slot].CurveApplied)
        return refuse("You must generate reference curve first! ", "请先生成参考曲线! ");
    if (g_MeasView[slot].Count > 0 &&
        MsgBox(LangText("Data exists, whether coverage? ", "数据已存在，是否覆盖? "),
               Buttons::YesNo, Icon::None) != Answer::Yes)
        return;

    setRunControls(RunState::Recording);
    g_OverloadAccepted = false;
    if (g_MissedReadings > 0) InstalledLinkWindows()->SetPanelText(1, QString());
    g_MissedReadings = 0;
    ZoomInVAresBtn->setEnabled(false);
    ZoomOutVAresBtn->setEnabled(false);
    HScroll1->setEnabled(false);
    FlatScrollBar1->setVisible(false);
    FlatScrollBar2->setVisible(false);
    Recordpic->setVisible(false);

    // The recording is timed by the period set when it starts, and keeps it.
    for (WaveView* view : {&g_MeasView[slot], &g_ValueView[slot]}) {
        view->PointsPerScreen = DefaultPointsPerScreen;
        view->Position = -1;
        view->Count = 0;
        view->Period = Timer1->Interval() / 1000.0;
    }
    const MeasurementCommands commands = MeasurementCommandsFor(proj.TypeCode);
    g_FuncCmd = commands.FuncCmd;
    g_MeasQuery = commands.MeasQuery;

    // Set first, so that a failing write ends this measurement through the transport.
    g_Measuring = true;
    SendCommand(g_FuncCmd);

    if (g_InstrumentSensorMode) {
        MsgBox(LangText("Stop instrument measurement and start software measurement! ",
                        "停止仪器测量，开始软件测量! "),
               Buttons::OK, Icon::Information);
        platform::time::SleepMs(kStopSensorPauseMs);
        const ViByte none = 0;
        g_LastApiResult =
            viUsbControlOut(g_VisaSession, kVendorOut, kStopSensorRequest, 0, 0, 0, &none);
        // Until the meter has taken the stop, it may still be converting by itself.
        if (g_LastApiResult >= 0) g_InstrumentSensorMode = false;
        if (g_LastApiResult < 0) {
            MsgBox(QStringLiteral("Unable to connect to USB device! "), Buttons::OK,
                   Icon::Exclamation, QStringLiteral("USB Send Message"));
            if (g_Measuring) EndAresBtn_MouseClick();
            MarkLinkLost();
            return;
        }
    }
    if (g_Measuring) Timer1->SetEnabled(true);
}

void SensorProjFrm::Timer1_Timer() {
    TickGuard tick(*Timer1);
    if (!tick) return;
    const int slot = Slot();
    bool readOk = false;
    const QString reply = QueryCommand(g_MeasQuery, &readOk);
    if (!g_Measuring) return;
    // A reply that brings no number is no reading: storing it as 0 would put a value the meter
    // never measured into both plots and the export. The tick still takes its place in time, so
    // the samples after it keep theirs.
    const std::optional<double> number = readOk ? ReplyNumber(reply) : std::nullopt;
    if (!number) noteMissedReading();
    const ScaledReading scaled =
        number ? ScaleReading(*number, static_cast<double>(g_SensorProj[slot].InScale))
               : ScaledReading{MissedReadingValue, false};
    const bool valid = scaled.Valid;
    if (valid) {
        g_OverloadAccepted = false;
    } else if (number && !g_OverloadAccepted) {
        if (MsgBox(
                LangText("The Data is over load.Do you want to continue? ", "数据过载，是否继续? "),
                Buttons::OKCancel, Icon::None) != Answer::OK) {
            EndAresBtn_MouseClick();
            return;
        }
        if (!g_Measuring) return;
        g_OverloadAccepted = true;
    }

    WaveView& meas = g_MeasView[slot];
    WaveView& value = g_ValueView[slot];
    if (meas.Count >= MaxRecordSamples) {
        exportCom_MouseClick();
        EndAresBtn_MouseClick();
        return;
    }
    const double reading = scaled.Value;
    AppendRecordedSample(meas, reading);
    UpdateExtent(meas, g_MeasMax[slot], g_MeasMin[slot], reading, valid);
    DrawWaveMeas(slot);

    // The meter converts a standard sensor on the QT7768 itself: its value is the reading, shown
    // as it comes.
    const bool meterConverts = g_InstrumentModel == ModelQT7768 && g_SensorProj[slot].StdSensor;
    const double sensorValue = !valid || meterConverts ? reading : SEN_Meas_Z(reading);
    AppendRecordedSample(value, sensorValue);
    UpdateExtent(value, g_ValueMax[slot], g_ValueMin[slot], sensorValue, valid);
    DrawWaveValue(slot);
}

void SensorProjFrm::noteMissedReading() {
    ++g_MissedReadings;
    InstalledLinkWindows()->ShowStatusText([] {
        return LangText("Readings not received: %1", "未收到的读数：%1").arg(g_MissedReadings);
    });
}

// --- The sample period -------------------------------------------------------------------------

void SensorProjFrm::TxtSample_KeyPress(int& keyAscii) {
    keyAscii = FilterSampleKey(keyAscii, static_cast<int>(TxtSample->text().size()));
}

// The box's validator keeps pasted text to what can be typed; the user's clipboard stays theirs.
void SensorProjFrm::TxtSample_MouseDown(Qt::MouseButton) {}

void SensorProjFrm::TxtSample_LostFocus() {
    const SamplePeriodEntry entry = ParseSamplePeriod(TxtSample->text());
    if (!entry.Readable) {
        TxtSample->setFocus();
        TxtSample->setText(FormatPattern(1, "0.0"));
        MsgBox(LangText("The Minimum sampling cycle is 1 second! ", "请重新输入采样周期! "),
               Buttons::OK, Icon::Information);
        return;
    }
    switch (entry.Note) {
        case SamplePeriodEntry::Minimum:
            MsgBox(LangText("The Minimum sampling cycle is 1 second! ", "最小采样周期为1秒! "),
                   Buttons::OK, Icon::Information);
            break;
        case SamplePeriodEntry::Maximum:
            MsgBox(LangText("The maximum sampling cycle is 1 minute! ", "最大采样周期为1分钟! "),
                   Buttons::OK, Icon::Information);
            break;
        case SamplePeriodEntry::Precision:
            MsgBox(LangText("The sampling precision is 0.1 second! ", "采样精度为0.1秒! "),
                   Buttons::OK, Icon::Information);
            break;
        case SamplePeriodEntry::None:
            break;
    }
    const int slot = Slot();
    const double period = entry.Ms / 1000.0;
    TxtSample->setText(FormatPattern(period, "0.0"));
    Timer1->SetInterval(entry.Ms);
    // A recording's samples were taken at its own period: the new one is for the next recording,
    // and only an empty plot shows its time span at once.
    for (WaveView* view : {&g_ValueView[slot], &g_MeasView[slot]}) {
        if (view->Count > 0) continue;
        view->Period = period;
        view->ViewEnd = view->ViewStart + (view->PointsPerScreen - 1) * view->Period;
    }
    DrawWaveValue(slot);
    DrawWaveMeas(slot);
}

// --- End ---------------------------------------------------------------------------------------

void SensorProjFrm::EndAresBtn_MouseClick() {
    const int slot = Slot();
    g_Measuring = false;
    Timer1->SetEnabled(false);
    setRunControls(RunState::Idle);

    WaveView& meas = g_MeasView[slot];
    WaveView& value = g_ValueView[slot];
    if (meas.ValueBottom != meas.ValueTop && value.ValueBottom != value.ValueTop) {
        ZoomInVAresBtn->setEnabled(true);
        ZoomOutVAresBtn->setEnabled(true);
        FlatScrollBar1->setVisible(true);
        FlatScrollBar2->setVisible(true);
        setVerticalBar(FlatScrollBar1, value, g_ValueMax[slot], g_ValueMin[slot]);
        setVerticalBar(FlatScrollBar2, meas, g_MeasMax[slot], g_MeasMin[slot]);
    }

    const bool browsable = meas.Count > 0 && meas.ValueBottom < meas.ValueTop;
    if (browsable) {
        Recordpic->setVisible(true);
        HScroll1->setEnabled(true);
        {
            // A shorter range clamps the old position, and the change handling would move the
            // visible window there; the position below sets it.
            const QSignalBlocker quiet(HScroll1);
            HScroll1->setRange(0, TimeBarMaximum(meas.Count));
        }
        HScroll1->setSingleStep(1);
        HScroll1->setPageStep(kTimeBarLargeStep);
        HScroll1->setValue(TimeBarPosition(meas.Count, meas.FirstVisible));
    } else {
        HScroll1->setEnabled(false);
    }
    if (g_Connected) InstalledLinkWindows()->StartLinkCheck();
    if (browsable) g_OverloadAccepted = false;
}

// --- Replay ------------------------------------------------------------------------------------

void SensorProjFrm::setTimeBarPosition() {
    const WaveView& meas = g_MeasView[Slot()];
    HScroll1->setValue(TimeBarPosition(meas.Count, meas.FirstVisible));
}

void SensorProjFrm::ReplayAresBtn_MouseClick() {
    const int slot = Slot();
    WaveView& meas = g_MeasView[slot];
    WaveView& value = g_ValueView[slot];
    if (value.Count == 0) return refuse("No data exist! ", "没有数据! ");
    if (!RecordAresBtn->isEnabled() || meas.Count == 0) return;

    setRunControls(RunState::Replaying);
    Recordpic->setVisible(false);
    HScroll1->setEnabled(false);
    meas.Position = 0;
    value.Position = 0;
    // Replayed at the pace it was recorded at, whatever the period box says now.
    Timer2->SetInterval(
        std::clamp(static_cast<int>(std::lround(meas.Period * 1000)), MinReplayMs, MaxReplayMs));
    Timer2->SetEnabled(true);
    setPauseImage(PauseImageRunning);
}

void SensorProjFrm::Timer2_Timer() {
    TickGuard tick(*Timer2);
    if (!tick) return;
    const int slot = Slot();
    WaveView& meas = g_MeasView[slot];
    WaveView& value = g_ValueView[slot];
    ApplyWindowRule(meas);
    DrawWaveMeas(slot);
    ApplyWindowRule(value);
    DrawWaveValue(slot);
    if (meas.Position + 1 >= meas.Count) {
        exportCom_MouseClick();
        StopAresBtn_MouseClick();
        return;
    }
    ++meas.Position;
    ++value.Position;
}

void SensorProjFrm::PauseAresBtn_MouseClick() {
    const bool paused = Timer2->Enabled();
    Timer2->SetEnabled(!paused);
    setRunControls(paused ? RunState::Paused : RunState::Replaying);
    Recordpic->setVisible(paused);
    HScroll1->setEnabled(paused);
    setTimeBarPosition();
    setPauseImage(paused ? PauseImagePaused : PauseImageRunning);
}

void SensorProjFrm::StopAresBtn_MouseClick() {
    Timer2->SetEnabled(false);
    setRunControls(RunState::Idle);
    Recordpic->setVisible(true);
    HScroll1->setEnabled(true);
    setTimeBarPosition();
}

void SensorProjFrm::FastAresBtn_MouseClick() {
    Timer2->SetEnabled(false);
    bool atLimit = false;
    const int ms = FasterReplayInterval(Timer2->Interval(), atLimit);
    if (atLimit) FastAresBtn->setEnabled(false);
    LowAresBtn->setEnabled(true);
    Timer2->SetInterval(ms);
    Timer2->SetEnabled(true);
}

void SensorProjFrm::LowAresBtn_MouseClick() {
    Timer2->SetEnabled(false);
    bool atLimit = false;
    const int ms = SlowerReplayInterval(Timer2->Interval(), atLimit);
    if (atLimit) LowAresBtn->setEnabled(false);
    FastAresBtn->setEnabled(true);
    Timer2->SetInterval(ms);
    Timer2->SetEnabled(true);
}
