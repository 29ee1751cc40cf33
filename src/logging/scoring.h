#pragma once
// Contest scoring under IARU Region 1 VHF rules: one point per km of QRB,
// multiplied on some bands; a dupe scores nothing. Band figures are computed
// from the band's records alone, so every file that shows them agrees.

#include "common/numbers.h"
#include "common/qso.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace logging {

using quill::wholeNumber;

// Distance in whole km from the geometry text ("123.50", "123,50" or "1"),
// halves rounded up (123.49 -> 123, 123.5 -> 124). nullopt when the text is no
// non-negative number.
std::optional<int> qrbKmFromText(const QString &text);
int roundKmHalfUp(double km);

// IARU R1 field day multiplier: 432 MHz x4, 1.3 GHz x10, every other band x1.
int bandPointsFactor(int bandIndex);

// Points of one QSO: km times the band factor; a dupe scores 0.
int qsoPoints(int km, int bandIndex, bool dupe);

// The records of one band (BAND equal to `bandValue`, exact), in log order.
quill::QsoRecords bandRecords(const quill::QsoRecords &all, const QString &bandValue);

struct BestDx {
    QString call;
    QString locator;
    qint64 km = 0;
    bool found = false; // false while the band has no valid QSO
};

// What the log makes of one record, judged from the records before it on
// its band: REG1TEST flags a dupe "D" and the first valid QSO of a square "N".
struct QsoVerdict {
    bool dupe = false;      // the call was worked earlier on the band
    bool newSquare = false; // the first valid QSO of its square on the band
    qint64 points = 0;      // what it scores; a dupe scores 0
};

// The band figures: every figure the windows and files show for a band,
// computed from its records in log order by scoreBand.
struct BandScore {
    int valid = 0;              // QSOs that are not dupes
    int dupes = 0;              // QSOs with a call worked earlier on the band
    int squares = 0;            // distinct squares (first four characters of QRA) of valid QSOs
    qint64 points = 0;          // points summed over valid QSOs
    BestDx best;                // the longest valid QSO; of equal ones the later in the log
    qint64 maxSerial = 0;       // the largest NR_S that is a whole number
    QStringList warnings;       // one line per record and field that is no whole number
    QList<QsoVerdict> verdicts; // one per record, in log order
    QSet<QString> calls;        // every call of the band
    QSet<QString> squareSet;    // the squares of valid QSOs
    int records() const { return valid + dupes; }
    // The verdicts a new QSO of the band gets.
    bool isDupe(const QString &call) const { return calls.contains(call); }
    bool isNewSquare(const QString &qra) const {
        const QString sq = qra.left(4);
        return !sq.isEmpty() && !squareSet.contains(sq);
    }
};

// The one band-figures function. Records in log order (rowid); a record is a
// dupe when its call came earlier on the band, whatever its NOTES say, so a
// deleted first QSO or a band switch never leaves a stale flag. A valid QSO
// scores its PTS; one stored as a dupe that is now the first of its call
// scores its QRB times the band factor. A PTS or QRB that is no whole number
// counts as 0 and is named (call, band, time) in `warnings`, once per field.
BandScore scoreBand(const quill::QsoRecords &bandRecords);

// The warning for a field that is no whole number, in the program's language.
QString notWholeNumberWarning(const quill::QsoRecord &qso, const char *field);

} // namespace logging
