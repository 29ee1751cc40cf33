#pragma once
// A user without rights: every raise of his own is refused, as the system
// refuses it without CAP_SYS_NICE or an rtprio/nice limit. What is left is
// the request to RealtimeKit through the broker, when there is one.

#include "keyer/priority.h"

#include <cerrno>

class UserScheduler final : public keyer::KeyerScheduler {
public:
    using keyer::KeyerScheduler::KeyerScheduler;

protected:
    bool setOwnPolicy(int policy, int priority, int *err) override {
        if (policy != keyer::kSchedOther)
            return *err = EPERM, false;
        return keyer::KeyerScheduler::setOwnPolicy(policy, priority, err);
    }
    bool setOwnNice(int nice, int *err) override {
        if (nice < 0)
            return *err = EACCES, false;
        return keyer::KeyerScheduler::setOwnNice(nice, err);
    }
};
