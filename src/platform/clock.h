#pragma once
// The clock seam: every reading of the PC's clock goes through a Clock, so
// that tests can set the time (midnight, a year's end) and step it. The
// contest clock is UTC: a Clock gives the system's UTC date and time, which
// the time corrector then moves by whole hours.
#include <QDateTime>
#include <QMutex>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime utcNow() const = 0;
};

// The PC's clock. Stateless: safe from any thread.
class SystemClock : public Clock {
public:
    QDateTime utcNow() const override;
};

// A clock that stands still until set or advanced. Safe from any thread.
class FakeClock : public Clock {
public:
    // Starts at 2000-01-01 00:00:00 unless given a time.
    explicit FakeClock(const QDateTime &start = {});
    QDateTime utcNow() const override;
    void set(const QDateTime &t);
    void advance(qint64 ms);

private:
    mutable QMutex m_;
    QDateTime now_;
};

// The program's SystemClock.
Clock &defaultClock();

} // namespace platform
