#pragma once
// The main settings with an own station in them, so that a save scores its
// QSO: for the fixtures that write the settings before the program starts.

#include "app/mainsettings.h"

#include <QString>

namespace apptest {

inline app::MainSettings ownStationSettings(const QString &call = QStringLiteral("UT5ZZ"),
                                            const QString &locator = QStringLiteral("KN29AA")) {
    app::MainSettings s;
    s.ownCall = call;
    for (int i = 0; i < 6; ++i)
        s.ownLoc[std::size_t(i)] = locator.mid(i, 1);
    return s;
}

} // namespace apptest
