#pragma once
// A keyer clock in virtual time: every wait returns at once with the clock
// set to its deadline, so recorded edges carry exact ideal times. A hook
// sees each deadline on the waiting thread before the clock moves there
// (a hook that advances the clock past the deadline makes a late wake-up).
// hold() stops every wait until release(), so that a test can hand the
// keyer all its input before virtual time moves at all.

#include "keyer/keyerclock.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class FakeClock final : public keyer::KeyerClock {
public:
    keyer::Nanos now() const override { return keyer::Nanos(now_.load()); }
    bool waitUntil(keyer::Nanos deadline, const std::atomic<bool> &abort) override {
        std::function<void(keyer::Nanos)> hook;
        {
            std::unique_lock lock(m_);
            // The abort flag is no condition variable: look at it often.
            while (held_ && !abort)
                cv_.wait_for(lock, std::chrono::milliseconds(1));
            hook = hook_;
        }
        if (abort)
            return false;
        if (hook)
            hook(deadline);
        qint64 cur = now_.load();
        while (deadline.count() > cur && !now_.compare_exchange_weak(cur, deadline.count())) {
        }
        return !abort;
    }
    void setHook(std::function<void(keyer::Nanos)> hook) {
        std::lock_guard lock(m_);
        hook_ = std::move(hook);
    }
    void advance(keyer::Nanos d) { now_ += d.count(); }
    void hold() {
        std::lock_guard lock(m_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(m_);
        held_ = false;
        cv_.notify_all();
    }

private:
    std::atomic<qint64> now_{0};
    std::mutex m_;
    std::condition_variable cv_;
    bool held_ = false;
    std::function<void(keyer::Nanos)> hook_;
};
