#include "setup/qsodeletion.h"

#include "logging/scoring.h"

#include <QRegularExpression>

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

} // namespace setup
