#pragma once
// A keyer clock in virtual time: every wait returns at once with the clock
// set to its deadline, so recorded edges carry exact ideal times. A hook
// sees each deadline on the waiting thread before the clock moves there.

#include "keyer/keyerclock.h"

#include <atomic>
#include <functional>
#include <mutex>

class FakeClock final : public keyer::KeyerClock {
public:
    keyer::Nanos now() const override { return keyer::Nanos(now_.load()); }
    bool waitUntil(keyer::Nanos deadline, const std::atomic<bool> &abort) override {
        if (abort)
            return false;
        std::function<void(keyer::Nanos)> hook;
        {
            std::lock_guard lock(m_);
            hook = hook_;
        }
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

private:
    std::atomic<qint64> now_{0};
    std::mutex m_;
    std::function<void(keyer::Nanos)> hook_;
};
