#pragma once
// The clock seam: every reading of the PC's local time goes through a Clock,
// so that tests can set the time (midnight, a year's end) and step it.
#include <QDateTime>
#include <QMutex>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime localNow() const = 0;
};

// The PC's clock. Stateless: safe from any thread.
class SystemClock : public Clock {
public:
    QDateTime localNow() const override;
};

// A clock that stands still until set or advanced. Safe from any thread.
class FakeClock : public Clock {
public:
    // Starts at 2000-01-01 00:00:00 local time unless given a time.
    explicit FakeClock(const QDateTime &start = {});
    QDateTime localNow() const override;
    void set(const QDateTime &t);
    void advance(qint64 ms);

private:
    mutable QMutex m_;
    QDateTime now_;
};

// The program's SystemClock.
Clock &defaultClock();

} // namespace platform
