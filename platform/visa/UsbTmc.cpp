/*
 * Encodes and decodes USBTMC bulk transfers, parses and formats USB resource names, and drives
 * whole writes and reads over BulkPipes. A write splits the message into transfers of at most
 * kMaxPayload bytes. A read sends a request and then takes the reply with the same tag, which may
 * span several bulk-in reads. The caller's tag counter is advanced in place before every transfer.
 */
#include "platform/visa/UsbTmc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform::visa::usbtmc {

namespace {

// Least significant byte first: 0x12345678 is stored as 78 56 34 12.
void putLe32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getLe32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    // Builds the value from the highest byte down, the inverse of putLe32.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | at[i];
    return v;
}

// MsgID, bTag, ~bTag and the reserved byte that open every bulk header.
void putHeaderStart(std::uint8_t* at, std::uint8_t msgId, std::uint8_t tag) {
    at[0] = msgId;
    at[1] = tag;
    at[2] = static_cast<std::uint8_t>(~tag);
    at[3] = 0;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool parseId(std::string_view text, std::uint16_t& id) {
    unsigned base = 10;
    // A "0x" prefix needs at least one digit after it to switch to hex. A lone "0x" stays decimal
    // and fails on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    std::uint32_t v = 0;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        unsigned digit;
        if (std::isdigit(u)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && std::isxdigit(u)) {
            digit = static_cast<unsigned>(std::tolower(u) - 'a' + 10);
        } else {
            return false;
        }
        v = v * base + digit;
        // The bound is checked after every digit, so "65536" and "0x10000" fail and v never nears
        // overflow.
        if (v > 0xFFFF) return false;
    }
    id = static_cast<std::uint16_t>(v);
    return true;
}

// Splits off the text before the next "::".
bool takeField(std::string_view& rest, std::string_view& field) {
    const std::size_t at = rest.find("::");
    if (at == std::string_view::npos) return false;
    field = rest.substr(0, at);
    rest.remove_prefix(at + 2);
    return true;
}

// A well-formed transfer that answers another request than the one tagged tag.
bool isStaleAnswer(const std::uint8_t* data, std::size_t length, std::uint8_t tag) {
    // Only the message kind, the tag and its complement are checked here; the stale answer's size
    // is checked later, when it is decoded with its own tag.
    return length >= kHeaderSize && data[0] == kDevDepMsgIn && data[1] != tag &&
           data[2] == static_cast<std::uint8_t>(~data[1]);
}

// Reads the rest of a transfer whose header announced more than its first read held, handing each
// piece to take. A read that brings nothing ends the transfer short of its size: a device fault.
template <typename Take>
ViStatus readRest(BulkPipes& pipes, std::vector<std::uint8_t>& transfer, std::size_t left,
                  Take take) {
    while (left > 0) {
        std::size_t got = 0;
        const ViStatus st = pipes.bulkIn(transfer.data(), transfer.size(), &got);
        if (ViFailed(st)) return st;
        got = std::min(got, transfer.size());
        if (got == 0) return VI_ERROR_IO;
        const std::size_t n = std::min(got, left);  // what is beyond is alignment padding
        take(transfer.data(), n);
        left -= n;
    }
    return VI_SUCCESS;
}

// Receives the answer to the request tagged tag. The answer to an earlier request whose read
// timed out still comes, and before ours; it is dropped whole, or every later read would fail too.
ViStatus receiveAnswer(BulkPipes& pipes, std::vector<std::uint8_t>& transfer, std::uint8_t tag,
                       InMessage& message) {
    constexpr int kMaxStale = 16;
    // Up to 16 stale answers are dropped; if the 17th read still is not ours, the read fails.
    for (int stale = 0;; ++stale) {
        std::size_t got = 0;
        ViStatus st = pipes.bulkIn(transfer.data(), transfer.size(), &got);
        if (ViFailed(st)) return st;
        got = std::min(got, transfer.size());
        if (DecodeDevDepMsgIn(transfer.data(), got, tag, message)) return VI_SUCCESS;
        if (stale == kMaxStale || !isStaleAnswer(transfer.data(), got, tag)) return VI_ERROR_IO;
        InMessage old;
        // Decoded with the stale answer's own tag, so that its size tells how much of it is still
        // to be drained.
        if (!DecodeDevDepMsgIn(transfer.data(), got, transfer[1], old)) return VI_ERROR_IO;
        st = readRest(pipes, transfer, old.size - old.present,
                      [](const std::uint8_t*, std::size_t) {});
        if (ViFailed(st)) return st;
    }
}

}  // namespace

std::uint8_t NextTag(std::uint8_t tag) {
    // Wraps from 255 to 1 and never gives 0; a fresh counter of 0 gives 1 first.
    return tag == 255 ? 1 : static_cast<std::uint8_t>(tag + 1);
}

std::vector<std::uint8_t> BuildDevDepMsgOut(std::uint8_t tag, const char* data, std::size_t length,
                                            bool endOfMessage) {
    // The payload is padded with zeros to a multiple of four: 5 bytes take 8, while the size field
    // still says 5.
    const std::size_t padded = (length + 3) / 4 * 4;
    std::vector<std::uint8_t> out(kHeaderSize + padded, 0);
    putHeaderStart(out.data(), kDevDepMsgOut, tag);
    putLe32(out.data() + 4, static_cast<std::uint32_t>(length));
    // Bit 0 of byte 8 is the end-of-message flag.
    out[8] = endOfMessage ? 0x01 : 0x00;
    if (length) std::memcpy(out.data() + kHeaderSize, data, length);
    return out;
}

