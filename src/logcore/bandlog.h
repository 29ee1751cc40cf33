#pragma once
// The band figures read from the log: one band's records in log order, the
// figures and verdicts of logging::scoreBand over them, and the one
// formatter that turns the figures into the texts the main window shows.
// Every path (save, start-up, band switch, recount, grid edit, deletion)
// goes through bandFigures and figureTexts, so none can disagree.

#include "common/qso.h"
#include "logging/scoring.h"

#include <QList>
#include <QString>

namespace platform {
class Database;
}

namespace logcore {

// One band's records as committed, in log order (rowid), with their row ids.
struct BandLog {
    int band = -1;
    QList<qint64> ids;
    quill::QsoRecords qsos;
};

// Every record of the band straight from the database, whatever a view shows.
BandLog loadBand(platform::Database &db, int bandIndex);

// The bands that hold QSOs, in band order (indexes into quill::kBands);
// with `withSquares`, only those with a QSO whose locator names a square.
QList<int> loggedBands(platform::Database &db, bool withSquares = false);

// The band figures of a band in the database.
logging::BandScore bandFigures(platform::Database &db, int bandIndex);

// The texts of the figure panels.
struct FigureTexts {
    QString qsos;        // status panel 5: valid QSOs
    QString dupes;       // PanelDUP
    QString points;      // Panel9
    QString squares;     // Panel10
    QString best;        // status panel 4: "146 км"
    QString bestCall;    // Panel17, "CALL" without a valid QSO
    QString bestLocator; // Panel18, "WWL" without a valid QSO
    QString bestKm;      // Panel19
    QString nextSerial;  // Edit17: the largest serial + 1, three digits at least (nextSerialText)
    bool operator==(const FigureTexts &) const = default;
};
FigureTexts figureTexts(const logging::BandScore &figures);

// The serial after `maxSerial`: "001" for none, "010" after 9, "1000" after 999;
// "" once that is no serial a save takes (after 9999): nothing is proposed.
QString nextSerialText(qint64 maxSerial);

} // namespace logcore
