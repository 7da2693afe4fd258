#pragma once

// The link to one QT7700 meter on USB: finding the attached meters and opening one, the
// text-command layer, the type and option queries, the presence check of the hot-plug watch, and
// the numbered vendor requests that carry everything else.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <span>

// Every vendor request the logger sends; 8 and 18 to 31 never go out.
enum class VendorRequest : std::uint8_t {
    ReadInfoBlock = 1,
    SetClock = 2,
    WriteScanTables = 3,
    StartScan = 4,
    StopScan = 5,
    BeginScanTableWrite = 6,
    SingleTrigger = 7,
    ReadScanBufferStatus = 9,
    SelectScanBuffer = 10,
    ReadScanRecords = 11,
    ReadDatalogStatus = 12,
    WriteDatalogSettings = 13,
    ReadDatalogCount = 14,
    StopDatalog = 15,
    ReadDatalogSamples = 16,
    DatalogStartCommit = 17,
    ReadScanState = 32,
    ArmDatalog = 33,
    ReadArmBusy = 34,
    DatalogStartEnd = 35,
    ReadCalibration = 36,
};

inline constexpr char InstrumentResourcePattern[] = "USB?*INSTR";
// Only resources whose name holds this are QT7700-series meters.
inline constexpr char InstrumentNameMark[] = "QT";
inline constexpr std::uint32_t InstrumentOpenTimeoutMs = 5000;
// Replies are read into this many characters; one that fills them all counts as none.
constexpr std::size_t QueryReplyBufferSize = 256;
constexpr std::size_t InfoBlockSize = 300;

inline constexpr char ConnectedText[] = "USB connected";
inline constexpr char NotConnectedText[] = "USB not connected";

// Vendor requests on InstrumentSession: wValue 0, the request type of the direction. The status
// goes to LastVisaStatus and is returned.
std::int32_t VendorOut(VendorRequest request, std::uint16_t index = 0,
                       std::span<const std::uint8_t> data = {});
// Receives at most buffer.size() bytes (the request's wLength); received gets their number.
std::int32_t VendorIn(VendorRequest request, std::uint16_t index, std::span<std::uint8_t> buffer,
                      std::uint16_t* received = nullptr);
// The bytes an in request delivered: its received count, none after a failed transfer.
std::size_t Delivered(std::uint16_t received);

// Requests sent on InstrumentSession so far, vendor requests and command lines alike. A step that
// relies on what the meter was told last (the scan buffer it selected) sees by it whether anything
// went to the meter in between.
std::uint64_t InstrumentRequestCount();

// One command line on InstrumentSession (a line feed is appended). The status is returned for
// the callers that must know whether the meter took the line, and not kept.
std::int32_t VisaWriteLine(const QString& command);
// Sends the command and reads its reply into LastQueryReply, without the line feed that ends it;
// LastQueryReply stays empty when nothing was read or the reply filled the whole buffer.
void VisaQuery(const QString& command);
// The same on another session (the probes of discovery and of the presence check).
void VisaQueryOn(std::uint32_t session, const QString& command);

// Finds the listable meters and opens one into InstrumentSession, with the device chooser when
// there are several. -1 when the VISA library is missing (after "Driver error!"), 0 when nothing
// was opened, otherwise the number of meters listed.
std::int32_t OpenUsbInstrument();

// The question after a connect opened nothing: whether to try again, and why it failed when the
// meter was found but this user may not open it.
QString UsbConnectRetryText();

// The meters that discovery would list now, in search order; and those the last discovery
// listed.
QStringList ListedInstruments();
QStringList LastListedInstruments();

// 1 when a meter that discovery would list is attached, else 0. With a resource name, only that
// meter counts: the watch of a connected meter must not be answered by another one.
std::int32_t IsUsbInstrumentPresent(const QString& resourceName = QString());

// InstrumentTypeText from ":system:type?" and RangeSet from its 5th character; the option queries
// follow and nothing of their replies is kept.
void ReadInstrumentTypeAndOptions();

// DeviceModel and RangeSet by the type reply's rules; whether a reply lists its meter.
void SetDeviceModelFromType(const QString& typeReply);
void SetRangeSetFromType(const QString& typeReply);
bool TypeReplyListed(const QString& typeReply);

// Closes InstrumentSession; a failing close is ignored.
void CloseInstrumentSession();
// Whether the last request found the session's connection lost: the meter left the bus since the
// session was opened, even if it is back now, and nothing goes through that session any more.
bool ConnectionLost();

// Request 2 with the present date and time; request 1 into a 300-byte area, reply discarded.
void SetInstrumentClock();
void ReadVendorInfoBlock();
