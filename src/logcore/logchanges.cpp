#include "logcore/logchanges.h"

#include "common/bands.h"
#include "logcore/bandlog.h"
#include "logcore/owed.h"
#include "logging/snapshot.h"
#include "platform/database.h"
#include "setup/qsodeletion.h"

#include <QSet>

#include <algorithm>

namespace logcore {

QList<int> deleteQsos(platform::Database &db, const QList<qint64> &ids, bool ediOutput) {
    QList<int> changed;
    db.transaction([&] {
        QSet<int> bands;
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
        changed = QList<int>(bands.begin(), bands.end());
        std::sort(changed.begin(), changed.end());
        platform::Statement fix(db, "UPDATE CONTEST SET PTS = ?, NOTES = ? WHERE rowid = ?");
        for (const int b : std::as_const(changed)) {
            const BandLog log = loadBand(db, b);
            for (const setup::StoredFix &f : setup::storedFixes(log.qsos)) {
                fix.bind(1, f.pts);
                fix.bind(2, f.notes);
                fix.bind(3, log.ids.value(f.index));
                fix.step();
                fix.reset();
            }
        }
        oweBands(db, changed, ediOutput, false);
    });
    return changed;
}

bool reloadSnapshot(platform::Database &db, const QString &path, bool ediOutput, QString *error,
                    int *restored) {
    // The restore is a savepoint inside this transaction: what the new table
    // owes its files commits with it or not at all.
    bool done = false;
    int n = 0;
    try {
        ensureOwedTable(db);
        db.transaction([&] {
            done = logging::reloadSnapshot(db, path, error, &n);
            if (done)
                oweBands(db, allBands(), ediOutput, true);
        });
    } catch (const std::exception &e) {
        if (error)
            *error = logging::reloadFailure(path, QString::fromUtf8(e.what()));
        return false;
    }
    if (done && restored)
        *restored = n;
    return done;
}

} // namespace logcore
