/*
 * Builds and reads the snapshot file through a private in-memory SQLite connection. Saving
 * attaches the live log file to that connection, copies CONTEST into a fresh main database,
 * serializes it and writes the bytes out. Reading deserializes the file's bytes read-only, checks
 * the application id and format version, and hands the connection to a callback. Reloading deletes
 * the live table's rows and streams the snapshot's rows, row ids included, into it inside one
 * Database transaction. SQLite failures are raised as platform::DataError and become messages
 * naming the file at the public entry points.
 */
#include "logging/snapshot.h"

#include "platform/database.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace logging {

namespace {

// "QBLG" in the SQLite header's application id: this file is our snapshot.
constexpr int kApplicationId = 0x51424C47;
// A snapshot whose user_version is above this is refused as the work of a newer program; equal or
// lower versions are read.
constexpr int kFormatVersion = 1;

const platform::TableSchema &schema() {
    return platform::contestSchema();
}

// The field list of CONTEST, quoted: names of our own schema, never typed text.
QString fieldList() {
    QStringList quoted;
    for (const QString &f : schema().fields)
        quoted << QLatin1Char('"') + f + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// A private in-memory connection for building or reading a snapshot.
class MemoryDb {
public:
    MemoryDb() {
        // On failure fail() throws with the connection's error text, so construction either opens
        // the connection or throws.
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            fail();
    }
    ~MemoryDb() { sqlite3_close_v2(db_); }
    MemoryDb(const MemoryDb &) = delete;
    MemoryDb &operator=(const MemoryDb &) = delete;

    sqlite3 *handle() const { return db_; }

    void exec(const QString &sql) {
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
    int pragmaInt(const char *sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            fail();
        // A statement that yields no row reads as 0.
        const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_finalize(st);
        return v;
    }
    [[noreturn]] void fail() const {
        // The DataError carries SQLite's latest error text for this connection, so messages report
        // what SQLite said.
        throw platform::DataError(platform::databaseErrorText(db_).toStdString());
    }

private:
    sqlite3 *db_ = nullptr;
};

struct StatementDeleter {
    // Lets a prepared statement be finalized on every path out, a thrown DataError included.
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

StatementPtr prepare(sqlite3 *db, const QString &sql) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw platform::DataError(platform::databaseErrorText(db).toStdString());
    return StatementPtr(st);
}

QString insertSql() {
    QString marks;
    // There is one mark more than there are fields, because the row id is the first inserted
    // column: three fields give "?, ?, ?, ?".
    for (qsizetype i = 0; i <= schema().fields.size(); ++i)
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return QStringLiteral("INSERT INTO \"CONTEST\" (rowid, %1) VALUES (%2)")
        .arg(fieldList(), marks);
}

QString selectSql() {
    return QStringLiteral("SELECT rowid, %1 FROM \"CONTEST\" ORDER BY rowid").arg(fieldList());
}

// Copies every row the select yields into the insert, values as stored
// (texts, NULLs, row ids). Returns the number of rows.
int copyRows(sqlite3_stmt *select, sqlite3 *selectDb, sqlite3_stmt *insert, sqlite3 *insertDb) {
    // Column 0 of the select is the row id, followed by the fields in schema order, matching
    // insertSql's columns one for one.
    const int columns = int(schema().fields.size()) + 1;
    int n = 0;
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_bind_value(insert, c + 1, sqlite3_column_value(select, c));
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw platform::DataError(platform::databaseErrorText(insertDb).toStdString());
        // The reset readies the insert for the next row, whose pass overwrites every binding.
        sqlite3_reset(insert);
        ++n;
    }
    // The loop stops at the last row or on an error; only SQLITE_DONE counts as the end.
    if (rc != SQLITE_DONE)
        throw platform::DataError(platform::databaseErrorText(selectDb).toStdString());
    return n;
}

} // namespace

QString snapshotPath(const QString &startDir) {
    return startDir + QStringLiteral("/Log/base.log");
}

bool saveSnapshot(platform::Database &db, const QString &path, QString *error) {
    QByteArray bytes;
    try {
        // The copy is made in memory by a connection of its own that reads
        // the log file: what it sees is what is committed, and SQLite copies
        // the table in one statement.
        MemoryDb snap;
        {
            const StatementPtr attach =
                prepare(snap.handle(), QStringLiteral("ATTACH DATABASE ? AS live"));
            // The path is bound as a parameter, so quotes in it need no escaping.
            const QByteArray file = db.filePath().toUtf8();
            sqlite3_bind_text(attach.get(), 1, file.constData(), int(file.size()),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(attach.get()) != SQLITE_DONE)
                snap.fail();
        }
        // openSnapshot checks the application id and the user_version before it accepts a file.
        snap.exec(QStringLiteral("PRAGMA main.application_id = %1").arg(kApplicationId));
        snap.exec(QStringLiteral("PRAGMA main.user_version = %1").arg(kFormatVersion));
        QString create = QStringLiteral("CREATE TABLE main.\"CONTEST\" (");
        for (qsizetype i = 0; i < schema().fields.size(); ++i)
            create += (i ? QStringLiteral(", \"") : QStringLiteral("\"")) + schema().fields[i] +
                      QStringLiteral("\" TEXT");
        snap.exec(create + QLatin1Char(')'));
        // Copying rowid explicitly keeps the log's row ids, which snapshotRowIds reports and
        // reloadSnapshot restores.
        snap.exec(QStringLiteral("INSERT INTO main.\"CONTEST\" (rowid, %1) SELECT rowid, %1 FROM "
                                 "live.\"CONTEST\" ORDER BY rowid")
                      .arg(fieldList()));
        // Detaching leaves only the snapshot database on the connection before it is serialized.
        snap.exec(QStringLiteral("DETACH DATABASE live"));
        sqlite3_int64 size = 0;
        // With flags 0, SQLite returns a copy it allocated itself, so the copy is freed once it
        // has been copied into bytes.
        unsigned char *data = sqlite3_serialize(snap.handle(), "main", &size, 0);
        if (!data)
            throw platform::DataError("копію не вдалося скласти в пам'яті");
        bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
        sqlite3_free(data);
    } catch (const std::exception &e) {
        // An exception from any in-memory step becomes a message naming the target file, and
        // nothing has been written at that point.
        if (error)
            *error = QStringLiteral("Не вдалося записати копію журналу \"%1\": %2")
                         .arg(shown(path), QString::fromUtf8(e.what()));
        return false;
    }
    // The file is written only after the whole image exists in memory.
    return platform::writeBytes(path, bytes, error);
}

namespace {

// Opens the snapshot file read-only in `snap`, over `image`, our own copy of
// its bytes, which must outlive the connection: nothing is ever written
// beside the file. The reason when it cannot, empty when it is open.
QString openSnapshot(const QString &path, QByteArray *image, MemoryDb &snap) {
    QFile file(path);
    // A folder is refused with its own message before an open is tried.
    if (QFileInfo(path).isDir())
        return QStringLiteral("Це тека, а не файл.");
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    *image = file.readAll();
    file.close();
    // An empty file is refused here, since there is nothing to deserialize.
    if (image->isEmpty())
        return QStringLiteral("Файл порожній.");
    // Both the data size and the buffer size are the image's length, and the read-only flag keeps
    // SQLite from writing into the buffer or growing it.
    if (sqlite3_deserialize(snap.handle(), "main", reinterpret_cast<unsigned char *>(image->data()),
                            image->size(), image->size(), SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        snap.fail();
    int id = 0;
    try {
        id = snap.pragmaInt("PRAGMA application_id");
    } catch (const platform::DataError &) {
        id = 0;
    }
    if (id != kApplicationId)
        return QStringLiteral("Це не копія журналу цієї програми.");
    if (snap.pragmaInt("PRAGMA user_version") > kFormatVersion)
        return QStringLiteral("Її записала новіша версія програми.");
    return {};
}

// Opens the snapshot at `path` and runs `use` on it. When either fails,
// false comes back with `failure` of the file and the reason.
template <typename Failure, typename Use>
bool withSnapshot(const QString &path, Failure failure, QString *error, Use use) {
    auto failWith = [&](const QString &why) {
        if (error)
            *error = failure(path, why);
        return false;
    };
    // image is declared before snap, so it is destroyed after the connection that reads from it.
    QByteArray image;
    try {
        MemoryDb snap;
        if (const QString why = openSnapshot(path, &image, snap); !why.isEmpty())
            return failWith(why);
        // An exception from use, like one from opening, reaches the catch below and becomes a
        // failure message.
        use(snap);
    } catch (const std::exception &e) {
        return failWith(QString::fromUtf8(e.what()));
    }
    return true;
}

} // namespace

QString reloadFailure(const QString &path, const QString &why) {
    return QStringLiteral("Не вдалося відновити журнал з копії \"%1\": %2").arg(shown(path), why);
}

bool snapshotRowIds(const QString &path, QList<qint64> *ids, QString *error) {
    const auto failure = [](const QString &file, const QString &why) {
        return QStringLiteral("Не вдалося прочитати копію журналу \"%1\": %2")
            .arg(shown(file), why);
    };
    return withSnapshot(path, failure, error, [&](MemoryDb &snap) {
        const StatementPtr select =
            prepare(snap.handle(), QStringLiteral("SELECT rowid FROM \"CONTEST\" ORDER BY rowid"));
        // The list is cleared only after the select is prepared. It then receives this snapshot's
        // ids in ascending order.
        ids->clear();
        int rc;
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW)
            ids->append(sqlite3_column_int64(select.get(), 0));
        if (rc != SQLITE_DONE)
            snap.fail();
    });
}

bool reloadSnapshot(platform::Database &db, const QString &path, QString *error, int *restored) {
    return withSnapshot(path, &reloadFailure, error, [&](MemoryDb &snap) {
        // The snapshot's select is prepared before the transaction, so a select that cannot be
        // prepared fails before the live table is touched.
        const StatementPtr select = prepare(snap.handle(), selectSql());
        int n = 0;
        db.transaction([&] {
            // All rows are deleted before the inserts, so the snapshot's row ids cannot clash with
            // rows already in the table.
            platform::Statement wipe(db, "DELETE FROM \"CONTEST\"");
            wipe.step();
            const StatementPtr insert = prepare(db.handle(), insertSql());
            n = copyRows(select.get(), snap.handle(), insert.get(), db.handle());
        });
        // restored is set only after the transaction lambda has run through without throwing.
        if (restored)
            *restored = n;
    });
}

} // namespace logging
