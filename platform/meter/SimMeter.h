#pragma once

#include "platform/time/Clock.h"
#include "platform/visa/Backend.h"
#include "platform/visa/visa.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform::meter {

// How long a read waits for a reply that never comes, as a VISA session does by default.
inline constexpr platform::time::Millis kReadTimeoutMs = 2000;
// The log keeps this many of the newest events, so a meter that runs for days stays small.
inline constexpr std::size_t kLogLimit = 100000;

// What the meter says about itself. Tests and the named kinds change these freely.
struct MeterIdentity {
    std::string model;       // e.g. "QT7758"; behaviour that differs between models looks here
    std::string typeReply;   // ":system:type?"
    std::string idnReply;    // "*IDN?"
    std::string scanSerial;  // ":system:scanserial?": "Installed" or "NONE"
    std::string lanSerial;   // ":system:lanserial?": "Installed" or "NONE"
};

// The setup packet of one vendor control transfer.
struct VendorSetup {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;
};

// One thing the meter received, in arrival order.
struct MeterEvent {
    enum class Kind { Command, VendorOut, VendorIn };
    Kind kind = Kind::Command;
    int session = 0;                 // numbered from 1 per meter, in the order of opening
    std::string command;             // a command line without its line feed
    VendorSetup setup;               // a vendor request
    std::vector<std::uint8_t> data;  // what a vendor-out request carried
};

class SimSession;

// One simulated instrument of the QT7700 series. It answers text command lines through a table of
// handlers and vendor control transfers through handlers keyed by request number; the run state
// machines of the meter register themselves here. It keeps time only through the shared clock.
// Sessions keep their meter alive, so it is always made with std::make_shared.
class SimMeter : public std::enable_shared_from_this<SimMeter> {
public:
    // Returns the reply without its line feed, or nothing when the command has no reply.
    using CommandHandler = std::function<std::optional<std::string>(const std::string& command)>;
    // Returns a VISA status; negative fails the transfer.
    using VendorOutHandler =
        std::function<ViStatus(const VendorSetup& setup, std::span<const std::uint8_t> data)>;
    // Fills the buffer (the requested length) and returns how many bytes it holds, or a negative
    // VISA status to fail the transfer.
    using VendorInHandler =
        std::function<int(const VendorSetup& setup, std::span<std::uint8_t> buffer)>;

    SimMeter(std::string resourceName, MeterIdentity identity);
    SimMeter(const SimMeter&) = delete;
    SimMeter& operator=(const SimMeter&) = delete;

    const std::string& resourceName() const { return resourceName_; }
    MeterIdentity& identity() { return identity_; }
    const MeterIdentity& identity() const { return identity_; }

    // Matching ignores letter case, as the meter's command parser does. An exact command wins
    // over a prefix, and a longer prefix over a shorter one. A new handler replaces an old one.
    void onCommand(const std::string& command, CommandHandler handler);
    void onCommandPrefix(const std::string& prefix, CommandHandler handler);
    void onVendorOut(std::uint8_t request, VendorOutHandler handler);
    void onVendorIn(std::uint8_t request, VendorInHandler handler);
    // The handler of an in request, or an empty one. Lets one part of the meter use what another
    // hands out: the datalog encodes its words for the calibration that request 36 gives.
    VendorInHandler vendorInHandler(std::uint8_t request) const;
    // The handler of an out request, or an empty one: a test that wraps it can put it back.
    VendorOutHandler vendorOutHandler(std::uint8_t request) const;

    // While unplugged the meter is not listed and cannot be opened, and every session opened
    // before fails with VI_ERROR_CONN_LOST for good, also after it is plugged in again.
    bool plugged() const { return plugged_; }
    void unplug();
    void plugIn();

    // A new session with its own queue of replies, or VI_ERROR_RSRC_NFOUND while unplugged.
    ViStatus open(std::unique_ptr<platform::visa::Connection>& connection);

