#include "keyer/priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace keyer {

namespace {
bool setOwnNice(int nice) {
    // On Linux a nice value belongs to a thread: PRIO_PROCESS with the
    // thread id sets the calling thread only.
    const auto tid = id_t(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, tid, nice) == 0;
}

bool setOwnPolicy(int policy, int rtPriority) {
    sched_param p{};
    p.sched_priority = rtPriority;
    return pthread_setschedparam(pthread_self(), policy, &p) == 0;
}
} // namespace

bool applyKeyerPriority(int index) {
    if (index < 0 || index >= int(kKeyerPriorities.size()))
        return true;
    const PriorityLevel &level = kKeyerPriorities[size_t(index)];
    static_assert(kSchedRr == SCHED_RR && kSchedFifo == SCHED_FIFO);
    if (level.realtimePolicy != 0 && setOwnPolicy(level.realtimePolicy, level.realtimePriority))
        return true;
    setOwnPolicy(SCHED_OTHER, 0);
    return setOwnNice(level.nice);
}

bool applyProgramPriority(bool high) {
    return setOwnNice(high ? kProgramHighNice : 0);
}

} // namespace keyer
