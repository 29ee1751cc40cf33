// Deleting QSOs in the running program: one 144 MHz QSO with "-", then every
// QSO of the view filtered to 432 MHz. After each step the EDI files (read
// by the tests' own REG1TEST reader), the worked-square files, the
// summaries, the text logs, the stored points and notes and the band
// figures on the main window all agree with the table, and the snapshot is
// kept for the reload, also when a full disk (fulldisk.h) left it owed.

#include "test_commands_fixture.h"

#include "common/bands.h"
#include "common/qsofields.h"
#include "logcore/bandlog.h"
#include "logcore/owed.h"
#include "logging/reg1test.h"
#include "logging/snapshot.h"
#include "logging/squares.h"
#include "logging/textlogs.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"
#include "setup/stationmodel.h"
#include "setup/ui/setupwindows.h"

#include "fulldisk.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

QList<Qso> twoBandLog() {
    return {
        {"", "10:00", "144", "UR1AAA", "001", "KO50AA", "120", "120", "KO50"},
        {"", "10:01", "144", "UR2BBB", "002", "KO51BB", "300", "300", "KO51"},
        {"", "10:02", "144", "UR1AAA", "003", "KO52CC", "200", "0", "DUPE"},
        {"", "10:03", "144", "UR4DDD", "004", "KO50DD", "150", "150", ""},
        {"", "10:04", "432", "UR5EEE", "001", "KN09AA", "60", "240", "KN09"},
        {"", "10:05", "432", "UR6FFF", "002", "KN08AA", "50", "200", "KN08"},
    };
}

QStringList linesOf(const QString &path) {
    QStringList lines;
    platform::readLines(path, &lines, nullptr);
    return lines;
}

} // namespace

