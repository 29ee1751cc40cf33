// The QSO writer over a contest folder: the verdicts come from the log (a
// band switch, a deleted first QSO), a grid edit and a deletion bring every
// output along, an output that fails stays owed until it is written, a
// journal line is never written twice, and an EDI file that is no REG1TEST
// file is set aside for a fresh one. The snapshot is the undo of a deletion
// and of a new contest, whatever a full disk left owed (fulldisk.h).

#include "contest.h"

#include "common/qsofields.h"
#include "entry/locator.h"
#include "logcore/logchanges.h"
#include "logcore/newcontest.h"
#include "logcore/owed.h"
#include "logging/snapshot.h"
#include "platform/logmodel.h"

#include "fulldisk.h"

#include <QtTest>

namespace {

QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

reg1test::File ediOf(const QString &dir, int band) {
    return reg1test::read(
        contest::linesOf(setup::bandPaths(dir, band, contest::kOwn.callName).edi));
}

// Field 13 "N" and field 15 "D" of each record: "N", "D" or "-".
QString ediFlags(const reg1test::File &f) {
    QString out;
    for (const QStringList &r : f.records)
        out += r.value(14) == QLatin1String("D")   ? QLatin1Char('D')
               : r.value(12) == QLatin1String("N") ? QLatin1Char('N')
                                                   : QLatin1Char('-');
    return out;
}

// The km a save stores for a locator worked from the contest's own locator.
QString km(const char *locator) {
    return QString::number(
        *quill::locator::qrbKmRounded(contest::kOwn.locator, QString::fromLatin1(locator)));
}

// Each record in log order as "BAND CALL QRB PTS NOTES".
QStringList stored(platform::Database &db) {
    QStringList out;
    for (const contest::Logged &l : contest::logged(db))
        out << QStringList{l.q.band, l.q.call, l.q.qrb, l.q.pts, l.q.notes}.join(QLatin1Char(' '));
    return out;
}

// Each EDI record as "CALL points flag" (flag "N", "D" or "-").
QStringList ediRecords(const reg1test::File &f) {
    QStringList out;
    for (const QStringList &r : f.records)
        out << QStringList{r.value(2), r.value(10),
                           r.value(14) == QLatin1String("D")   ? QStringLiteral("D")
                           : r.value(12) == QLatin1String("N") ? QStringLiteral("N")
                                                               : QStringLiteral("-")}
                   .join(QLatin1Char(' '));
    return out;
}

// The contest's own station with its locator corrected.
const setup::OwnStation kMoved{contest::kOwn.callText, contest::kOwn.callName,
                               QStringLiteral("KO50HK")};

// Empty when the EDI files of `dir` are those that saving the same log into
// the fresh contest `ref` of station `own` wrote: byte for byte where it
// holds QSOs, and on every band as many records, PWWLo the own locator and
// each record's points those that locator gives; else the first difference.
QString ediFilesDiffer(const QString &dir, const QString &ref, const setup::OwnStation &own) {
    for (int band = 0; band < int(quill::kBands.size()); ++band) {
        const QString ours = setup::bandPaths(dir, band, own.callName).edi;
        const QString theirs = setup::bandPaths(ref, band, own.callName).edi;
        const reg1test::File f = reg1test::read(contest::linesOf(ours));
        const reg1test::File r = reg1test::read(contest::linesOf(theirs));
        const QString name = QFileInfo(ours).fileName() + QStringLiteral(": ");
        if (!f.error.isEmpty())
            return name + f.error;
        if (f.header.value("PWWLo") != own.locator)
            return name + QStringLiteral("PWWLo=") + f.header.value("PWWLo");
        if (f.records.size() != r.records.size())
            return name + QStringLiteral("%1 records").arg(f.records.size());
        if (!r.records.isEmpty())
            if (const QString d = golden::compareFiles(ours, theirs); !d.isEmpty())
                return name + d;
        const int factor = quill::kBands[std::size_t(band)].pointsFactor;
        for (const QStringList &rec : f.records) {
            const int points =
                rec.value(14) == QLatin1String("D")
                    ? 0
                    : *quill::locator::qrbKmRounded(own.locator, rec.value(9)) * factor;
            if (rec.value(10) != QString::number(points))
                return name + rec.join(QLatin1Char(';'));
        }
    }
    return {};
}

// The day the tests' new contests are started on (their EDI skeletons' date).
const QDate kNewContestDay(2024, 12, 31);

// What saving `qsos` into a new contest's file set of station `own` writes,
// in the fresh folder `ref`; false with the reason.
bool newContestInto(const QString &ref, const QList<contest::Logged> &qsos,
                    const setup::OwnStation &own, QString *error) {
    if (!contest::makeFolder(ref, error, own))
        return false;
    {
        contest::Core r(ref);
        const setup::NewContestResult n = logcore::startNewContest(*r.db, ref, own, kNewContestDay);
        if (!n.started) {
            *error = n.error;
            return false;
        }
    }
    return contest::saveInto(ref, qsos, own, error);
}

// Empty when every worked-square file of `bands` in `dir` (history, list,
// summary) is the one of `ref`, byte for byte; else the first difference of
// each.
QString squareFilesDiffer(const QString &dir, const QString &ref, const QString &callName,
                          const QList<int> &bands) {
    QStringList problems;
    for (const int b : bands)
        for (const auto &path : {&logging::squareHistoryPath, &logging::squareListPath}) {
            const QString d = golden::compareFiles(path(dir, b), path(ref, b));
            if (!d.isEmpty())
                problems << QFileInfo(path(dir, b)).fileName() + QStringLiteral(": ") + d;
        }
    for (const int b : bands) {
        const QString ours = setup::bandPaths(dir, b, callName).summary;
        const QString d = golden::compareFiles(ours, setup::bandPaths(ref, b, callName).summary);
        if (!d.isEmpty())
            problems << QFileInfo(ours).fileName() + QStringLiteral(": ") + d;
    }
    return problems.join(QLatin1Char('\n'));
}

QList<qint64> loggedIds(platform::Database &db) {
    QList<qint64> ids;
    for (const contest::Logged &l : contest::logged(db))
        ids << l.id;
    return ids;
}

QList<qint64> snapshotIds(const QString &dir) {
    QList<qint64> ids;
    QString error;
    if (!logging::snapshotRowIds(logging::snapshotPath(dir), &ids, &error))
        qWarning("%s", qPrintable(error));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Ctrl+F5 as the window does it: the log replaced by the snapshot, then
// every band's files and what the reload owes paid. False with the reason.
bool reloadFromSnapshot(contest::Core &c, QString *error) {
    if (!logcore::reloadSnapshot(*c.db, logging::snapshotPath(c.out.startDir), c.out.ediOutput,
                                 error))
        return false;
    c.contest->refresh();
    *error = c.writer->regenerateBands(logcore::allBands(), c.session, c.out).join(' ');
    return error->isEmpty();
}

// Six QSOs on two bands: on 144 MHz a dupe and a received serial of four
// digits, on 432 MHz two in one square.
void saveTwoBands(contest::Core &c) {
    c.save("UR5ABC", "5", "KN39AB");
    c.save("UT7QQ", "6", "KN88AB");
    c.save("UR5ABC", "7", "KN48EF"); // a dupe
    c.session.setBand(2);
    c.session.setNextSerial("001");
    c.save("SP9XYZ", "12", "JO90AA");
    c.save("DL1XYZ", "13", "JO90AB");
    c.session.setBand(1);
    c.session.setNextSerial("004");
    c.save("DL1XYZ", "1234", "KN39CC");
}

} // namespace

class TestWriter : public QObject {
    Q_OBJECT
    QTemporaryDir *tmp_ = nullptr;
    QString dir() const { return tmp_->path() + QStringLiteral("/contest"); }
    QString path(const QString &rel) const { return dir() + QLatin1Char('/') + rel; }

private slots:
    void init() {
        tmp_ = new QTemporaryDir;
        QString error;
        QVERIFY2(contest::makeFolder(dir(), &error), qPrintable(error));
    }
    void cleanup() {
        fulldisk::clear();
        delete tmp_;
        tmp_ = nullptr;
    }

