/*
 * Sets up the process for the fuzz targets and builds the meter whose exchanges all read the
 * fuzzer's bytes. Init makes an offscreen QApplication, its own settings folder, the virtual clock
 * and the scripted user interface; Reset puts the clock and interface back before each input.
 * ByteMeter::open hands out a ByteConnection that sends every write and control-out to accept and
 * every read and control-in to answer, so the exchanges use up the stream in the order they
 * happen.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "platform/settings/SettingsStore.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScriptedUi.h"
#include "platform/visa/visa.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

platform::ui::ScriptedUi& scripted() {
    static platform::ui::ScriptedUi ui;
    return ui;
}

// Holds the meter by reference, so the meter must outlive every connection it opened.
class ByteConnection final : public platform::visa::Connection {
public:
    explicit ByteConnection(ByteMeter& meter) : meter_(meter) {}
    ViStatus write(const char*, std::size_t) override { return meter_.accept(); }
    ViStatus read(char* buffer, std::size_t capacity, std::size_t* received) override {
        return meter_.answer(reinterpret_cast<std::uint8_t*>(buffer), capacity, received);
    }
    ViStatus controlOut(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                        const std::uint8_t*, std::uint16_t) override {
        return meter_.accept();
    }
    ViStatus controlIn(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                       std::uint8_t* buffer, std::uint16_t length,
                       std::uint16_t* received) override {
        std::size_t got = 0;
        const ViStatus status = meter_.answer(buffer, length, &got);
        // got is at most length, a 16-bit value, so the narrowing loses nothing.
        if (received) *received = static_cast<std::uint16_t>(got);
        return status;
    }

private:
    ByteMeter& meter_;
};

}  // namespace

void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "broken promise: %s (%s:%d)\n", what, file, line);
    std::abort();
}

void Init() {
    static bool done = false;
    // The targets call Init once per input; later calls return here, and the static objects live
    // for the process.
    if (done) return;
    done = true;
    // Must be set before the QApplication is built, since Qt picks its platform at construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static QTemporaryDir settings;
    platform::settings::SetStoreFolder(settings.path());
    platform::time::setClock(&platform::time::virtualClock());
    platform::ui::setUi(&scripted());
    Reset();
}

platform::ui::ScriptedUi& Ui() {
    return scripted();
}

void Reset() {
    platform::time::virtualClock().reset();
    scripted().reset();
    scripted().onUnexpected = [](const QString&) {};
}

ViStatus ByteMeter::list(std::vector<std::string>& names) {
    names = {kName};
    return VI_SUCCESS;
}

ViStatus ByteMeter::open(const std::string&, ViUInt32,
                         std::unique_ptr<platform::visa::Connection>& connection) {
    connection = std::make_unique<ByteConnection>(*this);
    return VI_SUCCESS;
}

std::size_t ByteStream::take(std::uint8_t* out, std::size_t n) {
    const std::size_t got = std::min(n, remaining());
    std::copy(at_, at_ + got, out);
    at_ += got;
    return got;
}

ViStatus ByteMeter::answer(std::uint8_t* buffer, std::size_t capacity, std::size_t* received) {
    *received = 0;
    if (data_.remaining() == 0) return VI_ERROR_TMO;
    const std::uint8_t outcome = data_.byte();
    // Example: outcome 10 (10 % 8 = 2) is a reply; length bytes 05 00 give 5; with capacity 3 the
    // buffer gets 3 bytes.
    if (outcome % 8 == 0) return VI_ERROR_TMO;
    if (outcome % 8 == 1) return VI_ERROR_IO;
    const std::size_t length = data_.word();
    *received = data_.take(buffer, std::min(length, capacity));
    if (length > capacity) {
        // The two bytes left in that example are read and dropped, so the next exchange starts
        // after this reply.
        std::vector<std::uint8_t> rest(length - capacity);
        data_.take(rest.data(), rest.size());
    }
    return VI_SUCCESS;
}

ViStatus ByteMeter::accept() {
    if (data_.remaining() == 0) return VI_ERROR_TMO;
    // Example: a byte of 32 gives an I/O error, and 33 gives success.
    return data_.byte() % 16 == 0 ? VI_ERROR_IO : VI_SUCCESS;
}

std::uint32_t OpenByteMeter(ByteStream& data, std::uint32_t& resourceManager) {
    // The backend goes in first so that viOpen can find kName.
    platform::visa::InstallBackend(std::make_unique<ByteMeter>(data));
    ViSession session = 0;
    if (viOpenDefaultRM(&resourceManager) != VI_SUCCESS) return 0;
    if (viOpen(resourceManager, ByteMeter::kName, 0, 2000, &session) != VI_SUCCESS) return 0;
    return session;
}

}  // namespace fuzz
