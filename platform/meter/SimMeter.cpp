/*
 * Implements the simulated meter and its VISA sessions. A session splits written text into lines,
 * passes each to the meter's dispatcher, and queues any reply with a line feed for later reads.
 * Vendor control transfers go straight to handlers looked up by request number. Every session
 * operation first checks that the meter is still plugged in the generation the session was opened
 * in, then uses up any pending injected failure. The meter logs each command and vendor request
 * before running its handler, and applies the one-shot garble and cut hooks to whichever reply,
 * text or vendor-in, is delivered next.
 */
#include "platform/meter/SimMeter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>

namespace platform::meter {

namespace {

// Each byte goes through unsigned char so values above 127 never reach tolower as negative
// numbers. Both registration keys and incoming lines pass through here, which is what makes
// matching ignore case.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Printable and free of line feeds, so a garbled text reply still reads as one line.
constexpr char kJunk[] = "#~%&@!*^";

constexpr std::size_t kInfoBlockSize = 300;
constexpr std::size_t kClockRecordSize = 8;

// sizeof kJunk - 1 leaves out the terminating null, so the 8 printable characters repeat: i = 9
// gives 9 % 8 = 1, the second character.
char junkAt(std::size_t i) {
    return kJunk[i % (sizeof kJunk - 1)];
}

// The time a vendor request spends on its way: it reaches the meter toMeter after it was sent,
// and its answer leaves fromMeter after that, once the meter has done its work.
class Underway {
public:
    // The constructor sleeps toMeter and the destructor sleeps fromMeter, so whatever runs between
    // them sees the shared clock already advanced by toMeter. The caller's status is then returned
    // only after fromMeter more.
    Underway(platform::time::Millis toMeter, platform::time::Millis fromMeter)
        : fromMeter_(fromMeter) {
        if (toMeter > 0) platform::time::SleepMs(toMeter);
    }
    ~Underway() {
        if (fromMeter_ > 0) platform::time::SleepMs(fromMeter_);
    }
    Underway(const Underway&) = delete;
    Underway& operator=(const Underway&) = delete;

private:
    platform::time::Millis fromMeter_;
};

}  // namespace

// One VISA session on a meter. It dies with the plug generation it was opened in.
class SimSession final : public platform::visa::Connection {
public:
    // The generation is captured at opening. unplug bumps the meter's generation, so this session
    // stays dead even after plugIn.
    SimSession(std::shared_ptr<SimMeter> meter, int number)
        : meter_(std::move(meter)), number_(number), generation_(meter_->generation_) {}

    // Empty lines are skipped, and text after the last line feed still counts as a line: "A\n\nB"
    // dispatches "A" and then "B". Replies are queued in command order. The write succeeds even
    // when no handler takes a line.
    ViStatus write(const char* data, std::size_t length) override {
        if (const ViStatus st = check(); st != VI_SUCCESS) return st;
        const std::string text(data, length);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) {
                if (auto reply = meter_->dispatch(number_, text.substr(start, end - start)))
                    replies_.push_back(*reply + '\n');
            }
            start = end + 1;
        }
        return VI_SUCCESS;
    }

    // Zeroing received first means every failure reports 0 bytes. A reply longer than capacity
    // returns VI_SUCCESS_MAX_CNT, and its rest is dropped rather than kept for the next read.
    ViStatus read(char* buffer, std::size_t capacity, std::size_t* received) override {
        *received = 0;
        if (const ViStatus st = check(); st != VI_SUCCESS) return st;
        // A busy meter or an empty queue waits out the read timeout on the shared clock and leaves
        // the queue untouched.
        if (meter_->busy_ || replies_.empty()) {
            platform::time::SleepMs(kReadTimeoutMs);
            return VI_ERROR_TMO;
        }
        std::string reply = std::move(replies_.front());
        replies_.pop_front();
        meter_->shapeReply(reply);
        const std::size_t n = std::min(capacity, reply.size());
        std::memcpy(buffer, reply.data(), n);
        *received = n;
        return n < reply.size() ? VI_SUCCESS_MAX_CNT : VI_SUCCESS;
    }

    // Replies held back by a busy meter go too: they answer queries whose reads gave up.
    ViStatus clear() override {
        if (const ViStatus st = check(); st != VI_SUCCESS) return st;
        // check() has already run, so failNextOperations also counts clears. An injected clear
        // failure leaves every queued reply in place.
        if (meter_->clearFailures_ > 0) {
            --meter_->clearFailures_;
            return meter_->clearFailStatus_;
        }
        replies_.clear();
        return VI_SUCCESS;
    }

    ViStatus controlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, const std::uint8_t* data,
                        std::uint16_t length) override {
        if (const ViStatus st = check(); st != VI_SUCCESS) return st;
        return meter_->vendorOut(number_, {requestType, request, value, index, length}, data);
    }

    ViStatus controlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                       std::uint16_t index, std::uint8_t* buffer, std::uint16_t length,
                       std::uint16_t* received) override {
        *received = 0;
        if (const ViStatus st = check(); st != VI_SUCCESS) return st;
        return meter_->vendorIn(number_, {requestType, request, value, index, length}, buffer,
                                received);
    }

