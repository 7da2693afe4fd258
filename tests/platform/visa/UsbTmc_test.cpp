/*
 * Checks the USB Test and Measurement Class framing helpers and the message exchange built on
 * them. The pure builders and decoders are compared byte by byte against hand-made headers: a
 * 12-byte header holding a message ID, a tag and its complement, a little-endian size and an
 * end-of-message flag, then the payload zero-padded to a multiple of four. WriteMessage and
 * ReadMessage run against FakePipes, a scripted device that answers each DEV_DEP_MSG_IN request
 * with the next reply carrying the request's tag. Resource-name tests cover formatting, round
 * trips and which spellings of a USB instrument name parse.
 */
#include "platform/visa/UsbTmc.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace platform::visa::usbtmc;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Narrows each int to a byte, so a table can mix hex values and character literals.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// A DEV_DEP_MSG_IN transfer as a device sends it, built by hand from the byte table.
Bytes inTransfer(std::uint8_t tag, const std::string& payload, bool eom) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    // Byte 0 is 2 for this message type, then the tag and its bitwise complement, a zero byte, the
    // payload size least significant byte first, the end-of-message flag in byte 8 and three zero
    // bytes.
    Bytes b = bytesOf({2, tag, static_cast<std::uint8_t>(~tag), 0, static_cast<int>(n & 0xFF),
                       static_cast<int>((n >> 8) & 0xFF), static_cast<int>((n >> 16) & 0xFF),
                       static_cast<int>(n >> 24), eom ? 1 : 0, 0, 0, 0});
    b.insert(b.end(), payload.begin(), payload.end());
    // Pads the transfer with zeros to a multiple of four bytes, as a device sends it.
    while (b.size() % 4)
        b.push_back(0);
    return b;
}

}  // namespace

