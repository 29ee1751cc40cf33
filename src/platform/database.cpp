#include "platform/database.h"
#include "platform/datalink.h"
#include "platform/dataset.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace platform {

namespace {

std::string msg(const QString &s) {
    return s.toStdString();
}

QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

const TableSchema &contestSchema() {
    static const TableSchema s{"CONTEST",
                               {"DATE", "TIME", "BAND", "MODE", "CALL", "RSTS", "NR_S", "RSTR",
                                "NR_R", "QRA", "QRB", "PTS", "NOTES"},
                               {8, 5, 5, 5, 12, 4, 4, 4, 4, 6, 5, 8, 50}};
    return s;
}

const TableSchema &wkdlocSchema() {
    static const TableSchema s{
        "WKDLOC", {"CALL", "L1", "L2", "L3", "L4", "L5", "L6"}, {16, 1, 1, 1, 1, 1, 1}};
    return s;
}

Database::Database(sqlite3 *db, const QString &path) : db_(db), path_(path) {}

Database::~Database() {
    const auto open = datasets_;
    for (DataSet *ds : open)
        ds->databaseClosing();
    if (db_)
        sqlite3_close_v2(db_);
}

std::unique_ptr<Database> Database::openFile(const QString &dbPath) {
    const QString path = QFileInfo(dbPath).absoluteFilePath();
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why =
            raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(raw);
        throw DataError(
            msg(QStringLiteral("Cannot open the log database \"%1\": %2").arg(native(path), why)));
    }
    sqlite3_extended_result_codes(raw, 1);
    std::unique_ptr<Database> db(new Database(raw, path));
    try {
        db->setBusyTimeout(2000);
        // WAL keeps readers (a second window, the snapshot reload) off the
        // writer's back; FULL syncs every commit, so a logged QSO survives a
        // power cut in the field.
        db->exec("PRAGMA journal_mode=WAL");
        db->exec("PRAGMA synchronous=FULL");
        db->createSchema();
    } catch (const DataError &e) {
        throw DataError(msg(QStringLiteral("Cannot open the log database \"%1\": %2")
                                .arg(native(path), QString::fromUtf8(e.what()))));
    }
    return db;
}

std::unique_ptr<Database> Database::openDataLink(const QString &udlPath) {
    DataLink link;
    if (!QFileInfo::exists(udlPath)) {
        // Our embedded default: a SQLite file beside the data-link file.
        link = DataLink{QStringLiteral("SQLite"), QStringLiteral("contest.db")};
        writeDataLink(udlPath, link);
    } else {
        link = readDataLink(udlPath);
    }
    if (dataLinkIsAccess(link))
        throw DataError(msg(
            QStringLiteral("The data-link file \"%1\" names an Access database (%2); this program "
                           "keeps its log in SQLite: set Data Source to a SQLite file such as "
                           "contest.db")
                .arg(native(udlPath), link.dataSource)));
    return openFile(dataLinkDatabasePath(udlPath, link));
}

void Database::setBusyTimeout(int ms) {
    sqlite3_busy_timeout(db_, ms);
}

void Database::exec(const char *sql) {
    char *err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        QString why = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_free(err);
        throw DataError(msg(why));
    }
}

void Database::fail(const QString &what) const {
    throw DataError(
        msg(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db_)))));
}

bool Database::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

void Database::transaction(const std::function<void()> &fn) {
    if (inTransaction()) {
        exec("SAVEPOINT quill_nested");
        try {
            fn();
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK TO quill_nested", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE quill_nested", nullptr, nullptr, nullptr);
            throw;
        }
        exec("RELEASE quill_nested");
        return;
    }
    auto rollback = [this] {
        if (inTransaction())
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    exec("BEGIN IMMEDIATE");
    try {
        fn();
    } catch (...) {
        rollback();
        throw;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db_));
        rollback();
        throw DataError(msg(why));
    }
}

void Database::createSchema() {
    transaction([this] {
        for (const TableSchema *t : {&contestSchema(), &wkdlocSchema()}) {
            QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (").arg(t->name);
            for (qsizetype i = 0; i < t->fields.size(); ++i)
                sql += (i ? QStringLiteral(", \"") : QStringLiteral("\"")) + t->fields[i] +
                       QStringLiteral("\" TEXT");
            sql += u')';
            exec(sql.toUtf8().constData());
        }
        // The band view and the dupe scan filter CONTEST by BAND and by
        // CALL+BAND; the call box looks WKDLOC up by CALL on every key.
        exec("CREATE INDEX IF NOT EXISTS \"CONTEST_BAND\" ON \"CONTEST\" (\"BAND\")");
        exec(
            "CREATE INDEX IF NOT EXISTS \"CONTEST_CALL_BAND\" ON \"CONTEST\" (\"CALL\", \"BAND\")");
        exec("CREATE INDEX IF NOT EXISTS \"WKDLOC_CALL\" ON \"WKDLOC\" (\"CALL\")");
    });
}

// --- Statement --------------------------------------------------------------

Statement::Statement(Database &db, const char *sql) : db_(db) {
    if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) !=
        SQLITE_OK)
        db.fail(QStringLiteral("Cannot prepare a database statement"));
}

Statement::~Statement() {
    sqlite3_finalize(st_);
}

void Statement::bind(int index, const QString &text) {
    int rc;
    if (text.isNull()) {
        rc = sqlite3_bind_null(st_, index);
    } else {
        const QByteArray u = text.toUtf8();
        rc = sqlite3_bind_text(st_, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        db_.fail(QStringLiteral("Cannot bind a value"));
}

void Statement::bind(int index, qint64 value) {
    if (sqlite3_bind_int64(st_, index, value) != SQLITE_OK)
        db_.fail(QStringLiteral("Cannot bind a value"));
}

bool Statement::step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString why = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
    sqlite3_reset(st_);
    throw DataError(why.toStdString());
}

void Statement::reset() {
    sqlite3_reset(st_);
}

QString Statement::text(int column) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st_, column));
    if (!p)
        return QString();
    return QString::fromUtf8(p, sqlite3_column_bytes(st_, column));
}

qint64 Statement::int64(int column) const {
    return sqlite3_column_int64(st_, column);
}

} // namespace platform
