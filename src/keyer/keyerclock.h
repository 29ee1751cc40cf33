#pragma once
// The time base of the keyer: a monotonic clock and waits to absolute
// deadlines. Each edge is due at the previous edge plus a duration, counted
// from when the previous edge was due, or from when it really happened if
// that was later; so wake-up jitter does not add up over a text, and a
// stall delays what follows without shortening any of it.
//
// Threading contract: a clock is shared by every keyer thread; now() and
// waitUntil() are safe from any thread. waitUntil blocks only the caller.

#include <atomic>
#include <chrono>

namespace keyer {

using Nanos = std::chrono::nanoseconds;

class KeyerClock {
public:
    virtual ~KeyerClock() = default;
    virtual Nanos now() const = 0;
    // Returns at the deadline (at once when it has passed), or early with
    // false once `abort` is set.
    virtual bool waitUntil(Nanos deadline, const std::atomic<bool> &abort) = 0;
};

// CLOCK_MONOTONIC. Sleeps to shortly before the deadline (in slices, so that
// an abort is seen within a few milliseconds), then spins out the rest: the
// spin hides the wake-up latency of the sleep.
class PreciseClock final : public KeyerClock {
public:
    static constexpr Nanos kSpinMargin = std::chrono::microseconds(2000);
    static constexpr Nanos kSleepSlice = std::chrono::milliseconds(20);
    Nanos now() const override;
    bool waitUntil(Nanos deadline, const std::atomic<bool> &abort) override;
};

// Ask the kernel for the tightest wake-up of the calling thread's sleeps.
void tightenTimerSlack();

} // namespace keyer
