#pragma once
// The few values that live outside the main window's controls: the contest
// folder, the one settings object and the station's keying equipment. They
// exist from MainUnitInit until the main window is destroyed. No parallel
// port is held here: the keying lines hold one only while they key on it
// (see keyer::StationLines).

#include "keyer/cwtiming.h"
#include "keyer/station.h"
#include "platform/lpt.h"
#include "platform/settings.h"

#include <QString>
#include <memory>

namespace app {

struct MainUnit {
    QString StartDir; // absolute; every "Data", "Log" and "Map" path starts here
    std::unique_ptr<platform::SettingsRegistry> SettingsRegistry;
    QString OwnCallName; // file-name form of the own call ("/" as "_")
    QString OwnCallText; // own call as typed
    QString OwnLocator;
    keyer::CwTiming CwTiming; // CwSpeedFactor and CwTimes, shared by every keyer
    // The keying lines, the keyer threads and the ports dialog's working
    // values. It goes before the settings object, so every keyer thread has
    // stopped (PTT released) before it is freed.
    std::unique_ptr<keyer::Station> Station;
};

MainUnit &mainUnit();

// Captures `startDir` (made absolute) and creates the settings object and
// the station. Tests pass their own settings object (an INI file in a
// temporary folder) and their own way to the parallel ports (fake devices);
// the program passes neither and gets the user's settings file and the
// system's ports.
void MainUnitInit(const QString &startDir,
                  std::unique_ptr<platform::SettingsRegistry> settings = nullptr,
                  platform::LptAccess lpt = {});
void MainUnitExit();

// StartDir + "/" + relative, the only way paths are built.
QString startPath(const QString &relative);

} // namespace app
