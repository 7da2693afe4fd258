#pragma once

#include "platform/visa/visa.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The USB-TMC bulk protocol as bytes: message headers, the bTag sequence, resource names, and the
// write and read exchanges over any pair of bulk pipes. Nothing here touches a USB device, so every
// byte can be checked without one.
namespace platform::visa::usbtmc {

inline constexpr std::uint8_t kInterfaceClass = 0xFE;
inline constexpr std::uint8_t kInterfaceSubClass = 0x03;

inline constexpr std::uint8_t kDevDepMsgOut = 1;
inline constexpr std::uint8_t kRequestDevDepMsgIn = 2;
inline constexpr std::uint8_t kDevDepMsgIn = 2;

// The class requests of a device clear, sent to the interface (device to host, class,
// interface), and the statuses they answer with.
inline constexpr std::uint8_t kClassRequestIn = 0xA1;
inline constexpr std::uint8_t kInitiateClear = 5;
inline constexpr std::uint8_t kCheckClearStatus = 6;
inline constexpr std::uint8_t kStatusSuccess = 0x01;
inline constexpr std::uint8_t kStatusPending = 0x02;
// CHECK_CLEAR_STATUS: the device still has bulk-in data for the host to take.
inline constexpr std::uint8_t kClearBulkInPending = 0x01;

inline constexpr std::size_t kHeaderSize = 12;
// One bulk transfer of header, payload and padding; a multiple of every bulk packet size, so a
// transfer that fills it ends without a short packet.
inline constexpr std::size_t kMaxTransfer = 4096;
inline constexpr std::size_t kMaxPayload = kMaxTransfer - kHeaderSize;

inline constexpr ViUInt32 kDefaultTimeoutMs = 2000;

// The tag after tag: 1..255 in turn, never 0.
std::uint8_t NextTag(std::uint8_t tag);

// A DEV_DEP_MSG_OUT transfer: header, the payload as it stands, zeros up to a multiple of 4.
std::vector<std::uint8_t> BuildDevDepMsgOut(std::uint8_t tag, const char* data, std::size_t length,
                                            bool endOfMessage);

// A REQUEST_DEV_DEP_MSG_IN transfer asking for at most maxSize bytes, no term character.
std::array<std::uint8_t, kHeaderSize> BuildRequestDevDepMsgIn(std::uint8_t tag,
                                                              std::uint32_t maxSize);

// The start of one DEV_DEP_MSG_IN transfer, pointing into the received bytes. The announced size
// may reach beyond the first bulk-in read: the rest follows in further reads.
struct InMessage {
    const std::uint8_t* payload = nullptr;
    std::size_t size = 0;     // payload bytes the header announces
    std::size_t present = 0;  // of those, the ones in this read
    bool endOfMessage = false;
};

// Checks the first bulk-in read of a DEV_DEP_MSG_IN transfer against the tag of its request. False
// for a short header, another MsgID, a wrong bTag or ~bTag, or a size beyond kMaxPayload (more
// than any request asks for).
bool DecodeDevDepMsgIn(const std::uint8_t* data, std::size_t length, std::uint8_t tag,
                       InMessage& message);

struct UsbResource {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;
};

// USB0::0xVVVV::0xPPPP::<serial>::INSTR, with upper-case hex digits.
std::string FormatUsbResourceName(const UsbResource& resource);
// Reads a name of that form, case-insensitive, with hex (0x..) or decimal ids. Only board 0
// exists here; a name of another board or with an interface number is not one of ours.
bool ParseUsbResourceName(const std::string& name, UsbResource& resource);

// The two bulk endpoints of one USB-TMC interface.
class BulkPipes {
public:
    virtual ~BulkPipes() = default;
    // Sends all of data as one transfer.
    virtual ViStatus bulkOut(const std::uint8_t* data, std::size_t length) = 0;
    // Receives one transfer of at most capacity bytes.
    virtual ViStatus bulkIn(std::uint8_t* buffer, std::size_t capacity, std::size_t* received) = 0;
};

// Sends data as one message, split into transfers of at most kMaxPayload bytes with EOM on the
// last. tag is the last tag used on the interface and moves on with every transfer.
ViStatus WriteMessage(BulkPipes& pipes, std::uint8_t& tag, const char* data, std::size_t length);

// Receives one message up to EOM, each transfer read to its announced size however many bulk-in
// reads it takes. At most capacity bytes are kept; the rest of the message is still read, so the
// next reply starts clean, and the status is then VI_SUCCESS_MAX_CNT.
ViStatus ReadMessage(BulkPipes& pipes, std::uint8_t& tag, char* buffer, std::size_t capacity,
                     std::size_t* received);

}  // namespace platform::visa::usbtmc
