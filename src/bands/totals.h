#pragma once
// Whole-log figures computed by walking a view of the QSO table (the hidden
// LogTotals), and plain access to the table's records. The band figures are
// the log core's (logcore/bandlog.h).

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
// reported once, named by its call, band and time as the band figures name
// it, so one bad record never stops a figure.
struct FigureWarnings {
    QStringList messages;
    void add(const struct Rows &rows, int row, const char *field);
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

// Every record of the band straight from the database, whatever a view
// shows (thirteen texts each, in field order), and rows over such a list.
QList<QStringList> loadBandRecords(platform::Database &db, const QString &bandValue);
QList<QStringList> loadAllRecords(platform::Database &db);
Rows rowsOf(const QList<QStringList> &records);
// Rows over a table's current view, in its order (the table must outlive them).
Rows viewRows(const platform::DataSet &table);

} // namespace bands
