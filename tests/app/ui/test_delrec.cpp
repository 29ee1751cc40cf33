// Deleting QSOs in the running program: one 144 MHz QSO with "-", then every
// QSO of the view filtered to 432 MHz. After each step the EDI files (read
// by the tests' own REG1TEST reader), the worked-square files, the
// summaries, the text logs, the stored points and notes and the band
// figures on the main window all agree with the table, and the snapshot
// keeps the deleted QSOs for the reload, written first where a full disk
// (fulldisk.h) left it owed; a band without QSOs keeps the file set's files.

#include "test_commands_fixture.h"

#include "app/mainsettings.h"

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

QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
        // A band without QSOs has the file set's file: "[QSORecords;]",
        // "CQSOs=;1", no figures.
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
        if (edi.header.value("CQSOs") !=
            (log.qsos.isEmpty() ? QString(";1") : QString("%1;1").arg(score.valid)))
            problems << "CQSOs=" + edi.header.value("CQSOs");
        if (edi.header.value("CToSc") != QString::number(score.points))
            problems << "CToSc=" + edi.header.value("CToSc");
        if (!log.qsos.isEmpty() &&
            !edi.header.value("CWWLs").startsWith(QString("%1;").arg(score.squares)))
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
    // text it showed; `caution` receives the caution it showed (empty when
    // hidden), `defaultNo` whether the keyboard answers "Ні" ("Так" takes
    // no focus, "Ні" is the default).
    QString confirm(const std::function<void()> &open,
                    QPushButton *TFDelRec::*button = &TFDelRec::Button1, QString *caution = nullptr,
                    bool *defaultNo = nullptr) {
        bool seen = false;
        QString text;
        whenShown(
            FDelRec,
            [&] {
                text = FDelRec->Label2->text();
                if (caution)
                    *caution = FDelRec->Label3->isVisible() ? FDelRec->Label3->text() : QString();
                if (defaultNo)
                    *defaultNo = FDelRec->Button1->focusPolicy() == Qt::NoFocus &&
                                 FDelRec->Button2->isDefault();
                QTest::mouseClick(FDelRec->*button, Qt::LeftButton);
            },
            &seen);
        open();
        [&] { QVERIFY(seen); }();
        return text;
    }

    void setOwnStation() { f.setOwnStation(); }

    void saveQso(const QString &call, const QString &serial, const QString &locator) {
        f.saveEntry(call, serial, locator);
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

    // A save whose snapshot write found the disk full, room again, then
    // "-" on another QSO: the deletion writes the snapshot first, from the
    // log as it stands, and owes none. Ctrl+F5 then brings the deleted QSO
    // back and no other QSO goes (the one saved during the failure stays),
    // also when the program was killed between the deletion and Ctrl+F5:
    // the next start leaves the snapshot as the deletion found it.
    void theReloadUndoesADeletionAfterAFullDisk_data() {
        QTest::addColumn<bool>("restart");
        QTest::newRow("at once") << false;
        QTest::newRow("after a kill and a restart") << true;
    }
    void theReloadUndoesADeletionAfterAFullDisk() {
        QFETCH(bool, restart);
        f.addQsos(twoBandLog());
        setOwnStation();
        f.start();
        auto *w = f.w;
        w->followLog({0, 1, 2, 3, 4, 5, 6});
        QVERIFY(!snapshotOwed());

        fulldisk::fill(f.dir() + QStringLiteral("/Log/"));
        saveQso(QStringLiteral("DL1ABC"), QStringLiteral("7"), QStringLiteral("JO31AA"));
        QCOMPARE(loggedIds().size(), 7);
        QVERIFY(snapshotOwed());
        fulldisk::clear();
        // The QSOs by row id and call: the reload scores them from the own
        // locator, which the records added before the start were not.
        const auto logged = [this] {
            QStringList rows;
            for (const QString &r : f.storedRows())
                rows << r.section(QLatin1Char('|'), 0, 1);
            return rows;
        };
        const QStringList before = logged();
        QVERIFY(before.join(' ').contains(QStringLiteral("|DL1ABC")));
        platform::MessageBoxes::clearShown();

        QVERIFY(w->ADOTable1->gotoRowId(loggedIds().first()));
        QString caution;
        confirm([w] { QTest::mouseClick(w->BtnDelRec, Qt::LeftButton); }, &TFDelRec::Button1,
                &caution);
        QCOMPARE(caution, QString());
        QCOMPARE(loggedIds().size(), 6);
        QVERIFY2(platform::MessageBoxes::shown().isEmpty(),
                 qPrintable(platform::MessageBoxes::shown().value(0).text));
        QVERIFY(!snapshotOwed());
        QCOMPARE(outOfStep(1, {}), QString());
        const QByteArray kept = snapshotBytes();

        if (restart) {
            DestroyWindows(); // no close: nothing is paid on the way out
            app::MainUnitExit();
            f.start();
            w = f.w;
            QCOMPARE(snapshotBytes(), kept);
            platform::MessageBoxes::clearShown();
        }
        const QString question = f.reloadAnsweredYes();
        QVERIFY2(question.contains(QStringLiteral("У копії QSO: 7. У базі QSO: 6.")),
                 qPrintable(question));
        QCOMPARE(logged(), before);
        QCOMPARE(outOfStep(1, {}), QString());
        QCOMPARE(outOfStep(2, {}), QString());
        QVERIFY(!snapshotOwed());
    }

    // A deletion whose snapshot cannot be written (the disk still full)
    // says in its question that Ctrl+F5 will not bring the QSO back; the
    // question still answers "Ні" to the keyboard.
    void aDeletionWhoseSnapshotFailsSaysSo_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("one QSO") << false;
        QTest::newRow("the band's QSOs") << true;
    }
    void aDeletionWhoseSnapshotFailsSaysSo() {
        QFETCH(bool, all);
        f.addQsos(twoBandLog());
        setOwnStation();
        f.start();
        auto *w = f.w;
        fulldisk::fill(f.dir() + QStringLiteral("/Log/"));
        saveQso(QStringLiteral("DL1ABC"), QStringLiteral("7"), QStringLiteral("JO31AA"));
        QVERIFY(snapshotOwed());
        platform::MessageBoxes::clearShown();

        QVERIFY(w->ADOTable1->gotoRowId(loggedIds().first()));
        QString caution;
        bool defaultNo = false;
        confirm(
            [w, all] {
                if (all)
                    w->MDelRecs->trigger();
                else
                    QTest::mouseClick(w->BtnDelRec, Qt::LeftButton);
            },
            &TFDelRec::Button2, &caution, &defaultNo);
        QCOMPARE(caution, all ? QStringLiteral("Знімок журналу не вдалося записати: Ctrl+F5 не "
                                               "поверне ці QSO.")
                              : QStringLiteral("Знімок журналу не вдалося записати: Ctrl+F5 не "
                                               "поверне цей QSO."));
        QVERIFY(defaultNo);
        QCOMPARE(loggedIds().size(), 7);

        // Room again: the question asks without the caution.
        fulldisk::clear();
        confirm([w] { QTest::mouseClick(w->BtnDelRec, Qt::LeftButton); }, &TFDelRec::Button2,
                &caution);
        QCOMPARE(caution, QString());
        QVERIFY(!snapshotOwed());
    }

    // The bands without QSOs keep the file set's files through Ctrl+F5 and
    // through the deletion of a band's every QSO: the same bytes the file
    // set writes for an empty band, and no worked-square file made.
    void anEmptyBandKeepsTheFileSetsFiles_data() {
        QTest::addColumn<bool>("reload");
        QTest::newRow("Ctrl+F5") << true;
        QTest::newRow("432 MHz emptied") << false;
    }
    void anEmptyBandKeepsTheFileSetsFiles() {
        QFETCH(bool, reload);
        f.addQsos(twoBandLog());
        f.start();
        auto *w = f.w;
        w->followLog({0, 1, 2, 3, 4, 5, 6});
        QList<int> empty{0, 3, 4, 5, 6};
        if (reload) {
            QVERIFY2(f.reloadAnsweredYes().contains(QStringLiteral("У копії QSO: 6.")),
                     "the reload was not asked");
        } else {
            w->bandSelectorClick(2);
            QCOMPARE(confirm([w] { w->MDelRecs->trigger(); }),
                     QStringLiteral("Усі QSO діапазону 432 МГц: 2"));
            empty << 2;
        }

        // The file set of the same station, made in a folder of its own.
        const setup::StationModel *m = w->stationModel();
        const setup::OwnStation own{m->ownCall(), m->callName(), m->ownLocator()};
        QTemporaryDir fresh;
        QString error;
        QVERIFY2(setup::makeBandFiles(fresh.path(), own, setup::FileSetMode::CreateIfMissing,
                                      &error, {}) &&
                     setup::makeEdiFiles(fresh.path(), own, {}, QDate::currentDate(),
                                         setup::FileSetMode::CreateIfMissing, &error, {}),
                 qPrintable(error));
        for (const int b : std::as_const(empty)) {
            const setup::BandPaths ours = setup::bandPaths(f.dir(), b, own.callName);
            const setup::BandPaths set = setup::bandPaths(fresh.path(), b, own.callName);
            for (const auto &[mine, theirs] :
                 {std::pair{ours.bandLog, set.bandLog}, std::pair{ours.summary, set.summary},
                  std::pair{ours.edi, set.edi}})
                QVERIFY2(bytesOf(mine) == bytesOf(theirs) && !bytesOf(mine).isEmpty(),
                         qPrintable(mine + "\n" + linesOf(mine).join('\n')));
            if (b != 2) // 432 MHz had QSOs: its square list stays, emptied of them
                QVERIFY(!QFileInfo::exists(logging::squareListPath(f.dir(), b)));
            QVERIFY(!QFileInfo::exists(logging::squareHistoryPath(f.dir(), b)) ||
                    linesOf(logging::squareHistoryPath(f.dir(), b)).isEmpty());
        }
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
