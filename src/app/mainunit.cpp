/*
 * Holds the program's one MainUnit. MainUnitInit fills it and builds the station on it,
 * MainUnitExit frees the station and clears its strings, and startPath builds every path from its
 * folder.
 */
#include "app/mainunit.h"

#include "platform/lpt.h"
#include "platform/settings.h"

#include <QDir>

namespace app {

MainUnit &mainUnit() {
    static MainUnit unit;
    return unit;
}

void MainUnitInit(const QString &startDir, std::unique_ptr<platform::SettingsRegistry> settings,
                  platform::LptAccess lpt) {
    MainUnit &u = mainUnit();
    // When no settings object is passed, a default-constructed one is made.
    u.SettingsRegistry =
        settings ? std::move(settings) : std::make_unique<platform::SettingsRegistry>();
    u.StartDir = QDir(startDir).absolutePath();
    u.OwnCallName.clear();
    u.OwnCallText.clear();
    u.OwnLocator.clear();
    // The station shares the timing and gets a pointer to the settings without owning it, so the
    // settings object must exist first.
    u.Station = std::make_unique<keyer::Station>(u.CwTiming, u.SettingsRegistry.get(), nullptr,
                                                 nullptr, std::move(lpt));
}

void MainUnitExit() {
    MainUnit &u = mainUnit();
    // The station is freed before anything else; the settings object stays.
    u.Station.reset();
    u.OwnCallName.clear();
    u.OwnCallText.clear();
    u.OwnLocator.clear();
    u.StartDir.clear();
}

QString startPath(const QString &relative) {
    return QDir(mainUnit().StartDir).filePath(relative);
}

} // namespace app
