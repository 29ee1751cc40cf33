#pragma once
// What the worked-square windows need of the main window: the contest
// folder, the current band and its worked-square list, and the way back to
// the entry row. The main window hands it over when it wires its band
// handlers; the windows are made after it and never name its class.
//
// Main thread only.

#include <QString>
#include <QStringList>
#include <functional>

namespace stats::ui {

struct GridContext {
    std::function<QString()> startDir;       // StartDir, absolute
    std::function<QString()> bandValue;      // status panel 2: "144", "1296"...
    std::function<QString()> squareListPath; // the current band's "Data/loc<suffix>.qth"
    std::function<void()> returnFocus;       // gives the entry row its focus back
};

void setGridContext(GridContext context);
QString contextStartDir();
QString contextBandValue();
QString contextSquareListPath();
void contextReturnFocus();

// Folders of the maps shipped with the program; looked up from the
// program's folder unless set (tests set their own, or none).
QStringList shippedMapDirs();
void setShippedMapDirs(const QStringList &dirs);

// The picture named "KN.map" or "WWLEU.map": under StartDir/Map, else among
// the shipped maps; empty when there is none.
QString mapPath(const QString &name);

} // namespace stats::ui
