#pragma once
// Scoring of logged QSOs as a save scores them: QRB from the own locator and
// the QSO's locator, then points and NOTES from the QSO's band, judged from
// the records before it in log order (IARU R1: points per km times the band
// factor; REG1TEST: a dupe carries 0 points, the first valid QSO of a square
// is new). A grid edit rescores the bands it touched, a new own locator the
// whole log. Both run inside the caller's transaction, so a change and its
// rescoring commit together or not at all.
//
// Main thread only, like the Database.

#include <QList>
#include <QString>

namespace platform {
class Database;
}

namespace logcore {

// The records of `bands` (indexes into quill::kBands) from row id `fromId`
// on take the points and NOTES the log now gives them: a later QSO of a call
// that was a dupe may now be the first, a later QSO of a square the new one.
// Points come from the stored QRB; a QRB that is no whole number keeps the
// stored points. The row ids of the records written are added to `changedIds`.
void rescoreBands(platform::Database &db, const QList<int> &bands, qint64 fromId,
                  QList<qint64> *changedIds);

struct LogRescore {
    int rescored = 0;      // QSOs scored from the own locator
    int unscored = 0;      // QSOs whose QRA is no locator: QRB kept as stored
    QList<qint64> changed; // row ids of the records written
};

// Every logged QSO scored from `ownLocator`: its QRB, then the points and
// NOTES of every band. Nothing changes when `ownLocator` is no locator.
LogRescore rescoreLog(platform::Database &db, const QString &ownLocator);

} // namespace logcore
