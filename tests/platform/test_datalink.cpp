// The data-link file and opening the log database through it.
#include "platform/database.h"
#include "platform/datalink.h"
#include "platform/dataset.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Lists the names of user tables and indexes, sorted, and skips SQLite's own sqlite_ objects, so a
// test can compare the whole schema as one list.
QStringList tables(Database &db) {
    QStringList out;
    Statement s(db, "SELECT name FROM sqlite_master WHERE type IN ('table','index') "
                    "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (s.step())
        out << s.text(0);
    return out;
}

// A failing QVERIFY returns from this helper only; the calling test records the failure and
// carries on. QFile's destructor closes and flushes the file.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every file and folder under dir with its bytes: what a refused open must
// leave as it was.
QMap<QString, QByteArray> contents(const QString &dir) {
    QMap<QString, QByteArray> out;
    // Hidden entries are included and subfolders are walked, so any file the open leaves beside
    // the database shows up in the snapshot.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        // Keys are relative to dir, so two snapshots of the same folder compare equal. Folders and
        // files that cannot be read get a marker instead of bytes, so a folder made or removed
        // still changes the map.
        out.insert(QDir(dir).relativeFilePath(p),
                   QFileInfo(p).isDir() || !f.open(QIODevice::ReadOnly) ? QByteArray("<dir>")
                                                                        : f.readAll());
    }
    return out;
}

// A database made with SQLite directly, in its default rollback journal, so
// that the file alone is the whole database.
void rawDatabase(const QString &path, const char *sql) {
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char *err = nullptr;
    // sqlite3_exec runs each semicolon-separated statement in turn and stops at the first error,
    // whose text is put in err for the failure message.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    QVERIFY2(rc == SQLITE_OK, err);
    sqlite3_close(db);
}

QByteArray randomBytes(int n) {
    QByteArray b(n, '\0');
    // A constant seed writes the same bytes on every run, so a failing row reproduces.
    QRandomGenerator g(13);
    for (char &c : b)
        c = char(g.bounded(256));
    return b;
}

// A log of ours with enough QSOs to fill several pages.
void realLog(const QString &path) {
    // Opening through Database creates the program's tables. 400 rows with 40-character notes make
    // the file larger than 8192 bytes, which the truncation cases check before they cut it.
    auto db = Database::openFile(path);
    // All 400 inserts share one transaction. The statement is reused, and reset after each step so
    // that it can run again with new bindings.
    db->transaction([&] {
        Statement st(*db, "INSERT INTO CONTEST (CALL, BAND, NOTES) VALUES (?1, '144', ?2)");
        for (int i = 0; i < 400; ++i) {
            st.bind(1, QStringLiteral("DL%1AA").arg(i));
            st.bind(2, QString(40, u'x'));
            st.step();
            st.reset();
        }
    });
}

// A log whose last commits are still only in its write-ahead log, as a
// power cut leaves it: the database file alone is shorter than its pages.
void walLeftBehind(const QString &path) {
    // The returned handle is dropped at once. The call only creates the file with the program's
    // tables and leaves it in WAL mode for the raw connection below.
    Database::openFile(path); // our tables, in WAL mode
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // Without this flag, the last connection to close would checkpoint the log into the database
    // file, and nothing would be left only in the -wal file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Automatic checkpoints are off as well, so the inserts cannot reach the database file while
    // the connection is open.
    QCOMPARE(sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr), SQLITE_OK);
    // A recursive CTE counts from 1 to 400, so all 400 rows go in with one statement and one
    // commit.
    const char *sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO CONTEST (CALL, NOTES) SELECT 'DL' || i || 'AA', "
        "printf('%.40c', 'x') FROM n";
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // A non-empty -wal file after close shows that the rows exist only there.
    QVERIFY(QFileInfo(path + "-wal").size() > 0);
}

