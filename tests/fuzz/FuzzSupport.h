#pragma once

// What every fuzz target shares: a Qt application with the scripted user interface and the
// virtual clock, a check that stops the run on a broken promise, and a meter whose every answer
// comes from the fuzzer's bytes.

#include "platform/ui/ScriptedUi.h"
#include "platform/visa/Backend.h"

#include <fuzzer/FuzzedDataProvider.h>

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

// A meter back end whose every exchange takes its outcome from the fuzzer's bytes: a byte picks a
// time-out, an I/O error, a short reply or a whole one, whose bytes follow. Once the bytes run
// out every exchange times out, so a run over them always comes to an end.
class ByteMeter final : public platform::visa::Backend {
public:
    static constexpr const char* kName = "USB0::0x5345::0x7700::FUZZ::INSTR";

    explicit ByteMeter(FuzzedDataProvider& data) : data_(data) {}
    ViStatus list(std::vector<std::string>& names) override;
    ViStatus open(const std::string& name, ViUInt32 openTimeoutMs,
                  std::unique_ptr<platform::visa::Connection>& connection) override;

    // Fills at most capacity bytes of buffer as the bytes say; the status of the exchange.
    ViStatus answer(std::uint8_t* buffer, std::size_t capacity, std::size_t* received);
    // The status of an exchange that sends.
    ViStatus accept();

private:
    FuzzedDataProvider& data_;
};

// Installs a ByteMeter over data and opens it; the session, or 0 when the open failed.
std::uint32_t OpenByteMeter(FuzzedDataProvider& data, std::uint32_t& resourceManager);

}  // namespace fuzz
