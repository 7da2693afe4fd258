/*
 * Binds a meter's datalog and optional scan state, forwarding test hooks to whichever parts exist.
 */
#include "platform/meter/SimRuns.h"

namespace platform::meter {

void SimRuns::externalTrigger(TriggerEdge edge) {
    datalog_->trigger();
    if (scan_) scan_->externalTrigger(edge);
}

// kFrontChannel goes to the datalog. Without a scanner card, every other channel is ignored.
void SimRuns::setOverload(int channel, OverloadSign sign) {
    if (channel == kFrontChannel)
        datalog_->setOverload(sign);
    else if (scan_)
        scan_->setOverload(channel, sign);
}

// SimScan's handlers capture the shared pointer handed to install, keeping the scan alive.
std::shared_ptr<SimRuns> InstallRunHandlers(SimMeter& meter, bool scanner) {
    auto datalog = std::make_shared<SimDatalog>(meter);
    datalog->install(datalog);
    std::shared_ptr<SimScan> scan;
    if (scanner) {
        scan = std::make_shared<SimScan>(meter);
        scan->install(scan);
    }
    return std::make_shared<SimRuns>(std::move(datalog), std::move(scan));
}

}  // namespace platform::meter
