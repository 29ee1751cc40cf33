#pragma once
// Contest scoring under IARU Region 1 VHF rules: one point per km of QRB,
// multiplied on some bands; a dupe scores nothing. Band figures are computed
// from the band's records alone, so every file that shows them agrees.

#include "common/numbers.h"
#include "common/qso.h"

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

struct BandScore {
    int valid = 0;        // QSOs that are not dupes
    int dupes = 0;        // NOTES "DUPE"
    int squares = 0;      // distinct first four characters of QRA over valid QSOs
    qint64 points = 0;    // PTS summed over valid QSOs
    BestDx best;          // the longest valid QSO; of equal ones the later in the log
    QStringList warnings; // one line per record whose PTS or QRB is no whole number
    int records() const { return valid + dupes; }
};

// Score of one band's records (see bandRecords). A PTS or QRB that is not a
// whole number counts as 0 and is named in `warnings`: one bad record edited in
// the log grid never stops the files from following the log.
BandScore scoreBand(const quill::QsoRecords &bandRecords);

} // namespace logging