    void aSaveWritesEveryOutputFromTheLog() {
        contest::Core c(dir());
        QCOMPARE(c.save("UR5ABC", "5", "KN39AB").figures.valid, 1);
        c.save("UT7QQ", "6", "KO50CD");
        const auto dupe = c.save("UR5ABC", "7", "KN39AC");
        QCOMPARE(dupe.kind, logcore::SaveOutcome::Kind::Stored);
        QCOMPARE(dupe.qso.notes, QStringLiteral("DUPE"));
        QCOMPARE(dupe.qso.pts, QStringLiteral("0"));
        QCOMPARE(dupe.figures.valid, 2);
        QCOMPARE(dupe.figures.dupes, 1);
        QCOMPARE(dupe.nextSerial, QStringLiteral("004"));
        QVERIFY2(contest::outOfStep(*c.db, dir(), 1).isEmpty(),
                 qPrintable(contest::outOfStep(*c.db, dir(), 1)));
        const auto edi = ediOf(dir(), 1);
        QCOMPARE(ediFlags(edi), QStringLiteral("NND"));
        QCOMPARE(edi.header.value("CQSOs"), QStringLiteral("2;1"));
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
        // The call's locator is remembered with the QSO.
        platform::Statement st(*c.db, "SELECT L1||L2||L3||L4||L5||L6 FROM WKDLOC WHERE CALL = ?");
        st.bind(1, QStringLiteral("UR5ABC"));
        QVERIFY(st.step());
        QCOMPARE(st.text(0), QStringLiteral("KN39AC"));
    }

    // The first QSO of a square on 432 MHz is new there, whatever 144 MHz holds.
    void aBandSwitchJudgesTheNewBand() {
        contest::Core c(dir());
        c.save("UR5ABC", "5", "KN39AB");
        c.session.setBand(2);
        c.session.setNextSerial("001");
        const auto o = c.save("UT7QQ", "6", "KN39CD");
        QCOMPARE(o.qso.notes, QStringLiteral("KN39"));
        QCOMPARE(o.qso.band, QStringLiteral("432"));
        QCOMPARE(ediFlags(ediOf(dir(), 2)), QStringLiteral("N"));
        QCOMPARE(ediOf(dir(), 2).error, QString());
        // The same call on 432 MHz is no dupe of 144 MHz.
        QCOMPARE(c.save("UR5ABC", "7", "KN39AB").qso.notes, QString());
        QCOMPARE(ediFlags(ediOf(dir(), 2)), QStringLiteral("N-"));
    }

    // Deleting the first QSO of a square (and of a call) makes the next one
    // new (and valid) in the next file; the worked-square files follow, the
    // snapshot does not.
    void aDeletionRegeneratesTheBand() {
        contest::Core c(dir());
        c.save("UR5ABC", "5", "KN39AB");
        c.save("UT7QQ", "6", "KN39CD");
        c.save("UR5ABC", "7", "KO50AA"); // a dupe
        QCOMPARE(ediFlags(ediOf(dir(), 1)), QStringLiteral("N-D"));
        QCOMPARE(logcore::deleteQsos(*c.db, {contest::logged(*c.db)[0].id}, true), QList<int>{1});
        QVERIFY(c.writer->regenerateBand(1, c.session, c.out, nullptr, false).isEmpty());
        const auto edi = ediOf(dir(), 1);
        QCOMPARE(ediFlags(edi), QStringLiteral("NN"));
        QCOMPARE(edi.header.value("CWWLs"), QStringLiteral("2;0;1"));
        const QStringList list = contest::linesOf(logging::squareListPath(dir(), 1));
        QCOMPARE(list.size(), 2);
        QVERIFY(list[0].startsWith(" KN39     1  UT7QQ"));
        // The text logs follow the log: the deleted QSO's line is gone.
        QVERIFY(!bytesOf(path("Log/sum.log")).contains("KN39AB"));
        QVERIFY(!bytesOf(path("Log/144/144.log")).contains("KN39AB"));
        // The snapshot keeps it for the reload.
        QList<qint64> kept;
        QString error;
        QVERIFY2(logging::snapshotRowIds(logging::snapshotPath(dir()), &kept, &error),
                 qPrintable(error));
        QCOMPARE(kept.size(), 3);
    }

    // A grid edit moves a QSO out of its square: the list, the summary, the
    // EDI file and the figures agree with the table; a square of an earlier
    // contest stays in the list.
    void aGridEditMovesEveryOutput() {
        QVERIFY(platform::writeLines(
            logging::squareListPath(dir(), 1),
            {logging::locatorSquareRow("JO90", 3, "SP9XYZ", "01.06.24", "10:00", "JO90AA", "700")},
            nullptr));
        contest::Core c(dir());
        c.save("UR5ABC", "5", "KN39AB");
        c.save("UT7QQ", "6", "KO50CD");
        QCOMPARE(contest::linesOf(logging::squareListPath(dir(), 1)).size(), 3);
        c.contest->setFiltered(false);
        QVERIFY(c.contest->locate(QStringLiteral("CALL"), QStringLiteral("UT7QQ")));
        c.contest->edit();
        c.contest->setFieldText(QStringLiteral("QRA"), QStringLiteral("KN39XY"));
        c.contest->post();
        QVERIFY(c.writer->regenerateBand(1, c.session, c.out).isEmpty());

        const QStringList list = contest::linesOf(logging::squareListPath(dir(), 1));
        QCOMPARE(list.size(), 2);
        QVERIFY(list[0].startsWith(" JO90     3  SP9XYZ"));
        QVERIFY(list[1].startsWith(" KN39     2  UT7QQ"));
        const QStringList summary =
            contest::linesOf(setup::bandPaths(dir(), 1, contest::kOwn.callName).summary);
        QVERIFY2(summary.value(1).endsWith(": Total WWLs - 2"), qPrintable(summary.value(1)));
        QCOMPARE(ediOf(dir(), 1).header.value("CWWLs"), QStringLiteral("1;0;1"));
        QCOMPARE(ediFlags(ediOf(dir(), 1)), QStringLiteral("N-"));
        QCOMPARE(c.writer->figures(1).squares, 1);
        QCOMPARE(contest::linesOf(logging::squareHistoryPath(dir(), 1)).size(), 2);
        const QStringList bandLog = contest::linesOf(setup::bandPaths(dir(), 1, {}).bandLog);
        QVERIFY(bandLog.join('\n').contains(" Valid QSOs - 2   WWLs - 1   "));
    }

    // The entry row's verdicts as the save would store them: the dupe on the
    // band (CALL compared exactly and whole), the call's last QSO there, and
    // a square that only a dupe holds still new.
    void theEntryIsJudgedAsTheSaveJudgesIt_data() {
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("square");
        QTest::addColumn<bool>("dupe");
        QTest::addColumn<QString>("previousSerial"); // NR_R of the line shown, "" for none
        QTest::addColumn<bool>("newSquare");
        QTest::newRow("two on the band: the later") << 1 << "UR5CAB"
                                                    << "KN18" << true << "007" << false;
        QTest::newRow("other band") << 2 << "UR5CAB"
                                    << "KN18" << false << "" << true;
        QTest::newRow("stored lower case") << 1 << "UT2XYZ"
                                           << "KN29" << false << "" << false;
        QTest::newRow("call is whole text") << 1 << "UR5CA"
                                            << "KN18" << false << "" << false;
        QTest::newRow("a dupe's square") << 1 << "DL1ABC"
                                         << "KO50" << false << "" << true;
        QTest::newRow("square incomplete") << 1 << "DL1ABC"
                                           << "KO5" << false << "" << false;
    }
    void theEntryIsJudgedAsTheSaveJudgesIt() {
        QFETCH(int, band);
        QFETCH(QString, call);
        QFETCH(QString, square);
        contest::Core c(dir());
        c.save("UR5CAB", "5", "KN18AB");
        c.save("ut2xyz", "6", "KN29AA");
        c.save("UR5CAB", "7", "KO50AA"); // a dupe
        const logcore::EntryJudgement j = c.writer->judge(band, call, square);
        QTEST(j.dupe, "dupe");
        QFETCH(QString, previousSerial);
        QCOMPARE(j.previousQso.contains(QStringLiteral("Rcvd: ") + previousSerial),
                 !previousSerial.isEmpty());
        QTEST(j.newSquare, "newSquare");
    }