// Whether another process sees a read lock held on SQLite's shared-lock range
// of the database file (SQLite's unix file locking: the bytes after
// PENDING_BYTE, 0x40000000). The question is asked from a child process:
// fcntl(F_GETLK) does not report the caller's own locks.
bool otherProcessSeesReadLock(const QString &path) {
    const QByteArray file = path.toLocal8Bit();
    // fork returns 0 in the child, which asks the question and leaves through _exit. _exit skips
    // the test framework's exit handlers and destructors, which belong to the parent.
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(file.constData(), O_RDWR);
        struct flock l {};
        // A write-lock probe conflicts with any read lock over the range. F_GETLK overwrites l
        // with the first conflicting lock, or sets l_type to F_UNLCK if there is none, so F_RDLCK
        // means a read lock is held.
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_start = 0x40000002;
        l.l_len = 510;
        const bool locked = fd >= 0 && fcntl(fd, F_GETLK, &l) == 0 && l.l_type == F_RDLCK;
        // The answer comes back as the exit status: 0 when the lock is seen, and 1 when it is not
        // seen or the file could not be opened.
        _exit(locked ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that did not exit normally, for example one killed by a signal, counts as not seen.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class TestDataLink : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the parser's rules. Keys match with any case and with extra blanks inside, as
    // in "DATA  SOURCE". A quoted value keeps its semicolons, and a doubled quote inside single
    // quotes stands for one. A link without Provider gives an empty provider.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("source");
        QTest::newRow("ours") << "[oledb]\r\n; Everything after this line is an OLE DB "
                                 "initstring\r\nProvider=SQLite;Data Source=contest.db\r\n"
                              << "SQLite"
                              << "contest.db";
        QTest::newRow("windows jet")
            << "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
               "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Program Files\\Common "
               "Files\\ODBC\\Data Sources\\contest.mdb;Persist Security Info=False\r\n"
            << "Microsoft.Jet.OLEDB.4.0"
            << "C:\\Program Files\\Common Files\\ODBC\\Data Sources\\contest.mdb";
        QTest::newRow("quoted, spaced keys") << "Provider = SQLite ; DATA  SOURCE=\"my log;1.db\""
                                             << "SQLite"
                                             << "my log;1.db";
        QTest::newRow("single quotes, LF") << "[oledb]\n;x\nData Source='a''b.db'\n"
                                           << ""
                                           << "a'b.db";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QString, provider);
        QFETCH(QString, source);
        const DataLink l = parseDataLink(text);
        QCOMPARE(l.provider, provider);
        QCOMPARE(l.dataSource, source);
    }

    void parseWithoutSourceThrows() {
        // A link without Data Source, and an empty text, are errors rather than an empty path.
        QVERIFY_THROWS_EXCEPTION(DataError, parseDataLink("[oledb]\r\n; c\r\nProvider=SQLite\r\n"));
        QVERIFY_THROWS_EXCEPTION(DataError, parseDataLink(""));
    }

    void readsWindowsUtf16File() {
        QTemporaryDir dir;
        const QString udl = dir.filePath("contest.udl");
        // The file starts with a UTF-16LE byte-order mark, so readDataLink has to decode UTF-16
        // rather than 8-bit text to find the key.
        QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QByteArray bytes = enc.encode(
            QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                           "Provider=SQLite;Data Source=log.db\r\n"));
        writeBytes(udl, bytes);
        QCOMPARE(readDataLink(udl).dataSource, QStringLiteral("log.db"));
    }

    // A relative Data Source is taken from the link file's folder, with backslashes turned into
    // slashes. An absolute path is kept as given.
    void pathResolution() {
        const QString udl = "/x/y/contest.udl";
        QCOMPARE(dataLinkDatabasePath(udl, {"SQLite", "contest.db"}), QString("/x/y/contest.db"));
        QCOMPARE(dataLinkDatabasePath(udl, {"SQLite", "sub\\log.db"}), QString("/x/y/sub/log.db"));
        QCOMPARE(dataLinkDatabasePath(udl, {"SQLite", "/abs/log.db"}), QString("/abs/log.db"));
    }

    void missingLinkIsCreatedWithDatabase() {
        QTemporaryDir dir;
        const QString udl = dir.filePath("contest.udl");
        // On a missing link, openDataLink writes one naming contest.db beside it, then creates
        // that database with its schema in WAL journal mode.
        auto db = Database::openDataLink(udl);
        QVERIFY(QFile::exists(udl));
        QCOMPARE(readDataLink(udl).dataSource, QStringLiteral("contest.db"));
        QCOMPARE(db->filePath(), dir.filePath("contest.db"));
        QVERIFY(QFile::exists(dir.filePath("contest.db")));
        QCOMPARE(tables(*db), (QStringList{"CONTEST", "CONTEST_BAND", "CONTEST_CALL_BAND", "WKDLOC",
                                           "WKDLOC_CALL"}));
        Statement s(*db, "PRAGMA journal_mode");
        QVERIFY(s.step());
        QCOMPARE(s.text(0), QStringLiteral("wal"));
    }

    void linkNamingMissingDatabaseCreatesIt() {
        QTemporaryDir dir;
        const QString udl = dir.filePath("contest.udl");
        // An existing link is obeyed even when its database is missing: the named file is created,
        // and no contest.db appears.
        writeDataLink(udl, {"SQLite", "other.db"});
        auto db = Database::openDataLink(udl);
        QCOMPARE(db->filePath(), dir.filePath("other.db"));
        QVERIFY(QFile::exists(dir.filePath("other.db")));
        QVERIFY(!QFile::exists(dir.filePath("contest.db")));
    }

    void existingDatabaseIsReused() {
        QTemporaryDir dir;
        const QString udl = dir.filePath("contest.udl");
        {
            // The first connection is closed at the end of this block, before the second open
            // reads the same files.
            auto db = Database::openDataLink(udl);
            DataSet t(*db, "WKDLOC");
            t.open();
            t.append();
            t.setFieldText("CALL", "N9CALL");
            t.post();
        }
        // The link is read as raw bytes, so a rewrite of any kind, even of the same text in
        // another encoding, would show in the comparison at the end.
        const QByteArray linkBefore = [&] {
            QFile f(udl);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        auto db = Database::openDataLink(udl);
        DataSet t(*db, "WKDLOC");
        t.open();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldText("CALL"), QStringLiteral("N9CALL"));
        QFile f(udl);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), linkBefore);
    }

    void accessLinkIsRefusedReadably() {
        QTemporaryDir dir;
        const QString udl = dir.filePath("contest.udl");
        // A link with a Jet provider is refused with a message that names Access; the .mdb path is
        // not opened.
        writeDataLink(udl, {"Microsoft.Jet.OLEDB.4.0", "C:\\x\\contest.mdb"});
        try {
            Database::openDataLink(udl);
            QFAIL("no error");
        } catch (const DataError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("Access"), e.what());
        }
    }

    // A database that cannot be opened is refused with a message naming the
    // file and why, and the contest folder is left exactly as it was (the
    // data-link file is not written either).
    void brokenDatabaseIsRefusedUntouched_data() {
        QTest::addColumn<QString>("kind");
        // The expected path is turned into native separators before the search, since the message
        // shows paths that way.
        QTest::addColumn<QString>("named"); // the file the message names, relative
        QTest::addColumn<QString>("reason");
        QTest::newRow("contest.db of random bytes") << "random"
                                                    << "contest.db"
                                                    << "це не база даних SQLite";
        QTest::newRow("contest.db a text file") << "text"
                                                << "contest.db"
                                                << "це не база даних SQLite";
        QTest::newRow("contest.db cut short") << "truncated"
                                              << "contest.db"
                                              << "файл обрізаний";
        QTest::newRow("contest.db with a damaged page") << "page"
                                                        << "contest.db"
                                                        << "база даних пошкоджена";
        QTest::newRow("contest.db cut inside its header") << "header"
                                                          << "contest.db"
                                                          << "це не база даних SQLite";
        QTest::newRow("contest.db a folder") << "folder"
                                             << "contest.db"
                                             << "це тека";
        QTest::newRow("contest.udl naming a missing folder") << "udl-missing-folder"
                                                             << "gone/contest.db"
                                                             << "теки";
        QTest::newRow("contest.udl naming a folder") << "udl-folder"
                                                     << "logs"
                                                     << "це тека";
        QTest::newRow("contest.udl naming a text file") << "udl-text"
                                                        << "notes.txt"
                                                        << "це не база даних SQLite";
        QTest::newRow("contest.udl of random bytes") << "udl-random"
                                                     << "contest.udl"
                                                     << "не вказано Data Source";
        QTest::newRow("contest.udl a folder") << "udl-is-folder"
                                              << "contest.udl"
                                              << "Не вдалося прочитати";
    }
    void brokenDatabaseIsRefusedUntouched() {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString udl = dir.filePath("contest.udl");
        const QString db = dir.filePath("contest.db");
        if (kind == "random") {
            writeBytes(db, randomBytes(8192));
        } else if (kind == "text") {
            // Line-structured text repeated 50 times is far longer than an SQLite header, but does
            // not start with one.
            writeBytes(db, QByteArray(" DATE      TIME    BAND  MODE  CALLSIGN\r\n").repeated(50));
        } else if (kind == "truncated" || kind == "header") {
            realLog(db);
            QFile f(db);
            QVERIFY(f.size() > 8192);
            // header keeps 60 bytes, less than SQLite's 100-byte file header, so it reads as no
            // database at all. truncated keeps half, so the header is whole but some pages are
            // missing.
            QVERIFY(f.resize(kind == "header" ? 60 : f.size() / 2));
        } else if (kind == "page") {
            // The file keeps its size and header; one page of the log's
            // tables is overwritten.
            realLog(db);
            QFile f(db);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The first 4096 bytes, which hold the file header, are left alone, so the damage is
            // found only inside the data.
            QVERIFY(f.seek(4096));
            f.write(QByteArray(4096, '\x5a'));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(db));
        } else if (kind == "udl-missing-folder") {
            // The folder gone is never created, so the named database cannot be made there.
            writeDataLink(udl, {"SQLite", "gone/contest.db"});
        } else if (kind == "udl-folder") {
            QVERIFY(QDir().mkpath(dir.filePath("logs")));
            writeDataLink(udl, {"SQLite", "logs"});
        } else if (kind == "udl-text") {
            writeBytes(dir.filePath("notes.txt"), "QSO notes\r\n");
            writeDataLink(udl, {"SQLite", "notes.txt"});
        } else if (kind == "udl-random") {
            // 300 random bytes hold no Data Source key, so parsing fails before any database file
            // is touched.
            writeBytes(udl, randomBytes(300));
        } else if (kind == "udl-is-folder") {
            QVERIFY(QDir().mkpath(udl));
        }
        // The snapshot is taken after the setup, so only what openDataLink itself does is
        // compared. A link, database, -wal or -shm file it left behind would change the map.
        const auto before = contents(dir.path());
        try {
            Database::openDataLink(udl);
            QFAIL("the database opened");
        } catch (const DataError &e) {
            const QString text = QString::fromUtf8(e.what());
            // The message must carry the full path of the offending file, not only its name.
            QVERIFY2(text.contains(QDir::toNativeSeparators(dir.filePath(named))), e.what());
            QVERIFY2(text.contains(reason), e.what());
        }
        QCOMPARE(contents(dir.path()), before);
    }

    // A log whose tables lack what the program reads is refused with every
    // lack named in one message, and nothing is written to it.
    void incompleteTablesAreNamed_data() {
        // Each row builds a schema with raw SQLite and gives the message the open must begin with.
        // Every missing table and column is reported in one sentence, with the items separated by
        // semicolons. The order of the leading columns is checked as well.
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("CONTEST without QRA and PTS")
            << QByteArray("CREATE TABLE CONTEST (DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, RSTR, "
                          "NR_R, QRB, NOTES); CREATE TABLE WKDLOC (CALL, L1, L2, L3, L4, L5, L6);"
                          "INSERT INTO CONTEST (CALL) VALUES ('DL1AA');")
            << "у таблиці CONTEST немає стовпців QRA, PTS.";
        QTest::newRow("WKDLOC missing")
            << QByteArray("CREATE TABLE CONTEST (DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, RSTR, "
                          "NR_R, QRA, QRB, PTS, NOTES);")
            << "немає таблиці WKDLOC.";
        QTest::newRow("both short, one message")
            << QByteArray("CREATE TABLE CONTEST (DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, RSTR, "
                          "NR_R, QRA, QRB, PTS); CREATE TABLE WKDLOC (CALL, L1, L2, L3, L4, L5);")
            << "у таблиці CONTEST немає стовпця NOTES; у таблиці WKDLOC немає стовпця L6.";
        QTest::newRow("columns out of order")
            << QByteArray("CREATE TABLE CONTEST (TIME, DATE, BAND, MODE, CALL, RSTS, NR_S, RSTR, "
                          "NR_R, QRA, QRB, PTS, NOTES); CREATE TABLE WKDLOC (CALL, L1, L2, L3, L4, "
                          "L5, L6);")
            << "стовпці таблиці CONTEST не в порядку DATE, TIME, BAND";
        QTest::newRow("another program's database")
            << QByteArray("CREATE TABLE stations (name);")
            << "немає таблиці CONTEST; немає таблиці WKDLOC.";
        // A database already in WAL mode is checked like any other; only its missing NOTES column
        // is reported.
        QTest::newRow("a write-ahead-log database")
            << QByteArray("PRAGMA journal_mode=WAL; CREATE TABLE CONTEST (DATE, TIME, BAND, MODE, "
                          "CALL, RSTS, NR_S, RSTR, NR_R, QRA, QRB, PTS); CREATE TABLE WKDLOC "
                          "(CALL, L1, L2, L3, L4, L5, L6);")
            << "у таблиці CONTEST немає стовпця NOTES.";
    }
    void incompleteTablesAreNamed() {
        QFETCH(QByteArray, sql);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("contest.db");
        // The database is built outside Database, so the program's own table creation cannot fill
        // in what the row leaves out.
        rawDatabase(path, sql.constData());
        const auto before = contents(dir.path());
        try {
            Database::openFile(path);
            QFAIL("the database opened");
        } catch (const DataError &e) {
            // startsWith leaves room for whatever the message adds after the listed lacks.
            const QString whole = QStringLiteral("Не вдалося відкрити базу журналу \"%1\": %2")
                                      .arg(QDir::toNativeSeparators(path), message);
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(whole), e.what());
        }
        QCOMPARE(contents(dir.path()), before);
    }

    // A database without tables, new or an empty file, gets both; one with
    // more columns after the record's own opens as it is.
    void databasesThatOpen_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no file") << "none";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("SQLite database without tables") << "bare";
        QTest::newRow("extra columns at the end") << "extra";
        QTest::newRow("a log left with its write-ahead log (power cut)") << "wal";
    }
    void databasesThatOpen() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("contest.db");
        if (kind == "empty")
            writeBytes(path, {});
        else if (kind == "bare")
            rawDatabase(path, "PRAGMA user_version=1;");
        else if (kind == "extra")
            rawDatabase(path, "CREATE TABLE CONTEST (DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, "
                              "RSTR, NR_R, QRA, QRB, PTS, NOTES, REMARK); CREATE TABLE WKDLOC "
                              "(CALL, L1, L2, L3, L4, L5, L6);");
        else if (kind == "wal")
            walLeftBehind(path);
        // Where both tables are absent they are created. Tables with extra trailing columns are
        // used as they are.
        auto db = Database::openFile(path);
        DataSet t(*db, "CONTEST");
        t.open();
        // Only the WAL case has rows. All 400 rows kept in the -wal file must be read back, so the
        // open must recover the log and not discard it.
        if (kind == "wal")
            QCOMPARE(t.recordCount(), 400);
        // Only the first 13 columns are compared, so the extra REMARK after NOTES is allowed.
        QCOMPARE(t.fieldNames().mid(0, 13),
                 (QStringList{"DATE", "TIME", "BAND", "MODE", "CALL", "RSTS", "NR_S", "RSTR",
                              "NR_R", "QRA", "QRB", "PTS", "NOTES"}));
        DataSet w(*db, "WKDLOC");
        w.open();
        QCOMPARE(w.fieldCount(), 7);
    }

    void existingTablesAreKept() {
        QTemporaryDir dir;
        const QString path = dir.filePath("contest.db");
        {
            auto db = Database::openFile(path);
            db->exec("INSERT INTO CONTEST (CALL, BAND) VALUES ('DL1AA', '144')");
        }
        // Reopening must neither recreate nor clear CONTEST: the row written through the first
        // connection must still be there.
        auto db = Database::openFile(path);
        Statement s(*db, "SELECT CALL FROM CONTEST");
        QVERIFY(s.step());
        QCOMPARE(s.text(0), QStringLiteral("DL1AA"));
    }

    void secondConnectionKeepsTheFirstOnesLocks() {
        // A second connection in the same process (the locator import's
        // worker) must not drop the locks the first one holds: closing any
        // descriptor of the file releases all of the process's POSIX locks
        // on it, and another process would then take the log for unused,
        // checkpoint it and delete the write-ahead log under the program.
        QTemporaryDir tmp;
        const QString path = tmp.path() + "/contest.db";
        auto first = Database::openFile(path);
        {
            // A read through the first connection happens before the child looks for the read
            // lock.
            Statement read(*first, "SELECT COUNT(*) FROM \"CONTEST\"");
            QVERIFY(read.step());
        }
        QVERIFY(otherProcessSeesReadLock(path));
        // A second connection in the same process is opened and closed at once. The lock must
        // still be seen afterwards, and the -wal file must still exist.
        Database::openFile(path).reset();
        QVERIFY(otherProcessSeesReadLock(path));
        QVERIFY(QFileInfo::exists(path + "-wal"));
    }
    void transactionRollsBackAndNests() {
        QTemporaryDir dir;
        auto db = Database::openFile(dir.filePath("t.db"));
        auto count = [&] {
            Statement s(*db, "SELECT COUNT(*) FROM WKDLOC");
            s.step();
            return s.int64(0);
        };
        // A body that throws rolls the transaction back and lets the exception through, so the
        // insert of A is gone and no transaction stays open.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction([&] {
            db->exec("INSERT INTO WKDLOC (CALL) VALUES ('A')");
            throw std::runtime_error("stop");
        }));
        QCOMPARE(count(), 0);
        QVERIFY(!db->inTransaction());
        db->transaction([&] {
            db->exec("INSERT INTO WKDLOC (CALL) VALUES ('B')");
            try {
                // The nested call throws and undoes only its own insert of C. The outer
                // transaction still commits B, so one row remains.
                db->transaction([&] {
                    db->exec("INSERT INTO WKDLOC (CALL) VALUES ('C')");
                    throw DataError("inner");
                });
            } catch (const DataError &) {
            }
        });
        QCOMPARE(count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDataLink)
#include "test_datalink.moc"
