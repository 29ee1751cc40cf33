#pragma once
// The log snapshot "Log/base.log": a copy of the whole QSO table "CONTEST",
// written after every post, that the reload command brings back when the
// database has lost records. The file is an SQLite database of its own (one
// table "CONTEST" with the log's thirteen fields, the records under their
// row ids), marked with our application id so that no other file is taken
// for a snapshot.
//
// Main thread only, like the Database it reads and writes.

#include <QList>
#include <QString>

namespace platform {
class Database;
}

namespace logging {

// StartDir/Log/base.log
QString snapshotPath(const QString &startDir);

// Writes every record of "CONTEST" (whatever a view shows) to `path`,
// safely: the old snapshot stays whole until the new one is on disk.
// False with a message naming the file on failure.
bool saveSnapshot(platform::Database &db, const QString &path, QString *error);

// The row ids of the records a snapshot holds, in order; false with a
// message when the file is no snapshot of ours (nothing is written).
bool snapshotRowIds(const QString &path, QList<qint64> *ids, QString *error);

// Replaces every record of "CONTEST" by the snapshot's, in one transaction:
// on any failure (no file, not a snapshot, a database error) the table keeps
// what it had and false comes back with a message. `restored` receives the
// number of records brought back. The caller refreshes its views of the
// table afterwards (DataSet::refresh), with no record pending in them.
// Inside a transaction of the caller it is a savepoint of it, so that what
// the new table owes its files commits with it.
bool reloadSnapshot(platform::Database &db, const QString &path, QString *error,
                    int *restored = nullptr);

// The message of a reload from `path` that failed for `why`.
QString reloadFailure(const QString &path, const QString &why);

} // namespace logging