    // A judgement follows a record added other than through the writer: by
    // a statement on the same connection, or committed by another one.
    void aJudgementFollowsAnAddedRecord() {
        contest::Core c(dir());
        c.save("UR5CAB", "5", "KN18AB");
        QVERIFY(!c.writer->judge(1, "DL1ABC", "KN18").dupe);
        const char *add = "INSERT INTO CONTEST (BAND, CALL, QRA) VALUES ('144', ?, 'KN18AA')";
        {
            platform::Statement st(*c.db, add);
            st.bind(1, QStringLiteral("DL1ABC"));
            st.step();
        }
        QVERIFY(c.writer->judge(1, "DL1ABC", "KN18").dupe);
        QVERIFY(!c.writer->judge(1, "SP1AAA", "KN18").dupe);
        {
            auto other = platform::Database::openFile(c.db->filePath());
            platform::Statement st(*other, add);
            st.bind(1, QStringLiteral("SP1AAA"));
            st.step();
        }
        QVERIFY(c.writer->judge(1, "SP1AAA", "KN18").dupe);
    }

    // A grid edit of the call, the locator, the band or the mode scores the
    // record as a save would, and the later records of the bands it touched
    // take the flags and points the log now gives them; the EDI files follow.
    // Each edit is then undone, which brings back what the saves stored.
    void aGridEditRescores_data() {
        QTest::addColumn<int>("record"); // in log order
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("expected"); // stored(), after the edit
        QTest::addColumn<QStringList>("edi144");
        QTest::addColumn<QStringList>("edi432");
        const QString a = km("KN39AB"), b = km("KN88AB"), c = km("KN48EF"), d = km("KO00CC");
        const QStringList initial{"144 UR5ABC " + a + " " + a + " KN39",
                                  "144 UT7QQ " + b + " " + b + " KN88",
                                  "144 UR5ABC " + c + " 0 DUPE"};
        QTest::newRow("locator") << 1 << "QRA"
                                 << "KO00CC" << true
                                 << QStringList{initial[0], "144 UT7QQ " + d + " " + d + " KO00",
                                                initial[2]}
                                 << QStringList{"UR5ABC " + a + " N", "UT7QQ " + d + " N",
                                                "UR5ABC 0 D"}
                                 << QStringList{};
        QTest::newRow("call to a dupe")
            << 1 << "CALL"
            << "UR5ABC" << true
            << QStringList{initial[0], "144 UR5ABC " + b + " 0 DUPE", initial[2]}
            << QStringList{"UR5ABC " + a + " N", "UR5ABC 0 D", "UR5ABC 0 D"} << QStringList{};
        QTest::newRow("call away from a dupe")
            << 0 << "CALL"
            << "UR5XYZ" << true
            << QStringList{"144 UR5XYZ " + a + " " + a + " KN39", initial[1],
                           "144 UR5ABC " + c + " " + c + " KN48"}
            << QStringList{"UR5XYZ " + a + " N", "UT7QQ " + b + " N", "UR5ABC " + c + " N"}
            << QStringList{};
        const QString a4 = QString::number(4 * a.toInt()); // IARU R1: 432 MHz counts x4
        QTest::newRow("band") << 0 << "BAND"
                              << "432" << true
                              << QStringList{"432 UR5ABC " + a + " " + a4 + " KN39", initial[1],
                                             "144 UR5ABC " + c + " " + c + " KN48"}
                              << QStringList{"UT7QQ " + b + " N", "UR5ABC " + c + " N"}
                              << QStringList{"UR5ABC " + a4 + " N"};
        QTest::newRow("mode") << 1 << "MODE"
                              << "SSB" << true << initial
                              << QStringList{"UR5ABC " + a + " N", "UT7QQ " + b + " N",
                                             "UR5ABC 0 D"}
                              << QStringList{};
        QTest::newRow("a locator that is none")
            << 1 << "QRA"
            << "ZZ99ZZ" << false << initial
            << QStringList{"UR5ABC " + a + " N", "UT7QQ " + b + " N", "UR5ABC 0 D"}
            << QStringList{};
    }
    void aGridEditRescores() {
        QFETCH(int, record);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, edi144);
        QFETCH(QStringList, edi432);
        contest::Core c(dir());
        c.writer->oweTableChanges(c.session);
        c.save("UR5ABC", "5", "KN39AB");
        c.save("UT7QQ", "6", "KN88AB");
        c.save("UR5ABC", "7", "KN48EF");
        const QStringList initial = stored(*c.db);
        QCOMPARE(initial.size(), 3);

        // Through the grid's model, as the operator edits a cell.
        c.contest->setFiltered(false);
        QAbstractItemModel *m = c.contest->model();
        const int column = c.contest->fieldIndex(field);
        const QModelIndex cell = m->index(record, column);
        const QString was = m->data(cell).toString();
        QCOMPARE(m->setData(cell, value), accepted);
        QCOMPARE(stored(*c.db), expected);
        // Once the edit is committed the view takes what it rescored.
        for (const qint64 id : c.writer->takeRescored())
            c.contest->rowWritten(id);
        QStringList shown;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList f;
            for (const char *name : {"BAND", "CALL", "QRB", "PTS", "NOTES"})
                f << m->data(m->index(r, c.contest->fieldIndex(name))).toString();
            shown << f.join(QLatin1Char(' '));
        }
        QCOMPARE(shown, expected);
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QCOMPARE(ediOf(dir(), 1).error, QString());
        QCOMPARE(ediRecords(ediOf(dir(), 1)), edi144);
        QCOMPARE(ediRecords(ediOf(dir(), 2)), edi432);

