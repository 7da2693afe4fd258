#pragma once

#include <QTimer>

// Holds a timer stopped while a procedure shows boxes, and re-arms it if it ran before.
class TimerHold {
public:
    explicit TimerHold(QTimer* timer) : timer_(timer), wasActive_(timer->isActive()) {
        timer_->stop();
    }
    ~TimerHold() {
        if (wasActive_) timer_->start();
    }
    // From here on the timer stays as the procedure leaves it.
    void Release() { wasActive_ = false; }
    TimerHold(const TimerHold&) = delete;
    TimerHold& operator=(const TimerHold&) = delete;

private:
    QTimer* timer_;
    bool wasActive_;
};

// Sets a flag for the life of a scope: a procedure that must not run inside itself.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};
