#pragma once
// The log database: one SQLite connection holding the QSO table "CONTEST"
// and the worked-locator table "WKDLOC".
//
// Threading: a Database and every DataSet on it belong to the thread that
// opened it (the main thread); nothing here locks.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class DataSet;

// Every failure of the database layer: a readable message for the
// application's error box.
class DataError : public std::runtime_error {
    using runtime_error::runtime_error;
};

// The operator's words for a failed SQLite call: one Ukrainian sentence per
// result code (extended codes go by their primary code), with the system's
// own text appended in parentheses. An I/O error whose cause, `systemErrno`,
// is a full disk or an exhausted quota reads as the full disk it is.
QString databaseErrorText(int resultCode, const QString &sqliteMessage, int systemErrno = 0);
// The same for the last failed call on `db`.
QString databaseErrorText(sqlite3 *db);

// The files SQLite keeps beside the database file at `dbPath` while it is
// in use or after a kill: the write-ahead log, its shared-memory index and
// the rollback journal. Any of them is read as that file's when it is next
// opened.
QStringList sideFiles(const QString &dbPath);

// The schema: table names, their columns in order and the field lengths of
// the QSO record (texts are stored whole; the lengths are for display and
// checks).
struct TableSchema {
    const char *name;
    QStringList fields;
    QList<int> sizes;
};
const TableSchema &contestSchema();
const TableSchema &wkdlocSchema();

class Database {
public:
    // Closing the database first posts what its open DataSets have pending
    // (errors are only logged) and closes them, so a DataSet may outlive it
    // (it then throws DataError when used).
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the database that the data-link file names. `udlPath` is absolute
    // (StartDir + "/contest.udl"). A missing data-link file is created naming
    // "contest.db" beside it, once that database has opened; a named database
    // that does not exist is created. Journal WAL, synchronous FULL. Throws
    // DataError with a message naming the file and the reason.
    static std::unique_ptr<Database> openDataLink(const QString &udlPath);
    // The database file openDataLink would open, found without writing
    // anything. Throws DataError as openDataLink does for a data-link file
    // that cannot be read or names an Access database.
    static QString dataLinkTarget(const QString &udlPath);
    // The same without the data-link file. A database without tables (a new
    // one) gets both tables; one that has tables must hold "CONTEST" and
    // "WKDLOC" with every column of their records, in record order (more
    // columns may follow), else it is refused with every lack named. A file
    // that is refused (a folder, no SQLite database, cut short, read-only, a
    // table or column missing) is not written to.
    static std::unique_ptr<Database> openFile(const QString &dbPath);

    QString filePath() const { return path_; }
    sqlite3 *handle() const { return db_; }

    // How long a write waits for another connection's lock before it fails
    // with "database is locked" (default 2000 ms).
    void setBusyTimeout(int ms);

    // Runs fn inside one transaction (BEGIN IMMEDIATE ... COMMIT); rolls back
    // and rethrows on exception. Nested calls become savepoints, so the
    // outermost call decides the commit.
    void transaction(const std::function<void()> &fn);
    bool inTransaction() const;

    // A stamp that moves whenever the database may have changed since it was
    // last taken: a row written through this connection, a rollback (of a
    // transaction or to a savepoint: rows read inside it may be gone), or a
    // commit by another. Two equal stamps: nothing changed in between, so
    // what was read from the tables then still holds, inside a transaction
    // or outside.
    std::pair<qint64, qint64> changeStamp() const;

    // Runs SQL text without parameters (schema work, pragmas). Never put
    // typed text into `sql`: bind it through Statement.
    void exec(const char *sql);

    // Throws DataError "<what>: <SQLite's message>" for a failed call.
    [[noreturn]] void fail(const QString &what) const;

private:
    friend class DataSet;
    Database(sqlite3 *db, const QString &path);
    // What the log's tables lack, every missing table and column named ("" when
    // nothing); `fresh` is set for a database without tables. Throws
    // DataError when the file cannot be read as a database.
    QString checkSchema(bool *fresh);
    // The indexes, and with `tables` both tables.
    void createSchema(bool tables);

    std::vector<DataSet *> datasets_;
    qint64 rollbacks_ = 0; // rollbacks on this connection: they undo rows but no change count

    sqlite3 *db_ = nullptr;
    QString path_;
    QString fileKey_; // the file as the process-wide list of open databases names it
};

// A prepared statement. Values are always bound, never spliced into SQL.
class Statement {
public:
    Statement(Database &db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QString &text); // 1-based; a null QString binds NULL
    void bind(int index, qint64 value);
    bool step();                    // true: a row is ready; false: done
    void reset();                   // ready to run again, bindings kept
    QString text(int column) const; // NULL reads as ""
    qint64 int64(int column) const;
    sqlite3_stmt *handle() const { return st_; }

private:
    Database &db_;
    sqlite3_stmt *st_ = nullptr;
};

} // namespace platform
