#pragma once
// The figures every benchmark prints: times in milliseconds, and the rank
// figures (median, 90th or 95th percentile, slowest) of a series of runs.

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace bench {

// A std::chrono duration in milliseconds.
template <typename Rep, typename Period> double ms(std::chrono::duration<Rep, Period> d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of the calling thread in milliseconds: the time taken
// without the waits for the disk.
inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Milliseconds since the timer started.
inline double elapsedMs(const QElapsedTimer &t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The figure at rank n * percent / 100 of the n figures in ascending order:
// 50 is the median (the upper middle one of an even count), 100 the largest.
inline double rankAt(std::vector<double> figures, int percent) {
    if (figures.empty())
        return 0;
    std::sort(figures.begin(), figures.end());
    return figures[std::min(figures.size() * std::size_t(percent) / 100, figures.size() - 1)];
}

} // namespace bench
