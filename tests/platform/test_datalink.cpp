// The data-link file and opening the log database through it.
#include "platform/database.h"
#include "platform/datalink.h"
#include "platform/dataset.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace platform;

namespace {

QStringList tables(Database &db) {
    QStringList out;
    Statement s(db, "SELECT name FROM sqlite_master WHERE type IN ('table','index') "
                    "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (s.step())
        out << s.text(0);
    return out;
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestDataLink : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY_THROWS_EXCEPTION(DataError, parseDataLink("[oledb]\r\n; c\r\nProvider=SQLite\r\n"));
        QVERIFY_THROWS_EXCEPTION(DataError, parseDataLink(""));
    }

    void readsWindowsUtf16File() {
        QTemporaryDir dir;
        const QString udl = dir.filePath("contest.udl");
        QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QByteArray bytes = enc.encode(
            QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                           "Provider=SQLite;Data Source=log.db\r\n"));
        writeBytes(udl, bytes);
        QCOMPARE(readDataLink(udl).dataSource, QStringLiteral("log.db"));
    }

    void pathResolution() {
        const QString udl = "/x/y/contest.udl";
        QCOMPARE(dataLinkDatabasePath(udl, {"SQLite", "contest.db"}), QString("/x/y/contest.db"));
        QCOMPARE(dataLinkDatabasePath(udl, {"SQLite", "sub\\log.db"}), QString("/x/y/sub/log.db"));
        QCOMPARE(dataLinkDatabasePath(udl, {"SQLite", "/abs/log.db"}), QString("/abs/log.db"));
    }

    void missingLinkIsCreatedWithDatabase() {
        QTemporaryDir dir;
        const QString udl = dir.filePath("contest.udl");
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
            auto db = Database::openDataLink(udl);
            DataSet t(*db, "WKDLOC");
            t.open();
            t.append();
            t.setFieldText("CALL", "N9CALL");
            t.post();
        }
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
        writeDataLink(udl, {"Microsoft.Jet.OLEDB.4.0", "C:\\x\\contest.mdb"});
        try {
            Database::openDataLink(udl);
            QFAIL("no error");
        } catch (const DataError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("Access"), e.what());
        }
    }

    void unopenableDatabaseNamesThePath() {
        QTemporaryDir dir;
        const QString udl = dir.filePath("contest.udl");
        writeDataLink(udl, {"SQLite", "no/such/folder/contest.db"});
        try {
            Database::openDataLink(udl);
            QFAIL("no error");
        } catch (const DataError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("no/such/folder"), e.what());
        }
    }

    void notADatabaseIsRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath("contest.db");
        writeBytes(path, QByteArray(4096, 'x'));
        QVERIFY_THROWS_EXCEPTION(DataError, Database::openFile(path));
    }

    void existingTablesAreKept() {
        QTemporaryDir dir;
        const QString path = dir.filePath("contest.db");
        {
            auto db = Database::openFile(path);
            db->exec("INSERT INTO CONTEST (CALL, BAND) VALUES ('DL1AA', '144')");
        }
        auto db = Database::openFile(path);
        Statement s(*db, "SELECT CALL FROM CONTEST");
        QVERIFY(s.step());
        QCOMPARE(s.text(0), QStringLiteral("DL1AA"));
    }

    void transactionRollsBackAndNests() {
        QTemporaryDir dir;
        auto db = Database::openFile(dir.filePath("t.db"));
        auto count = [&] {
            Statement s(*db, "SELECT COUNT(*) FROM WKDLOC");
            s.step();
            return s.int64(0);
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction([&] {
            db->exec("INSERT INTO WKDLOC (CALL) VALUES ('A')");
            throw std::runtime_error("stop");
        }));
        QCOMPARE(count(), 0);
        QVERIFY(!db->inTransaction());
        db->transaction([&] {
            db->exec("INSERT INTO WKDLOC (CALL) VALUES ('B')");
            try {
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