        QVERIFY(m->setData(m->index(record, column), was));
        QCOMPARE(stored(*c.db), initial);
    }

    // Each field of a logged QSO typed into the grid: taken in the form a
    // save stores it, and so written into the EDI record, or refused whole
    // with one notice naming the field, nothing written and nothing owed.
    void aGridEditIsChecked_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<int>("ediBand");    // the band whose EDI file then holds the QSO
        QTest::addColumn<int>("ediField");   // the EDI record's field that shows the value
        QTest::addColumn<QString>("edi");
        struct Row {
            const char *name, *field, *typed, *stored;
            int ediBand, ediField;
            const char *edi;
        };
        const Row rows[] = {
            {"date", "DATE", "31.12.24", "31.12.24", 1, 0, "241231"},
            {"time", "TIME", "23:59", "23:59", 1, 1, "2359"},
            {"band", "BAND", "432", "432", 2, 2, "UT7QQ"},
            {"mode in lower case", "MODE", "ssb", "SSB", 1, 3, "1"},
            {"call in lower case", "CALL", "ut7qr", "UT7QR", 1, 2, "UT7QR"},
            {"report sent", "RSTS", "579", "579", 1, 4, "579"},
            {"serial sent", "NR_S", "7", "007", 1, 5, "007"},
            {"report received", "RSTR", "57", "57", 1, 6, "57"},
            {"serial received", "NR_R", "12", "012", 1, 7, "012"},
            {"locator in lower case", "QRA", "kn88ac", "KN88AC", 1, 9, "KN88AC"},
            {"no date", "DATE", "32.01.25", "", 1, 0, ""},
            {"hour 24", "TIME", "24:00", "", 1, 1, ""},
            {"minute 60", "TIME", "23:60", "", 1, 1, ""},
            {"band in MHz", "BAND", "145", "", 1, 2, ""},
            {"hidden mode", "MODE", "RTTY", "", 1, 3, ""},
            {"no call", "CALL", "UT7-QQ", "", 1, 2, ""},
            {"report of one digit", "RSTS", "7", "", 1, 4, ""},
            {"serial with a letter", "NR_S", "7a", "", 1, 5, ""},
            {"serial sent of five digits", "NR_S", "12345", "", 1, 5, ""},
            {"empty report", "RSTR", "", "", 1, 6, ""},
            {"serial of five digits", "NR_R", "12345", "", 1, 7, ""},
            {"no locator", "QRA", "ZZ99ZZ", "", 1, 9, ""},
            {"distance", "QRB", "500", "", 1, 9, ""},
            {"points", "PTS", "9999", "", 1, 10, ""},
            {"notes", "NOTES", "DUPE", "", 1, 12, ""},
        };
        for (const Row &r : rows)
            QTest::newRow(r.name) << r.field << r.typed << r.stored << r.ediBand << r.ediField
                                  << r.edi;
    }
    void aGridEditIsChecked() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(int, ediBand);
        QFETCH(int, ediField);
        QFETCH(QString, edi);
        contest::Core c(dir());
        c.writer->oweTableChanges(c.session);
        c.save("UR5ABC", "5", "KN39AB");
        c.save("UT7QQ", "6", "KN88AB");
        const quill::QsoRecord before = contest::logged(*c.db)[1].q;
        const QByteArray edi144 = bytesOf(setup::bandPaths(dir(), 1, contest::kOwn.callName).edi);

        c.contest->setFiltered(false);
        QAbstractItemModel *m = c.contest->model();
        const int column = c.contest->fieldIndex(field);
        QSignalSpy notices(c.contest->logModel(), &platform::LogModel::editFailed);
        const bool accepted = !stored.isEmpty();
        QCOMPARE(m->setData(m->index(1, column), typed), accepted);
        for (const qint64 id : c.writer->takeRescored())
            c.contest->rowWritten(id);

        const quill::QsoRecord after = contest::logged(*c.db)[1].q;
        if (!accepted) {
            QCOMPARE(notices.size(), 1);
            const QString notice = notices[0][0].toString();
            QVERIFY2(notice.contains(QStringLiteral("Поле ") + field + QLatin1Char(' ')),
                     qPrintable(notice));
            for (int f = 0; f < 13; ++f)
                QCOMPARE(*after.fields()[std::size_t(f)], *before.fields()[std::size_t(f)]);
            QCOMPARE(m->data(m->index(1, column)).toString(),
                     *before.fields()[std::size_t(column)]);
            QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
            QCOMPARE(bytesOf(setup::bandPaths(dir(), 1, contest::kOwn.callName).edi), edi144);
            return;
        }
        QCOMPARE(notices.size(), 0);
        // The field as stored, in the table and in the grid; the other typed
        // fields as they were (the log's verdict follows its own rules).
        for (int f = quill::Date; f <= quill::Qra; ++f)
            QCOMPARE(*after.fields()[std::size_t(f)],
                     f == column ? stored : *before.fields()[std::size_t(f)]);
        QCOMPARE(m->data(m->index(1, column)).toString(), stored);
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        const reg1test::File file = ediOf(dir(), ediBand);
        QCOMPARE(file.error, QString());
        QCOMPARE(file.records.last().value(ediField), edi);
    }

    // A grid edit and a deletion owe their outputs in their own commit (no
    // follow-up runs here, as a kill right after the commit leaves it), the
    // band a QSO left included; the next start pays them. A save's own post
    // owes nothing more than the save does.
    void aTableChangeOwesItsOutputsInItsCommit() {
        using logcore::Output;
        auto owedSet = [](platform::Database &db) {
            QSet<QString> out;
            for (const logcore::OwedOutput &w : logcore::owedOutputs(db))
                out.insert(QStringLiteral("%1/%2").arg(int(w.kind)).arg(w.band));
            return out;
        };
        auto entry = [](Output k, int band = -1) {
            return QStringLiteral("%1/%2").arg(int(k)).arg(band);
        };
        auto callsOf = [](const reg1test::File &f) {
            QStringList calls;
            for (const QStringList &r : f.records)
                calls << r.value(2);
            return calls;
        };
        {
            contest::Core c(dir());
            c.writer->oweTableChanges(c.session);
            c.save("UR5ABC", "5", "KN39AB");
            c.save("UT7QQ", "6", "KO50CD");
            c.save("UR3XX", "7", "KN48EF");
            QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
            QCOMPARE(ediOf(dir(), 1).records.size(), 3);

            // The grid moves UT7QQ from 144 to 432 MHz; killed right after
            // the commit.
            c.contest->setFiltered(false);
            QVERIFY(c.contest->locate(QStringLiteral("CALL"), QStringLiteral("UT7QQ")));
            c.contest->edit();
            c.contest->setFieldText(QStringLiteral("BAND"), QStringLiteral("432"));
            c.contest->post();
            QCOMPARE(owedSet(*c.db),
                     (QSet<QString>{entry(Output::Edi, 1), entry(Output::Squares, 1),
                                    entry(Output::BandLog, 1), entry(Output::Edi, 2),
                                    entry(Output::Squares, 2), entry(Output::BandLog, 2),
                                    entry(Output::SumLog), entry(Output::Snapshot)}));
            QCOMPARE(ediOf(dir(), 1).records.size(), 3);
        }
        {
            // The next start brings the band it left and the band it joined along.
            contest::Core c(dir());
            c.writer->oweTableChanges(c.session);
            QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
            QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
            QCOMPARE(callsOf(ediOf(dir(), 1)), (QStringList{"UR5ABC", "UR3XX"}));
            const auto e432 = ediOf(dir(), 2);
            QCOMPARE(e432.error, QString());
            QCOMPARE(callsOf(e432), QStringList{"UT7QQ"});
            QCOMPARE(ediFlags(e432), QStringLiteral("N"));
            QCOMPARE(contest::linesOf(logging::squareHistoryPath(dir(), 1)).size(), 2);
            QCOMPARE(contest::linesOf(logging::squareHistoryPath(dir(), 2)).size(), 1);
            const QStringList list432 = contest::linesOf(logging::squareListPath(dir(), 2));
            QCOMPARE(list432.size(), 1);
            QVERIFY(list432[0].startsWith(" KO50     1  UT7QQ"));
            QVERIFY(contest::linesOf(setup::bandPaths(dir(), 1, {}).bandLog)
                        .join('\n')
                        .contains(" Valid QSOs - 2   WWLs - 2   "));

            // A deleted record owes its band, but not the snapshot: the
            // reload can still bring it back. Killed right after the commit.
            c.contest->setFiltered(false);
            QVERIFY(c.contest->locate(QStringLiteral("CALL"), QStringLiteral("UR3XX")));
            logcore::deleteQsos(*c.db, {c.contest->currentRowId()}, true);
            QCOMPARE(owedSet(*c.db),
                     (QSet<QString>{entry(Output::Edi, 1), entry(Output::Squares, 1),
                                    entry(Output::BandLog, 1), entry(Output::SumLog)}));
        }
        contest::Core c(dir());
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QCOMPARE(callsOf(ediOf(dir(), 1)), QStringList{"UR5ABC"});
        QCOMPARE(contest::linesOf(logging::squareHistoryPath(dir(), 1)).size(), 1);
        QList<qint64> kept;
        QString error;
        QVERIFY2(logging::snapshotRowIds(logging::snapshotPath(dir()), &kept, &error),
                 qPrintable(error));
        QCOMPARE(kept.size(), 3);

        // A save's own post owes nothing beyond what the save pays.
        c.writer->oweTableChanges(c.session);
        c.save("UR5ZZ", "8", "KN39AB");
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
    }

    // Whatever is judged from the log hears that it changed once the
    // handler that changed it has finished, once however many payments it
    // made, and never from inside a call of the writer.
    void theLogFollowedIsToldAfterTheHandler() {
        contest::Core c(dir());
        QSignalSpy followed(c.writer.get(), &logcore::QsoWriter::logFollowed);
        c.save("UR5ABC", "5", "KN39AB");
        QVERIFY(c.writer->regenerateBand(1, c.session, c.out).isEmpty());
        QCOMPARE(followed.size(), 0);
        QTRY_COMPARE(followed.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(followed.size(), 1);
    }

    // A change that is no append leaves sum.log and every band log as a run
    // of saves of the log as it now stands writes them into a fresh contest,
    // byte for byte: the QSO lines in log order with the verdicts the log
    // now gives them, each band's summary line, an empty band's skeleton.
    void textLogsFollowEveryChange_data() {
        QTest::addColumn<int>("record"); // in log order; -1: every record
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value"); // empty: the record deleted
        QTest::newRow("locator edit") << 1 << "QRA"
                                      << "KO00CC";
        QTest::newRow("band edit") << 1 << "BAND"
                                   << "432";
        QTest::newRow("call edit into a dupe") << 1 << "CALL"
                                               << "UR5ABC";
        QTest::newRow("call edit out of a dupe") << 0 << "CALL"
                                                 << "UR5ABD";
        QTest::newRow("deletion of one") << 0 << ""
                                         << "";
        QTest::newRow("deletion of all") << -1 << ""
                                         << "";
    }
    void textLogsFollowEveryChange() {
        QFETCH(int, record);
        QFETCH(QString, field);
        QFETCH(QString, value);
        {
            contest::Core c(dir());
            c.writer->oweTableChanges(c.session);
            saveTwoBands(c);
            QVERIFY2(contest::textLogsDiffer(*c.db, dir()).isEmpty(),
                     qPrintable(contest::textLogsDiffer(*c.db, dir())));

            c.contest->setFiltered(false);
            if (record < 0) {
                QList<qint64> all;
                for (const contest::Logged &l : contest::logged(*c.db))
                    all << l.id;
                logcore::deleteQsos(*c.db, all, true);
            } else {
                QVERIFY(c.contest->gotoRowId(contest::logged(*c.db)[record].id));
                if (value.isEmpty()) {
                    logcore::deleteQsos(*c.db, {contest::logged(*c.db)[record].id}, true);
                } else {
                    c.contest->edit();
                    c.contest->setFieldText(field, value);
                    c.contest->post();
                }
            }
            // The change owes the files in its own commit: as a kill right
            // after it leaves them, the next start pays them.
        }
        contest::Core c(dir());
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
        QVERIFY2(contest::textLogsDiffer(*c.db, dir()).isEmpty(),
                 qPrintable(contest::textLogsDiffer(*c.db, dir())));
        // The next save is an append again, to files in step.
        c.save("UR9ZZZ", "9", "KO50AA");
        QVERIFY2(contest::textLogsDiffer(*c.db, dir()).isEmpty(),
                 qPrintable(contest::textLogsDiffer(*c.db, dir())));
    }

    // The own locator corrected (KN29AA -> KO50HK) with QSOs logged: every
    // QSO is scored from the new one, and every file is what saving the same
    // log from KO50HK writes: the text logs and the EDI files byte for byte,
    // PWWLo in every EDI header, each record's points those its header's
    // locator gives. Killed between the locator's commit and the rescoring,
    // the next start rescores.
    void theOwnLocatorIsTheWholeLogs_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("rescored at once") << false;
        QTest::newRow("killed before the rescoring") << true;
    }
    void theOwnLocatorIsTheWholeLogs() {
        QFETCH(bool, killed);
        {
            contest::Core c(dir());
            saveTwoBands(c);
            c.writer->oweRescore();
            if (!killed) {
                c.session.setOwnStation(kMoved);
                const logcore::RescoreOutcome o = c.writer->rescoreLog(c.session, c.out);
                QCOMPARE(o.rescored, 6);
                QCOMPARE(o.unscored, 0);
                QVERIFY(o.failures.isEmpty());
            }
        }
        contest::Core c(dir());
        c.session.setOwnStation(kMoved);
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());

        QTemporaryDir tmp;
        const QString ref = tmp.path() + QStringLiteral("/reference");
        QString error;
        QVERIFY2(contest::saveInto(ref, contest::logged(*c.db), kMoved, &error), qPrintable(error));
        contest::Core r(ref);
        QCOMPARE(stored(*c.db), stored(*r.db));
        const QString fromNew = QString::number(
            *quill::locator::qrbKmRounded(kMoved.locator, QStringLiteral("KN88AB")));
        QVERIFY(fromNew != km("KN88AB"));
        QCOMPARE(stored(*c.db)[1].section(' ', 2, 2), fromNew);
        QVERIFY2(contest::textLogsDiffer(*c.db, dir(), kMoved).isEmpty(),
                 qPrintable(contest::textLogsDiffer(*c.db, dir(), kMoved)));
        for (const int band : {1, 2})
            QVERIFY(contest::linesOf(setup::bandPaths(dir(), band, kMoved.callName).summary)
                        .value(1)
                        .contains(kMoved.locator));
        QVERIFY2(ediFilesDiffer(dir(), ref, kMoved).isEmpty(),
                 qPrintable(ediFilesDiffer(dir(), ref, kMoved)));
    }

    // EDI output switched off, the own locator corrected (KN29AA -> KO50HK)
    // and QSOs logged on both bands: the EDI files are left as they were,
    // the 432 MHz file agreeing with itself but not with the log. Switched
    // on, every band's file is owed and written whole from the log: what
    // saving the same log from KO50HK with EDI output on writes, byte for
    // byte. Killed before the payment, the next start pays it.
    void switchingEdiOnWritesEveryEdiFileFromTheLog_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("paid at once") << false;
        QTest::newRow("killed before the payment") << true;
    }
    void switchingEdiOnWritesEveryEdiFileFromTheLog() {
        QFETCH(bool, killed);
        {
            contest::Core c(dir());
            c.save("UR5ABC", "5", "KN39AB");
            c.session.setBand(2);
            c.session.setNextSerial("001");
            c.save("SP9XYZ", "12", "JO90AA");
            const QByteArray edi432 = bytesOf(setup::bandPaths(dir(), 2, kMoved.callName).edi);

            c.writer->setEdiOutput(false);
            c.out.ediOutput = false;
            c.writer->oweRescore();
            c.session.setOwnStation(kMoved);
            QVERIFY(c.writer->rescoreLog(c.session, c.out).failures.isEmpty());
            c.session.setBand(1);
            c.save("UT7QQ", "6", "KN88AB");
            QCOMPARE(bytesOf(setup::bandPaths(dir(), 2, kMoved.callName).edi), edi432);
            QCOMPARE(ediOf(dir(), 1).records.size(), 1);

            c.writer->oweEdiFiles();
            if (!killed) {
                c.out.ediOutput = true;
                QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
            }
        }
        contest::Core c(dir());
        c.session.setOwnStation(kMoved);
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());

        QTemporaryDir tmp;
        const QString ref = tmp.path() + QStringLiteral("/reference");
        QString error;
        QVERIFY2(contest::saveInto(ref, contest::logged(*c.db), kMoved, &error), qPrintable(error));
        QVERIFY2(ediFilesDiffer(dir(), ref, kMoved).isEmpty(),
                 qPrintable(ediFilesDiffer(dir(), ref, kMoved)));
    }

    // A new own call (UT5ZZ -> UR5ZZ), with or without a new locator, owes
    // every file that shows it or is named by it: the own-station line of
    // sum.log and of every band log, each band's summary and EDI file under
    // the new name, all written from the log. Owed in the call's commit, so
    // a kill before the payment leaves them to the next start.
    void aNewOwnCallIsInEveryFile_data() {
        QTest::addColumn<QString>("locator");
        QTest::newRow("call") << contest::kOwn.locator;
        QTest::newRow("call and locator") << "KO50HK";
    }
    void aNewOwnCallIsInEveryFile() {
        QFETCH(QString, locator);
        const setup::OwnStation renamed{QStringLiteral("UR5ZZ"), QStringLiteral("UR5ZZ"), locator};
        {
            contest::Core c(dir());
            saveTwoBands(c);
            c.writer->oweOwnStation(renamed.callName);
            if (locator != contest::kOwn.locator)
                c.writer->oweRescore();
        }
        contest::Core c(dir());
        c.session.setOwnStation(renamed);
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
        QVERIFY2(contest::textLogsDiffer(*c.db, dir(), renamed).isEmpty(),
                 qPrintable(contest::textLogsDiffer(*c.db, dir(), renamed)));
        QCOMPARE(contest::linesOf(setup::sumLogPath(dir())).value(1),
                 QStringLiteral(" UR5ZZ    ") + locator);
        for (const int band : {1, 2}) {
            const auto paths = setup::bandPaths(dir(), band, renamed.callName);
            QVERIFY(contest::linesOf(paths.summary).value(1).contains(QStringLiteral("UR5ZZ")));
            const reg1test::File f = reg1test::read(contest::linesOf(paths.edi));
            QCOMPARE(f.error, QString());
            QCOMPARE(f.header.value("PCall"), renamed.callText);
            QCOMPARE(f.header.value("PWWLo"), locator);
            QCOMPARE(
                f.records.size(),
                contest::logged(*c.db, quill::qs(quill::kBands[std::size_t(band)].value)).size());
        }
    }

    // A text log deleted while the program runs (or while it was closed) is
    // written whole from the log, with one notice: at the next payment (the
    // worked-before readers pay when they find sum.log missing), at a save,
    // and at start before the file set makes it anew. Only the QSOs of the
    // file: a band log of a band without any is left to the file set.
    void aMissingTextLogIsWrittenWholeFromTheLog_data() {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("when"); // "payment", "save", "start"
        const QStringList sum{QStringLiteral("Log/sum.log")};
        const QStringList all{QStringLiteral("Log/sum.log"), QStringLiteral("Log/144/144.log"),
                              QStringLiteral("Log/432/432.log")};
        for (const char *when : {"payment", "save", "start"}) {
            QTest::addRow("sum.log, %s", when) << sum << QString::fromLatin1(when);
            QTest::addRow("every text log, %s", when) << all << QString::fromLatin1(when);
        }
        QTest::newRow("the Log folder, payment")
            << QStringList{QStringLiteral("Log")} << QStringLiteral("payment");
    }
    void aMissingTextLogIsWrittenWholeFromTheLog() {
        QFETCH(QStringList, removed);
        QFETCH(QString, when);
        contest::Core c(dir());
        saveTwoBands(c);
        const QByteArray band50 = bytesOf(setup::bandPaths(dir(), 0, QString()).bandLog);
        for (const QString &r : removed)
            QVERIFY(QFileInfo(path(r)).isDir() ? QDir(path(r)).removeRecursively()
                                               : QFile::remove(path(r)));

        QStringList notices;
        if (when == QLatin1String("save")) {
            const auto o = c.save("UR9ZZZ", "9", "KO50AA");
            QVERIFY2(o.failures.isEmpty(), qPrintable(o.failures.join('\n')));
            notices = o.notices;
        } else if (when == QLatin1String("start")) {
            c.writer->oweMissingFiles(c.out, contest::kOwn);
            QString error;
            QVERIFY2(contest::makeFolder(dir(), &error), qPrintable(error));
            QVERIFY(c.writer->payOwed(c.session, c.out, &notices).isEmpty());
        } else {
            QVERIFY(c.writer->payOwed(c.session, c.out, &notices).isEmpty());
        }
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
        // Told once, each file by its name.
        // The whole folder: each band's EDI file and summary too.
        const QStringList files =
            removed.first() == QLatin1String("Log")
                ? QStringList{"sum.log", "144.log",      "UT5ZZ144.qra", "UT5ZZ.144",
                              "432.log", "UT5ZZ432.qra", "UT5ZZ.432"}
                : removed;
        QCOMPARE(notices.size(), files.size());
        for (qsizetype i = 0; i < files.size(); ++i)
            QVERIFY2(notices[i].contains(QFileInfo(files[i]).fileName()), qPrintable(notices[i]));
        QVERIFY(c.writer->payOwed(c.session, c.out, &notices).isEmpty());
        QCOMPARE(notices.size(), files.size());

        if (removed.first() == QLatin1String("Log")) {
            QVERIFY(!QFileInfo::exists(setup::bandPaths(dir(), 0, QString()).bandLog));
            return;
        }
        QCOMPARE(bytesOf(setup::bandPaths(dir(), 0, QString()).bandLog), band50);
        QVERIFY2(contest::textLogsDiffer(*c.db, dir()).isEmpty(),
                 qPrintable(contest::textLogsDiffer(*c.db, dir())));
    }

    // A file of the set left as a link whose target went away is written
    // through, at a save and at a start alike: the target holds every QSO
    // of the band, the link stays a link, and the file is told once as
    // written anew.
    void aDanglingLinkIsWrittenThrough_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("when"); // "save", "start"
        for (const char *file : {"EDI", "band log", "sum.log"})
            for (const char *when : {"save", "start"})
                QTest::addRow("%s, %s", file, when)
                    << QString::fromLatin1(file) << QString::fromLatin1(when);
    }
    void aDanglingLinkIsWrittenThrough() {
        QFETCH(QString, file);
        QFETCH(QString, when);
        contest::Core c(dir());
        saveTwoBands(c);
        const int band = c.session.band();
        const setup::BandPaths paths = setup::bandPaths(dir(), band, contest::kOwn.callName);
        const QString link = file == QLatin1String("EDI")        ? paths.edi
                             : file == QLatin1String("band log") ? paths.bandLog
                                                                 : setup::sumLogPath(dir());
        const QString target =
            tmp_->filePath(QStringLiteral("elsewhere/") + QFileInfo(link).fileName());
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(target, link));

        QStringList notices, failures;
        if (when == QLatin1String("save")) {
            const auto o = c.save("UR9ZZZ", "9", "KO50AA");
            failures = o.failures;
            notices = o.notices;
        } else {
            c.writer->oweMissingFiles(c.out, contest::kOwn);
            failures = c.writer->payOwed(c.session, c.out, &notices);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(QFileInfo(link).fileName()), qPrintable(notices[0]));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(target).isFile());
        QVERIFY2(contest::outOfStep(*c.db, dir(), band).isEmpty(),
                 qPrintable(contest::outOfStep(*c.db, dir(), band)));
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
    }

    // A missing text log that cannot be written (a full disk) is a failure
    // of each payment that tries it, never told as written; the payment that
    // writes it tells it, once.
    void aMissingTextLogIsToldOnceWritten() {
        contest::Core c(dir());
        saveTwoBands(c);
        const QString sum = setup::sumLogPath(dir());
        QVERIFY(QFile::remove(sum));
        fulldisk::fill(path("Log/"));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QStringList notices;
            const QStringList failures = c.writer->payOwed(c.session, c.out, &notices);
            QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
            QVERIFY2(failures.filter(QDir::toNativeSeparators(sum)).size() == 1,
                     qPrintable(failures.join('\n')));
            QVERIFY(!QFileInfo::exists(sum));
        }
        fulldisk::clear();
        QStringList notices;
        QVERIFY(c.writer->payOwed(c.session, c.out, &notices).isEmpty());
        QCOMPARE(notices, QStringList{QStringLiteral("Файл \"%1\" не знайдено: його записано "
                                                     "заново з журналу.")
                                          .arg(QDir::toNativeSeparators(sum))});
        QVERIFY2(contest::textLogsDiffer(*c.db, dir()).isEmpty(),
                 qPrintable(contest::textLogsDiffer(*c.db, dir())));
        notices.clear();
        QVERIFY(c.writer->payOwed(c.session, c.out, &notices).isEmpty());
        QVERIFY(notices.isEmpty());
    }

    // In an empty log a missing text log is the file set's to make: nothing
    // is owed and nothing told.
    void aMissingTextLogOfNoQsoIsLeftToTheFileSet() {
        contest::Core c(dir());
        QVERIFY(QFile::remove(setup::sumLogPath(dir())));
        QStringList notices;
        QVERIFY(c.writer->payOwed(c.session, c.out, &notices).isEmpty());
        QVERIFY(notices.isEmpty());
        QVERIFY(!QFileInfo::exists(setup::sumLogPath(dir())));
    }

    // A file that cannot be written stays owed, is reported, and is written
    // before the next save; the QSO is stored all the same.
    void aFailedOutputStaysOwed() {
        contest::Core c(dir());
        const QString edi = setup::bandPaths(dir(), 1, contest::kOwn.callName).edi;
        QFile::remove(edi);
        QVERIFY(QDir().mkpath(edi));
        const auto o = c.save("UR5ABC", "5", "KN39AB");
        QCOMPARE(o.kind, logcore::SaveOutcome::Kind::Stored);
        QCOMPARE(o.failures.size(), 1);
        QCOMPARE(logcore::owedOutputs(*c.db).size(), 1);
        QVERIFY(QDir(edi).removeRecursively());
        QVERIFY(c.save("UT7QQ", "6", "KO50CD").failures.isEmpty());
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
        QVERIFY2(contest::outOfStep(*c.db, dir(), 1).isEmpty(),
                 qPrintable(contest::outOfStep(*c.db, dir(), 1)));
    }

    // A journal line owed again (a kill after the file was written) is not
    // written twice.
    void aJournalLineIsWrittenOnce() {
        contest::Core c(dir());
        const auto o = c.save("UR5ABC", "5", "KN39AB");
        c.db->transaction([&] { logcore::owe(*c.db, logcore::Output::Journal, 1, o.rowId); });
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QVERIFY2(contest::outOfStep(*c.db, dir(), 1).isEmpty(),
                 qPrintable(contest::outOfStep(*c.db, dir(), 1)));
    }

    void anEdiFileThatIsNoReg1testFileIsSetAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("setAside");
        QByteArray random;
        for (int i = 0; i < 512; ++i)
            random.append(char((i * 37 + 11) % 256));
        QTest::newRow("random bytes") << random << true;
        QTest::newRow("text without the tag") << QByteArray("PCall=UT5ZZ\r\n[Remarks]\r\n") << true;
        QTest::newRow("tag on line 1, control bytes")
            << QByteArray("[REG1TEST;1]\r\nPCall=UT5ZZ\x01\r\n") << true;
        QTest::newRow("blank line before the tag")
            << QByteArray("\r\n[REG1TEST;1]\r\nPCall=UT5ZZ\r\nPSect=SINGLE\r\n[Remarks]\r\n")
            << false;
    }
    void anEdiFileThatIsNoReg1testFileIsSetAside() {
        QFETCH(QByteArray, content);
        QFETCH(bool, setAside);
        const QString edi = setup::bandPaths(dir(), 1, contest::kOwn.callName).edi;
        {
            QFile f(edi);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        contest::Core c(dir());
        const auto o = c.save("UR5ABC", "5", "KN39AB");
        QVERIFY(o.failures.isEmpty());
        const QStringList aside =
            QDir(QFileInfo(edi).path()).entryList({QStringLiteral("UT5ZZ.144.*.bad")});
        const reg1test::File f = ediOf(dir(), 1);
        QCOMPARE(f.error, QString());
        QCOMPARE(f.records.size(), 1);
        if (setAside) {
            QCOMPARE(aside.size(), 1);
            QCOMPARE(bytesOf(QFileInfo(edi).path() + QLatin1Char('/') + aside[0]), content);
            QCOMPARE(o.notices.size(), 1);
            QVERIFY(o.notices[0].contains(aside[0]));
            QCOMPARE(f.header.value("PCall"), QStringLiteral("UT5ZZ"));
            QCOMPARE(f.header.value("PWWLo"), QStringLiteral("KN29AA"));
            QCOMPARE(f.header.value("PBand"), QStringLiteral("144 MHz"));
        } else {
            QVERIFY(aside.isEmpty());
            QVERIFY(o.notices.isEmpty());
            QCOMPARE(f.header.value("PSect"), QStringLiteral("SINGLE"));
        }
        // Told once: the fresh file is taken as it is from now on.
        QVERIFY(c.save("UT7QQ", "6", "KO50CD").notices.isEmpty());
    }

    // The snapshot is the undo of a deletion, also when an earlier write of
    // it failed on a full disk (a save's, a grid edit's) and left it owed:
    // before the deletion (the window asks its question) it is written from
    // the log as it stands, and the deletion owes none. Every payment after
    // (the deletion's, the EDI switch's, a new own call's, the close's, the
    // next start's) brings the text logs, EDI and square files along and
    // leaves base.log byte for byte, so the reload brings the deleted QSO
    // back and no other QSO goes. The next save writes the log as it then
    // stands.
    void aDeletionHoldsTheSnapshot_data() {
        QTest::addColumn<QString>("failed"); // what found the disk full first
        QTest::addColumn<QString>("then");   // what ends the undo, or uses it
        for (const char *failed : {"nothing", "a save", "a grid edit"})
            for (const char *then : {"reload", "save", "restart and reload"})
                QTest::addRow("%s failed, then %s", failed, then) << failed << then;
    }
    void aDeletionHoldsTheSnapshot() {
        QFETCH(QString, failed);
        QFETCH(QString, then);
        const QString snapshot = logging::snapshotPath(dir());
        auto c = std::make_unique<contest::Core>(dir());
        c->writer->oweTableChanges(c->session);
        saveTwoBands(*c);
        fulldisk::fill(path("Log/"));
        if (failed == QLatin1String("a save")) {
            const logcore::SaveOutcome o = c->save("UR9AAA", "9", "KN39DD");
            QCOMPARE(o.kind, logcore::SaveOutcome::Kind::Stored);
            QVERIFY(!o.failures.isEmpty());
        } else if (failed == QLatin1String("a grid edit")) {
            c->contest->setFiltered(false);
            QVERIFY(c->contest->locate(QStringLiteral("CALL"), QStringLiteral("UT7QQ")));
            c->contest->edit();
            c->contest->setFieldText(QStringLiteral("QRA"), QStringLiteral("KN88AC"));
            c->contest->post();
            QVERIFY(!c->writer->regenerateBand(1, c->session, c->out).isEmpty());
        }
        fulldisk::clear();
        QCOMPARE(logcore::isOwed(*c->db, logcore::Output::Snapshot),
                 failed != QLatin1String("nothing"));
        const QStringList before = stored(*c->db);

        QString error;
        QVERIFY2(c->writer->snapshotBeforeDeletion(c->out, &error), qPrintable(error));
        QVERIFY(!logcore::isOwed(*c->db, logcore::Output::Snapshot));
        QCOMPARE(snapshotIds(dir()), loggedIds(*c->db));
        const QByteArray kept = bytesOf(snapshot);

        // The first QSO deleted, and the payments that may follow it.
        const qint64 deleted = loggedIds(*c->db).first();
        const QList<int> bands = c->writer->deleteQsos({deleted}, true);
        QCOMPARE(bands, QList<int>{1});
        QVERIFY(!logcore::isOwed(*c->db, logcore::Output::Snapshot));
        QVERIFY(c->writer->regenerateBands(bands, c->session, c->out, nullptr, false).isEmpty());
        c->writer->oweEdiFiles();
        QVERIFY(c->writer->payOwed(c->session, c->out).isEmpty());
        c->writer->oweOwnStation(contest::kOwn.callName);
        QVERIFY(c->writer->payOwed(c->session, c->out).isEmpty());
        QCOMPARE(bytesOf(snapshot), kept);
        QVERIFY(!loggedIds(*c->db).contains(deleted));
        QVERIFY2(contest::textLogsDiffer(*c->db, dir()).isEmpty(),
                 qPrintable(contest::textLogsDiffer(*c->db, dir())));
        QVERIFY2(contest::outOfStep(*c->db, dir(), 1).isEmpty(),
                 qPrintable(contest::outOfStep(*c->db, dir(), 1)));

        if (then == QLatin1String("save")) {
            QCOMPARE(c->save("DL1ZZZ", "10", "JO31AA").failures, QStringList());
            QCOMPARE(snapshotIds(dir()), loggedIds(*c->db));
            QVERIFY(!logcore::isOwed(*c->db, logcore::Output::Snapshot));
            return;
        }
        if (then == QLatin1String("restart and reload")) {
            // The close's payment and the next start's leave it as it is.
            QVERIFY(c->writer->payOwed(c->session, c->out).isEmpty());
            c.reset();
            c = std::make_unique<contest::Core>(dir());
            QVERIFY(c->writer->payOwed(c->session, c->out).isEmpty());
            QCOMPARE(bytesOf(snapshot), kept);
        }
        QVERIFY2(reloadFromSnapshot(*c, &error), qPrintable(error));
        QCOMPARE(stored(*c->db), before);
        QCOMPARE(snapshotIds(dir()), loggedIds(*c->db));
        QVERIFY(!logcore::isOwed(*c->db, logcore::Output::Snapshot));
        QVERIFY2(contest::textLogsDiffer(*c->db, dir()).isEmpty(),
                 qPrintable(contest::textLogsDiffer(*c->db, dir())));
        QVERIFY2(contest::outOfStep(*c->db, dir(), 1).isEmpty(),
                 qPrintable(contest::outOfStep(*c->db, dir(), 1)));
    }

    // A snapshot that cannot be written before the deletion keeps nothing
    // for the reload: it stays owed, and the first payment with room writes
    // the log as it then stands, without the deleted QSO.
    void aDeletionWhoseSnapshotFailsHoldsNone() {
        contest::Core c(dir());
        saveTwoBands(c);
        fulldisk::fill(path("Log/"));
        QVERIFY(!c.save("UR9AAA", "9", "KN39DD").failures.isEmpty());
        QString error;
        QVERIFY(!c.writer->snapshotBeforeDeletion(c.out, &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(logging::snapshotPath(dir()))),
                 qPrintable(error));
        const qint64 deleted = loggedIds(*c.db).first();
        c.writer->deleteQsos({deleted}, true);
        QVERIFY(logcore::isOwed(*c.db, logcore::Output::Snapshot));
        fulldisk::clear();
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QCOMPARE(snapshotIds(dir()), loggedIds(*c.db));
        QVERIFY(!snapshotIds(dir()).contains(deleted));
    }

    // A new contest leaves the snapshot as it was and owes none: one that a
    // full disk left owed is dropped with the rest, and a new own locator
    // committed for the new contest (a rescoring of the empty log) writes
    // none either. The reload then brings the old contest back, scored from
    // the own locator committed, with every file what saving its log into a
    // new contest's file set writes: the text logs, the EDI files and the
    // worked-square files byte for byte.
    void aNewContestKeepsTheSnapshot_data() {
        QTest::addColumn<bool>("owedBefore");
        QTest::addColumn<bool>("newLocator");
        QTest::newRow("snapshot written") << false << false;
        QTest::newRow("snapshot owed by a full disk") << true << false;
        QTest::newRow("a new own locator after it") << false << true;
    }
    void aNewContestKeepsTheSnapshot() {
        QFETCH(bool, owedBefore);
        QFETCH(bool, newLocator);
        const QString snapshot = logging::snapshotPath(dir());
        contest::Core c(dir());
        saveTwoBands(c);
        const QStringList old = stored(*c.db);
        if (owedBefore) {
            fulldisk::fill(path("Log/"));
            QVERIFY(!c.save("UR9AAA", "9", "KN39DD").failures.isEmpty());
            fulldisk::clear();
            QVERIFY(logcore::isOwed(*c.db, logcore::Output::Snapshot));
        }
        const QByteArray kept = bytesOf(snapshot);

        const setup::NewContestResult r =
            logcore::startNewContest(*c.db, dir(), contest::kOwn, kNewContestDay);
        QVERIFY2(r.started && r.warnings.isEmpty(), qPrintable(r.error + r.warnings.join(' ')));
        c.writer->invalidate();
        QVERIFY(contest::logged(*c.db).isEmpty());
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
        const setup::OwnStation own = newLocator ? kMoved : contest::kOwn;
        if (newLocator) {
            QVERIFY(c.writer->oweRescore());
            c.session.setOwnStation(kMoved);
            QVERIFY(c.writer->rescoreLog(c.session, c.out).failures.isEmpty());
        }
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QCOMPARE(bytesOf(snapshot), kept);

        QString error;
        QVERIFY2(reloadFromSnapshot(c, &error), qPrintable(error));
        QVERIFY(logcore::owedOutputs(*c.db).isEmpty());
        if (!newLocator)
            QCOMPARE(stored(*c.db), old);
        QCOMPARE(stored(*c.db).size(), old.size());

        QTemporaryDir tmp;
        const QString ref = tmp.path() + QStringLiteral("/reference");
        QVERIFY2(newContestInto(ref, contest::logged(*c.db), own, &error), qPrintable(error));
        contest::Core saved(ref);
        QCOMPARE(stored(*c.db), stored(*saved.db));
        const QStringList ours = contest::textLogPaths(dir()), theirs = contest::textLogPaths(ref);
        for (qsizetype i = 0; i < ours.size(); ++i) {
            const QString d = golden::compareFiles(ours[i], theirs[i]);
            QVERIFY2(d.isEmpty(), qPrintable(ours[i] + QStringLiteral(": ") + d));
        }
        QVERIFY2(ediFilesDiffer(dir(), ref, own).isEmpty(),
                 qPrintable(ediFilesDiffer(dir(), ref, own)));
        // The bands the old contest worked (the others have no QSO to save).
        QVERIFY2(squareFilesDiffer(dir(), ref, own.callName, {1, 2}).isEmpty(),
                 qPrintable(squareFilesDiffer(dir(), ref, own.callName, {1, 2})));
    }

    // A new own locator whose commit fails withdraws only the rescoring it
    // owed itself: one a locator committed earlier still owes (its rescoring
    // failed, or a kill came first) stays owed through two failed commits
    // in a row, and the next payment scores the log from the locator
    // committed. With nothing owed before, nothing stays owed.
    void aFailedLocatorCommitWithdrawsOnlyItsOwnRescoring_data() {
        QTest::addColumn<bool>("owedBefore");
        QTest::newRow("nothing owed before") << false;
        QTest::newRow("a committed locator's rescoring owed") << true;
    }
    void aFailedLocatorCommitWithdrawsOnlyItsOwnRescoring() {
        QFETCH(bool, owedBefore);
        contest::Core c(dir());
        saveTwoBands(c);
        if (owedBefore) {
            QVERIFY(c.writer->oweRescore());
            c.session.setOwnStation(kMoved); // committed; not rescored yet
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Owed before the commit, withdrawn when the commit fails.
            QCOMPARE(c.writer->oweRescore(), !owedBefore);
            c.writer->unoweRescore();
            QCOMPARE(logcore::isOwed(*c.db, logcore::Output::Rescore), owedBefore);
        }
        QVERIFY(c.writer->payOwed(c.session, c.out).isEmpty());
        QVERIFY(!logcore::isOwed(*c.db, logcore::Output::Rescore));
        const QString committed = c.session.own().locator;
        for (const contest::Logged &l : contest::logged(*c.db))
            QCOMPARE(l.q.qrb, QString::number(*quill::locator::qrbKmRounded(committed, l.q.qra)));
        QCOMPARE(committed, owedBefore ? kMoved.locator : contest::kOwn.locator);
    }
};

QTEST_GUILESS_MAIN(TestWriter)
#include "test_writer.moc"
