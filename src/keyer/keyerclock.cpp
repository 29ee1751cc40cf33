/*
 * Implements the monotonic clock and its deadline wait: now() turns CLOCK_MONOTONIC into
 * nanoseconds, and waitUntil sleeps in absolute slices until kSpinMargin before the deadline, then
 * spins on now(), checking the abort flag on every round. tightenTimerSlack narrows the calling
 * thread's timer slack so those sleeps wake closer to their target.
 */
#include "keyer/keyerclock.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/prctl.h>

namespace keyer {

namespace {
// Splits a nanosecond count on the monotonic clock into whole seconds and the remainder; the count
// is expected to be non-negative, as now() gives it.
timespec toTimespec(Nanos t) {
    timespec ts;
    ts.tv_sec = time_t(t.count() / 1000000000);
    ts.tv_nsec = long(t.count() % 1000000000);
    return ts;
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
} // namespace

Nanos PreciseClock::now() const {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec);
}

bool PreciseClock::waitUntil(Nanos deadline, const std::atomic<bool> &abort) {
    for (;;) {
        if (abort.load(std::memory_order_relaxed))
            return false;
        const Nanos t = now();
        if (t >= deadline)
            return true;
        if (deadline - t <= kSpinMargin)
            break;
        // Example: t at 0 and deadline at 50 ms gives wake min(48, 20) = 20 ms, then 40, then 48,
        // after which the remaining 2 ms are spun out.
        Nanos wake = deadline - kSpinMargin;
        if (wake - t > kSleepSlice)
            wake = t + kSleepSlice;
        const timespec ts = toTimespec(wake);
        // The sleep is to an absolute time, so a retry after a signal still aims at the same
        // instant.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    while (now() < deadline) {
        if (abort.load(std::memory_order_relaxed))
            return false;
        cpuRelax();
    }
    return true;
}

void tightenTimerSlack() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

} // namespace keyer
