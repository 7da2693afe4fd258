#pragma once

// What every fuzz target shares: a Qt application with the scripted user interface and the
// virtual clock, a check that stops the run on a broken promise, and a meter whose every answer
// comes from the fuzzer's bytes.

#include "platform/ui/ScriptedUi.h"
#include "platform/visa/Backend.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

// Reports the broken promise and aborts, so libFuzzer keeps the input that led to it.
[[noreturn]] void Fail(const char* what, const char* file, int line);

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__))

// Once per process: the application (offscreen), a settings folder of its own, the virtual
// clock and the scripted user interface, which answers every box cautiously (OK, Cancel or No).
void Init();

// Before each input: the user interface forgets what it showed, the clock is back at its start.
void Reset();

// The scripted user interface every box goes to.
platform::ui::ScriptedUi& Ui();

// The fuzzer's bytes read from the front, as a meter's answers and a target's own choices.
class ByteStream {
public:
    ByteStream(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }
    // 0 once the bytes have run out.
    std::uint8_t byte() { return at_ < end_ ? *at_++ : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t dword() { return word() | static_cast<std::uint32_t>(word()) << 16; }
    // Copies up to n bytes; how many there were.
    std::size_t take(std::uint8_t* out, std::size_t n);

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

// A meter back end whose every exchange takes its outcome from the stream. An exchange that
// receives reads an outcome byte (0 mod 8: time-out, 1 mod 8: I/O error, else a reply), then
// for a reply its length (16 bits, little-endian) and its bytes: a reply longer than the room
// is cut, a reply the stream cannot fill comes short. An exchange that sends reads an outcome
// byte (0 mod 16: I/O error). Once the bytes run out every exchange times out, so any run over
// them comes to an end.
class ByteMeter final : public platform::visa::Backend {
public:
    static constexpr const char* kName = "USB0::0x5345::0x7700::FUZZ::INSTR";

    explicit ByteMeter(ByteStream& data) : data_(data) {}
    ViStatus list(std::vector<std::string>& names) override;
    ViStatus open(const std::string& name, ViUInt32 openTimeoutMs,
                  std::unique_ptr<platform::visa::Connection>& connection) override;

    // Fills at most capacity bytes of buffer as the stream says; the status of the exchange.
    ViStatus answer(std::uint8_t* buffer, std::size_t capacity, std::size_t* received);
    // The status of an exchange that sends.
    ViStatus accept();

private:
    ByteStream& data_;
};

// Installs a ByteMeter over data and opens it; the session, or 0 when the open failed.
std::uint32_t OpenByteMeter(ByteStream& data, std::uint32_t& resourceManager);

}  // namespace fuzz
