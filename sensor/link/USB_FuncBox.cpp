#include "sensor/link/USB_FuncBox.h"

#include "platform/ui/DeviceChoiceFrm.h"
#include "platform/ui/Ui.h"
#include "platform/visa/visa.h"
#include "sensor/link/LinkWindows.h"
#include "sensor/link/SystemStatus.h"
#include "sensor/model/CodeModule.h"

#include <QComboBox>

#include <array>
#include <cstring>

using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

constexpr ViUInt32 kReplySize = 256;

bool openChosen(DeviceChoiceFrm* chooser) {
    const int listed = chooser->CbDeviceList->count();
    if (listed == 1) {
        chooser->CbDeviceList->setCurrentIndex(0);
        g_VisaResource = chooser->CbDeviceList->currentText();
    } else {
        // Closing the chooser without OK is no choice: nothing is opened.
        if (platform::ui::RunModal(*chooser) != QDialog::Accepted || chooser->Choice().isEmpty())
            return false;
        g_VisaResourceList[0] = chooser->Choice();
        g_VisaResource = g_VisaResourceList[0].trimmed();
    }
    g_LateReplies = 0;
    // Whether the device answers is for the identity query to find out.
    if (viOpen(g_VisaRM, g_VisaResource.toLatin1().constData(), 0, 0, &g_VisaSession) ==
        VI_ERROR_NPERMISSION) {
        MsgBox(LangText(
                   "The meter was found, but this user may not open its USB device. Install "
                   "the udev rule that comes with the software (see the README, \"Reaching a "
                   "meter\") or ask an administrator for access, then plug the meter in "
                   "again.",
                   "已找到仪表，但当前用户无权打开它的 USB 设备。请安装随软件提供的 udev "
                   "规则（见 README 的“Reaching a meter”一节）或请管理员授权，然后重新插拔仪表。"),
               Buttons::OK, Icon::Exclamation, LangText("USB Init", "USB初始化"));
        return false;
    }
    return true;
}

// A clear empties the meter's queue of replies: none can come late after it. One that fails
// leaves them where they are.
void clearSession() {
    if (viClear(g_VisaSession) >= 0) g_LateReplies = 0;
}

bool readInto(std::array<ViChar, kReplySize>& buffer) {
    return viVScanf(g_VisaSession, "%t", buffer.data(), kReplySize) >= 0;
}

}  // namespace

void UsbOpenInstrument() {
    // A manager left from an earlier connect goes first; its sessions are closed by now.
    if (g_VisaRM != VI_NULL) viClose(g_VisaRM);
    g_VisaRM = VI_NULL;
    viOpenDefaultRM(&g_VisaRM);

    // Names are kept whole, however long.
    std::array<ViChar, VI_FIND_BUFLEN> name{};
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    viFindRsrc(g_VisaRM, "USB?*INSTR", &list, &count, name.data());
    g_VisaResourceList[0] = QString::fromLatin1(name.data(), strnlen(name.data(), name.size()));

    DeviceChoiceFrm* chooser = &InstalledLinkWindows()->DeviceChooser();
    chooser->CbDeviceList->clear();
    for (ViUInt32 i = 1; i <= count; ++i) {
        if (g_VisaResourceList[0].contains(QLatin1String("QT"))) {
            g_VisaResource = g_VisaResourceList[0];
            chooser->CbDeviceList->addItem(g_VisaResource);
        }
        if (i < count) {
            name.fill(0);
            viFindNext(list, name.data());
            g_VisaResourceList[0] =
                QString::fromLatin1(name.data(), strnlen(name.data(), name.size()));
        }
    }
    if (list != VI_NULL) viClose(list);

    g_Connecting = true;
    if (chooser->CbDeviceList->count() == 0) {
        MsgBox(LangText("Unable to connect to USB device！ ", "无法连接USB设备！ "), Buttons::OK,
               Icon::Exclamation, LangText("USB Init", "USB初始化"));
        g_Connecting = false;
        return;
    }
    if (!openChosen(chooser)) g_Connecting = false;
}

bool UsbSendCommand(const QString& command) {
    if (!g_Connected) return false;
    const QByteArray line = (command + QLatin1Char('\n')).toLatin1();
    ViStatus status = viVPrintf(g_VisaSession, line.constData());
    if (status == VI_ERROR_TMO) {
        // A meter that is slow to take a line is still there. The clear drops whatever part of
        // the line it took, so the line goes again whole.
        clearSession();
        status = viVPrintf(g_VisaSession, line.constData());
    }
    if (status >= 0) return true;
    if (status == VI_ERROR_TMO) return false;
    if (g_Measuring) {
        MsgBox(LangText("Unable to connect to USB device, Measurement has been stopped! ",
                        "无法连接USB设备，测量已停止! "),
               Buttons::OK, Icon::Exclamation);
        EndRunningMeasurement();
        g_Measuring = false;
    } else {
        MsgBox(LangText("Unable to connect to USB device! ", "无法连接USB设备! "), Buttons::OK,
               Icon::Exclamation, LangText("USB Send Message", "USB发送消息"));
    }
    MarkLinkLost();
    return false;
}

QString UsbReadReply(bool* readOk) {
    std::array<ViChar, kReplySize> buffer{};
    // Late replies stand before this query's own in the meter's queue: each is read and dropped.
    while (g_LateReplies > 0 && readInto(buffer)) {
        --g_LateReplies;
        buffer.fill(0);
    }
    const bool read = g_LateReplies == 0 && readInto(buffer);
    if (readOk) *readOk = read;
    if (!read) {
        // This reply may still come, and would then answer the next query instead of its own,
        // unless the clear takes it away.
        ++g_LateReplies;
        clearSession();
        return {};
    }
    return QString::fromLatin1(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

QString UsbQuery(const QString& command, bool* readOk) {
    if (g_Connected && !UsbSendCommand(command)) {
        if (readOk) *readOk = false;
        return {};
    }
    return UsbReadReply(readOk);
}
