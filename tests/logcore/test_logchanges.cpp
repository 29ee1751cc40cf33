// Deleting QSOs and reloading the snapshot: the change, the judgement of the
// records left and the outputs it owes commit together, from the values
// handed in, or nothing changes.

#include "logcore/logchanges.h"
#include "logcore/owed.h"
#include "logging/snapshot.h"
#include "platform/database.h"
#include "platform/textfile.h"
#include "setup/preparedfiles.h"

#include <sqlite3.h>

#include <QSet>
#include <QtTest>

namespace {

using logcore::Output;

// "kind/band" of every owed output.
QSet<QString> owedSet(platform::Database &db) {
    QSet<QString> out;
    for (const logcore::OwedOutput &w : logcore::owedOutputs(db))
        out.insert(QStringLiteral("%1/%2").arg(int(w.kind)).arg(w.band));
    return out;
}

QString entry(Output k, int band = -1) {
    return QStringLiteral("%1/%2").arg(int(k)).arg(band);
}

// What a change of `bands` owes: each band's EDI file (with `ediOutput`),
// square files and text log, sum.log, and with `snapshot` the snapshot.
QSet<QString> owedFor(const QList<int> &bands, bool ediOutput, bool snapshot) {
    QSet<QString> out{entry(Output::SumLog)};
    if (snapshot)
        out << entry(Output::Snapshot);
    for (const int b : bands) {
        if (ediOutput)
            out << entry(Output::Edi, b);
        out << entry(Output::Squares, b) << entry(Output::BandLog, b);
    }
    return out;
}

// What a reload of the snapshot owes: every band's outputs, the snapshot,
// and the rescoring from the committed own locator (the snapshot may have
// been scored from another).
QSet<QString> reloadOwes(bool ediOutput) {
    return owedFor(logcore::allBands(), ediOutput, true) << entry(Output::Rescore);
}

} // namespace

class TestLogChanges : public QObject {
    Q_OBJECT

    QTemporaryDir *tmp_ = nullptr;
    std::unique_ptr<platform::Database> db_;
    QString snap() const { return logging::snapshotPath(tmp_->path()); }

    // band, call, QRA, QRB, PTS, NOTES; returns the row id.
    qint64 add(const char *band, const char *call, const char *qra, const char *qrb,
               const char *pts, const char *notes) {
        platform::Statement ins(*db_, "INSERT INTO CONTEST (BAND, MODE, CALL, QRA, QRB, PTS, "
                                      "NOTES) VALUES (?, 'CW', ?, ?, ?, ?, ?)");
        int i = 1;
        for (const char *v : {band, call, qra, qrb, pts, notes})
            ins.bind(i++, QString::fromLatin1(v));
        ins.step();
        return sqlite3_last_insert_rowid(db_->handle());
    }

    // Every record as "band|call|pts|notes", in row order.
    QStringList dump() {
        platform::Statement st(*db_, "SELECT BAND, CALL, PTS, NOTES FROM CONTEST ORDER BY rowid");
        QStringList out;
        while (st.step())
            out << QStringList{st.text(0), st.text(1), st.text(2), st.text(3)}.join(u'|');
        return out;
    }

    // Four QSOs: on 144 MHz UR1AAA, its dupe and UT7QQ; on 432 MHz SP9XYZ.
    QList<qint64> ids_;

    // The "EDI" switch as the window hands it over.
    static void ediSwitch() {
        QTest::addColumn<bool>("ediOutput");
        QTest::newRow("EDI on") << true;
        QTest::newRow("EDI off") << false;
    }

private slots:
    void init() {
        tmp_ = new QTemporaryDir;
        QVERIFY(QDir(tmp_->path()).mkpath("Log"));
        db_ = platform::Database::openFile(tmp_->path() + "/contest.db");
        logcore::ensureOwedTable(*db_);
        ids_ = {add("144", "UR1AAA", "KO50AA", "120", "120", "KO50"),
                add("144", "UR1AAA", "KO51AA", "130", "0", "DUPE"),
                add("432", "SP9XYZ", "JO90AA", "700", "2800", "JO90"),
                add("144", "UT7QQ", "KN88AB", "200", "200", "KN88")};
    }
    void cleanup() {
        db_.reset();
        delete tmp_;
    }

    void aDeletionJudgesAndOwesInItsCommit_data() { ediSwitch(); }
    void aDeletionJudgesAndOwesInItsCommit() {
        QFETCH(bool, ediOutput);
        // The 432 MHz QSO and the first UR1AAA go: its dupe scores again,
        // with the square it is now the first of. The snapshot is not owed:
        // it keeps them for the reload.
        QCOMPARE(logcore::deleteQsos(*db_, {ids_[2], ids_[0]}, ediOutput), (QList<int>{1, 2}));
        QCOMPARE(dump(), (QStringList{"144|UR1AAA|130|KO51", "144|UT7QQ|200|KN88"}));
        QCOMPARE(owedSet(*db_), owedFor({1, 2}, ediOutput, false));
    }