std::array<std::uint8_t, kHeaderSize> BuildRequestDevDepMsgIn(std::uint8_t tag,
                                                              std::uint32_t maxSize) {
    std::array<std::uint8_t, kHeaderSize> out{};
    putHeaderStart(out.data(), kRequestDevDepMsgIn, tag);
    putLe32(out.data() + 4, maxSize);
    return out;
}

bool DecodeDevDepMsgIn(const std::uint8_t* data, std::size_t length, std::uint8_t tag,
                       InMessage& message) {
    // Reset first, so that a rejected transfer leaves an empty message.
    message = InMessage{};
    if (!data || length < kHeaderSize) return false;
    if (data[0] != kDevDepMsgIn || data[1] != tag || data[2] != static_cast<std::uint8_t>(~tag))
        return false;
    const std::uint32_t size = getLe32(data + 4);
    if (size > kMaxPayload) return false;
    message.payload = data + kHeaderSize;
    message.size = size;
    // The first read may hold only part of the payload: size 100 with 40 bytes after the header
    // gives present 40, and the other 60 come through readRest.
    message.present = std::min<std::size_t>(size, length - kHeaderSize);
    message.endOfMessage = (data[8] & 0x01) != 0;
    return true;
}

std::string FormatUsbResourceName(const UsbResource& resource) {
    char ids[32];
    std::snprintf(ids, sizeof ids, "USB0::0x%04X::0x%04X::", resource.vendorId, resource.productId);
    // The board is always 0 and the ids are four uppercase hex digits: vendor 0x1234, product
    // 0x5678 and serial "AB1" give "USB0::0x1234::0x5678::AB1::INSTR".
    return ids + resource.serial + "::INSTR";
}

bool ParseUsbResourceName(const std::string& name, UsbResource& resource) {
    constexpr std::string_view kSuffix = "::INSTR";
    std::string_view rest = name;
    if (rest.size() < kSuffix.size() ||
        !equalsNoCase(rest.substr(rest.size() - kSuffix.size()), kSuffix))
        return false;
    rest.remove_suffix(kSuffix.size());

    std::string_view board, vendor, product;
    if (!takeField(rest, board) || !takeField(rest, vendor) || !takeField(rest, product))
        return false;
    if (board.size() < 3 || !equalsNoCase(board.substr(0, 3), "USB")) return false;
    board.remove_prefix(3);
    // After "USB" only zeros may follow, so "USB", "USB0" and "usb00" pass and "USB1" fails.
    if (!board.empty() && board.find_first_not_of('0') != std::string_view::npos) return false;

    UsbResource r;
    if (!parseId(vendor, r.vendorId) || !parseId(product, r.productId)) return false;
    // The serial is whatever remains; it must be non-empty and hold no further "::". resource is
    // written only once every check has passed.
    if (rest.empty() || rest.find("::") != std::string_view::npos) return false;
    r.serial = std::string(rest);
    resource = std::move(r);
    return true;
}

ViStatus WriteMessage(BulkPipes& pipes, std::uint8_t& tag, const char* data, std::size_t length) {
    std::size_t sent = 0;
    // A zero-length message sends nothing and succeeds. A message of 2.5 times kMaxPayload goes as
    // three transfers, each with its own tag, and only the third is flagged end-of-message.
    while (sent < length) {
        const std::size_t n = std::min(kMaxPayload, length - sent);
        tag = NextTag(tag);
        const std::vector<std::uint8_t> transfer =
            BuildDevDepMsgOut(tag, data + sent, n, sent + n == length);
        const ViStatus st = pipes.bulkOut(transfer.data(), transfer.size());
        if (ViFailed(st)) return st;
        sent += n;
    }
    return VI_SUCCESS;
}

ViStatus ReadMessage(BulkPipes& pipes, std::uint8_t& tag, char* buffer, std::size_t capacity,
                     std::size_t* received) {
    *received = 0;
    bool cut = false;
    // One buffer of kMaxTransfer bytes is reused for every bulk-in read of this message.
    std::vector<std::uint8_t> transfer(kMaxTransfer);
    for (;;) {
        // Each request carries a fresh tag, and the answer must carry the same one.
        tag = NextTag(tag);
        const auto request = BuildRequestDevDepMsgIn(tag, kMaxPayload);
        ViStatus st = pipes.bulkOut(request.data(), request.size());
        if (ViFailed(st)) return st;
        InMessage m;
        st = receiveAnswer(pipes, transfer, tag, m);
        if (ViFailed(st)) return st;
        const auto take = [&](const std::uint8_t* bytes, std::size_t n) {
            // Bytes past capacity are dropped and mark the reply cut. The message is still read to
            // its end so that the next reply starts clean.
            const std::size_t keep = std::min(n, capacity - *received);
            if (keep) std::memcpy(buffer + *received, bytes, keep);
            *received += keep;
            cut = cut || keep < n;
        };
        take(m.payload, m.present);
        st = readRest(pipes, transfer, m.size - m.present, take);
        if (ViFailed(st)) return st;
        // A cut message returns VI_SUCCESS_MAX_CNT rather than VI_SUCCESS, so the caller can tell
        // the reply was shortened.
        if (m.endOfMessage) return cut ? VI_SUCCESS_MAX_CNT : VI_SUCCESS;
        // A device that keeps answering with nothing and no end would hold the caller forever.
        if (m.size == 0) return VI_ERROR_IO;
    }
}

}  // namespace platform::visa::usbtmc
