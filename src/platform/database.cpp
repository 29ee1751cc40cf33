#include "platform/database.h"
#include "platform/datalink.h"
#include "platform/dataset.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <sqlite3.h>

namespace platform {

namespace {

std::string msg(const QString &s) {
    return s.toStdString();
}

QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// The database files this process has open, with their connection count.
// Closing any descriptor of a file releases every POSIX lock the process
// holds on it, SQLite's included: a file that is open here is never opened
// again outside SQLite (SQLite's unix VFS keeps its own descriptors open
// while a lock is held for exactly this reason).
std::mutex openFilesMutex;
QHash<QString, int> &openFiles() {
    static QHash<QString, int> files;
    return files;
}

// One name per file, however the path spells it.
QString fileKey(const QString &path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

bool openHere(const QString &path) {
    const QString key = fileKey(path);
    const std::lock_guard lock(openFilesMutex);
    return openFiles().value(key) > 0;
}

} // namespace

QStringList sideFiles(const QString &dbPath) {
    return {dbPath + QStringLiteral("-wal"), dbPath + QStringLiteral("-shm"),
            dbPath + QStringLiteral("-journal")};
}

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

Database::Database(sqlite3 *db, const QString &path)
    : db_(db), path_(path), fileKey_(fileKey(path)) {
    // Every rollback of a whole transaction, whoever asks for it (a failed
    // COMMIT, a statement's own ROLLBACK); savepoints are counted where they
    // are rolled back.
    sqlite3_rollback_hook(
        db_, [](void *self) { ++static_cast<Database *>(self)->rollbacks_; }, this);
    const std::lock_guard lock(openFilesMutex);
    ++openFiles()[fileKey_];
}

Database::~Database() {
    const auto open = datasets_;
    for (DataSet *ds : open)
        ds->databaseClosing();
    if (db_) {
        sqlite3_rollback_hook(db_, nullptr, nullptr); // a deferred close outlives this object
        sqlite3_close_v2(db_);
    }
    const std::lock_guard lock(openFilesMutex);
    if (--openFiles()[fileKey_] <= 0)
        openFiles().remove(fileKey_);
}

namespace {

// The operator's words for SQLite's primary result codes; any other code is
// "Помилка бази даних".
struct CodeWords {
    int code;
    const char16_t *words;
};
constexpr CodeWords kCodeWords[] = {
    {SQLITE_FULL, u"Недостатньо місця на диску"},
    {SQLITE_IOERR, u"Помилка читання або запису диска"},
    {SQLITE_CORRUPT, u"База даних пошкоджена"},
    {SQLITE_NOTADB, u"Це не база даних SQLite"},
    {SQLITE_READONLY, u"У базу даних не можна записати"},
    {SQLITE_PERM, u"У базу даних не можна записати"},
    {SQLITE_CANTOPEN, u"Файл бази даних не вдалося відкрити"},
    {SQLITE_BUSY, u"База даних зайнята: у неї саме пише інша програма або інше вікно"},
    {SQLITE_LOCKED, u"База даних зайнята: у неї саме пише інша програма або інше вікно"},
    {SQLITE_NOMEM, u"Бракує пам'яті"},
    {SQLITE_TOOBIG, u"Значення завелике для бази даних"},
    {SQLITE_CONSTRAINT, u"Запис порушує обмеження бази даних"},
    {SQLITE_INTERRUPT, u"Дію з базою даних перервано"},
    {SQLITE_ABORT, u"Дію з базою даних перервано"},
};

} // namespace

QString databaseErrorText(int resultCode, const QString &sqliteMessage, int systemErrno) {
    const int primary = resultCode & 0xff;
    const bool ioError = primary == SQLITE_IOERR;
    // A write that found no room fails as an I/O error; the system says why.
    const int said =
        ioError && (systemErrno == ENOSPC || systemErrno == EDQUOT) ? SQLITE_FULL : primary;
    QString words = QStringLiteral("Помилка бази даних");
    for (const CodeWords &c : kCodeWords)
        if (c.code == said)
            words = QString::fromUtf16(c.words);
    QStringList system;
    if (!sqliteMessage.isEmpty())
        system << sqliteMessage;
    if (ioError && systemErrno != 0)
        system << QString::fromLocal8Bit(std::strerror(systemErrno));
    return system.isEmpty()
               ? words
               : words + QStringLiteral(" (%1)").arg(system.join(QStringLiteral("; ")));
}

QString databaseErrorText(sqlite3 *db) {
    if (!db)
        return databaseErrorText(SQLITE_NOMEM, QString());
    return databaseErrorText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)),
                             sqlite3_system_errno(db));
}

