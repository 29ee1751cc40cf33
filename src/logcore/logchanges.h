#pragma once
// The changes of the whole log made outside a save and a grid edit: QSOs
// deleted, the log replaced by its snapshot. Each commits, in one
// transaction, the change and the outputs it owes (see owed.h), from values
// the caller hands in before it starts; the caller then pays them
// (QsoWriter::regenerateBands) and its views follow the table. A failure
// changes nothing. The window deletes through QsoWriter::deleteQsos, after
// QsoWriter::snapshotBeforeDeletion.
//
// Main thread only, like the Database.

#include <QList>
#include <QString>

#include <functional>

namespace platform {
class Database;
}

namespace logcore {

// Deletes the records `ids` of "CONTEST" and, in the same transaction,
// judges again the records left on every band they were on
// (setup::storedFixes: a dupe only of a deleted QSO scores again, the first
// remaining QSO of a square gets it) and owes those bands' outputs: the EDI
// files with `ediOutput`, the worked-square files and the text logs, so that
// a kill after the commit leaves them owed for the next start. The snapshot
// is not owed: it keeps the deleted QSOs, so that the reload brings back what
// was deleted by mistake: no payment, at a later start either, writes it
// until a change owes it anew. This is the one road by which QSOs leave the
// log.
// Throws DataError when it fails: then nothing is deleted. Returns the bands
// that changed, in band order.
QList<int> deleteQsos(platform::Database &db, const QList<qint64> &ids, bool ediOutput);

// Replaces every record of "CONTEST" by those of the snapshot at `path`
// (logging::reloadSnapshot) and owes every band's outputs (EDI files with
// `ediOutput`), the snapshot and the log's rescoring from the committed own
// locator, in one transaction. False with the message when nothing changed;
// `restored` receives the number of records brought back.
bool reloadSnapshot(platform::Database &db, const QString &path, bool ediOutput, QString *error,
                    int *restored = nullptr);

// Removes the temporary copy restoreDatabase() builds beside `dbPath`, with
// the files SQLite keeps beside it: what a kill left of a restore is no log.
// Start-up calls it before it looks at the database, whatever the operator
// answers then (a "Ні" ends the program without a restore).
void removeRestoreLeftovers(const QString &dbPath);

// The start-up restore of a lost log: the database at `dbPath` is missing
// or a file of 0 bytes, and no connection has it open. The log is built from
// the snapshot at `snapshotPath` in a temporary file beside `dbPath`
// (reloadSnapshot: every band's outputs owed, EDI files with `ediOutput`),
// made to stand alone in that one file, and only then renamed to `dbPath`.
// A kill at any moment leaves either the restored log or no database at
// `dbPath` (the next start asks again); a temporary file an earlier kill left
// is removed first. The caller opens `dbPath` afterwards. False with the
// message when no log was put in place; `restored` receives the number of
// records brought back. `stepDone` (tests) is called as each step completes.
bool restoreDatabase(const QString &dbPath, const QString &snapshotPath, bool ediOutput,
                     QString *error, int *restored = nullptr,
                     const std::function<void(const char *)> &stepDone = {});

} // namespace logcore
