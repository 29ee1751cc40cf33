/*
 * Checks that the CONTEST table can be saved to a snapshot file and restored from it. A reload
 * brings back every row with its row id and fields, whatever filtered view is open, and drops rows
 * added since the save. A reload that fails leaves the table as it was and reports, in Ukrainian,
 * the file and the reason. A save that fails leaves the earlier snapshot byte for byte. init()
 * builds a fresh temporary folder and database with three QSOs and a gap in the row ids before
 * each test, and cleanup() removes them.
 */
#include "logging/snapshot.h"

#include "platform/database.h"
#include "platform/dataset.h"

#include <sqlite3.h>

#include <QtTest>

namespace {

// Every record of CONTEST as "rowid|field|field|...", in row-id order.
QStringList dump(platform::Database &db) {
    // Rows are read in row-id order, so two dumps compare equal only when the ids, the fields and
    // their order all match.
    platform::Statement st(db, "SELECT rowid, * FROM CONTEST ORDER BY rowid");
    QStringList out;
    while (st.step()) {
        QStringList r;
        // Reads the row id plus the 13 columns after it; the bound must change if the table's
        // columns do.
        for (int c = 0; c < 14; ++c)
            r << st.text(c);
        // Each row becomes one string, so a whole dump can be compared with a single QCOMPARE.
        out << r.join(QLatin1Char('|'));
    }
    return out;
}

// Every QSO shares the same date, locator, distance, points and Cyrillic note; only band, call and
// serial vary.
void addQso(platform::DataSet &t, const QString &band, const QString &call, const QString &nr) {
    t.append();
    t.setFieldText("DATE", "01.01.25");
    t.setFieldText("TIME", "00:03");
    t.setFieldText("BAND", band);
    t.setFieldText("MODE", "CW");
    t.setFieldText("CALL", call);
    t.setFieldText("NR_S", nr);
    t.setFieldText("QRA", "KN39AB");
    t.setFieldText("QRB", "102");
    t.setFieldText("PTS", "102");
    t.setFieldText("NOTES", "Новий"); // Cyrillic text survives the round trip
    t.post();
}

} // namespace

class TestSnapshot : public QObject {
    Q_OBJECT

    QTemporaryDir *tmp_ = nullptr;
    std::unique_ptr<platform::Database> db_;
    // The snapshot path is derived from the per-test temporary folder, so tests never share a
    // snapshot.
    QString snap() const { return logging::snapshotPath(tmp_->path()); }

private slots:
    void init() {
        tmp_ = new QTemporaryDir;
        // The Log folder is created up front so that saves inside the temporary folder have
        // somewhere to write.
        QVERIFY(QDir(tmp_->path()).mkpath("Log"));
        db_ = platform::Database::openFile(tmp_->path() + "/contest.db");
        platform::DataSet t(*db_, "CONTEST");
        t.open();
        addQso(t, "144", "UR5ABC", "001");
        addQso(t, "432", "SP9XYZ", "001");
        addQso(t, "144", "UT7QQ/P", "002");
        // A gap in the row ids, as a deleted QSO leaves.
        t.first();
        t.next();
        t.deleteRecord();
        addQso(t, "1296", "OK1ABC", "001");
    }
    void cleanup() {
        // The database is closed before its folder is deleted.
        db_.reset();
        delete tmp_;
    }

    void reloadBringsBackEveryBandWhateverTheView() {
        const QStringList before = dump(*db_);
        // Four QSOs were added and one deleted.
        QCOMPARE(before.size(), 3);
        {
            // A filtered view does not narrow the snapshot.
            platform::DataSet view(*db_, "CONTEST");
            view.open();
            view.setFilter("BAND", "144");
            view.setFiltered(true);
            // The view shows only the two 144 rows, yet the snapshot must still hold all three.
            QCOMPARE(view.recordCount(), 2);
            QString error;
            QVERIFY2(logging::saveSnapshot(*db_, snap(), &error), qPrintable(error));
        }
        // The table is emptied with plain SQL, so everything that comes back must come from the
        // snapshot.
        db_->exec("DELETE FROM CONTEST");
        QCOMPARE(dump(*db_).size(), 0);

        QString error;
        // Starts at -1 so the check below shows that reloadSnapshot really wrote the count.
        int restored = -1;
        QVERIFY2(logging::reloadSnapshot(*db_, snap(), &error, &restored), qPrintable(error));
        QCOMPARE(restored, 3);
        QCOMPARE(dump(*db_), before); // row ids, fields and order as they were

        // The program goes on working on the database: a new record follows.
        platform::DataSet t(*db_, "CONTEST");
        t.open();
        // After the reload, posting a new record must still work and add a fourth row.
        addQso(t, "50", "UR4LWW", "001");
        QCOMPARE(dump(*db_).size(), 4);
    }

