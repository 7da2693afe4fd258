// USB-TMC framing over any device: a message read from transfers the fuzzer makes up (wrong
// headers, tags and sizes, short or failed transfers among them) stays within the caller's
// buffer and ends with a status, and any resource name that reads as ours formats back to a
// name that reads the same.
//
// Input: a capacity byte (the buffer holds 17 bytes per step), the last tag used, a name length
// and the name, then the device's transfers (see ByteMeter: outcome, 16-bit length, bytes).

#include "platform/visa/UsbTmc.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

namespace {

using namespace platform::visa::usbtmc;

class BytePipes final : public BulkPipes {
public:
    explicit BytePipes(fuzz::ByteStream& data) : data_(data) {}
    ViStatus bulkOut(const std::uint8_t*, std::size_t) override {
        if (data_.remaining() == 0) return VI_ERROR_TMO;
        return data_.byte() % 16 == 0 ? VI_ERROR_IO : VI_SUCCESS;
    }
    ViStatus bulkIn(std::uint8_t* buffer, std::size_t capacity, std::size_t* received) override {
        *received = 0;
        if (data_.remaining() == 0) return VI_ERROR_TMO;
        const std::uint8_t outcome = data_.byte();
        if (outcome % 8 == 0) return VI_ERROR_TMO;
        if (outcome % 8 == 1) return VI_ERROR_IO;
        const std::size_t length = data_.word();
        *received = data_.take(buffer, std::min(length, capacity));
        return VI_SUCCESS;
    }

private:
    fuzz::ByteStream& data_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteStream stream(data, size);
    const std::size_t capacity = stream.byte() * std::size_t{17};
    std::uint8_t tag = stream.byte();
    std::string name(stream.byte(), '\0');
    name.resize(stream.take(reinterpret_cast<std::uint8_t*>(name.data()), name.size()));

    UsbResource resource;
    if (ParseUsbResourceName(name, resource)) {
        UsbResource again;
        FUZZ_CHECK(ParseUsbResourceName(FormatUsbResourceName(resource), again));
        FUZZ_CHECK(again.vendorId == resource.vendorId && again.productId == resource.productId &&
                   again.serial == resource.serial);
    }

    BytePipes pipes(stream);
    // Exactly the room asked for, so a write past it shows.
    std::vector<char> buffer(capacity);
    std::size_t received = 0;
    const ViStatus status = ReadMessage(pipes, tag, buffer.data(), capacity, &received);
    FUZZ_CHECK(tag != 0);
    FUZZ_CHECK(received <= capacity);
    if (status >= 0) FUZZ_CHECK(status == VI_SUCCESS || status == VI_SUCCESS_MAX_CNT);

    std::vector<std::uint8_t> transfer(stream.remaining());
    stream.take(transfer.data(), transfer.size());
    InMessage message;
    if (DecodeDevDepMsgIn(transfer.data(), transfer.size(), tag, message)) {
        FUZZ_CHECK(message.payload == transfer.data() + kHeaderSize);
        // The announced size may reach into later reads; what this read holds may not.
        FUZZ_CHECK(message.size <= kMaxPayload);
        FUZZ_CHECK(message.present <= message.size);
        FUZZ_CHECK(message.present <= transfer.size() - kHeaderSize);
    }
    return 0;
}