TEST(UsbTmcFraming, MessageOutHeaderPayloadAndPadding) {
    // The 6-byte payload follows the 12-byte header; 18 bytes round up to 20, so two zero bytes of
    // padding close the transfer.
    EXPECT_EQ(BuildDevDepMsgOut(1, "*IDN?\n", 6, true),
              bytesOf({0x01, 0x01, 0xFE, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00,
                       0x00, 0x00, '*',  'I',  'D',  'N',  '?',  '\n', 0x00, 0x00}));

    // Without EOM, a tag with the high bit, a size beyond one byte, a payload already aligned.
    const std::string text(0x0104, 'a');
    const Bytes long_ = BuildDevDepMsgOut(0x80, text.data(), text.size(), false);
    // Tag 0x80 has complement 0x7F, size 0x0104 is stored as 04 01 00 00, and byte 8 is 0 because
    // no end of message was asked for.
    EXPECT_EQ(Bytes(long_.begin(), long_.begin() + 12),
              bytesOf({0x01, 0x80, 0x7F, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // 12 + 260 is already a multiple of four, so no padding is added.
    EXPECT_EQ(long_.size(), 12u + 0x0104);

    // Expected total size for payload lengths 0 to 8: length 0 gives the bare 12-byte header,
    // lengths 1 to 4 give 16 and lengths 5 to 8 give 20.
    const std::size_t padded[] = {12, 16, 16, 16, 16, 20, 20, 20, 20};
    for (std::size_t len = 0; len < std::size(padded); ++len) {
        const Bytes b = BuildDevDepMsgOut(9, "abcdefgh", len, true);
        EXPECT_EQ(b.size(), padded[len]) << len;
        // Every byte after the payload must be zero padding.
        for (std::size_t i = 12 + len; i < b.size(); ++i)
            EXPECT_EQ(b[i], 0) << len;
    }
}

TEST(UsbTmcFraming, RequestMessageInHeader) {
    // The request carries MsgID 2, tag 7 with complement 0xF8, and the number of bytes asked for,
    // 0x0FF4, least significant byte first; the result is a fixed 12-byte array.
    EXPECT_EQ(BuildRequestDevDepMsgIn(7, 0x00000FF4),
              (std::array<std::uint8_t, 12>{0x02, 0x07, 0xF8, 0x00, 0xF4, 0x0F, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00}));
}

TEST(UsbTmcFraming, TagRunsOneTo255AndSkipsZero) {
    std::uint8_t tag = 0;
    std::vector<int> seen;
    // 600 steps wrap the tag more than twice, so the run checks that 0 never appears after a wrap.
    for (int i = 0; i < 600; ++i) {
        tag = NextTag(tag);
        ASSERT_NE(tag, 0);
        seen.push_back(tag);
    }
    EXPECT_EQ(seen[0], 1);
    // Index 254 holds 255, the next step returns to 1, and index 510 being 1 again shows the cycle
    // is exactly 255 long.
    EXPECT_EQ(seen[254], 255);
    EXPECT_EQ(seen[255], 1);
    EXPECT_EQ(seen[510], 1);
}

TEST(UsbTmcFraming, DecodesAndRejectsMessageIn) {
    const Bytes good = inTransfer(5, "abc", true);  // 12 + 3 + 1 byte of padding
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        bool accepted;
    };
    // Missing padding and a cleared end-of-message flag are still accepted, the flag only being
    // reported; a different message ID, a tag other than the expected 5, a complement that does
    // not match, a header under 12 bytes, or a size of 0x0FF5 or far beyond are rejected.
    const Case cases[] = {
        {"as sent", [](Bytes&) {}, true},
        {"no padding", [](Bytes& b) { b.pop_back(); }, true},
        {"no EOM", [](Bytes& b) { b[8] = 0; }, true},
        {"other MsgID", [](Bytes& b) { b[0] = 1; }, false},
        {"wrong bTag", [](Bytes& b) { b[1] = 6, b[2] = static_cast<std::uint8_t>(~6); }, false},
        {"wrong ~bTag", [](Bytes& b) { b[2] = 0xFB; }, false},
        {"short header", [](Bytes& b) { b.resize(11); }, false},
        {"more than any request asks", [](Bytes& b) { b[4] = 0xF5, b[5] = 0x0F; }, false},
        {"size far beyond", [](Bytes& b) { b[7] = 0x80; }, false},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.change(b);
        InMessage m;
        // Each altered copy is decoded against expected tag 5; payload, size and flag are only
        // checked when it is accepted.
        EXPECT_EQ(DecodeDevDepMsgIn(b.data(), b.size(), 5, m), c.accepted) << c.what;
        if (!c.accepted) continue;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.payload), m.present), "abc")
            << c.what;
        EXPECT_EQ(m.size, 3u) << c.what;
        EXPECT_EQ(m.endOfMessage, b[8] == 1) << c.what;
    }

    // A transfer whose payload follows in later reads: the header tells how much is to come.
    Bytes head = inTransfer(5, std::string(kMaxPayload, 'x'), true);
    // Keeps the header and 8 payload bytes: decoding succeeds, size comes from the header and
    // present counts only the bytes in hand.
    head.resize(20);
    InMessage m;
    ASSERT_TRUE(DecodeDevDepMsgIn(head.data(), head.size(), 5, m));
    EXPECT_EQ(m.size, kMaxPayload);
    EXPECT_EQ(m.present, 8u);
    // A header with no payload yet decodes with present 0.
    head.resize(12);
    ASSERT_TRUE(DecodeDevDepMsgIn(head.data(), head.size(), 5, m));
    EXPECT_EQ(m.present, 0u);
}

TEST(UsbTmcResourceNames, FormatsWithUpperCaseFourDigitIds) {
    // Ids are written as four upper-case hex digits after 0x, on board 0 with the INSTR suffix.
    EXPECT_EQ(FormatUsbResourceName({0x1ab1, 0x0588, "QT7758A123"}),
              "USB0::0x1AB1::0x0588::QT7758A123::INSTR");
    EXPECT_EQ(FormatUsbResourceName({0x5, 0xA, "s"}), "USB0::0x0005::0x000A::s::INSTR");

    UsbResource back;
    // Round trip through the extreme ids 0xFFFF and 0 and a serial holding a dash and a space.
    ASSERT_TRUE(ParseUsbResourceName(FormatUsbResourceName({0xFFFF, 0, "QT-9 x"}), back));
    EXPECT_EQ(back.vendorId, 0xFFFF);
    EXPECT_EQ(back.productId, 0);
    EXPECT_EQ(back.serial, "QT-9 x");
}

