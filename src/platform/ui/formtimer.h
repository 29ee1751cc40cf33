#pragma once
// A window timer with the semantics the handlers were written for:
//  - setting the interval it already has changes nothing (a running timer is
//    not restarted, so its next firing time stays);
//  - an interval of 0 is idle: the timer is stopped, and a later non-zero
//    interval starts it again while it is enabled;
//  - enabled and interval are two states: the timer runs while both allow it.
// (QTimer restarts on every setInterval and fires continuously at 0.)
// Main thread only; timeout() is emitted inside the window's error boundary.
#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {

class FormTimer : public QObject {
    Q_OBJECT
public:
    // Enabled with interval 0 (idle), as a timer placed on a form starts.
    explicit FormTimer(QObject *parent = nullptr);

    void setInterval(int ms); // negative counts as 0
    int interval() const { return interval_; }
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // True while the timer is counting towards its next firing.
    bool isActive() const { return timer_.isActive(); }
    // Milliseconds to the next firing; -1 while not counting.
    int remainingTime() const { return timer_.remainingTime(); }
    // An optional handler, run before timeout() is emitted, both guarded.
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

signals:
    void timeout();

private:
    void update();
    void fire();

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = true;
    std::function<void()> handler_;
};

} // namespace platform
