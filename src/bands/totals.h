#pragma once
// Band and whole-log figures computed by walking the QSO table: what the main
// window shows as points, squares, dupes, best distance, QSO count and the
// next serial number to send.

#include "common/numbers.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class Database;
class DataSet;
} // namespace platform

namespace bands {

// Read access to the rows of a table view without moving its cursor.
struct Rows {
    std::function<int()> count;
    std::function<QString(int row, int field)> text; // fields as quill::QsoField
    std::function<qint64(int row)> id;               // record identity, for warnings
};

// A PTS or QRB that is not a whole number counts as 0; each such record is
// reported once, so one bad record never stops a figure.
struct FigureWarnings {
    QStringList messages;
    void add(qint64 id, const QString &call, const char *field, const QString &value);
};

// A record marked "DUPE" in NOTES. REG1TEST: a dupe scores nothing, so no
// total, square count or best distance counts it.
bool isDupe(const Rows &rows, int row);

using quill::wholeNumber;

struct LogTotals {
    qint64 points = 0; // sum of PTS
    int squares = 0;   // distinct first four characters of QRA, empty not counted
};
LogTotals logTotals(const Rows &rows, FigureWarnings *warnings);

struct BandFigures {
    int squares = 0;
    qint64 points = 0;  // "0" whenever no square is counted
    qint64 bestQrb = 0; // largest QRB, 0 without QSOs
    int count = 0;      // QSOs of the band, dupes included
    int dupes = 0;      // NOTES "DUPE"
    qint64 maxSerial = 0;
    // The band's longest QSO (BestDx): of several equally long, the last in
    // the rows' order. Distances compare as numbers ("0123" is 123 km); a
    // QRB that is not a whole number never makes a record the best.
    bool bestFound = false;
    QString bestCall;
    QString bestQra;
};
// Figures of the rows whose BAND equals `bandValue` exactly.
BandFigures bandFigures(const Rows &rows, const QString &bandValue, FigureWarnings *warnings);

// Every record of the band straight from the database, whatever a view
// shows (thirteen texts each, in field order), and rows over such a list.
QList<QStringList> loadBandRecords(platform::Database &db, const QString &bandValue);
QList<QStringList> loadAllRecords(platform::Database &db);
Rows rowsOf(const QList<QStringList> &records);
// Rows over a table's current view, in its order (the table must outlive them).
Rows viewRows(const platform::DataSet &table);

// Next serial to send: the largest NR_S (as a number) + 1, three digits at
// least ("001" when the band has none). A deleted QSO never makes a serial
// repeat, and serials go on past 999.
QString nextSerialText(qint64 maxSerial);

} // namespace bands