TEST(UsbTmcResourceNames, ParsesOnlyNamesOfThisBus) {
    struct Case {
        const char* name;
        bool ok;
        std::uint16_t vid, pid;
        const char* serial;
    };
    // Parsing ignores case and keeps the serial as written, takes decimal ids and a bare USB
    // prefix, and rejects an empty serial, an extra field, board 1, a missing or other suffix, ids
    // beyond 16 bits or with bad or no hex digits, an empty id, and names of other buses.
    const Case cases[] = {
        {"USB0::0x1AB1::0x0588::QT7758A123::INSTR", true, 0x1AB1, 0x0588, "QT7758A123"},
        {"usb0::0x1ab1::0X0588::qt7758a123::instr", true, 0x1AB1, 0x0588, "qt7758a123"},
        {"USB::6833::1416::QT1::INSTR", true, 0x1AB1, 0x0588, "QT1"},
        {"USB0::0x1AB1::0x0588::::INSTR", false, 0, 0, ""},
        {"USB0::0x1AB1::0x0588::QT1::0::INSTR", false, 0, 0, ""},
        {"USB1::0x1AB1::0x0588::QT1::INSTR", false, 0, 0, ""},
        {"USB0::0x1AB1::0x0588::QT1", false, 0, 0, ""},
        {"USB0::0x1AB1::0x0588::QT1::RAW", false, 0, 0, ""},
        {"USB0::0x10000::0x0588::QT1::INSTR", false, 0, 0, ""},
        {"USB0::0xG1::0x0588::QT1::INSTR", false, 0, 0, ""},
        {"USB0::0x::0x0588::QT1::INSTR", false, 0, 0, ""},
        {"USB0::::0x0588::QT1::INSTR", false, 0, 0, ""},
        {"GPIB0::0x1AB1::0x0588::QT1::INSTR", false, 0, 0, ""},
        {"ASRL1::INSTR", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        UsbResource r;
        ASSERT_EQ(ParseUsbResourceName(c.name, r), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(r.vendorId, c.vid) << c.name;
        EXPECT_EQ(r.productId, c.pid) << c.name;
        EXPECT_EQ(r.serial, c.serial) << c.name;
    }
}

namespace {

// Bulk pipes of a device that answers each request for a message with the next scripted transfer,
// tagged as the request was unless the script says otherwise.
class FakePipes final : public BulkPipes {
public:
    // One scripted transfer: its payload, whether it ends the message, and an optional edit
    // applied to the built bytes to spoil or retag it.
    struct Reply {
        Reply(std::string p, bool e = true, std::function<void(Bytes&)> c = {})
            : payload(std::move(p)), eom(e), change(std::move(c)) {}
        std::string payload;
        bool eom;
        std::function<void(Bytes&)> change;
    };

    std::vector<Bytes> sent;
    std::deque<Reply> replies;
    ViStatus outStatus = VI_SUCCESS;
    ViStatus inStatus = VI_SUCCESS;
    // A device that ends each bulk-in read after this many bytes of a transfer.
    std::size_t chunk = SIZE_MAX;
    // Holds the undelivered rest of the current transfer, so a transfer can span several bulkIn
    // calls.
    std::deque<std::uint8_t> wire;  // what is left of the transfer being sent

    // Fails with outStatus when it is set; otherwise records every transfer whole.
    ViStatus bulkOut(const std::uint8_t* data, std::size_t length) override {
        if (ViFailed(outStatus)) return outStatus;
        sent.emplace_back(data, data + length);
        return VI_SUCCESS;
    }

    ViStatus bulkIn(std::uint8_t* buffer, std::size_t capacity, std::size_t* received) override {
        *received = 0;
        if (ViFailed(inStatus)) return inStatus;
        if (wire.empty()) {
            // A new transfer is only produced when the last transfer sent was a request (MsgID 2);
            // with no request or no script left the read times out as a silent device would.
            if (replies.empty() || sent.empty() || sent.back()[0] != 2) return VI_ERROR_TMO;
            Reply r = replies.front();
            replies.pop_front();
            // The reply is tagged with the tag of the request that was sent last, before the
            // script's edit can retag or damage it.
            Bytes b = inTransfer(sent.back()[1], r.payload, r.eom);
            if (r.change) r.change(b);
            wire.assign(b.begin(), b.end());
        }
        *received = std::min({wire.size(), capacity, chunk});
        std::copy_n(wire.begin(), *received, buffer);
        wire.erase(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(*received));
        return VI_SUCCESS;
    }

    // The payload bytes of every DEV_DEP_MSG_OUT sent, joined.
    std::string written() const {
        std::string s;
        for (const Bytes& b : sent) {
            if (b[0] != 1) continue;
            // Reads the little-endian size from bytes 4 to 7 and takes exactly that many payload
            // bytes after the header, so padding is left out.
            const std::size_t n = b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24;
            s.append(b.begin() + 12, b.begin() + 12 + static_cast<std::ptrdiff_t>(n));
        }
        return s;
    }
};

std::string readAll(FakePipes& pipes, std::uint8_t& tag, std::size_t capacity, ViStatus* status) {
    std::string buffer(capacity, '\0');
    std::size_t got = 99;
    *status = ReadMessage(pipes, tag, buffer.data(), capacity, &got);
    return buffer.substr(0, got);
}

}  // namespace

TEST(UsbTmcExchange, WriteSplitsLongMessagesAndTagsEachTransfer) {
    FakePipes pipes;
    // Starting from 255, the first transfer gets tag 1, as 0 is skipped.
    std::uint8_t tag = 255;
    ASSERT_EQ(WriteMessage(pipes, tag, "*IDN?\n", 6), VI_SUCCESS);
    ASSERT_EQ(pipes.sent.size(), 1u);
    EXPECT_EQ(pipes.sent[0], BuildDevDepMsgOut(1, "*IDN?\n", 6, true));
    EXPECT_EQ(tag, 1);

    // Ten bytes more than one transfer holds forces a split into two transfers with consecutive
    // tags, only the last flagged as end of message.
    std::string big(kMaxPayload + 10, 'x');
    big.back() = '\n';
    pipes.sent.clear();
    ASSERT_EQ(WriteMessage(pipes, tag, big.data(), big.size()), VI_SUCCESS);
    ASSERT_EQ(pipes.sent.size(), 2u);
    EXPECT_EQ(pipes.sent[0][1], 2);
    EXPECT_EQ(pipes.sent[0][8], 0);  // more to come
    EXPECT_EQ(pipes.sent[1][1], 3);
    EXPECT_EQ(pipes.sent[1][8], 1);
    EXPECT_EQ(pipes.written(), big);

    pipes.sent.clear();
    // An empty message sends no transfer at all and still succeeds.
    EXPECT_EQ(WriteMessage(pipes, tag, "", 0), VI_SUCCESS);
    EXPECT_TRUE(pipes.sent.empty());

    pipes.outStatus = VI_ERROR_CONN_LOST;
    EXPECT_EQ(WriteMessage(pipes, tag, "X\n", 2), VI_ERROR_CONN_LOST);
}

TEST(UsbTmcExchange, ReadJoinsTransfersUntilEom) {
    FakePipes pipes;
    // The first transfer lacks end of message, so a second request must be sent to get the rest.
    pipes.replies = {{"+1.2345", false}, {"6E-03\n", true}};
    std::uint8_t tag = 254;
    ViStatus st;
    EXPECT_EQ(readAll(pipes, tag, 256, &st), "+1.23456E-03\n");
    EXPECT_EQ(st, VI_SUCCESS);
    ASSERT_EQ(pipes.sent.size(), 2u);
    // The first request uses tag 255, whose complement is 0, and asks for 0x0FF4 bytes.
    EXPECT_EQ(pipes.sent[0], bytesOf({0x02, 0xFF, 0x00, 0x00, 0xF4, 0x0F, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(pipes.sent[1][1], 1);  // 0 is skipped
}

TEST(UsbTmcExchange, ReadKeepsCapacityAndDrainsTheRest) {
    FakePipes pipes;
    std::uint8_t tag = 0;
    ViStatus st;

    pipes.replies = {{"abcdef\n"}};
    // A reply that exactly fills the buffer with its end of message still reports plain success.
    EXPECT_EQ(readAll(pipes, tag, 7, &st), "abcdef\n");
    EXPECT_EQ(st, VI_SUCCESS);

    pipes.replies = {{"abc", false}, {"def\n", true}, {"next\n"}};
    // With room for two bytes the read reports VI_SUCCESS_MAX_CNT, but reads the rest of the
    // message, "c" and "def\n", so the next read gets only "next\n".
    EXPECT_EQ(readAll(pipes, tag, 2, &st), "ab");
    EXPECT_EQ(st, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(readAll(pipes, tag, 256, &st), "next\n");
    EXPECT_EQ(st, VI_SUCCESS);
}

TEST(UsbTmcExchange, ReadSkipsStaleAnswersAndFailsOnBadOnes) {
    // Flipping the low bit of both tag and complement keeps them consistent but answers a
    // different request.
    const auto retag = [](Bytes& b) { b[1] ^= 1, b[2] ^= 1; };
    using Reply = FakePipes::Reply;
    struct Case {
        const char* what;
        std::vector<Reply> replies;
        ViStatus out, in, expected;
        const char* text;
    };
    // A well-formed reply with another tag is dropped and read past; a mismatched complement,
    // other message ID, short header or empty transfer without end of message fail with
    // VI_ERROR_IO; a transfer cut short times out; pipe failures pass through unchanged.
    const Case cases[] = {
        {"answer to a timed-out request first",
         {Reply("old\n", true, retag), Reply("new\n")},
         VI_SUCCESS,
         VI_SUCCESS,
         VI_SUCCESS,
         "new\n"},
        {"only a stale answer",
         {Reply("old\n", true, retag)},
         VI_SUCCESS,
         VI_SUCCESS,
         VI_ERROR_TMO,
         ""},
        {"wrong ~bTag",
         {Reply("1\n", true, [](Bytes& b) { b[2] ^= 1; }), Reply("2\n")},
         VI_SUCCESS,
         VI_SUCCESS,
         VI_ERROR_IO,
         ""},
        {"other MsgID",
         {Reply("1\n", true, [](Bytes& b) { b[0] = 1; })},
         VI_SUCCESS,
         VI_SUCCESS,
         VI_ERROR_IO,
         ""},
        {"short header",
         {Reply("1\n", true, [](Bytes& b) { b.resize(8); })},
         VI_SUCCESS,
         VI_SUCCESS,
         VI_ERROR_IO,
         ""},
        {"cut short",
         {Reply("12345678\n", true, [](Bytes& b) { b.resize(14); })},
         VI_SUCCESS,
         VI_SUCCESS,
         VI_ERROR_TMO,
         ""},
        {"empty without end", {Reply("", false)}, VI_SUCCESS, VI_SUCCESS, VI_ERROR_IO, ""},
        {"unplugged", {Reply("1\n")}, VI_ERROR_CONN_LOST, VI_SUCCESS, VI_ERROR_CONN_LOST, ""},
        {"no answer", {Reply("1\n")}, VI_SUCCESS, VI_ERROR_TMO, VI_ERROR_TMO, ""},
    };
    for (const Case& c : cases) {
        FakePipes pipes;
        pipes.replies.assign(c.replies.begin(), c.replies.end());
        pipes.outStatus = c.out;
        pipes.inStatus = c.in;
        std::uint8_t tag = 0;
        ViStatus st;
        const std::string text = readAll(pipes, tag, 256, &st);
        EXPECT_EQ(st, c.expected) << c.what;
        // The text is only defined for a successful read.
        if (!ViFailed(st)) {
            EXPECT_EQ(text, c.text) << c.what;
        }
    }
}

// Transfers announced whole but delivered over several bulk-in reads are read to their size and
// end of message; nothing of them is left to spoil the next reply, whatever the caller keeps.
TEST(UsbTmcExchange, ReadsTransfersSpanningSeveralBulkInReads) {
    std::string longReply;
    // Builds text of at least three transfers' worth of numbers, then trims it to two full
    // transfers plus 999 bytes and a newline, 1000 bytes in the third.
    for (int i = 0; longReply.size() < 3 * kMaxPayload; ++i)
        longReply += std::to_string(i) + ",";
    longReply.resize(2 * kMaxPayload + 999);
    longReply += "\n";
    const std::string first = longReply.substr(0, kMaxPayload);
    const std::string second = longReply.substr(kMaxPayload, kMaxPayload);
    const std::string third = longReply.substr(2 * kMaxPayload);
    using Reply = FakePipes::Reply;
    const auto retag = [](Bytes& b) { b[1] ^= 1, b[2] ^= 1; };
    // Chunks of 64, 500 and 4096 bytes split each transfer's header and payload over several
    // bulk-in reads at different points.
    for (const std::size_t chunk : {std::size_t{64}, std::size_t{500}, std::size_t{4096}}) {
        // One capacity takes the whole message with room to spare; 100 bytes forces
        // VI_SUCCESS_MAX_CNT and draining of the rest.
        for (const std::size_t capacity : {longReply.size() + 1, std::size_t{100}}) {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << " capacity " << capacity);
            FakePipes pipes;
            pipes.chunk = chunk;
            // A stale long answer first: it is dropped whole.
            pipes.replies = {Reply(first, true, retag), Reply(first, false), Reply(second, false),
                             Reply(third, true), Reply("next\n")};
            std::uint8_t tag = 0;
            ViStatus st;
            const std::string got = readAll(pipes, tag, capacity, &st);
            // The strings are compared with EXPECT_TRUE so a failure prints only the size.
            EXPECT_TRUE(got == longReply.substr(0, capacity)) << got.size();  // too long to print
            EXPECT_EQ(st, capacity > longReply.size() ? VI_SUCCESS : VI_SUCCESS_MAX_CNT);
            EXPECT_EQ(readAll(pipes, tag, 256, &st), "next\n");
            EXPECT_EQ(st, VI_SUCCESS);
        }
    }
}
