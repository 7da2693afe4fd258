/*
 * Talks to the meter over VISA: it finds and opens the meter's USB session, sends vendor control
 * requests and text queries on it, and reads the model and range set from the type reply.
 * ForEachListableMeter drives discovery and probes each matching resource with a type query on a
 * short-lived session of its own. OpenUsbInstrument keeps its result in InstrumentSession and
 * VisaResourceManager. ListedInstruments and IsUsbInstrumentPresent open and close a manager of
 * their own. Vendor requests leave their status in LastVisaStatus for Delivered and
 * ConnectionLost. Each request on the meter session also bumps a counter, so a caller can tell
 * whether anything reached the meter in between.
 */
#include "logger/core/USBFunc.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/LittleEndian.h"
#include "logger/core/MainWindowServices.h"
#include "platform/ui/DeviceChoiceFrm.h"
#include "platform/ui/Ui.h"
#include "platform/visa/visa.h"

#include <QComboBox>

#include <array>
#include <cstring>
#include <exception>
#include <functional>

namespace {

// Standard USB request types of a vendor request to the device, host to device and device to host.
constexpr ViInt16 VendorOutType = 0x40;
constexpr ViInt16 VendorInType = static_cast<ViInt16>(0xC0);
constexpr char TypeQuery[] = ":system:type?";

// The VISA library is missing: the one run-time failure discovery reports as such.
struct DriverMissing : std::exception {};

void ShowDriverError() {
    platform::ui::MsgBox(
        LanguageText(QStringLiteral("驱动程序错误！"), QStringLiteral("Driver error!")),
        platform::ui::Buttons::OK, platform::ui::Icon::Critical,
        LanguageText(QStringLiteral("错误"), QStringLiteral("Error")));
}

ViStatus WriteLineOn(ViSession session, const QString& command) {
    const QByteArray line = (command + QLatin1Char('\n')).toLatin1();
    return viVPrintf(session, line.constData());
}

// Resets the handle to VI_NULL, so a second call does nothing.
void CloseSession(std::uint32_t& session) {
    if (session != VI_NULL) viClose(session);
    session = VI_NULL;
}

// The type reply of one meter, through a session of its own that is closed again.
QString ProbeType(ViSession manager, const QString& name, ViStatus& status) {
    // On a failed open the reply is cleared and empty, so TypeReplyListed lets the resource
    // through. The NPERMISSION check in the caller then decides.
    ViSession probe = VI_NULL;
    status = viOpen(manager, name.toLatin1().constData(), 0, InstrumentOpenTimeoutMs, &probe);
    if (ViFailed(status)) {
        LastQueryReply.clear();
        return {};
    }
    VisaQueryOn(probe, QString::fromLatin1(TypeQuery));
    // The close status replaces the open status, so only a failed open reaches the caller as that
    // failure.
    status = viClose(probe);
    return LastQueryReply;
}

// Visits, in search order, every found resource that is a QT7700-series meter this user may open
// and whose type reply does not hide it, until visit returns false. Each VISA status goes to
// status.
void ForEachListableMeter(ViSession manager, const std::function<bool(const QString&)>& visit,
                          const std::function<void(ViStatus)>& status) {
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    ViChar name[VI_FIND_BUFLEN] = {};
    // viFindRsrc already returns the first name; viFindNext is called only between names, never
    // after the last.
    status(viFindRsrc(manager, InstrumentResourcePattern, &list, &count, name));
    for (ViUInt32 i = 0; i < count; ++i) {
        const QString resource =
            QString::fromLatin1(name, static_cast<int>(strnlen(name, VI_FIND_BUFLEN)));
        if (resource.contains(QLatin1String(InstrumentNameMark), Qt::CaseSensitive)) {
            ViStatus probeStatus = VI_SUCCESS;
            const QString type = ProbeType(manager, resource, probeStatus);
            status(probeStatus);
            // One this user may not open cannot be connected: the status tells the caller why.
            const bool usable = probeStatus != VI_ERROR_NPERMISSION && TypeReplyListed(type);
            if (usable && !visit(resource)) break;
        }
        if (i + 1 < count) status(viFindNext(list, name));
    }
    if (list != VI_NULL) viClose(list);
}

// Counts requests on the meter session only; probes through VisaQueryOn on other sessions are not
// counted.
std::uint64_t instrumentRequests = 0;

QStringList& LastListed() {
    static QStringList names;
    return names;
}

// The chooser's pick, or an empty name when it was closed without one.
QString ChooseDevice(const QStringList& names) {
    DeviceChoiceFrm chooser(MainWidget());
    chooser.SetCaptions(LanguageIndex == 0);
    chooser.CbDeviceList->addItems(names);
    if (platform::ui::RunModal(chooser) != QDialog::Accepted) return {};
    return chooser.Choice();
}

}  // namespace

