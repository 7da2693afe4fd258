#pragma once

#include "platform/meter/SimDatalog.h"
#include "platform/meter/SimMeter.h"
#include "platform/meter/SimScan.h"
#include "platform/meter/SimSignals.h"

#include <memory>

namespace platform::meter {

// The run side of a meter: its datalog (SimDatalog.h) and, with the scanner card, its scan runs
// (SimScan.h), with the hooks that act on both.
class SimRuns {
public:
    SimRuns(std::shared_ptr<SimDatalog> datalog, std::shared_ptr<SimScan> scan)
        : datalog_(std::move(datalog)), scan_(std::move(scan)) {}

    SimDatalog& datalog() { return *datalog_; }
    // Null for a meter without the scanner card.
    SimScan* scan() { return scan_.get(); }

    // Test hooks.
    // An edge on the external trigger input: it starts a datalog waiting for a trigger (either
    // edge) and runs the Ext table when it is the table's edge.
    void externalTrigger(TriggerEdge edge);
    // Readings on a channel from now on are overloads of this sign (None ends it): channel 0 is
    // the datalog's front terminals, 1 to 16 the scanner card's channels.
    void setOverload(int channel, OverloadSign sign);

private:
    std::shared_ptr<SimDatalog> datalog_;
    std::shared_ptr<SimScan> scan_;
};

// Registers the datalog requests (12 to 17, 33 to 35) and measure commands on the meter and, with
// the scanner card, the scan requests (3 to 7, 9 to 11, 32), replacing earlier handlers of the
// same requests, and returns the state they work on. The QT7700 kinds of SimMeterKinds.h come
// with it installed; a test that wants the hooks installs it again on its meter.
std::shared_ptr<SimRuns> InstallRunHandlers(SimMeter& meter, bool scanner = true);

}  // namespace platform::meter
