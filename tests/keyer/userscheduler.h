#pragma once
// A user without rights: every raise of his own is refused, as the system
// refuses it without CAP_SYS_NICE or an rtprio/nice limit; a thread may
// lower its priority (raise its nice value) but never take it back. What is
// left is the request to RealtimeKit through the broker, when there is one.
//
// The system is not asked: this user's threads start at nice 0, whatever
// niceness or rights the test itself runs with.

#include "keyer/priority.h"

#include <cerrno>

class UserScheduler final : public keyer::KeyerScheduler {
public:
    using keyer::KeyerScheduler::KeyerScheduler;

protected:
    bool setOwnPolicy(int policy, int, int *err) override {
        if (policy != keyer::kSchedOther)
            return *err = EPERM, false;
        return true;
    }
    bool setOwnNice(int nice, int *err) override {
        if (nice < threadNice())
            return *err = EACCES, false;
        threadNice() = nice;
        return true;
    }
    int ownNice() override { return threadNice(); }

private:
    static int &threadNice() {
        thread_local int nice = 0;
        return nice;
    }
};
