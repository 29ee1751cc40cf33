#pragma once
// Scheduling priorities of the keyer threads and of the program.
//
// The keyer list of the ports dialog ("Низький" ... "Реального часу") maps to
// Linux scheduling: never the idle class (it would starve keying); raised
// priorities (a negative nice value, real-time round robin) are applied
// where the system allows them and silently skipped where it does not.

#include <array>

namespace keyer {

struct PriorityLevel {
    const char *item; // the list item of the ports dialog
    int nice;         // nice value of the keyer thread
    bool realtime;    // SCHED_RR when allowed (else the nice value)
};

inline constexpr std::array<PriorityLevel, 6> kKeyerPriorities{{
    {"Низький", 10, false},
    {"Середній", 5, false},
    {"Високий", 2, false},
    {"Надвисокий", 0, false},
    {"Найвищий", -5, false},
    {"Реального часу", -10, true},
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
