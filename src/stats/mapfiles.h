#pragma once
// Where the map pictures come from. The program reads "Map/<name>" under the
// contest folder; a picture missing there is taken from the maps shipped
// with the program, so a new contest folder shows maps without copying them.

#include <QString>
#include <QStringList>
#include <string_view>

namespace stats {

inline constexpr std::string_view kEuropeMapName = "WWLEU.map";

// "KN.map" for a valid field (two letters A to R); empty for anything else,
// so no other text ever becomes a file name.
QString fieldMapName(const QString &field);

// The picture's path: StartDir/Map/<name> when that file exists, else the
// first shipped folder holding <name>; empty when none does or name is empty.
QString findMap(const QString &startDir, const QStringList &shippedDirs, const QString &name);

} // namespace stats
