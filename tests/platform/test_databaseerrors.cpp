// The database's failures in the operator's words: one Ukrainian sentence
// per SQLite result code with SQLite's and the system's text appended, also
// when the failure is real (a database that may not grow reads as a full
// disk, a lock held elsewhere as a busy database).
#include "platform/database.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace platform;

namespace {

// Fills "CONTEST" with one row after another until the database refuses;
// the refusal's text.
QString fillUntilRefused(Database &db) {
    Statement add(db, "INSERT INTO CONTEST (DATE, TIME, BAND, CALL, QRA) VALUES "
                      "('13.12.26', '10:00', '144', 'UR5ABC', 'KN39AB')");
    for (int i = 0; i < 100000; ++i) {
        try {
            add.step();
            add.reset();
        } catch (const DataError &e) {
            return QString::fromUtf8(e.what());
        }
    }
    return {};
}

} // namespace

class TestDatabaseErrors : public QObject {
    Q_OBJECT

private slots:
    void wording_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("systemErrno");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("system");
        const QString enospc = QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTest::newRow("full") << SQLITE_FULL << 0 << "Недостатньо місця на диску"
                              << "(database or disk is full)";
        // A full disk while the journal or the log file grows comes back as
        // an I/O error: the system's errno tells it.
        QTest::newRow("write on a full disk")
            << SQLITE_IOERR_WRITE << ENOSPC << "Недостатньо місця на диску"
            << "(disk I/O error; " + enospc + ")";
        QTest::newRow("quota") << SQLITE_IOERR_FSYNC << EDQUOT << "Недостатньо місця на диску"
                               << "disk I/O error";
        QTest::newRow("other I/O") << SQLITE_IOERR_READ << EIO << "Помилка читання або запису диска"
                                   << QString::fromLocal8Bit(std::strerror(EIO));
        QTest::newRow("corrupt") << SQLITE_CORRUPT << 0 << "База даних пошкоджена"
                                 << "(database disk image is malformed)";
        QTest::newRow("not a database") << SQLITE_NOTADB << 0 << "Це не база даних SQLite"
                                        << "(file is not a database)";
        QTest::newRow("read-only")
            << SQLITE_READONLY_DBMOVED << 0 << "У базу даних не можна записати"
            << "(attempt to write a readonly database)";
        QTest::newRow("cannot open")
            << SQLITE_CANTOPEN << 0 << "Файл бази даних не вдалося відкрити"
            << "(unable to open database file)";
        QTest::newRow("busy") << SQLITE_BUSY_SNAPSHOT << 0 << "База даних зайнята"
                              << "(database is locked)";
        QTest::newRow("locked") << SQLITE_LOCKED << 0 << "База даних зайнята"
                                << "(database table is locked)";
        QTest::newRow("any other") << SQLITE_ERROR << 0 << "Помилка бази даних"
                                   << "(SQL logic error)";
    }
    void wording() {
        QFETCH(int, code);
        QFETCH(int, systemErrno);
        QFETCH(QString, words);
        QFETCH(QString, system);
        const QString text =
            databaseErrorText(code, QString::fromUtf8(sqlite3_errstr(code)), systemErrno);
        QVERIFY2(text.startsWith(words), qPrintable(text));
        QVERIFY2(text.contains(system), qPrintable(text));
    }

    // A database that may not grow (SQLite's page limit, as on a full disk).
    void aFullDatabaseSaysSo() {
        QTemporaryDir dir;
        auto db = Database::openFile(dir.filePath("contest.db"));
        Statement pages(*db, "PRAGMA page_count");
        QVERIFY(pages.step());
        db->exec(QByteArray("PRAGMA max_page_count = " + QByteArray::number(pages.int64(0)))
                     .constData());
        const QString refused = fillUntilRefused(*db);
        QVERIFY2(refused.startsWith(QStringLiteral("Недостатньо місця на диску")),
                 qPrintable(refused));
        QVERIFY2(refused.endsWith(QStringLiteral("(database or disk is full)")),
                 qPrintable(refused));
    }

    // Another connection's write lock, waited for in vain.
    void aLockHeldElsewhereSaysSo() {
        QTemporaryDir dir;
        auto db = Database::openFile(dir.filePath("contest.db"));
        db->setBusyTimeout(0);
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(dir.filePath("contest.db").toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        QString text;
        try {
            db->transaction([] {});
        } catch (const DataError &e) {
            text = QString::fromUtf8(e.what());
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY2(text.startsWith(QStringLiteral("База даних зайнята")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("(database is locked)")), qPrintable(text));
    }
};

QTEST_MAIN(TestDatabaseErrors)
#include "test_databaseerrors.moc"
