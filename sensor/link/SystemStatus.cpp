/*
 * Opens, identifies, keeps alive and closes the link to the meter, and keeps the shared flags
 * g_Connected, g_Measuring and g_VisaSession in step with the main window's lamps and status
 * panel. Connecting or disconnecting while a recording runs first asks the user and ends the
 * recording; a refusal leaves everything as it was. A link stays connected only after the meter
 * has answered the identity query with a model of the series.
 */
#include "sensor/link/SystemStatus.h"

#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"
#include "platform/visa/visa.h"
#include "sensor/link/CommunicateFunBox.h"
#include "sensor/link/LinkWindows.h"
#include "sensor/link/USB_FuncBox.h"
#include "sensor/model/CodeModule.h"

#include <exception>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

const QString kIdentityPrefix = QStringLiteral("TALVO Technologies,QT7");
// Up to three identity queries, each failed one followed by a 50 ms pause, so at most 150 ms of
// pauses before giving up.
constexpr int kIdentityTries = 3;
constexpr int kIdentityPauseMs = 50;

// Asks before a link change ends the recording; false when the user keeps both.
bool stopMeasuringFirst() {
    if (!g_Measuring) return true;
    if (MsgBox(LangText("Measuring is running, the action will stop measuring",
                        "测量正在进行，此操作将停止测量"),
               Buttons::OKCancel, Icon::None, LangText("Warning", "警告")) != Answer::OK)
        return false;
    EndRunningMeasurement();
    // Cleared here as well, so the link change that follows sees no recording.
    g_Measuring = false;
    return true;
}

void closeLink() {
    CloseVisaSession();
    g_Connected = false;
    ShowLinkState(false);
}

bool identify() {
    for (int attempt = 0; attempt < kIdentityTries; ++attempt) {
        const QString reply = QueryCommand(QStringLiteral("*IDN?"));
        if (const auto model = IdentifyInstrument(reply)) {
            g_InstrumentModel = *model;
            return true;
        }
        platform::time::SleepMs(kIdentityPauseMs);
    }
    return false;
}

}  // namespace

std::optional<std::int16_t> IdentifyInstrument(const QString& reply) {
    // The prefix, which holds the comma and the start of the model, is compared without regard to
    // case.
    if (reply.isEmpty() ||
        reply.left(kIdentityPrefix.size()).toUpper() != kIdentityPrefix.toUpper())
        return std::nullopt;
    // The six characters after the first comma, which is the prefix's own, are the model:
    // "…,qt7768,…" gives ModelQT7768 and "…,QT7700,…" gives ModelOther.
    const QString model = reply.mid(reply.indexOf(QLatin1Char(',')) + 1, 6).toUpper();
    if (model == QLatin1String("QT7758")) return ModelQT7758;
    if (model == QLatin1String("QT7768")) return ModelQT7768;
    return ModelOther;
}

void ConnectInstrument() {
    if (g_Connected) {
        if (!stopMeasuringFirst()) return;
        closeLink();
    }
    g_Connecting = true;
    bool identified = false;
    try {
        UsbOpenInstrument();
        // The link is marked connected and set up only when the open left g_Connecting set; an
        // exception anywhere in here counts as no identity.
        if (g_Connecting) {
            g_Connected = true;
            UsbSendCommand(QStringLiteral("IDNSET TALVO"));
            UsbSendCommand(QStringLiteral("CMDSET TALVO"));
            identified = identify();
        }
    } catch (const std::exception&) {
        identified = false;
    }
    LinkWindows* windows = InstalledLinkWindows();
    if (identified) {
        // The link check starts only when no recording runs.
        if (!g_Measuring) windows->StartLinkCheck();
        ShowLinkState(true);
        return;
    }
    // A meter that does not identify itself is not kept open.
    CloseVisaSession();
    g_Connected = false;
    windows->ShowLamps(false);
}

void DisconnectInstrument() {
    if (!g_Connected) return;
    if (!stopMeasuringFirst()) return;
    closeLink();
}

void MarkLinkLost() {
    if (!g_Connected) return;
    // Unlike DisconnectInstrument, nothing is asked and the recording is not ended.
    g_Connected = false;
    ShowLinkState(false);
    CloseVisaSession();
}

bool KeepLinkAlive() {
    if (g_Measuring || !g_Connected) return false;
    UsbSendCommand(QStringLiteral("IDNSET TALVO"));
    return true;
}

void CloseVisaSession() {
    // Resetting g_LateReplies lets the next session start with none counted.
    if (g_VisaSession != VI_NULL) viClose(g_VisaSession);
    g_VisaSession = VI_NULL;
    g_LateReplies = 0;
}

QString LinkStateText(bool connected) {
    return connected ? LangText("Connect", "已连接") : LangText("Unconnected", "未连接");
}

void ShowLinkState(bool connected) {
    LinkWindows* windows = InstalledLinkWindows();
    // Without installed windows there is nothing to show.
    if (!windows) return;
    windows->SetPanelText(2, LinkStateText(connected));
    windows->ShowLamps(connected);
}

void EndRunningMeasurement() {
    if (LinkWindows* windows = InstalledLinkWindows()) windows->EndRunningMeasurement();
}
