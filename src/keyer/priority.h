#pragma once
// Scheduling priorities of the keyer threads and of the program.
//
// The keyer list of the ports dialog ("Низький" ... "Реального часу") maps to
// Linux scheduling: never the idle class (it would starve keying); raised
// priorities are applied where the system allows them (root, CAP_SYS_NICE
// or an rtprio/nice limit) and silently skipped where it does not.
//
// The two highest items ask for real-time scheduling: on a loaded machine
// only that keeps element edges within a millisecond. A keyer sleeps
// between edges and spins only the last moment before each, so it takes
// little of a processor even so.

#include <array>

namespace keyer {

struct PriorityLevel {
    const char *item;   // the list item of the ports dialog
    int nice;           // nice value of the keyer thread (also the fallback)
    int realtimePolicy; // 0: none; SCHED_RR or SCHED_FIFO when allowed
    int realtimePriority;
};

inline constexpr int kSchedRr = 2;   // SCHED_RR
inline constexpr int kSchedFifo = 1; // SCHED_FIFO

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

// Applies the list index `index` to the calling thread; an index outside the
// list (no item chosen) leaves the thread as it is. Returns what was applied
// in full (false when the system refused a raise and it was skipped).
bool applyKeyerPriority(int index);

// The program-priority box: high raises the calling (main) thread, and so
// the threads it starts afterwards; off returns it to normal.
bool applyProgramPriority(bool high);

} // namespace keyer