// The status is kept in LastVisaStatus for Delivered and ConnectionLost, and is also returned.
std::int32_t VendorOut(VendorRequest request, std::uint16_t index,
                       std::span<const std::uint8_t> data) {
    ++instrumentRequests;
    LastVisaStatus =
        viUsbControlOut(InstrumentSession, VendorOutType, static_cast<ViInt16>(request), 0, index,
                        static_cast<ViUInt16>(data.size()), data.data());
    return LastVisaStatus;
}

std::int32_t VendorIn(VendorRequest request, std::uint16_t index, std::span<std::uint8_t> buffer,
                      std::uint16_t* received) {
    ++instrumentRequests;
    ViUInt16 got = 0;
    LastVisaStatus =
        viUsbControlIn(InstrumentSession, VendorInType, static_cast<ViInt16>(request), 0, index,
                       static_cast<ViUInt16>(buffer.size()), buffer.data(), &got);
    if (received) *received = got;
    return LastVisaStatus;
}

// A failed transfer counts as no bytes, whatever received was set to, so callers decode nothing
// from its buffer.
std::size_t Delivered(std::uint16_t received) {
    return LastVisaStatus < 0 ? 0 : received;
}

std::uint64_t InstrumentRequestCount() {
    return instrumentRequests;
}

std::int32_t VisaWriteLine(const QString& command) {
    ++instrumentRequests;
    return WriteLineOn(InstrumentSession, command);
}

void VisaQuery(const QString& command) {
    ++instrumentRequests;
    VisaQueryOn(InstrumentSession, command);
}

void VisaQueryOn(std::uint32_t session, const QString& command) {
    // Cleared first, so a failed or empty read leaves an empty reply rather than the one before.
    LastQueryReply.clear();
    WriteLineOn(session, command);
    std::array<ViChar, QueryReplyBufferSize> buffer{};
    viVScanf(session, "%t", buffer.data(), static_cast<ViUInt32>(buffer.size()));
    const auto* end = static_cast<const ViChar*>(std::memchr(buffer.data(), 0, buffer.size()));
    // No terminator in the whole buffer, or an empty reply, leaves the reply empty.
    if (!end || end == buffer.data()) return;
    // The last character is the line feed that ends every reply.
    LastQueryReply = QString::fromLatin1(buffer.data(), static_cast<int>(end - buffer.data()) - 1);
}

std::int32_t OpenUsbInstrument() {
    try {
        // Reset before discovery, so a type reply whose sixth character is none of 1, 2 or 4
        // leaves 3.
        DeviceModel = 3;
        CloseSession(InstrumentSession);
        CloseSession(VisaResourceManager);
        ViSession manager = VI_NULL;
        LastVisaStatus = viOpenDefaultRM(&manager);
        // Only this status counts as a missing library; it is thrown and ends in the driver error
        // box and -1.
        if (LastVisaStatus == VI_ERROR_LIBRARY_NFOUND) throw DriverMissing();
        VisaResourceManager = manager;

        QStringList listed;
        bool denied = false;
        ForEachListableMeter(
            manager,
            [&](const QString& name) {
                listed.append(name);
                return true;
            },
            [&denied](ViStatus status) {
                LastVisaStatus = status;
                denied = denied || status == VI_ERROR_NPERMISSION;
            });

        LastListed() = listed;
        // Marks permission as the cause only when nothing could be listed and some resource
        // refused the user, so UsbConnectRetryText names it. Otherwise -1 stands until an open
        // replaces it, and with no meter the function returns 0.
        LastVisaStatus = listed.isEmpty() && denied ? VI_ERROR_NPERMISSION : -1;
        const auto n = static_cast<std::int32_t>(listed.size());
        if (n == 1) InstrumentResourceName = listed.front();
        if (n > 1) {
            // A chooser closed without a pick gives an empty name, which skips the open and
            // returns 0.
            ChosenResourceName = ChooseDevice(listed);
            InstrumentResourceName = ChosenResourceName;
        }
        if (n >= 1 && !InstrumentResourceName.isEmpty()) {
            ViSession session = VI_NULL;
            LastVisaStatus = viOpen(manager, InstrumentResourceName.toLatin1().constData(), 0,
                                    InstrumentOpenTimeoutMs, &session);
            InstrumentSession = ViFailed(LastVisaStatus) ? VI_NULL : session;
            // A scan read under way selected its buffer in the session before: it is begun
            // again, as the results it did not deliver stay in the meter.
            ScanRead = {};
        }
        // A failed open, like no meter at all, returns 0 and leaves InstrumentSession at VI_NULL.
        if (LastVisaStatus < 0) return 0;

        VisaQuery(QString::fromLatin1(TypeQuery));
        SetDeviceModelFromType(LastQueryReply);
        // Returns how many meters were listed, not which one was opened.
        return n;
    } catch (const std::exception&) {
        ShowDriverError();
        return -1;
    }
}