private:
    // The liveness test comes first, so a lost connection reports VI_ERROR_CONN_LOST without using
    // up an injected failure.
    ViStatus check() {
        if (!meter_->alive(generation_)) return VI_ERROR_CONN_LOST;
        return meter_->interceptOperation();
    }

    std::shared_ptr<SimMeter> meter_;
    int number_;
    unsigned generation_;
    std::deque<std::string> replies_;
};

// Later registrations of the same command or request, by the datalog or a test, replace these
// handlers.
SimMeter::SimMeter(std::string resourceName, MeterIdentity identity)
    : resourceName_(std::move(resourceName)), identity_(std::move(identity)) {
    installIdentityHandlers();
    installInstrumentRequests();
}

void SimMeter::installIdentityHandlers() {
    onCommand(":system:type?", [this](const std::string&) { return identity_.typeReply; });
    onCommand("*IDN?", [this](const std::string&) { return identity_.idnReply; });
    onCommand(":system:scanserial?", [this](const std::string&) { return identity_.scanSerial; });
    onCommand(":system:lanserial?", [this](const std::string&) { return identity_.lanSerial; });
    // The set-up commands switch the meter to this vendor's command set; nothing to answer.
    const CommandHandler accept = [](const std::string&) { return std::nullopt; };
    // These return no reply, so nothing is queued and a read after them times out.
    onCommand("IDNSET TALVO", accept);
    onCommand("CMDSET TALVO", accept);
}

void SimMeter::installInstrumentRequests() {
    // Request 1: the information block, 300 bytes; it starts with the identity text.
    onVendorIn(1, [this](const VendorSetup&, std::span<std::uint8_t> buffer) {
        // The buffer spans the requested length. A 64-byte request gets 64 bytes of text and
        // zeros. A 512-byte request is zeroed throughout but reports 300.
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
        const std::string& text = identity_.idnReply;
        std::copy_n(text.begin(), std::min(text.size(), buffer.size()), buffer.begin());
        return static_cast<int>(std::min<std::size_t>(buffer.size(), kInfoBlockSize));
    });
    // Request 2: the clock record, year (16-bit), month, day, hour, minute, second and a spare
    // byte. The firmware stalls on a record of another length or an impossible date.
    onVendorOut(2, [this](const VendorSetup& setup, std::span<const std::uint8_t> data) {
        if (setup.length != kClockRecordSize || data.size() != kClockRecordSize) return VI_ERROR_IO;
        // The year is little-endian: byte 0 is low, byte 1 high.
        const int year = data[0] | data[1] << 8;
        const int month = data[2], day = data[3], hour = data[4], minute = data[5],
                  second = data[6];
        if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
            return VI_ERROR_IO;
        // The date is accepted only if converting it to a day count and back yields the same year,
        // month and day.
        int y = 0, m = 0, d = 0;
        platform::time::CivilFromDays(platform::time::DaysFromCivil(year, month, day), y, m, d);
        if (y != year || m != month || d != day) return VI_ERROR_IO;
        // Only the offset from the shared clock is stored, so instrumentNow keeps running from the
        // set time.
        clockOffset_ =
            platform::time::CivilMs(year, month, day, hour, minute, second) - platform::time::Now();
        return VI_SUCCESS;
    });
}