    void aReloadOwesEveryBandInItsCommit_data() { ediSwitch(); }
    void aReloadOwesEveryBandInItsCommit() {
        QFETCH(bool, ediOutput);
        QString error;
        QVERIFY2(logging::saveSnapshot(*db_, snap(), &error), qPrintable(error));
        const QStringList before = dump();
        add("50", "LATE1", "KN29AA", "0", "0", "");
        int restored = -1;
        QVERIFY2(logcore::reloadSnapshot(*db_, snap(), ediOutput, &error, &restored),
                 qPrintable(error));
        QCOMPARE(restored, 4);
        QCOMPARE(dump(), before);
        QCOMPARE(owedSet(*db_), reloadOwes(ediOutput));
    }

    // What a change owes is recorded in its own transaction: when that
    // fails (here: the owed outputs cannot be written), or the snapshot
    // is missing, the table keeps what it had and nothing is owed.
    void aFailureChangesNothing_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("deletion") << "delete" << true;
        QTest::newRow("reload") << "reload" << true;
        QTest::newRow("reload without a snapshot") << "reload" << false;
    }
    void aFailureChangesNothing() {
        QFETCH(QString, change);
        QFETCH(bool, snapshot);
        QString error;
        if (snapshot)
            QVERIFY2(logging::saveSnapshot(*db_, snap(), &error), qPrintable(error));
        add("144", "LATE1", "KN29AA", "0", "0", "");
        const QStringList before = dump();
        if (snapshot)
            db_->exec("CREATE TEMP TRIGGER full BEFORE INSERT ON OWED "
                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        if (change == QLatin1String("delete")) {
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     logcore::deleteQsos(*db_, {ids_[0], ids_[2]}, true));
        } else {
            int restored = -1;
            QVERIFY(!logcore::reloadSnapshot(*db_, snap(), true, &error, &restored));
            QCOMPARE(restored, -1);
            QVERIFY2(error.startsWith(QStringLiteral("Не вдалося відновити журнал з копії \"%1\": ")
                                          .arg(QDir::toNativeSeparators(snap()))),
                     qPrintable(error));
            if (snapshot)
                QVERIFY2(error.contains(QStringLiteral("disk full")), qPrintable(error));
        }
        QCOMPARE(dump(), before);
        QVERIFY(logcore::owedOutputs(*db_).isEmpty());
    }

    // The start-up restore of a lost database: what SQLite kept beside the
    // lost file and what a killed restore left are gone, and the log is the
    // snapshot's, with every output owed, in one file that stands alone. A
    // restore that fails (no snapshot, not ours) puts no database in place
    // and leaves nothing behind.
    void aLostDatabaseIsRestoredWholeOrNotAtAll_data() {
        QTest::addColumn<QString>("snapshot"); // "ours", "none", "foreign"
        QTest::addColumn<bool>("zeroBytes");   // a file of 0 bytes where the database was
        QTest::newRow("missing") << "ours" << false;
        QTest::newRow("0 bytes") << "ours" << true;
        QTest::newRow("no snapshot") << "none" << false;
        QTest::newRow("not a snapshot") << "foreign" << true;
    }
    void aLostDatabaseIsRestoredWholeOrNotAtAll() {
        QFETCH(QString, snapshot);
        QFETCH(bool, zeroBytes);
        QString error;
        QVERIFY2(logging::saveSnapshot(*db_, snap(), &error), qPrintable(error));
        const QStringList before = dump();
        if (snapshot == QLatin1String("none"))
            QVERIFY(QFile::remove(snap()));
        if (snapshot == QLatin1String("foreign"))
            QVERIFY(platform::writeLines(snap(), {"not a snapshot"}, &error));

        const QString lost = tmp_->path() + QStringLiteral("/lost/contest.db");
        QVERIFY(QDir().mkpath(QFileInfo(lost).absolutePath()));
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (zeroBytes)
            write(lost, {});
        for (const QString &side : platform::sideFiles(lost))
            write(side, "of the lost database");
        const QString temp = platform::temporaryPath(lost, QStringLiteral("restore"));
        write(temp, "half built");
        write(temp + QStringLiteral("-wal"), "half built");

        int restored = -1;
        const bool ok = logcore::restoreDatabase(lost, snap(), false, &error, &restored);
        QCOMPARE(ok, snapshot == QLatin1String("ours"));
        QStringList left =
            QDir(QFileInfo(lost).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (!ok) {
            QVERIFY2(error.startsWith(QStringLiteral("Не вдалося відновити журнал з копії")),
                     qPrintable(error));
            QCOMPARE(restored, -1);
            // The lost database's own files are left as they were.
            QVERIFY2(!left.join(u' ').contains(QLatin1String("quillborovance-tmp")),
                     qPrintable(left.join(u' ')));
            QCOMPARE(QFileInfo(lost).exists(), zeroBytes);
            return;
        }
        QCOMPARE(restored, 4);
        QCOMPARE(left, QStringList{QStringLiteral("contest.db")});
        db_ = platform::Database::openFile(lost);
        QCOMPARE(dump(), before);
        QCOMPARE(owedSet(*db_), reloadOwes(false));
    }
};

QTEST_GUILESS_MAIN(TestLogChanges)
#include "test_logchanges.moc"
