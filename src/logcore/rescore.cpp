/*
 * Rewrites stored QRB, points and NOTES of logged QSOs so they match what the log now implies.
 * rescoreLog() first sets each parsable QSO's QRB from the own locator. It then hands all bands to
 * rescoreBands(), which scores each band whole and writes only rows whose points or NOTES differ.
 * Both functions collect the written row ids in one list without duplicates, and they write within
 * whatever transaction the caller holds.
 */
#include "logcore/rescore.h"

#include "common/bands.h"
#include "common/numbers.h"
#include "entry/locator.h"
#include "logcore/bandlog.h"
#include "logcore/owed.h"
#include "logging/saveqso.h"
#include "logging/scoring.h"
#include "platform/database.h"

#include <QSet>

#include <optional>

namespace logcore {

// changedIds must not be null. Its ids seed `listed`, so an id already in it is never appended
// twice.
void rescoreBands(platform::Database &db, const QList<int> &bands, qint64 fromId,
                  QList<qint64> *changedIds) {
    platform::Statement update(db, "UPDATE CONTEST SET PTS = ?, NOTES = ? WHERE rowid = ?");
    QSet<qint64> listed(changedIds->cbegin(), changedIds->cend());
    for (const int b : bands) {
        const BandLog log = loadBand(db, b);
        // The whole band is scored, so a record's verdict rests on every record before it,
        // including those below fromId. verdicts, ids and qsos are read by the same index.
        const logging::BandScore score = logging::scoreBand(log.qsos);
        for (qsizetype i = 0; i < log.qsos.size(); ++i) {
            // Records below fromId are scored but never written.
            if (log.ids[i] < fromId)
                continue;
            const quill::QsoRecord &q = log.qsos[i];
            const logging::QsoVerdict &v = score.verdicts[i];
            const QString notes = logging::qsoNotes(v.dupe, v.newSquare, q.qra);
            const std::optional<qint64> km = quill::wholeNumber(q.qrb);
            const QString pts =
                km ? QString::number(logging::qsoPoints(int(*km), b, v.dupe)) : q.pts;
            // A row whose points and NOTES already match is left untouched and not reported.
            if (notes == q.notes && pts == q.pts)
                continue;
            update.bind(1, pts);
            update.bind(2, notes);
            update.bind(3, log.ids[i]);
            update.step();
            update.reset();
            if (!listed.contains(log.ids[i])) {
                listed.insert(log.ids[i]);
                changedIds->append(log.ids[i]);
            }
        }
    }
}

LogRescore rescoreLog(platform::Database &db, const QString &ownLocator) {
    LogRescore out;
    const auto own = quill::locator::parse(ownLocator);
    // An unparsable own locator returns all-zero counts and writes nothing, not even the band
    // rescoring.
    if (!own)
        return out;
    QList<std::pair<qint64, QString>> distances;
    {
        platform::Statement st(db, "SELECT rowid, QRA, QRB FROM CONTEST ORDER BY rowid");
        while (st.step()) {
            const auto station = quill::locator::parse(st.text(1));
            if (!station) {
                ++out.unscored;
                continue;
            }
            ++out.rescored;
            const QString km = QString::number(quill::locator::qrbKmRounded(*own, *station));
            // Only a QRB whose text differs is rewritten. For example, a stored "123" against a
            // computed 123 is skipped.
            if (km != st.text(2))
                distances.append({st.int64(0), km});
        }
    }
    platform::Statement update(db, "UPDATE CONTEST SET QRB = ? WHERE rowid = ?");
    for (const auto &[id, km] : distances) {
        update.bind(1, km);
        update.bind(2, id);
        update.step();
        update.reset();
        out.changed.append(id);
    }
    // fromId 0 rescans every record. Points then follow the QRB just written, and rescoreBands
    // skips ids already in out.changed.
    rescoreBands(db, allBands(), 0, &out.changed);
    return out;
}

} // namespace logcore
