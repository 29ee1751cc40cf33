/*
 * Applies one entry of kKeyerPriorities to the calling thread and records in a SchedulingReport
 * what the thread ended up with. apply tries a steps ladder. First the thread sets its own
 * real-time policy; failing that it asks the RealtimeBroker. Next the thread drops to SCHED_OTHER
 * and sets its own nice value; failing that it asks the broker for that nice. Last, it reports the
 * nice the thread actually has. The first refusal's text is kept in reason. describe and notice
 * turn a report into dialog text. Nice values are set per thread through the kernel id from
 * currentThreadId.
 */
#include "keyer/priority.h"

#include "keyer/realtimekit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace keyer {

namespace {
// The header's constants must equal the system's, so table entries can go straight to
// pthread_setschedparam and be compared with SCHED_* here.
static_assert(kSchedRr == SCHED_RR && kSchedFifo == SCHED_FIFO && kSchedOther == SCHED_OTHER);

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The callers here pass only real-time policies, so anything other than SCHED_FIFO is named
// SCHED_RR.
QString policyName(int policy) {
    return policy == SCHED_FIFO ? QStringLiteral("SCHED_FIFO") : QStringLiteral("SCHED_RR");
}

bool setThreadNice(int nice) {
    // On Linux a nice value belongs to a thread: PRIO_PROCESS with the
    // thread id sets the calling thread only.
    return ::setpriority(PRIO_PROCESS, id_t(currentThreadId()), nice) == 0;
}
} // namespace

// Unchanged returns a bare word. The other kinds open a parenthesis that is closed at the end,
// after an optional ", RealtimeKit". For example, Nice with nice -5 gives "nice -5 (SCHED_OTHER)".
QString SchedulingReport::describe() const {
    QString text;
    switch (kind) {
    case Kind::Unchanged:
        return QStringLiteral("не змінено");
    case Kind::Realtime:
        text = QStringLiteral("реального часу (%1 %2").arg(policyName(policy)).arg(priority);
        break;
    case Kind::Nice:
        text = nice == 0 ? QStringLiteral("звичайний (") : QStringLiteral("nice %1 (").arg(nice);
        text += QStringLiteral("SCHED_OTHER");
        break;
    }
    if (byRealtimeKit)
        text += QStringLiteral(", RealtimeKit");
    return text + QLatin1Char(')');
}

// An index outside the list leaves the item name empty. The reason line is appended only when
// there is one.
QString SchedulingReport::notice() const {
    const QString item = wanted >= 0 && wanted < int(kKeyerPriorities.size())
                             ? QString::fromUtf8(kKeyerPriorities[size_t(wanted)].item)
                             : QString();
    QString text = QStringLiteral("Пріоритет потоку Морзе «%1» недоступний: ключування йде з "
                                  "пріоритетом %2.")
                       .arg(item, describe());
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

KeyerScheduler::KeyerScheduler(RealtimeBroker *broker) : broker_(broker) {}

// pthread_setschedparam returns its error number instead of setting errno, so the return code
// itself is passed back as err.
bool KeyerScheduler::setOwnPolicy(int policy, int priority, int *err) {
    sched_param p{};
    p.sched_priority = priority;
    const int rc = pthread_setschedparam(pthread_self(), policy, &p);
    *err = rc;
    return rc == 0;
}

bool KeyerScheduler::setOwnNice(int nice, int *err) {
    if (setThreadNice(nice))
        return true;
    *err = errno;
    return false;
}

// getpriority can legitimately return -1, so errno is cleared first and checked after; a failed
// read reports 0.
int KeyerScheduler::ownNice() {
    errno = 0;
    const int n = ::getpriority(PRIO_PROCESS, id_t(currentThreadId()));
    return errno == 0 ? n : 0;
}

// Lowers both the soft and hard RLIMIT_RTTIME to at most usec. For example, with usec 200000, a
// soft 100000 and a hard infinity, the hard limit becomes 200000 and the soft stays 100000. A
// lowered hard limit cannot be raised again without privilege.
bool KeyerScheduler::limitRtTime(qint64 usec, int *err) {
    rlimit lim{};
    if (::getrlimit(RLIMIT_RTTIME, &lim) != 0) {
        *err = errno;
        return false;
    }
    const rlim_t max = rlim_t(usec);
    // Both limits are already finite and within usec, so nothing is changed.
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max <= max && lim.rlim_cur <= max)
        return true;
    lim.rlim_max = std::min(lim.rlim_max, max);
    lim.rlim_cur = std::min(lim.rlim_cur, max);
    if (::setrlimit(RLIMIT_RTTIME, &lim) != 0) {
        *err = errno;
        return false;
    }
    return true;
}

