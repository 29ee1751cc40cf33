#pragma once
// The station's keying equipment in one place: the serial line, the keying
// engine over the serial and parallel ports, the keyer's clock, the
// scheduling of its threads (with RealtimeKit) and the keyer facade, with
// the settings store the ports dialog keeps its values in and the way to
// the parallel ports (which holds none open: the lines hold a port only
// while they use it).
//
// Threading contract: created and destroyed on the main thread, after the
// settings store and CwTiming it is given and before they go. Its
// destruction stops and joins every keyer thread first (the keyer is its
// last member), releases the lines once more (a release that fails then is
// written to the standard error stream with the warning that the
// transmitter may still be keyed), then lets the lines and the ports go. Station::instance()
// is the one station of the program (null before it is made and after it
// is gone); the ports dialog finds its equipment there.

#include "keyer/cwtiming.h"
#include "keyer/keyer.h"
#include "keyer/keyerclock.h"
#include "keyer/priority.h"
#include "keyer/realtimekit.h"
#include "keyer/sidetone.h"
#include "keyer/stationlines.h"
#include "platform/serialline.h"

#include <memory>

namespace platform {
class SettingsRegistry;
}

namespace keyer {

class Station {
public:
    // Null serial or clock: the real ones (Qt SerialPort, the monotonic
    // clock); an empty `lpt`: the system's parallel ports.
    Station(CwTiming &timing, platform::SettingsRegistry *settings,
            std::unique_ptr<platform::SerialLines> serial = nullptr,
            std::unique_ptr<KeyerClock> clock = nullptr, platform::LptAccess lpt = {});
    ~Station();
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    static Station *instance();

    Keyer &keyer() { return *keyer_; }
    StationLines &lines() { return *lines_; }
    platform::SerialLines &serial() { return *serial_; }
    // The Qt SerialPort back-end when the station uses it (its set-up), else null.
    platform::SerialLine *serialLine() { return serialLine_; }
    platform::SettingsRegistry *settings() { return settings_; }
    // How the ports dialog and the LPT monitor look for the parallel ports.
    const platform::LptAccess &lptAccess() const { return lptAccess_; }
    CwTiming &timing() { return timing_; }
    // The sidetone the keyer sounds while the speaker box is ticked.
    ToneSidetone &sidetone() { return sidetone_; }

private:
    CwTiming &timing_;
    platform::SettingsRegistry *settings_;
    platform::LptAccess lptAccess_;
    std::unique_ptr<platform::SerialLines> serial_;
    platform::SerialLine *serialLine_ = nullptr;
    std::unique_ptr<StationLines> lines_;
    std::unique_ptr<KeyerClock> clock_;
    RealtimeKit realtimeKit_; // the system bus's service
    KeyerScheduler scheduler_{&realtimeKit_};
    ToneSidetone sidetone_;        // outlives the keyer
    std::unique_ptr<Keyer> keyer_; // last: destroyed first
};

} // namespace keyer