platform::time::Millis SimMeter::instrumentNow() const {
    return platform::time::Now() + clockOffset_;
}

void SimMeter::onCommand(const std::string& command, CommandHandler handler) {
    exact_[lowered(command)] = std::move(handler);
}

void SimMeter::onCommandPrefix(const std::string& prefix, CommandHandler handler) {
    // A duplicate key is replaced in place. A new key is appended, then prefixes are stable-sorted
    // longest first, so the first match in findCommandHandler is the longest. Prefixes of equal
    // length keep their registration order.
    const std::string key = lowered(prefix);
    auto it = std::find_if(prefixes_.begin(), prefixes_.end(),
                           [&](const auto& entry) { return entry.first == key; });
    if (it != prefixes_.end()) {
        it->second = std::move(handler);
        return;
    }
    prefixes_.emplace_back(key, std::move(handler));
    std::stable_sort(prefixes_.begin(), prefixes_.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void SimMeter::onVendorOut(std::uint8_t request, VendorOutHandler handler) {
    vendorOut_[request] = std::move(handler);
}

void SimMeter::onVendorIn(std::uint8_t request, VendorInHandler handler) {
    vendorIn_[request] = std::move(handler);
}

// Returns a copy, or an empty std::function that callers must test before calling.
SimMeter::VendorInHandler SimMeter::vendorInHandler(std::uint8_t request) const {
    const auto it = vendorIn_.find(request);
    return it == vendorIn_.end() ? VendorInHandler{} : it->second;
}

SimMeter::VendorOutHandler SimMeter::vendorOutHandler(std::uint8_t request) const {
    const auto it = vendorOut_.find(request);
    return it == vendorOut_.end() ? VendorOutHandler{} : it->second;
}

void SimMeter::unplug() {
    // Only the first of repeated unplugs bumps the generation.
    if (!plugged_) return;
    plugged_ = false;
    ++generation_;
}

void SimMeter::plugIn() {
    // The generation is left as it is, so sessions opened before the unplug stay dead.
    plugged_ = true;
}

ViStatus SimMeter::open(std::unique_ptr<platform::visa::Connection>& connection) {
    if (!plugged_) return VI_ERROR_RSRC_NFOUND;
    // Session numbers start at 1 and are never reused, even across unplugs. shared_from_this needs
    // the meter to be owned by a shared_ptr.
    connection = std::make_unique<SimSession>(shared_from_this(), ++sessionsOpened_);
    return VI_SUCCESS;
}

std::vector<std::string> SimMeter::commands() const {
    std::vector<std::string> lines;
    for (const MeterEvent& e : log_)
        if (e.kind == MeterEvent::Kind::Command) lines.push_back(e.command);
    return lines;
}

std::vector<MeterEvent> SimMeter::vendorRequests() const {
    std::vector<MeterEvent> requests;
    for (const MeterEvent& e : log_)
        if (e.kind != MeterEvent::Kind::Command) requests.push_back(e);
    return requests;
}

void SimMeter::record(MeterEvent event) {
    // When the log is full the oldest event is dropped, so it never holds more than kLogLimit
    // events.
    if (log_.size() == kLogLimit) log_.pop_front();
    log_.push_back(std::move(event));
}

void SimMeter::clearLog() {
    // The hooks and the registered handlers are left unchanged.
    log_.clear();
    unknown_.clear();
}

void SimMeter::failNextOperations(int count, ViStatus status) {
    // A negative count counts as 0. The new count replaces any pending one rather than adding to
    // it.
    failCount_ = std::max(count, 0);
    failStatus_ = status;
}

void SimMeter::failNextClears(int count, ViStatus status) {
    clearFailures_ = std::max(count, 0);
    clearFailStatus_ = status;
}

void SimMeter::cutNextReply(std::size_t bytes) {
    cutNext_ = bytes;
}

void SimMeter::garbleNextReply() {
    garbleNext_ = true;
}

ViStatus SimMeter::interceptOperation() {
    if (failCount_ == 0) return VI_SUCCESS;
    --failCount_;
    return failStatus_;
}

std::optional<std::string> SimMeter::dispatch(int session, const std::string& line) {
    // Every line is logged, unknown ones included. The log and the handler see the original case;
    // only the lookup key is lowered.
    MeterEvent event;
    event.kind = MeterEvent::Kind::Command;
    event.session = session;
    event.command = line;
    record(std::move(event));

    // Handlers are copied before they run, so one may register or replace handlers.
    const CommandHandler handler = findCommandHandler(lowered(line));
    if (!handler) {
        unknown_.push_back(line);
        return std::nullopt;
    }
    return handler(line);
}

SimMeter::CommandHandler SimMeter::findCommandHandler(const std::string& key) const {
    // Exact commands are tried before any prefix. An empty prefix would match every line.
    if (auto it = exact_.find(key); it != exact_.end()) return it->second;
    for (const auto& [prefix, handler] : prefixes_)
        if (key.starts_with(prefix)) return handler;
    return {};
}

ViStatus SimMeter::vendorOut(int session, const VendorSetup& setup, const std::uint8_t* data) {
    MeterEvent event;
    event.kind = MeterEvent::Kind::VendorOut;
    event.session = session;
    event.setup = setup;
    // The data is copied into the event first, and the handler reads that copy. The caller must
    // supply setup.length bytes.
    if (setup.length) event.data.assign(data, data + setup.length);
    record(event);

    // The latency applies even to a request that no handler knows, because the object is built
    // before the lookup.
    const Underway underway(toMeter_, fromMeter_);
    auto it = vendorOut_.find(setup.request);
    // A request the firmware does not know stalls the control pipe.
    if (it == vendorOut_.end()) return VI_ERROR_IO;
    const VendorOutHandler handler = it->second;
    return handler(setup, std::span<const std::uint8_t>(event.data));
}

ViStatus SimMeter::vendorIn(int session, const VendorSetup& setup, std::uint8_t* buffer,
                            std::uint16_t* received) {
    MeterEvent event;
    event.kind = MeterEvent::Kind::VendorIn;
    event.session = session;
    event.setup = setup;
    record(std::move(event));

    const Underway underway(toMeter_, fromMeter_);
    auto it = vendorIn_.find(setup.request);
    if (it == vendorIn_.end()) return VI_ERROR_IO;
    const VendorInHandler handler = it->second;
    // The handler writes straight into the caller's buffer, sized by the requested length. A
    // negative result is returned as the status, with the hooks left pending and received still 0.
    const int filled = handler(setup, std::span<std::uint8_t>(buffer, setup.length));
    if (filled < 0) return filled;
    // A handler that claims more bytes than were asked for is clamped to the requested length
    // before shaping.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(filled), setup.length);
    *received = static_cast<std::uint16_t>(shapeReply(buffer, count));
    return VI_SUCCESS;
}

void SimMeter::shapeReply(std::string& text) {
    // Garbling spares a trailing line feed. The cut applies after it, so both hooks can hit the
    // same reply.
    if (garbleNext_) {
        garbleNext_ = false;
        const std::size_t body = text.ends_with('\n') ? text.size() - 1 : text.size();
        for (std::size_t i = 0; i < body; ++i)
            text[i] = junkAt(i);
    }
    // A cut of 0 still applies, because the optional holds a value, and leaves an empty reply
    // without its line feed.
    if (cutNext_) {
        text.resize(std::min(text.size(), *cutNext_));
        cutNext_.reset();
    }
}

std::size_t SimMeter::shapeReply(std::uint8_t* bytes, std::size_t count) {
    // Binary replies have no line feed to spare, so every delivered byte is replaced.
    if (garbleNext_) {
        garbleNext_ = false;
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<std::uint8_t>(junkAt(i));
    }
    if (cutNext_) {
        count = std::min(count, *cutNext_);
        cutNext_.reset();
    }
    return count;
}

}  // namespace platform::meter