namespace {

// A sentence of databaseErrorText as the reason after a colon.
QString asReason(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

quint32 bigEndian(const QByteArray &b, int at, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// The checks that SQLite leaves to the first read of a table: a file cut
// short opens and shows its schema, and fails only when a missing page is
// read, which may be halfway through a save. SQLite file format: a 100-byte
// header starting "SQLite format 3\0", page size at offset 16 (1 for
// 65536), page count at 28, valid when the counter at 92 equals the change
// counter at 24. Returns why the file is unusable, or "" when it looks whole.
QString fileProblem(const QString &path) {
    const QFileInfo info(path);
    if (info.size() == 0)
        return {}; // SQLite's empty file: a new database
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("її не вдалося прочитати (%1)").arg(f.errorString());
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("це не база даних SQLite");
    const quint32 rawPage = bigEndian(head, 16, 2);
    const qint64 pageSize = rawPage == 1 ? 65536 : rawPage;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral(
            "база даних пошкоджена (у заголовку немає дійсного розміру сторінки)");
    // A write-ahead log or a rollback journal beside the file may still hold
    // pages the file has not received yet; SQLite replays it, so the size
    // says nothing then.
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 0 ||
        QFileInfo(path + QStringLiteral("-journal")).size() > 0)
        return {};
    const bool countValid = bigEndian(head, 92, 4) == bigEndian(head, 24, 4);
    const qint64 pages = bigEndian(head, 28, 4);
    if ((countValid && pages * pageSize > info.size()) || info.size() % pageSize != 0)
        return QStringLiteral("файл обрізаний (%1 байт; базі потрібно %2): він неповний, "
                              "можливо, копіювання було перервано")
            .arg(info.size())
            .arg(countValid ? pages * pageSize : (info.size() / pageSize + 1) * pageSize);
    return {};
}

} // namespace

std::unique_ptr<Database> Database::openFile(const QString &dbPath) {
    const QString path = QFileInfo(dbPath).absoluteFilePath();
    const auto refuse = [&path](const QString &why) {
        return DataError(msg(
            QStringLiteral("Не вдалося відкрити базу журналу \"%1\": %2.").arg(native(path), why)));
    };
    // Everything that can be told before SQLite touches the file is told
    // first, so a file that is no log is left exactly as it was.
    const QFileInfo info(path);
    if (info.isDir())
        throw refuse(QStringLiteral("це тека, а не файл бази даних"));
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        throw refuse(QStringLiteral("теки \"%1\" не існує").arg(native(info.absolutePath())));
    const bool exists = info.exists();
    if (exists) {
        if (!info.isFile())
            throw refuse(QStringLiteral("це не звичайний файл"));
        if (!info.isReadable())
            throw refuse(QStringLiteral("немає доступу: файл не можна прочитати"));
        if (!info.isWritable())
            throw refuse(QStringLiteral("файл лише для читання"));
        // A file this process has open passed the check when it was opened.
        if (const QString why = openHere(path) ? QString() : fileProblem(path); !why.isEmpty())
            throw refuse(why);
    } else if (!folder.isWritable()) {
        throw refuse(QStringLiteral("у теку \"%1\" не можна записувати, тож базу даних не "
                                    "можна там створити")
                         .arg(native(info.absolutePath())));
    }

    sqlite3 *raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = raw ? databaseErrorText(raw)
                                : databaseErrorText(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(raw);
        throw refuse(asReason(why));
    }
    sqlite3_extended_result_codes(raw, 1);
    std::unique_ptr<Database> db(new Database(raw, path));
    QString lacks;
    try {
        db->setBusyTimeout(2000);
        // The tables are checked before anything is written: a database
        // that is not our log stays untouched.
        bool fresh = false;
        lacks = db->checkSchema(&fresh);
        // A damaged page is found now, not halfway through the contest:
        // SQLite's quick check reads every page of the file (it is a read,
        // so a damaged file is left as it was).
        if (lacks.isEmpty() && !fresh) {
            Statement check(*db, "PRAGMA quick_check(1)");
            const QString verdict = check.step() ? check.text(0) : QString();
            if (verdict != QLatin1String("ok"))
                lacks = QStringLiteral("база даних пошкоджена (%1)").arg(verdict);
        }
        if (lacks.isEmpty()) {
            // WAL keeps readers (a second window, the snapshot reload) off
            // the writer's back; FULL syncs every commit, so a logged QSO
            // survives a power cut in the field.
            db->exec("PRAGMA journal_mode=WAL");
            db->exec("PRAGMA synchronous=FULL");
            db->createSchema(fresh);
        }
    } catch (const DataError &e) {
        // The connection still holds the failure, unless a rollback after it
        // has cleared it; the error's own text says the same then.
        throw refuse(asReason(sqlite3_extended_errcode(raw) != SQLITE_OK
                                  ? databaseErrorText(raw)
                                  : QString::fromUtf8(e.what())));
    }
    if (!lacks.isEmpty())
        throw refuse(lacks);
    return db;
}

namespace {

// The data link as openDataLink uses it: the file's, or our embedded default
// (a SQLite file beside it) when there is none (`missing` set).
DataLink dataLinkOf(const QString &udlPath, bool *missing) {
    *missing = !QFileInfo::exists(udlPath);
    const DataLink link = *missing
                              ? DataLink{QStringLiteral("SQLite"), QStringLiteral("contest.db")}
                              : readDataLink(udlPath);
    if (dataLinkIsAccess(link))
        throw DataError(
            msg(QStringLiteral("Файл зв'язку з даними \"%1\" вказує базу Access (%2); ця програма "
                               "веде журнал у SQLite: вкажіть у Data Source файл SQLite, наприклад "
                               "contest.db")
                    .arg(native(udlPath), link.dataSource)));
    return link;
}

} // namespace

QString Database::dataLinkTarget(const QString &udlPath) {
    bool missing = false;
    return dataLinkDatabasePath(udlPath, dataLinkOf(udlPath, &missing));
}

std::unique_ptr<Database> Database::openDataLink(const QString &udlPath) {
    bool missing = false;
    const DataLink link = dataLinkOf(udlPath, &missing);
    // The data-link file is written only once the database it names has
    // opened: a start that fails leaves the contest folder as it was.
    auto db = openFile(dataLinkDatabasePath(udlPath, link));
    if (missing)
        writeDataLink(udlPath, link);
    return db;
}

void Database::setBusyTimeout(int ms) {
    sqlite3_busy_timeout(db_, ms);
}

void Database::exec(const char *sql) {
    char *err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err); // the connection holds the same message
        throw DataError(msg(databaseErrorText(db_)));
    }
}

