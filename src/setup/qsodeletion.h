#pragma once
// What deleting QSOs leaves to judge again: once records went, the records
// left on their bands are judged again from the log (the log core's
// deletion applies this in its transaction): a QSO stored as a dupe only of
// a deleted one becomes a valid QSO with its points and, where its square
// is now first worked, the square in NOTES; the first remaining QSO of a
// square whose first QSO went gets the square.

#include "common/qso.h"

#include <QList>
#include <QString>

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

} // namespace setup
