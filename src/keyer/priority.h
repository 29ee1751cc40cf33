#pragma once
// Scheduling priorities of the keyer threads and of the program.
//
// The keyer list of the ports dialog ("Низький" ... "Реального часу") maps to
// Linux scheduling: never the idle class (it would starve keying). A raise
// is made by the thread itself where the system allows it (root,
// CAP_SYS_NICE or an rtprio/nice limit); where it does not, the desktop's
// RealtimeKit service is asked for it, as audio programs do. What the
// thread got is reported, so the ports dialog can show it and the operator
// hears once when the chosen priority could not be had.
//
// The two highest items ask for real-time scheduling: on a loaded machine
// only that keeps element edges within a millisecond. A keyer sleeps
// between edges and spins only the last moment before each, so it takes
// little of a processor even so (and stays far inside the CPU time that
// RealtimeKit lets a real-time thread use without blocking).

#include <QString>

#include <array>
#include <cstdint>

namespace keyer {

class RealtimeBroker;

struct PriorityLevel {
    const char *item;   // the list item of the ports dialog
    int nice;           // nice value of the keyer thread (also the fallback)
    int realtimePolicy; // 0: none; SCHED_RR or SCHED_FIFO when allowed
    int realtimePriority;
};

inline constexpr int kSchedOther = 0; // SCHED_OTHER
inline constexpr int kSchedRr = 2;    // SCHED_RR
inline constexpr int kSchedFifo = 1;  // SCHED_FIFO

inline constexpr std::array<PriorityLevel, 6> kKeyerPriorities{{
    {"Низький", 10, 0, 0},
    {"Середній", 5, 0, 0},
    {"Високий", 2, 0, 0},
    {"Надвисокий", 0, 0, 0},
    {"Найвищий", -5, kSchedRr, 1},
    {"Реального часу", -10, kSchedFifo, 10},
}};

inline constexpr int kDefaultKeyerPriority = 4; // "Найвищий"
inline constexpr int kProgramHighNice = -10;

// The scheduling a keyer thread got.
struct SchedulingReport {
    enum class Kind { Unchanged, Realtime, Nice };
    Kind kind = Kind::Unchanged;
    int policy = kSchedOther; // SCHED_RR or SCHED_FIFO when real-time
    int priority = 0;         // the real-time priority
    int nice = 0;             // the nice value otherwise
    bool byRealtimeKit = false;
    int wanted = -1;        // the list index asked for
    bool fellShort = false; // less than the chosen item asks for
    QString reason;         // why a raise was refused (the system's or the service's words)

    // For the ports dialog: "реального часу (SCHED_RR 1, RealtimeKit)",
    // "звичайний", "nice -5" ...
    QString describe() const;
    // The one notice when the chosen priority could not be had.
    QString notice() const;
    friend bool operator==(const SchedulingReport &, const SchedulingReport &) = default;
};

// Applies a list index to the calling thread. The system's own calls are
// virtual so that a test can play a user without rights.
class KeyerScheduler {
public:
    explicit KeyerScheduler(RealtimeBroker *broker = nullptr); // broker not owned; may be null
    virtual ~KeyerScheduler() = default;

    // An index outside the list (no item chosen) leaves the thread as it is.
    SchedulingReport apply(int index);

protected:
    virtual bool setOwnPolicy(int policy, int priority, int *err);
    virtual bool setOwnNice(int nice, int *err);
    virtual int ownNice();
    // RealtimeKit serves only a process whose RLIMIT_RTTIME is at most its
    // RTTimeUSecMax: a real-time thread that spins longer is stopped.
    virtual bool limitRtTime(qint64 usec, int *err);

private:
    bool askRealtime(const PriorityLevel &level, SchedulingReport *r);
    bool askNice(int nice, SchedulingReport *r);

    RealtimeBroker *broker_;
};

// The program-priority box: high raises the calling (main) thread, and so
// the threads it starts afterwards; off returns it to normal.
bool applyProgramPriority(bool high);

} // namespace keyer
