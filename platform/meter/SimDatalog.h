#pragma once

#include "platform/meter/SimMeter.h"
#include "platform/meter/SimRawWord.h"
#include "platform/meter/SimSignals.h"
#include "platform/time/Clock.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform::meter {

// The meter's datalog: one function on the front terminals, sampled at one of 13 rates into a
// store of at most kDatalogCapacity readings that the logger reads out word by word.
//
// Requests (vendor, wValue 0, wIndex 0):
//   13 out  settings, 16 bytes: start mode (byte 2: 0 at once, 1 external trigger, 2 at the
//           meter's start time), stop mode (byte 3: 0 time, 1 count, 2 none), end time in seconds
//           (bytes 4-7), end count (8-11), trigger delay in seconds (12-13), rate index (14-15).
//           Another length, a mode above 2 or a rate outside 0 to 12 stalls (VI_ERROR_IO) and
//           keeps the settings before.
//   33 out  arm a new run: the last run and its unread readings are dropped, and the meter stays
//           busy for kDefaultArmBusyPolls reads of request 34.
//   34 in   busy while arming: byte 0 is 1 for each busy read, then 0.
//   17 out  commit the start (only once arming is no longer busy); 35 out starts the committed
//           run. Either out of turn changes nothing.
//   12 in   byte 0: 0 while a run waits for its start or takes readings, 1 otherwise.
//   14 in   bytes 0-3: the number of readings taken and not yet read, signed.
//   16 in   the oldest unread readings, one 32-bit word each (SimRawWord.h), as many as the length
//           holds and are waiting; they count as read.
//   15 out  stop: the run takes no more readings and keeps those not read; arming is abandoned.
// Replies of 12, 14 and 34 are 300-byte blocks, cut to the requested length.
//
// The function and range come by the measure commands ":MEASure:VOLTage:DC <range>",
// ":MEASure:CURRent:DC <range>", ":MEASure:RESIstance <range>" and ":MEASure:FRESistance
// <range>"; they answer nothing. The function commands sent before them do not concern the datalog.
//
// Timing runs on the shared clock and is worked out only when asked: reading k of a run is taken
// k / rate seconds after its first reading, so a virtual hour at 50,000 readings per second costs
// nothing until it is read. The first reading comes at the start (35) for start mode 0; one
// trigger delay after an external trigger edge for mode 1; at the meter's start time (set on its
// front panel: the hook setStartTime; the settings do not carry it) for mode 2, at once when that
// time has passed, and not before one is set. A run ends after its end count or when its end time
// has run out (readings in [start, start + end time)), after kDatalogCapacity readings whatever the
// stop mode, or by 15.
//
// Reading k has the value SignalValue(kFrontChannel, function, range, k) (SimSignals.h), sent as
// the word whose conversion by the logger, with the constants this meter reports, gives it back.
class SimDatalog {
public:
    static constexpr int kDefaultArmBusyPolls = 2;
    static constexpr std::int64_t kDatalogCapacity = 2097151;

    enum class Phase { Idle, Arming, Committed, Waiting, Running, Ended };

    struct Settings {
        std::uint8_t startMode = 0;
        std::uint8_t stopMode = 1;
        std::int32_t endTime = 30;
        std::int32_t endCount = 10000;
        std::int16_t triggerDelay = 1;
        std::int16_t rateIndex = 4;
    };

    // One reading as the meter took it.
    struct Reading {
        float value = 0;  // what the logger gets back (unless overloaded)
        OverloadSign overload = OverloadSign::None;
        std::uint32_t word = 0;           // what request 16 sends
        platform::time::Millis tick = 0;  // the shared clock's ticks when it was taken
    };

    explicit SimDatalog(SimMeter& meter) : meter_(meter) {}
    SimDatalog(const SimDatalog&) = delete;
    SimDatalog& operator=(const SimDatalog&) = delete;

    // Registers the requests and measure commands above on the meter.
    void install(const std::shared_ptr<SimDatalog>& self);

    Phase phase();
    const Settings& settings() const { return settings_; }
    int function() const { return function_; }
    int range() const { return range_; }
    // Readings the present run has taken, and those of them not yet read.
    std::int64_t taken();
    std::int64_t unread();
    // Reading k (0 to taken() - 1) of the present run.
    Reading reading(std::int64_t k) const;

    // Test hooks.
    // An edge on the external trigger input starts a run waiting for one.
    void trigger();
    // The start time of mode 2, in the meter's civil milliseconds.
    void setStartTime(platform::time::Millis civil);
    // A run started from the front panel: at once, with the settings and function held now.
    void startFromFrontPanel();
    // Readings from now on are overloads of this sign (None ends it).
    void setOverload(OverloadSign sign);
    void setArmBusyPolls(int polls) { armBusyPolls_ = polls; }
    // Arming never finishes.
    void setArmBusyForever(bool busy) { armBusyForever_ = busy; }
    // The next count reply carries this number instead.
    void overrideNextCount(std::int32_t count) { countOverride_ = count; }

private:
    struct Run {
        Settings settings;
        int function = 0;
        int range = 0;
        // By sample index modulo the signal's period: the words repeat with the readings.
        std::array<std::uint32_t, kSignalPeriod> words{};
        std::optional<platform::time::Millis> firstTick;
        std::int64_t limit = 0;
        bool endsByTime = false;
        platform::time::Millis endTick = 0;
        std::optional<platform::time::Millis> stopTick;
        std::int64_t read = 0;
        std::map<std::int64_t, OverloadSign> overloads;  // from sample index on
    };

    ViStatus writeSettings(const VendorSetup& setup, std::span<const std::uint8_t> data);
    int readSamples(std::span<std::uint8_t> buffer);
    void arm();
    void start(const Settings& settings, std::optional<platform::time::Millis> firstTick);
    void setFirstTick(platform::time::Millis tick);
    void stop();
    bool running();
    std::int64_t takenAt(platform::time::Millis tick) const;
    OverloadSign overloadAt(std::int64_t k) const;
    std::uint32_t wordAt(std::int64_t k) const;
    void measureCommand(int function, const std::string& command, std::size_t prefixLength);

    SimMeter& meter_;
    Settings settings_;
    int function_ = 0;
    int range_ = 1;
    Phase phase_ = Phase::Idle;
    int armBusyLeft_ = 0;
    int armBusyPolls_ = kDefaultArmBusyPolls;
    bool armBusyForever_ = false;
    std::optional<platform::time::Millis> startCivil_;
    OverloadSign overload_ = OverloadSign::None;
    std::optional<std::int32_t> countOverride_;
    std::optional<Run> run_;
};

// Readings per period of a rate index: {readings, seconds}; {0, 0} outside 0 to 12.
struct DatalogRate {
    std::int64_t readings = 0;
    std::int64_t seconds = 0;
};
DatalogRate DatalogRateOf(int rateIndex);

}  // namespace platform::meter
