#include "setup/qsodeletion.h"

#include "common/bands.h"
#include "logging/scoring.h"
#include "platform/database.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace setup {

namespace {

const QString kDupe = QStringLiteral("DUPE");

// What the program itself puts into NOTES: nothing, "DUPE" or a square.
bool programNotes(const QString &notes) {
    static const QRegularExpression square(QStringLiteral("^[A-Ra-r]{2}[0-9]{2}$"));
    return notes.isEmpty() || notes == kDupe || square.match(notes).hasMatch();
}

} // namespace

QList<StoredFix> storedFixes(const quill::QsoRecords &bandRecords) {
    const logging::BandScore score = logging::scoreBand(bandRecords);
    QList<StoredFix> fixes;
    for (qsizetype i = 0; i < bandRecords.size(); ++i) {
        const quill::QsoRecord &q = bandRecords[i];
        const logging::QsoVerdict &v = score.verdicts.value(i);
        QString pts = q.pts;
        if (v.dupe && !q.isDupe())
            pts = QStringLiteral("0"); // REG1TEST: a dupe scores nothing
        else if (!v.dupe && q.isDupe())
            pts = QString::number(v.points); // its QRB times the band factor
        QString notes = q.notes;
        if (programNotes(q.notes))
            notes = v.dupe ? kDupe : v.newSquare ? q.qra.left(4) : QString();
        if (pts != q.pts || notes != q.notes)
            fixes.append({i, pts, notes});
    }
    return fixes;
}

QList<int> deleteQsos(platform::Database &db, const QList<qint64> &ids, const BandReader &read,
                      const OweBands &owe) {
    QSet<int> bands;
    QList<int> changed;
    db.transaction([&] {
        platform::Statement band(db, "SELECT BAND FROM CONTEST WHERE rowid = ?");
        platform::Statement del(db, "DELETE FROM CONTEST WHERE rowid = ?");
        for (const qint64 id : ids) {
            band.bind(1, id);
            if (band.step()) {
                const int b = quill::bandIndexByValue(band.text(0).toStdString());
                if (b >= 0)
                    bands.insert(b);
            }
            band.reset();
            del.bind(1, id);
            del.step();
            del.reset();
        }
        platform::Statement fix(db, "UPDATE CONTEST SET PTS = ?, NOTES = ? WHERE rowid = ?");
        for (const int b : std::as_const(bands)) {
            QList<qint64> rowIds;
            quill::QsoRecords records;
            read(b, &rowIds, &records);
            for (const StoredFix &f : storedFixes(records)) {
                fix.bind(1, f.pts);
                fix.bind(2, f.notes);
                fix.bind(3, rowIds.value(f.index));
                fix.step();
                fix.reset();
            }
        }
        changed = QList<int>(bands.begin(), bands.end());
        std::sort(changed.begin(), changed.end());
        if (owe)
            owe(changed);
    });
    return changed;
}

} // namespace setup