    void reloadReplacesRecordsAddedSince() {
        QString error;
        QVERIFY(logging::saveSnapshot(*db_, snap(), &error));
        platform::DataSet t(*db_, "CONTEST");
        t.open();
        // LATE1 is posted after the save, so the reload must drop it.
        addQso(t, "144", "LATE1", "003");
        QVERIFY(logging::reloadSnapshot(*db_, snap(), &error));
        QVERIFY(!dump(*db_).join(QLatin1Char(' ')).contains("LATE1"));
    }

    // A failed reload says, in the operator's words, which file and why.
    void failedReloadKeepsTheTable_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file; "<dir>": a folder
        QTest::addColumn<QString>("why");        // empty: the system's text
        QTest::newRow("no snapshot") << QByteArray() << QString();
        QTest::newRow("a folder at the path") << QByteArray("<dir>") << "Це тека, а не файл.";
        QTest::newRow("an empty file") << QByteArray("<empty>") << "Файл порожній.";
        QTest::newRow("a text log")
            << QByteArray("\r\n URCALL    URGRID\r\n") << "Це не копія журналу цієї програми.";
        QTest::newRow("another SQLite file")
            << QByteArray("<foreign>") << "Це не копія журналу цієї програми.";
        QTest::newRow("a newer snapshot")
            << QByteArray("<newer>") << "Її записала новіша версія програми.";
    }
    void failedReloadKeepsTheTable() {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        // Each marker builds a different bad object at the snapshot path; an empty value leaves no
        // file there at all.
        if (content == "<dir>") {
            QVERIFY(QDir().mkpath(snap()));
        } else if (content == "<foreign>") {
            // A database of the same shape that is not our snapshot.
            auto other = platform::Database::openFile(snap());
        } else if (content == "<newer>") {
            QString error;
            QVERIFY(logging::saveSnapshot(*db_, snap(), &error));
            // A valid snapshot is raised to schema version 99 through raw SQLite, so the reload
            // must refuse it as too new.
            sqlite3 *raw = nullptr;
            QVERIFY(sqlite3_open(QFile::encodeName(snap()).constData(), &raw) == SQLITE_OK);
            QCOMPARE(sqlite3_exec(raw, "PRAGMA user_version = 99", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(raw);
        } else if (content == "<empty>") {
            // Opening for writing and closing at once leaves a file of zero bytes.
            QFile f(snap());
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (!content.isEmpty()) {
            QFile f(snap());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // The table is dumped before the reload so the end of the test can prove the failed reload
        // changed nothing.
        const QStringList before = dump(*db_);
        QString error;
        QVERIFY(!logging::reloadSnapshot(*db_, snap(), &error));
        // The message head quotes the path with native separators.
        const QString head = QStringLiteral("Не вдалося відновити журнал з копії \"%1\": ")
                                 .arg(QDir::toNativeSeparators(snap()));
        QVERIFY2(error.startsWith(head), qPrintable(error));
        if (!why.isEmpty())
            QCOMPARE(error.mid(head.size()), why);
        else
            QVERIFY2(error.size() > head.size(), qPrintable(error)); // the system's reason
        QCOMPARE(dump(*db_), before);

        // The copy's row ids are read with the same reasons.
        QList<qint64> ids;
        // Reading row ids fails on the same inputs, with its own head and the same reason at the
        // end.
        QVERIFY(!logging::snapshotRowIds(snap(), &ids, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Не вдалося прочитати копію журналу \"%1\": ")
                                      .arg(QDir::toNativeSeparators(snap()))),
                 qPrintable(error));
        if (!why.isEmpty())
            QVERIFY2(error.endsWith(why), qPrintable(error));
    }

    void failedSaveKeepsTheOldSnapshot() {
        QString error;
        // A good snapshot is saved first; its bytes are kept so the end of the test can show that
        // no later failure touched it.
        QVERIFY(logging::saveSnapshot(*db_, snap(), &error));
        QFile f(snap());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray old = f.readAll();
        f.close();

        // The folder is gone: nothing can be written, the old file stays.
        const QString elsewhere = tmp_->path() + "/Gone/base.log";
        QVERIFY(!logging::saveSnapshot(*db_, elsewhere, &error));
        QVERIFY2(error.contains("base.log"), qPrintable(error));
        // A folder standing at the path is never replaced.
        const QString folder = tmp_->path() + "/Log/folder.log";
        // A folder is created at the target path, and the save must fail without replacing it.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!logging::saveSnapshot(*db_, folder, &error));
        QVERIFY(QFileInfo(folder).isDir());
        // The log's file gone from under the program: no copy can be made.
        QVERIFY(QFile::remove(db_->filePath()));
        QVERIFY(!logging::saveSnapshot(*db_, snap(), &error));
        QVERIFY2(error.startsWith(QStringLiteral("Не вдалося записати копію журналу \"%1\": ")
                                      .arg(QDir::toNativeSeparators(snap()))),
                 qPrintable(error));
        // The earlier snapshot still holds the same bytes after all three failures.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
    }
};

QTEST_GUILESS_MAIN(TestSnapshot)
#include "test_snapshot.moc"
