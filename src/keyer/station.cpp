#include "keyer/station.h"

namespace keyer {

namespace {
Station *g_station = nullptr;
}

Station::Station(CwTiming &timing, platform::SettingsRegistry *settings,
                 std::unique_ptr<platform::SerialLines> serial, std::unique_ptr<KeyerClock> clock,
                 platform::LptAccess lpt)
    : timing_(timing), settings_(settings), lptAccess_(std::move(lpt)) {
    if (!serial) {
        auto line = std::make_unique<platform::SerialLine>();
        serialLine_ = line.get();
        serial = std::move(line);
    }
    serial_ = std::move(serial);
    lines_ = std::make_unique<StationLines>(
        *serial_, [access = lptAccess_](const QString &path) { return access.open(path); });
    clock_ = clock ? std::move(clock) : std::make_unique<PreciseClock>();
    keyer_ = std::make_unique<Keyer>(*lines_, timing_, *clock_);
    keyer_->setScheduler(&scheduler_);
    keyer_->setSidetone(&sidetone_);
    g_station = this;
}

Station::~Station() {
    if (g_station == this)
        g_station = nullptr;
    keyer_.reset(); // every keyer thread stopped and joined, PTT released
    // The last release, as the program ends: no window is left to tell
    // that it failed, so the standard error stream is told.
    QString error;
    if (!lines_->releaseAll(&error))
        printReleaseWarning(error);
    lines_.reset();
    serial_.reset();
}

Station *Station::instance() {
    return g_station;
}

} // namespace keyer
