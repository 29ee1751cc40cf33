#include "platform/ui/formtimer.h"

#include "platform/ui/errors.h"

#include <QPointer>
#include <QWidget>

namespace platform {

FormTimer::FormTimer(QObject *parent) : QObject(parent) {
    timer_.setSingleShot(false);
    // The handlers count in tens of milliseconds (200 ms after the last
    // locator box); a coarse timer may slip by 5%.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FormTimer::fire);
}

void FormTimer::setInterval(int ms) {
    ms = qMax(0, ms);
    if (ms == interval_)
        return;
    interval_ = ms;
    update();
}

void FormTimer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    update();
}

void FormTimer::update() {
    // A change restarts the count from now, as re-creating the timer does.
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}

void FormTimer::fire() {
    QWidget *where = nullptr;
    for (QObject *o = parent(); o && !where; o = o->parent())
        where = qobject_cast<QWidget *>(o);
    // A handler may delete the timer (its window closing).
    QPointer<FormTimer> self(this);
    if (handler_)
        guarded(where, handler_);
    if (self)
        guarded(where, [this] { emit timeout(); });
}

} // namespace platform
