/*
 * One interface for the system's UTC time and a settable test time. FakeClock's mutex lets one
 * thread step the time while another reads it.
 */
#include "platform/clock.h"

#include <QMutexLocker>

namespace platform {

QDateTime SystemClock::utcNow() const {
    return QDateTime::currentDateTimeUtc();
}

FakeClock::FakeClock(const QDateTime &start)
    : now_(start.isValid() ? start : QDateTime(QDate(2000, 1, 1), QTime(0, 0))) {}

QDateTime FakeClock::utcNow() const {
    QMutexLocker lock(&m_);
    return now_;
}

void FakeClock::set(const QDateTime &t) {
    QMutexLocker lock(&m_);
    now_ = t;
}

void FakeClock::advance(qint64 ms) {
    QMutexLocker lock(&m_);
    now_ = now_.addMSecs(ms);
}

Clock &defaultClock() {
    static SystemClock clock;
    return clock;
}

} // namespace platform