class TestDelRec : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    QString callName() const { return f.w->stationModel()->callName(); }

    // Empty when every output of the band agrees with the table; else what does not.
    QString outOfStep(int band, const QStringList &deletedCalls) {
        platform::Database &db = *f.w->database();
        const logcore::BandLog log = logcore::loadBand(db, band);
        const logging::BandScore score = logcore::bandFigures(db, band);
        QStringList problems;

        // The stored points and notes say what the log makes of each record.
        for (qsizetype i = 0; i < log.qsos.size(); ++i) {
            const auto &q = log.qsos[i];
            const auto &v = score.verdicts[i];
            const QString notes = v.dupe ? "DUPE" : v.newSquare ? q.qra.left(4) : QString();
            const QString pts = v.dupe ? "0" : QString::number(v.points);
            if (q.notes != notes || q.pts != pts)
                problems << QString("%1 stored %2/%3, judged %4/%5")
                                .arg(q.call, q.pts, q.notes, pts, notes);
        }

        const setup::BandPaths paths = setup::bandPaths(f.dir(), band, callName());
        const reg1test::File edi = reg1test::read(linesOf(paths.edi));
        if (!edi.error.isEmpty())
            problems << "EDI: " + edi.error;
        if (edi.records.size() != log.qsos.size())
            problems << QString("EDI: %1 records for %2 QSOs")
                            .arg(edi.records.size())
                            .arg(log.qsos.size());
        for (qsizetype i = 0; i < std::min(edi.records.size(), log.qsos.size()); ++i) {
            const QStringList &r = edi.records[i];
            const auto &v = score.verdicts[i];
            const QStringList want{log.qsos[i].call, log.qsos[i].qra,
                                   QString::number(v.dupe ? 0 : v.points),
                                   v.newSquare && !v.dupe ? "N" : "", v.dupe ? "D" : ""};
            const QStringList got{r.value(2), r.value(9), r.value(10), r.value(12), r.value(14)};
            if (got != want)
                problems << "EDI record " + got.join(',') + " for " + want.join(',');
        }
        if (edi.header.value("CQSOs") != QString("%1;1").arg(score.valid))
            problems << "CQSOs=" + edi.header.value("CQSOs");
        if (edi.header.value("CToSc") != QString::number(score.points))
            problems << "CToSc=" + edi.header.value("CToSc");
        if (!edi.header.value("CWWLs").startsWith(QString("%1;").arg(score.squares)))
            problems << "CWWLs=" + edi.header.value("CWWLs");

        // The worked-square list: one row per square worked on the band.
        QSet<QString> listed, worked;
        for (const QString &row : linesOf(logging::squareListPath(f.dir(), band)))
            if (row.size() >= 5 && row.at(0) == ' ')
                listed.insert(row.mid(1, 4));
        for (const auto &q : log.qsos)
            if (!q.qra.isEmpty())
                worked.insert(q.qra.left(4));
        if (listed != worked)
            problems << "square list: " + QStringList(listed.begin(), listed.end()).join(',');
        const QStringList summary = linesOf(paths.summary);
        for (const QString &sq : score.squareSet)
            if (!summary.join('\n').contains(sq))
                problems << "summary lacks " + sq;

        // The text logs hold each QSO of the band once, as the log judges it.
        const QStringList bandLog = linesOf(paths.bandLog),
                          sum = linesOf(setup::sumLogPath(f.dir()));
        for (qsizetype i = 0; i < log.qsos.size(); ++i) {
            const QString line = logging::logLine(log.qsos[i], score.verdicts[i]);
            if (bandLog.count(line) != 1 || sum.count(line) != 1)
                problems << log.qsos[i].call + " is not once in the text logs";
        }

        // No deleted QSO stays in a file that is sent in or read back.
        const QString derived = linesOf(paths.edi).join('\n') + summary.join('\n') +
                                linesOf(logging::squareListPath(f.dir(), band)).join('\n') +
                                bandLog.join('\n') + sum.join('\n');
        for (const QString &call : deletedCalls)
            if (derived.contains(call))
                problems << call + " is still in a file";
        return problems.join('\n');
    }

    // The figure panels show the current band's figures from the log.
    void expectPanels(int band) {
        const logcore::FigureTexts t =
            logcore::figureTexts(logcore::bandFigures(*f.w->database(), band));
        QCOMPARE(f.w->StatusBar1->panel(5), t.qsos);
        QCOMPARE(f.w->PanelDUP->text(), t.dupes);
        QCOMPARE(f.w->Panel9->text(), t.points);
        QCOMPARE(f.w->Panel10->text(), t.squares);
    }

    QByteArray snapshotBytes() const {
        QFile file(logging::snapshotPath(f.dir()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QList<qint64> loggedIds() {
        QList<qint64> logged;
        platform::Statement st(*f.w->database(), "SELECT rowid FROM CONTEST ORDER BY rowid");
        while (st.step())
            logged << st.int64(0);
        return logged;
    }

    QString stored(const char *field, const char *band, const char *nr) {
        platform::Statement st(*f.w->database(),
                               QString("SELECT %1 FROM CONTEST WHERE BAND = ? AND NR_S = ?")
                                   .arg(field)
                                   .toUtf8()
                                   .constData());
        st.bind(1, QString(band));
        st.bind(2, QString(nr));
        return st.step() ? st.text(0) : QString("<none>");
    }

    // Answers the dialog with `button` ("Так" unless named) and returns the
    // text it showed.
    QString confirm(const std::function<void()> &open,
                    QPushButton *TFDelRec::*button = &TFDelRec::Button1) {
        bool seen = false;
        QString text;
        whenShown(
            FDelRec,
            [&] {
                text = FDelRec->Label2->text();
                QTest::mouseClick(FDelRec->*button, Qt::LeftButton);
            },
            &seen);
        open();
        [&] { QVERIFY(seen); }();
        return text;
    }

    bool snapshotOwed() {
        const QList<logcore::OwedOutput> owed = logcore::owedOutputs(*f.w->database());
        return std::any_of(owed.begin(), owed.end(), [](const logcore::OwedOutput &o) {
            return o.kind == logcore::Output::Snapshot;
        });
    }

private slots:
    void init() { f.init(); }
    void cleanup() {
        fulldisk::clear();
        f.stop();
    }

    void deleteOneThenABand() {
        f.addQsos(twoBandLog());
        f.start();
        auto *w = f.w;
        // The files follow the log before the first deletion.
        w->followLog({0, 1, 2, 3, 4, 5, 6});
        QCOMPARE(outOfStep(1, {}), QString());
        QCOMPARE(outOfStep(2, {}), QString());
        // Every deletion leaves the snapshot as it was.
        const QByteArray snapshot = snapshotBytes();
        QVERIFY(!snapshot.isEmpty());

        // Step 1: "-" on the first 144 MHz QSO. UR1AAA's later QSO was a
        // dupe of it only: it scores again with a new square; UR4DDD's
        // KO50 is now first worked.
        QVERIFY(w->SpFlt->isChecked());
        platform::Statement id(*w->database(),
                               "SELECT rowid FROM CONTEST WHERE BAND = '144' AND NR_S = '001'");
        QVERIFY(id.step());
        QVERIFY(w->ADOTable1->gotoRowId(id.int64(0)));
        const QString serial = w->Edit17->text();
        const QString text = confirm([w] { QTest::mouseClick(w->BtnDelRec, Qt::LeftButton); });
        QVERIFY2(text.contains("UR1AAA") && text.contains("144"), qPrintable(text));
        QCOMPARE(stored("PTS", "144", "003"), QStringLiteral("200"));
        QCOMPARE(stored("NOTES", "144", "003"), QStringLiteral("KO52"));
        QCOMPARE(stored("NOTES", "144", "004"), QStringLiteral("KO50"));
        QCOMPARE(stored("CALL", "144", "001"), QStringLiteral("<none>"));
        QCOMPARE(outOfStep(1, {}), QString());
        QCOMPARE(outOfStep(2, {}), QString());
        expectPanels(1);
        QCOMPARE(w->Panel9->text(), QStringLiteral("650"));
        QCOMPARE(w->Panel10->text(), QStringLiteral("3"));
        QCOMPARE(w->Edit17->text(), serial);
        QCOMPARE(snapshotBytes(), snapshot);
        // The operator goes on with the next call: it lands in the call box.
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->Edit3));
        w->activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edit3));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("UR3"));
        QCOMPARE(w->Edit3->text(), QStringLiteral("UR3"));
        QCOMPARE(w->Edit17->text(), serial);
        w->Edit3->clear();

        // Step 2: every QSO of the view filtered to 432 MHz; 144 MHz keeps its three.
        w->bandSelectorClick(2);
        QVERIFY(w->SpFlt->isChecked());
        const QString all = confirm([w] { w->MDelRecs->trigger(); });
        QCOMPARE(all, QStringLiteral("Усі QSO діапазону 432 МГц: 2"));
        QCOMPARE(logcore::loadBand(*w->database(), 2).qsos.size(), 0);
        QCOMPARE(logcore::loadBand(*w->database(), 1).qsos.size(), 3);
        QCOMPARE(outOfStep(2, {"UR5EEE", "UR6FFF"}), QString());
        QCOMPARE(outOfStep(1, {}), QString());
        expectPanels(2);
        QCOMPARE(w->StatusBar1->panel(5), QStringLiteral("0"));
        QCOMPARE(w->Edit17->text(), QStringLiteral("001"));
        QCOMPARE(snapshotBytes(), snapshot);
    }

    // The snapshot is the undo of a deletion: deleting one QSO ("-") or
    // clearing the whole log leaves Log/base.log byte for byte as it was,
    // and Ctrl+F5 then brings every deleted QSO back, with the files, the
    // points and the figures of each band as before the deletion.
    void theReloadUndoesADeletion_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("one QSO") << false;
        QTest::newRow("the whole log") << true;
    }
    void theReloadUndoesADeletion() {
        QFETCH(bool, all);
        f.addQsos(twoBandLog());
        f.start();
        auto *w = f.w;
        w->followLog({0, 1, 2, 3, 4, 5, 6});
        const QList<qint64> logged = loggedIds();
        const QByteArray snapshot = snapshotBytes();
        const QStringList before = f.storedRows();

        if (all) {
            w->SpFlt->click(); // the whole log in view
            QVERIFY(!w->SpFlt->isChecked());
            QCOMPARE(confirm([w] { w->MDelRecs->trigger(); }),
                     QStringLiteral("Усі QSO журналу: 6"));
            QCOMPARE(loggedIds().size(), 0);
        } else {
            QVERIFY(w->ADOTable1->gotoRowId(logged[0]));
            confirm([w] { QTest::mouseClick(w->BtnDelRec, Qt::LeftButton); });
            QCOMPARE(loggedIds().size(), logged.size() - 1);
        }
        QCOMPARE(snapshotBytes(), snapshot);
        QVERIFY(platform::MessageBoxes::shown().isEmpty());

        const QString question = f.reloadAnsweredYes();
        QVERIFY2(
            question.contains(QStringLiteral("У копії QSO: 6. У базі QSO: %1.").arg(all ? 0 : 5)),
            qPrintable(question));
        QCOMPARE(f.storedRows(), before);
        QCOMPARE(outOfStep(1, {}), QString());
        QCOMPARE(outOfStep(2, {}), QString());
        expectPanels(w->currentBandIndex());
    }

    // A grid edit whose files find the disk full leaves the snapshot owed.
    // The deletion after it (the disk has room again) brings every other
    // file along but keeps Log/base.log byte for byte, and Ctrl+F5 brings
    // the deleted QSO back, as the snapshot holds the log.
    void aDeletionKeepsASnapshotLeftOwed() {
        f.addQsos(twoBandLog());
        f.start();
        auto *w = f.w;
        w->followLog({0, 1, 2, 3, 4, 5, 6});
        const QByteArray snapshot = snapshotBytes();
        QVERIFY(!snapshot.isEmpty());
        const QStringList before = f.storedRows();
        QVERIFY(!snapshotOwed());

        fulldisk::fill(f.dir() + QStringLiteral("/Log/"));
        w->releaseGrid();
        const int row = f.gridRow(QStringLiteral("UR2BBB"));
        QVERIFY(row >= 0);
        QAbstractItemModel *m = w->ADOTable1->model();
        QVERIFY(m->setData(m->index(row, quill::Call), QStringLiteral("UR2BBC")));
        fulldisk::clear();
        QVERIFY(!platform::MessageBoxes::shown().isEmpty());
        QVERIFY(snapshotOwed());
        QCOMPARE(snapshotBytes(), snapshot);
        platform::MessageBoxes::clearShown();

        QVERIFY(w->ADOTable1->gotoRowId(loggedIds().first()));
        confirm([w] { QTest::mouseClick(w->BtnDelRec, Qt::LeftButton); });
        QCOMPARE(loggedIds().size(), 5);
        QVERIFY2(platform::MessageBoxes::shown().isEmpty(),
                 qPrintable(platform::MessageBoxes::shown().value(0).text));
        QCOMPARE(outOfStep(1, {}), QString());
        QCOMPARE(snapshotBytes(), snapshot);
        QVERIFY(snapshotOwed());

        const QString question = f.reloadAnsweredYes();
        QVERIFY2(question.contains(QStringLiteral("У копії QSO: 6. У базі QSO: 5.")),
                 qPrintable(question));
        QCOMPARE(f.storedRows(), before);
        QCOMPARE(outOfStep(1, {}), QString());
        QCOMPARE(outOfStep(2, {}), QString());
        QVERIFY(!snapshotOwed());
    }

    void noDeletesNothing() {
        f.addQsos(twoBandLog());
        f.start();
        const QString text = confirm([&] { f.w->MDelRecs->trigger(); }, &TFDelRec::Button2);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(text, QStringLiteral("Усі QSO діапазону 144 МГц: 4"));
        platform::Statement n(*f.w->database(), "SELECT COUNT(*) FROM CONTEST");
        QVERIFY(n.step());
        QCOMPARE(n.int64(0), 6);

        // "Ні" to "-", and Esc: the next call typed lands in the call box.
        for (QPushButton *TFDelRec::*answer :
             {&TFDelRec::Button2, static_cast<QPushButton * TFDelRec::*>(nullptr)}) {
            bool seen = false;
            whenShown(
                FDelRec,
                [&] {
                    if (answer)
                        QTest::mouseClick(FDelRec->*answer, Qt::LeftButton);
                    else
                        QTest::keyClick(FDelRec, Qt::Key_Escape);
                },
                &seen);
            QTest::mouseClick(f.w->BtnDelRec, Qt::LeftButton);
            QVERIFY(seen);
            f.w->activateWindow();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.w->Edit3));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("UR3"));
            QCOMPARE(f.w->Edit3->text(), QStringLiteral("UR3"));
            f.w->Edit3->clear();
        }
    }
};

QTEST_MAIN(TestDelRec)
#include "test_delrec.moc"
