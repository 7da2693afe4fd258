/*
 * Wraps a QTimer whose Enabled and Interval settings, together with the hold a running tick takes,
 * decide whether it counts; resume applies all three after every change.
 */
#include "sensor/link/TickTimer.h"

TickTimer::TickTimer(QObject* parent, int intervalMs, std::function<void()> tick)
    : QObject(parent), tick_(std::move(tick)), interval_(intervalMs) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick_(); });
}

void TickTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    resume();
}

void TickTimer::SetInterval(int ms) {
    interval_ = ms;
    timer_.setInterval(ms);
    resume();
}

// Runs the underlying timer exactly while the timer is enabled and no tick holds it.
void TickTimer::resume() {
    if (enabled_ && !inTick_) {
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
}

// A guard made inside a tick that already holds the timer takes nothing, and its destructor leaves
// the hold alone, so only the outermost guard releases the timer.
TickGuard::TickGuard(TickTimer& timer) : timer_(timer), entered_(!timer.inTick_) {
    if (!entered_) return;
    timer_.inTick_ = true;
    timer_.resume();
}

TickGuard::~TickGuard() {
    if (!entered_) return;
    timer_.inTick_ = false;
    timer_.resume();
}
