#include "logcore/logchanges.h"

#include "common/bands.h"
#include "logcore/bandlog.h"
#include "logcore/owed.h"
#include "logging/snapshot.h"
#include "platform/database.h"
#include "platform/textfile.h"
#include "setup/preparedfiles.h"
#include "setup/qsodeletion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
            if (!done)
                return;
            oweBands(db, allBands(), ediOutput, true);
            // The snapshot's points may be those of another own locator (it
            // is kept past a new contest and its new locator): the payment
            // scores the log from the one committed.
            owe(db, Output::Rescore);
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

namespace {

QString restoreCopyPath(const QString &dbPath) {
    return platform::temporaryPath(dbPath, QStringLiteral("restore"));
}

} // namespace

void removeRestoreLeftovers(const QString &dbPath) {
    const QString temp = restoreCopyPath(dbPath);
    for (const QString &f : QStringList{temp} + platform::sideFiles(temp))
        QFile::remove(f);
}

bool restoreDatabase(const QString &dbPath, const QString &snapshotPath, bool ediOutput,
                     QString *error, int *restored,
                     const std::function<void(const char *)> &stepDone) {
    const auto step = [&stepDone](const char *what) {
        if (stepDone)
            stepDone(what);
    };
    const QString temp = restoreCopyPath(dbPath);
    const auto removeTemp = [&dbPath] { removeRestoreLeftovers(dbPath); };
    const auto fail = [&](const QString &why) {
        removeTemp();
        if (error)
            *error = logging::reloadFailure(snapshotPath, why);
        return false;
    };
    // What a kill left of an earlier restore is no part of this one.
    removeTemp();
    int n = 0;
    try {
        auto db = platform::Database::openFile(temp);
        step("opened");
        QString why;
        if (!reloadSnapshot(*db, snapshotPath, ediOutput, &why, &n)) {
            db.reset();
            removeTemp();
            if (error)
                *error = why;
            return false;
        }
        step("restored");
        // The log in its one file: the write-ahead log is checkpointed into
        // it and removed, so the file is whole under any name.
        db->exec("PRAGMA journal_mode=DELETE");
        db.reset();
        step("closed");
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // What SQLite kept beside the lost database would be read as the
    // restored one's (a write-ahead log is replayed into it).
    for (const QString &f : platform::sideFiles(dbPath))
        if (QFileInfo::exists(f) && !QFile::remove(f))
            return fail(
                QStringLiteral("не вдалося вилучити файл \"%1\"").arg(QDir::toNativeSeparators(f)));
    step("cleared");
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(dbPath).constData()) !=
        0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    platform::syncFolder(QFileInfo(dbPath).absolutePath());
    step("placed");
    if (restored)
        *restored = n;
    return true;
}

} // namespace logcore
