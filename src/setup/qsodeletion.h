#pragma once
// Deleting QSOs from the log. The records go in one transaction, and in the
// same transaction the records left on their bands are judged again from the
// log: a QSO stored as a dupe only of a deleted one becomes a valid QSO with
// its points and, where its square is now first worked, the square in NOTES;
// the first remaining QSO of a square whose first QSO went gets the square.
// The caller then writes the bands' files from the table.
//
// Main thread only, like the Database.

#include "common/qso.h"

#include <QList>
#include <QString>

#include <functional>

namespace platform {
class Database;
}

namespace setup {

// A stored record whose PTS and NOTES no longer say what the log makes of it.
struct StoredFix {
    qsizetype index = -1; // into the band's records
    QString pts;
    QString notes;
    bool operator==(const StoredFix &) const = default;
};

// The fixes for one band's records in log order (pure). NOTES follow the
// save's rule ("DUPE" for a dupe, else the square when it is new, else
// empty); a text the program never writes there (an operator's remark) is
// kept. PTS change only where a record turns from dupe to valid (its QRB
// times the band factor) or the other way (0).
QList<StoredFix> storedFixes(const quill::QsoRecords &bandRecords);

// One band's records in log order with their row ids (the log core's reader).
using BandReader =
    std::function<void(int bandIndex, QList<qint64> *ids, quill::QsoRecords *records)>;

// Records, inside the deletion's transaction, the outputs the changed bands
// now owe (the log core's owed outputs): a kill after the commit leaves
// them owed for the next start.
using OweBands = std::function<void(const QList<int> &bands)>;

// Deletes the records `ids` of "CONTEST" and applies storedFixes to every
// band they were on, in one transaction that also calls `owe` with those
// bands; a failure changes nothing and throws DataError. Returns the bands
// that changed, in band order.
QList<int> deleteQsos(platform::Database &db, const QList<qint64> &ids, const BandReader &read,
                      const OweBands &owe = {});

} // namespace setup
