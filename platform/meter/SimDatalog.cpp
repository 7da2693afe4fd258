/*
 * Simulates the meter's data logger. install registers vendor requests and measure commands that
 * move a phase machine from Idle through Arming, Committed and Waiting to Running and Ended.
 * Settings written by request 13 wait until request 35 starts a run; the run then fixes the
 * function and range of the last measure command, encodes its reading words once, and works out
 * its reading limit. No clock runs: readings taken and the end of a run are computed from the tick
 * count whenever they are asked for, and overloads are recorded by reading index. trigger,
 * setStartTime, startFromFrontPanel and setOverload act on the run from outside the requests.
 */
#include "platform/meter/SimDatalog.h"

#include "platform/meter/SimBytes.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <utility>

namespace platform::meter {

namespace {

using platform::time::Millis;

// Status replies report at most this many bytes, however large the buffer is.
constexpr std::size_t kReplyBlock = 300;
constexpr std::size_t kSettingsSize = 16;
constexpr std::size_t kWordSize = 4;
// Highest range a measure command may select; a larger number leaves the range as it was.
constexpr int kMaxRange = 6;
// Highest valid start or stop mode; writeSettings refuses anything above it.
constexpr std::uint8_t kLastMode = 2;

enum StartMode : std::uint8_t { StartAtOnce = 0, StartByTrigger = 1, StartAtTime = 2 };
enum StopMode : std::uint8_t { StopByTime = 0, StopByCount = 1, StopNever = 2 };

// Rate index 0 to 12: one reading per 10 min, 5 min, 1 min, 10 s, 1 s, then 10, 50, 100, 833,
// 1000, 5000, 10000 and 50000 readings per second.
constexpr DatalogRate kRates[] = {{1, 600},  {1, 300},   {1, 60},   {1, 10},  {1, 1},
                                  {10, 1},   {50, 1},    {100, 1},  {833, 1}, {1000, 1},
                                  {5000, 1}, {10000, 1}, {50000, 1}};
// Thirteen rate indices; a rate index must be below this count.
constexpr int kRateCount = static_cast<int>(std::size(kRates));

// Milliseconds from the first reading to reading k, rounded up to the tick that holds it.
Millis readingOffset(const DatalogRate& rate, std::int64_t k) {
    // Integer ceiling of k * seconds * 1000 / readings. At 833 readings per second, reading 1
    // falls at ceil(1000 / 833) = 2 ms; at one reading per 10 min, reading 2 falls at 1,200,000
    // ms.
    return (k * rate.seconds * 1000 + rate.readings - 1) / rate.readings;
}

int replyBlock(std::span<std::uint8_t> buffer) {
    // Zeroes the whole buffer so that bytes a reply leaves unset read as 0.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    return static_cast<int>(std::min(buffer.size(), kReplyBlock));
}

}  // namespace

DatalogRate DatalogRateOf(int rateIndex) {
    if (rateIndex < 0 || rateIndex >= kRateCount) return {};
    return kRates[rateIndex];
}

// Each handler holds self, so the logger lives as long as the meter keeps the handlers.
void SimDatalog::install(const std::shared_ptr<SimDatalog>& self) {
    meter_.onVendorOut(13, [self](const VendorSetup& setup, std::span<const std::uint8_t> data) {
        return self->writeSettings(setup, data);
    });
    meter_.onVendorOut(33, [self](const VendorSetup&, std::span<const std::uint8_t>) {
        self->arm();
        return VI_SUCCESS;
    });
    meter_.onVendorIn(34, [self](const VendorSetup&, std::span<std::uint8_t> buffer) {
        const int n = replyBlock(buffer);
        bool busy = false;
        // Request 34 answers busy (byte 0 = 1) while arming, either forever or for armBusyPolls_
        // polls counted down here. With 2 busy polls, the third poll reads 0.
        if (self->phase_ == Phase::Arming && (self->armBusyForever_ || self->armBusyLeft_ > 0)) {
            busy = true;
            if (!self->armBusyForever_) --self->armBusyLeft_;
        }
        if (!buffer.empty()) buffer[0] = busy ? 1 : 0;
        return n;
    });
    meter_.onVendorOut(17, [self](const VendorSetup&, std::span<const std::uint8_t>) {
        // Request 17 commits only once the busy polls have run out. Sent earlier, it is ignored
        // and the logger stays arming, so a program must poll 34 until it reads 0.
        if (self->phase_ == Phase::Arming && !self->armBusyForever_ && self->armBusyLeft_ <= 0)
            self->phase_ = Phase::Committed;
        return VI_SUCCESS;
    });
    meter_.onVendorOut(35, [self](const VendorSetup&, std::span<const std::uint8_t>) {
        // Ignored unless committed. Only an immediate start gets its first tick now. A trigger
        // start waits for trigger(), and a timed start uses a time given earlier to setStartTime
        // or waits for one.
        if (self->phase_ != Phase::Committed) return VI_SUCCESS;
        std::optional<Millis> first;
        const Settings& s = self->settings_;
        if (s.startMode == StartAtOnce) first = platform::time::Ticks();
        self->start(s, first);
        if (s.startMode == StartAtTime && self->startCivil_) self->setStartTime(*self->startCivil_);
        return VI_SUCCESS;
    });
    meter_.onVendorIn(12, [self](const VendorSetup&, std::span<std::uint8_t> buffer) {
        const int n = replyBlock(buffer);
        // Byte 0 is 0 while a run is waiting or running and 1 otherwise; the phase() call inside
        // running() may end a run whose time has passed.
        if (!buffer.empty()) buffer[0] = self->running() ? 0 : 1;
        return n;
    });
    meter_.onVendorIn(14, [self](const VendorSetup&, std::span<std::uint8_t> buffer) {
        const int n = replyBlock(buffer);
        std::int32_t count = static_cast<std::int32_t>(self->unread());
        // An override answers once and is then cleared, even when the buffer is too short to carry
        // it.
        if (self->countOverride_) count = *std::exchange(self->countOverride_, std::nullopt);
        if (buffer.size() >= 4) bytes::PutI32(buffer, 0, count);
        return n;
    });
    meter_.onVendorIn(16, [self](const VendorSetup&, std::span<std::uint8_t> buffer) {
        return self->readSamples(buffer);
    });
    meter_.onVendorOut(15, [self](const VendorSetup&, std::span<const std::uint8_t>) {
        self->stop();
        return VI_SUCCESS;
    });

    const std::pair<const char*, int> measures[] = {{":MEASure:VOLTage:DC ", FuncDcv},
                                                    {":MEASure:CURRent:DC ", FuncDci},
                                                    {":MEASure:RESIstance ", Func2Wr},
                                                    {":MEASure:FRESistance ", Func4Wr}};
    for (const auto& measure : measures) {
        const char* prefix = measure.first;
        const int function = measure.second;
        const std::size_t length = std::string(prefix).size();
        // The handler returns no reply, because these are commands, not queries.
        meter_.onCommandPrefix(prefix, [self, function, length](const std::string& command) {
            self->measureCommand(function, command, length);
            return std::optional<std::string>();
        });
    }
}

void SimDatalog::measureCommand(int function, const std::string& command,
                                std::size_t prefixLength) {
    // The function changes even when the range text is then rejected.
    function_ = function;
    const std::string text = command.substr(std::min(prefixLength, command.size()));
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string::npos) return;
    const std::string digits = text.substr(first, last - first + 1);
    // Only one or two digits are accepted. " 3" sets range 3; "12" parses but is above 6 and is
    // ignored; "AUTO" or "-1" leave the range unchanged.
    if (digits.size() > 2 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return;
    const int range = std::stoi(digits);
    if (range <= kMaxRange) range_ = range;
}

ViStatus SimDatalog::writeSettings(const VendorSetup& setup, std::span<const std::uint8_t> data) {
    // The setup's declared length and the received data must both be 16 bytes. Bytes 0 and 1 are
    // not read, and a rejected payload leaves the earlier settings in place.
    if (setup.length != kSettingsSize || data.size() != kSettingsSize) return VI_ERROR_IO;
    Settings s;
    s.startMode = bytes::GetU8(data, 2);
    s.stopMode = bytes::GetU8(data, 3);
    s.endTime = bytes::GetI32(data, 4);
    s.endCount = bytes::GetI32(data, 8);
    s.triggerDelay = bytes::GetI16(data, 12);
    s.rateIndex = bytes::GetI16(data, 14);
    if (s.startMode > kLastMode || s.stopMode > kLastMode || s.rateIndex < 0 ||
        s.rateIndex >= kRateCount)
        return VI_ERROR_IO;
    settings_ = s;
    return VI_SUCCESS;
}

void SimDatalog::arm() {
    // Repeating request 33 while arming or committed keeps the current busy count instead of
    // restarting it.
    if (phase_ == Phase::Arming || phase_ == Phase::Committed) return;
    // Arming discards the previous run, so its readings can no longer be fetched.
    run_.reset();
    phase_ = Phase::Arming;
    armBusyLeft_ = armBusyPolls_;
}

void SimDatalog::start(const Settings& settings, std::optional<Millis> firstTick) {
    Run run;
    run.settings = settings;
    run.function = function_;
    run.range = range_;
    // Words are encoded once, from the meter's conversion constants for the function and range
    // fixed here, so later measure commands do not change this run.
    const RawWordCodec codec(ConversionConstantsOf(meter_), function_, range_);
    for (std::size_t k = 0; k < run.words.size(); ++k)
        run.words[k] = codec.encode(
            SignalValue(kFrontChannel, function_, range_, static_cast<std::int64_t>(k)));

    const DatalogRate rate = DatalogRateOf(settings.rateIndex);
    switch (settings.stopMode) {
        case StopByTime: {
            // inTime is ceil(endTime * readings / seconds). At one reading per 10 s, 30 s gives
            // (30 + 9) / 10 = 3 readings.
            const std::int64_t inTime =
                settings.endTime <= 0
                    ? 0
                    : (settings.endTime * rate.readings + rate.seconds - 1) / rate.seconds;
            run.limit = std::min(kDatalogCapacity, inTime);
            // A run whose store fills first ends with its last reading, not with its time.
            run.endsByTime = settings.endTime > 0 && inTime <= kDatalogCapacity;
            break;
        }
        case StopByCount:
            run.limit = std::clamp<std::int64_t>(settings.endCount, 0, kDatalogCapacity);
            break;
        default:
            run.limit = kDatalogCapacity;
            break;
    }
    // The overload sign set before the start applies from reading 0.
    run.overloads[0] = overload_;
    run_ = std::move(run);
    phase_ = Phase::Waiting;
    // Without a first tick the run stays Waiting and takes no readings.
    if (firstTick) setFirstTick(*firstTick);
}

void SimDatalog::setFirstTick(Millis tick) {
    Run& run = *run_;
    run.firstTick = tick;
    const DatalogRate rate = DatalogRateOf(run.settings.rateIndex);
    // A run that ends by time ends endTime seconds after the first tick; any other run ends at the
    // tick of its last reading. At 10 readings per second with a limit of 5, that is ceil(4000 /
    // 10) = 400 ms. A limit of 0 ends at the first tick.
    const Millis lastReading = run.limit == 0 ? 0 : readingOffset(rate, run.limit - 1);
    run.endTick = tick + (run.endsByTime ? Millis{run.settings.endTime} * 1000 : lastReading);
    phase_ = Phase::Running;
}

void SimDatalog::stop() {
    // Going through phase() means a run whose time has already passed stays Ended without a stop
    // tick.
    switch (phase()) {
        case Phase::Arming:
        case Phase::Committed:
            phase_ = Phase::Idle;
            break;
        case Phase::Waiting:
        case Phase::Running:
            // The stop tick freezes the number of readings taken.
            run_->stopTick = platform::time::Ticks();
            phase_ = Phase::Ended;
            break;
        default:
            break;
    }
}

SimDatalog::Phase SimDatalog::phase() {
    // Running becomes Ended only here, lazily, when a caller asks after endTick.
    if (phase_ == Phase::Running && platform::time::Ticks() >= run_->endTick) phase_ = Phase::Ended;
    return phase_;
}

bool SimDatalog::running() {
    const Phase p = phase();
    return p == Phase::Waiting || p == Phase::Running;
}

std::int64_t SimDatalog::takenAt(Millis tick) const {
    if (!run_ || !run_->firstTick) return 0;
    if (run_->stopTick) tick = std::min(tick, *run_->stopTick);
    const Millis first = *run_->firstTick;
    if (tick < first) return 0;
    const DatalogRate rate = DatalogRateOf(run_->settings.rateIndex);
    // Reading 0 falls on the first tick. At one reading per 10 s, 25,000 ms later gives 2 + 1 = 3.
    // This floor agrees with readingOffset's ceiling, so reading k counts as taken from its own
    // tick on.
    const std::int64_t n = (tick - first) * rate.readings / (rate.seconds * 1000) + 1;
    return std::min(n, run_->limit);
}

std::int64_t SimDatalog::taken() {
    return takenAt(platform::time::Ticks());
}

std::int64_t SimDatalog::unread() {
    return run_ ? taken() - run_->read : 0;
}

OverloadSign SimDatalog::overloadAt(std::int64_t k) const {
    // The latest overload entry at or before reading k decides its sign.
    auto it = run_->overloads.upper_bound(k);
    if (it == run_->overloads.begin()) return OverloadSign::None;
    return std::prev(it)->second;
}

std::uint32_t SimDatalog::wordAt(std::int64_t k) const {
    switch (overloadAt(k)) {
        case OverloadSign::Plus:
            return kWordOverload;
        case OverloadSign::Minus:
            return kWordOverload | kWordSign;
        case OverloadSign::None:
            break;
    }
    // Indices beyond the stored words repeat them cyclically.
    return run_->words[static_cast<std::size_t>(k % static_cast<std::int64_t>(run_->words.size()))];
}

SimDatalog::Reading SimDatalog::reading(std::int64_t k) const {
    Reading r;
    if (!run_) return r;
    // Gives the value, sign, word and tick of reading k; the tick stays unset while the run waits.
    r.value = SignalValue(kFrontChannel, run_->function, run_->range, k);
    r.overload = overloadAt(k);
    r.word = wordAt(k);
    if (run_->firstTick)
        r.tick = *run_->firstTick + readingOffset(DatalogRateOf(run_->settings.rateIndex), k);
    return r;
}

int SimDatalog::readSamples(std::span<std::uint8_t> buffer) {
    // Only whole 4-byte words are sent, so a 10-byte buffer takes at most 2 readings; the return
    // is the byte count.
    const std::int64_t wanted = static_cast<std::int64_t>(buffer.size() / kWordSize);
    const std::int64_t count = std::min(wanted, unread());
    for (std::int64_t i = 0; i < count; ++i)
        bytes::PutU32(buffer, static_cast<std::size_t>(i) * kWordSize, wordAt(run_->read + i));
    // Advancing read makes the next request continue where this one stopped.
    if (count > 0) run_->read += count;
    return static_cast<int>(count * static_cast<std::int64_t>(kWordSize));
}

void SimDatalog::trigger() {
    // Only a waiting run with the trigger start mode reacts; every other state ignores the
    // trigger.
    if (phase() != Phase::Waiting || run_->settings.startMode != StartByTrigger) return;
    // The delay is in seconds, and a negative delay counts as 0.
    const Millis delay = std::max<Millis>(run_->settings.triggerDelay, 0) * 1000;
    setFirstTick(platform::time::Ticks() + delay);
}

void SimDatalog::setStartTime(Millis civil) {
    // The time is stored even when it cannot act yet, so that request 35 for a timed start can
    // apply it later.
    startCivil_ = civil;
    if (phase() != Phase::Waiting || run_->settings.startMode != StartAtTime) return;
    const Millis now = platform::time::Ticks();
    // The first tick lies as far after now as civil is ahead of the meter's clock: 5,000 ms ahead
    // gives now + 5,000, and a time already passed starts now.
    setFirstTick(std::max(now, now + civil - meter_.instrumentNow()));
}

void SimDatalog::startFromFrontPanel() {
    // Starts at once from the stored settings, skipping the arm, poll and commit steps and
    // replacing any run.
    Settings s = settings_;
    s.startMode = StartAtOnce;
    start(s, platform::time::Ticks());
}

void SimDatalog::setOverload(OverloadSign sign) {
    overload_ = sign;
    // During a run the sign applies from the next reading on: with 3 readings taken, readings 3
    // and later carry it. A waiting run has taken 0, so the sign replaces its reading-0 entry.
    if (running()) run_->overloads[taken()] = sign;
}

}  // namespace platform::meter