// Steps in order: read the service's limits, cap the wanted priority at its maximum, bring the
// process's RLIMIT_RTTIME under its cap, then ask for the thread. For example, a level asking 10
// with a service maximum of 5 asks for 5, and a maximum of 0 is refused.
bool KeyerScheduler::askRealtime(const PriorityLevel &level, SchedulingReport *r) {
    RealtimeBroker::Limits lim;
    QString error;
    if (!broker_->limits(&lim, &error)) {
        r->reason = QStringLiteral("RealtimeKit: ") + error;
        return false;
    }
    const int priority = std::min(level.realtimePriority, lim.maxRealtimePriority);
    int err = 0;
    if (priority < 1) {
        r->reason = QStringLiteral("RealtimeKit: служба не дає пріоритету реального часу");
        return false;
    }
    if (lim.rttimeUSecMax <= 0 || !limitRtTime(lim.rttimeUSecMax, &err)) {
        r->reason = QStringLiteral("RLIMIT_RTTIME: ") + errnoText(err);
        return false;
    }
    if (!broker_->makeThreadRealtime(currentThreadId(), priority, &error)) {
        r->reason = QStringLiteral("RealtimeKit: ") + error;
        return false;
    }
    r->kind = SchedulingReport::Kind::Realtime;
    r->policy = SCHED_RR; // what the service grants
    r->priority = priority;
    r->byRealtimeKit = true;
    return true;
}

// The service grants no nice below its minNiceLevel. For example, asking -10 with a minimum of -5
// gives -5. A result of 0 or more is no raise, so it returns false without setting a reason.
bool KeyerScheduler::askNice(int nice, SchedulingReport *r) {
    RealtimeBroker::Limits lim;
    QString error;
    if (!broker_->limits(&lim, &error)) {
        r->reason = QStringLiteral("RealtimeKit: ") + error;
        return false;
    }
    const int granted = std::max(nice, lim.minNiceLevel);
    if (granted >= 0)
        return false;
    if (!broker_->makeThreadHighPriority(currentThreadId(), granted, &error)) {
        r->reason = QStringLiteral("RealtimeKit: ") + error;
        return false;
    }
    r->kind = SchedulingReport::Kind::Nice;
    r->nice = granted;
    r->byRealtimeKit = true;
    return true;
}

SchedulingReport KeyerScheduler::apply(int index) {
    SchedulingReport r;
    r.wanted = index;
    // No valid item: the report stays Unchanged and the thread is not touched.
    if (index < 0 || index >= int(kKeyerPriorities.size()))
        return r;
    const PriorityLevel &level = kKeyerPriorities[size_t(index)];
    int err = 0;
    if (level.realtimePolicy != 0) {
        if (setOwnPolicy(level.realtimePolicy, level.realtimePriority, &err)) {
            r.kind = SchedulingReport::Kind::Realtime;
            r.policy = level.realtimePolicy;
            r.priority = level.realtimePriority;
            return r;
        }
        // The real-time refusal is recorded before the broker is tried. It is cleared if the
        // broker succeeds, and kept as the reason if the thread falls back to a nice value.
        r.reason = policyName(level.realtimePolicy) + QStringLiteral(": ") + errnoText(err);
        if (broker_ && askRealtime(level, &r)) {
            r.reason.clear();
            return r;
        }
    }
    // Time-sharing with a nice value: the fallback of the real-time items.
    setOwnPolicy(SCHED_OTHER, 0, &err);
    const bool wantedRealtime = level.realtimePolicy != 0;
    if (setOwnNice(level.nice, &err)) {
        r.kind = SchedulingReport::Kind::Nice;
        r.nice = level.nice;
        // Setting the nice value itself succeeded, but a real-time item that ends here still
        // counts as short.
        r.fellShort = wantedRealtime;
        return r;
    }
    if (r.reason.isEmpty())
        r.reason = QStringLiteral("nice %1: ").arg(level.nice) + errnoText(err);
    // The broker is asked only for raises (negative nice). For example, wanting -10 and being
    // granted -5 sets fellShort.
    if (broker_ && level.nice < 0) {
        const QString realtimeReason = r.reason;
        if (askNice(level.nice, &r)) {
            r.fellShort = wantedRealtime || r.nice > level.nice;
            r.reason = realtimeReason;
            return r;
        }
    }
    // Every way up failed: the report shows the nice the thread really has now, and any reason the
    // failed broker call left.
    r.kind = SchedulingReport::Kind::Nice;
    r.nice = ownNice();
    r.fellShort = true;
    return r;
}

// Sets the nice value of the calling thread only. On Linux, threads it creates afterwards start
// with that value.
bool applyProgramPriority(bool high) {
    return setThreadNice(high ? kProgramHighNice : 0);
}

} // namespace keyer