QString UsbConnectRetryText() {
    if (LastVisaStatus == VI_ERROR_NPERMISSION)
        return LanguageText(
            QStringLiteral(
                "已找到仪表，但当前用户无权打开它的 USB 设备。请安装随软件提供的 udev "
                "规则（见 README 的“Reaching a meter”一节）或请管理员授权，然后重新插拔仪表。"
                "是否重试？"),
            QStringLiteral("A meter was found, but this user may not open its USB device. Install "
                           "the udev rule that comes with the software (see the README, \"Reaching "
                           "a meter\") or ask an administrator for access, then plug the meter in "
                           "again. Retry?"));
    return LanguageText(QStringLiteral("USB无法连接，是否重试？"),
                        QStringLiteral("USB can not connect，retry? "));
}

QStringList ListedInstruments() {
    QStringList names;
    ViSession manager = VI_NULL;
    if (ViFailed(viOpenDefaultRM(&manager))) return names;
    ForEachListableMeter(
        manager,
        [&](const QString& name) {
            names.append(name);
            return true;
        },
        [](ViStatus) {});
    viClose(manager);
    return names;
}

QStringList LastListedInstruments() {
    return LastListed();
}

// An empty resourceName matches any listable meter. The search stops at the first match. A failed
// resource manager counts as absent.
std::int32_t IsUsbInstrumentPresent(const QString& resourceName) {
    ViSession manager = VI_NULL;
    if (ViFailed(viOpenDefaultRM(&manager))) return 0;
    bool present = false;
    ForEachListableMeter(
        manager,
        [&](const QString& name) {
            present = resourceName.isEmpty() || name == resourceName;
            return !present;
        },
        [](ViStatus) {});
    viClose(manager);
    return present ? 1 : 0;
}

// The two option queries also count as requests. LastQueryReply ends holding the LAN option's
// reply, not the type.
void ReadInstrumentTypeAndOptions() {
    VisaQuery(QString::fromLatin1(TypeQuery));
    InstrumentTypeText = LastQueryReply;
    SetRangeSetFromType(InstrumentTypeText);
    // The scanner card and the LAN option answer "Installed" or "NONE"; the program keeps neither.
    VisaQuery(QStringLiteral(":system:scanserial?"));
    VisaQuery(QStringLiteral(":system:lanserial?"));
}

void SetDeviceModelFromType(const QString& typeReply) {
    // Reads the sixth character: with a reply of six characters ending in '2', DeviceModel becomes
    // 2. Shorter replies change nothing.
    if (typeReply.size() < 6) return;
    switch (typeReply[5].unicode()) {
        case '1':
            DeviceModel = 1;
            break;
        case '2':
            DeviceModel = 2;
            break;
        case '4':
            DeviceModel = 3;
            break;
        default:
            break;
    }
}

void SetRangeSetFromType(const QString& typeReply) {
    // Only replies of 6 or 7 characters are read; a fifth character other than '6' or '5' keeps
    // the range set.
    if (typeReply.size() != 6 && typeReply.size() != 7) return;
    if (typeReply[4] == QLatin1Char('6')) RangeSet = 0;
    if (typeReply[4] == QLatin1Char('5')) RangeSet = 1;
}

bool TypeReplyListed(const QString& typeReply) {
    // Replies shorter than six characters, including an empty one from a failed probe, are listed.
    return typeReply.size() < 6 || typeReply[5] != QLatin1Char('8');
}

void CloseInstrumentSession() {
    CloseSession(InstrumentSession);
}

// Reflects only the last vendor request or discovery step that set LastVisaStatus.
bool ConnectionLost() {
    return LastVisaStatus == VI_ERROR_CONN_LOST;
}

void SetInstrumentClock() {
    DateToTimeRecord(CurrentDateValue());
    // Byte 7 stays zero from the initialisation.
    std::array<std::uint8_t, 8> record{};
    le::PutI16(record, 0, InstrumentTime.Year);
    le::PutU8(record, 2, InstrumentTime.Month);
    le::PutU8(record, 3, InstrumentTime.Day);
    le::PutU8(record, 4, InstrumentTime.Hour);
    le::PutU8(record, 5, InstrumentTime.Minute);
    le::PutU8(record, 6, InstrumentTime.Second);
    VendorOut(VendorRequest::SetClock, 0, record);
}

void ReadVendorInfoBlock() {
    // The block is read into a local area and not kept; the request still counts in
    // InstrumentRequestCount and sets LastVisaStatus.
    std::array<std::uint8_t, InfoBlockSize> area{};
    VendorIn(VendorRequest::ReadInfoBlock, 0, area);
}