    // The meter's own clock in civil milliseconds: it runs with the shared clock from wherever the
    // clock request (2) last set it, and reads the shared clock until then.
    platform::time::Millis instrumentNow() const;

    const std::deque<MeterEvent>& log() const { return log_; }
    // The command lines of the log, in order.
    std::vector<std::string> commands() const;
    // The vendor requests of the log, in order.
    std::vector<MeterEvent> vendorRequests() const;
    // Commands no handler took; the meter ignored them and queued no reply.
    const std::vector<std::string>& unknownCommands() const { return unknown_; }
    void clearLog();

    // Test hooks. Each applies to the meter as a whole, whichever session comes next.
    // The next count session operations (write, read, clear, vendor out, vendor in) fail with
    // status and reach nothing.
    void failNextOperations(int count, ViStatus status = VI_ERROR_IO);
    // The next reply (a text read or a vendor-in) delivers at most bytes bytes; 0 gives an empty
    // reply. A text reply loses its line feed with the rest.
    void cutNextReply(std::size_t bytes);
    // The next reply has its bytes replaced by junk of the same length (a text reply keeps its
    // line feed).
    void garbleNextReply();
    // The next count device clears fail with status and take no reply away, as a clear the
    // meter does not take in time.
    void failNextClears(int count, ViStatus status = VI_ERROR_TMO);
    // A busy meter lets every text read time out; replies wait in their queues until it is not.
    void setBusy(bool busy) { busy_ = busy; }
    bool busy() const { return busy_; }
    // A real meter takes a vendor request a few milliseconds after it was sent and answers a few
    // after that: from now on each vendor request that reaches the meter does so toMeter ms (on
    // the shared clock) after it was sent, and its reply, or its status, comes back fromMeter ms
    // after the meter took it. A request that fails on its way waits for neither.
    void setLatency(platform::time::Millis toMeter, platform::time::Millis fromMeter) {
        toMeter_ = toMeter;
        fromMeter_ = fromMeter;
    }

private:
    friend class SimSession;

    bool alive(unsigned generation) const { return plugged_ && generation == generation_; }
    // The status an operation fails with before it reaches the meter, or VI_SUCCESS.
    ViStatus interceptOperation();
    std::optional<std::string> dispatch(int session, const std::string& line);
    CommandHandler findCommandHandler(const std::string& key) const;
    ViStatus vendorOut(int session, const VendorSetup& setup, const std::uint8_t* data);
    ViStatus vendorIn(int session, const VendorSetup& setup, std::uint8_t* buffer,
                      std::uint16_t* received);
    // Applies the reply hooks to a reply about to be delivered.
    void shapeReply(std::string& text);
    std::size_t shapeReply(std::uint8_t* bytes, std::size_t count);
    void installIdentityHandlers();
    void installInstrumentRequests();
    void record(MeterEvent event);

    std::string resourceName_;
    MeterIdentity identity_;

    std::map<std::string, CommandHandler> exact_;
    std::vector<std::pair<std::string, CommandHandler>> prefixes_;
    std::map<std::uint8_t, VendorOutHandler> vendorOut_;
    std::map<std::uint8_t, VendorInHandler> vendorIn_;

    bool plugged_ = true;
    unsigned generation_ = 0;
    int sessionsOpened_ = 0;
    platform::time::Millis clockOffset_ = 0;

    std::deque<MeterEvent> log_;
    std::vector<std::string> unknown_;

    int failCount_ = 0;
    ViStatus failStatus_ = VI_ERROR_IO;
    std::optional<std::size_t> cutNext_;
    bool garbleNext_ = false;
    int clearFailures_ = 0;
    ViStatus clearFailStatus_ = VI_ERROR_TMO;
    bool busy_ = false;
    platform::time::Millis toMeter_ = 0;
    platform::time::Millis fromMeter_ = 0;
};

}  // namespace platform::meter
