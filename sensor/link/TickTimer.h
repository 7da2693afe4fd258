#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// A form timer: Enabled and Interval as the windows set them, and a tick procedure that tests call
// directly. A tick entered through TickGuard never runs inside another tick of the same timer, and
// the timer stays held while the tick runs, so a message box of the tick does not collect further
// ticks behind it.
class TickTimer : public QObject {
    Q_OBJECT

public:
    TickTimer(QObject* parent, int intervalMs, std::function<void()> tick);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    // The underlying timer counts now: enabled and not held by a tick.
    bool Running() const { return timer_.isActive(); }

private:
    friend class TickGuard;
    void resume();

    QTimer timer_;
    std::function<void()> tick_;
    bool enabled_ = false;
    int interval_ = 0;
    bool inTick_ = false;
};

// Entered at the start of a tick procedure: false when a tick of the same timer runs already.
class TickGuard {
public:
    explicit TickGuard(TickTimer& timer);
    ~TickGuard();
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;

    explicit operator bool() const { return entered_; }

private:
    TickTimer& timer_;
    bool entered_;
};