void Database::fail(const QString &what) const {
    throw DataError(msg(QStringLiteral("%1: %2").arg(what, asReason(databaseErrorText(db_)))));
}

std::pair<qint64, qint64> Database::changeStamp() const {
    sqlite3_stmt *st = nullptr;
    qint64 version = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    // Both counts only grow and each event moves one of them, so their sum
    // moves on every write and every rollback.
    return {sqlite3_total_changes64(db_) + rollbacks_, version};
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
            ++rollbacks_;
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
        const QString why = databaseErrorText(db_);
        rollback();
        throw DataError(msg(why));
    }
}

QString Database::checkSchema(bool *fresh) {
    // Reading the schema is the first read of the file: a file that is no
    // SQLite database fails here.
    QStringList tables;
    {
        Statement s(*this, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                           "LIKE 'sqlite_%'");
        while (s.step())
            tables << s.text(0);
    }
    *fresh = tables.isEmpty(); // a new database: its tables are made
    if (*fresh)
        return {};
    QStringList problems;
    for (const TableSchema *t : {&contestSchema(), &wkdlocSchema()}) {
        const QString name = QString::fromLatin1(t->name);
        QString found;
        for (const QString &table : tables)
            if (table.compare(name, Qt::CaseInsensitive) == 0)
                found = table;
        if (found.isEmpty()) {
            problems << QStringLiteral("немає таблиці %1").arg(name);
            continue;
        }
        QStringList columns;
        Statement s(*this, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        s.bind(1, found);
        while (s.step())
            columns << s.text(0).toUpper();
        // The program reads a record's fields by their place in the QSO
        // record, so the columns must come in that order.
        QStringList lacking;
        for (const QString &f : t->fields)
            if (!columns.contains(f))
                lacking << f;
        if (!lacking.isEmpty())
            problems << QStringLiteral("у таблиці %1 немає %2 %3")
                            .arg(name,
                                 lacking.size() > 1 ? QStringLiteral("стовпців")
                                                    : QStringLiteral("стовпця"),
                                 lacking.join(QStringLiteral(", ")));
        else if (columns.mid(0, t->fields.size()) != t->fields)
            problems << QStringLiteral("стовпці таблиці %1 не в порядку %2")
                            .arg(name, t->fields.join(QStringLiteral(", ")));
    }
    return problems.join(QStringLiteral("; "));
}

void Database::createSchema(bool tables) {
    transaction([this, tables] {
        for (const TableSchema *t : {&contestSchema(), &wkdlocSchema()}) {
            if (!tables)
                break;
            QString sql = QStringLiteral("CREATE TABLE \"%1\" (").arg(t->name);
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
        db.fail(QStringLiteral("Не вдалося підготувати запит до бази даних"));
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
        db_.fail(QStringLiteral("Не вдалося передати значення в запит"));
}

void Statement::bind(int index, qint64 value) {
    if (sqlite3_bind_int64(st_, index, value) != SQLITE_OK)
        db_.fail(QStringLiteral("Не вдалося передати значення в запит"));
}

bool Statement::step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString why = databaseErrorText(db_.handle());
    sqlite3_reset(st_);
    throw DataError(msg(why));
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
