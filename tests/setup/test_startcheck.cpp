// Start-up's look at the log files beside a missing or empty database: the
// QSOs each kind of file holds, counted as the writers lay them out, and the
// question worded from the database's state and what was found.

#include "common/qso.h"
#include "logging/edi.h"
#include "logging/scoring.h"
#include "logging/textlogs.h"
#include "setup/logfileset.h"
#include "setup/startcheck.h"

#include <QtTest>

using setup::DatabaseState;
using setup::FileQsos;
using setup::FolderQsos;
using Offer = setup::StartQuestion::Offer;

namespace {

// Own station: typed call, file-name form, locator.
const setup::OwnStation kOwn{"UT5ZZ", "UT5ZZ", "KN29AA"};

// Record i has time "10:0i", call "UR(i+1)ABC", serial i+1, QRB and PTS 120, and only the first
// record notes the square "KN39".
quill::QsoRecords qsos(int n) {
    quill::QsoRecords r;
    for (int i = 0; i < n; ++i)
        r.push_back({"13.12.26", "10:0" + QString::number(i), "144", "CW",
                     "UR" + QString::number(i + 1) + "ABC", "599", QString::number(i + 1), "599",
                     "001", "KN39AB", "120", "120", i == 0 ? "KN39" : ""});
    return r;
}

} // namespace

class TestStartCheck : public QObject {
    Q_OBJECT

private slots:
    // Each file as its writer leaves it after n QSOs: the skeletons hold none.
    void qsosOfEachFile_data() {
        QTest::addColumn<int>("n");
        // Rows with 0, 1 and 3 QSOs.
        for (int n : {0, 1, 3})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void qsosOfEachFile() {
        QFETCH(int, n);
        const quill::QsoRecords records = qsos(n);
        QStringList sum = setup::sumLogTemplate(kOwn);
        // Band index 1, which is 144 MHz.
        QStringList band = setup::bandLogTemplate(1, kOwn);
        for (const auto &q : records) {
            const QString line = logging::logLine(q);
            sum = logging::sumLogWithQso(sum, line);
            // Each QSO line goes through the same writers the log uses, so the counts below see
            // the real layout with headers and summary lines.
            band = logging::bandLogWithQso(band, line, logging::bandSummaryLine({}));
        }
        // The counter has to skip template and summary lines and count only the QSO lines.
        QCOMPARE(setup::textLogQsoLines(sum), n);
        QCOMPARE(setup::textLogQsoLines(band), n);
        // An EDI file built from the 144 MHz header template (points "0", a fixed date), the
        // records and the own locator.
        const QStringList edi = logging::ediFileLines(
            setup::ediHeaderTemplate(1, kOwn, "0", QDate(2026, 12, 13)), records, kOwn.locator);
        QCOMPARE(setup::ediQsoRecords(edi), n);
    }

    // The decision table. A missing or 0-byte database is no log: "Ні" ends
    // the program. A valid empty database is one: "Ні" goes on with it.
    void question_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("textLines");
        QTest::addColumn<int>("ediRecords");
        QTest::addColumn<int>("snapshotRows"); // -1: there but unreadable
        QTest::addColumn<int>("offer");
        QTest::addColumn<bool>("noEnds");
        QTest::addColumn<QString>("says");

        // The enums are stored as ints so that plain int columns can hold them.
        const int missing = int(DatabaseState::Missing), zero = int(DatabaseState::ZeroBytes),
                  empty = int(DatabaseState::NoQsos);
        const int none = int(Offer::None), reload = int(Offer::Reload),
                  emptyLog = int(Offer::EmptyLog), notice = int(Offer::Notice);
        // "says" holds '|'-separated fragments that must each appear in the question text. An
        // empty "says" means there must be no text at all.
        QTest::newRow("missing, no QSO in the files")
            << missing << 0 << 0 << 0 << none << true << "";
        QTest::newRow("0 bytes, no QSO in the files") << zero << 0 << 0 << 0 << none << true << "";
        QTest::newRow("empty, no QSO in the files") << empty << 0 << 0 << 0 << none << true << "";
        // A readable snapshot (base.log) leads to a reload offer. With a missing or 0-byte
        // database, "no" still ends the program.
        QTest::newRow("missing, snapshot")
            << missing << 5 << 3 << 5 << reload << true
            << "Бази журналу \"/c/contest.db\" немає.|Log/base.log: 5 QSO|"
               "Завантажити копію журналу Log/base.log (5 QSO) у нову базу?|«Ні» — завершити";
        QTest::newRow("0 bytes, snapshot") << zero << 5 << 3 << 5 << reload << true
                                           << "файл має 0 байт|у нову базу?|«Ні» — завершити";
        // With a valid empty database, "no" carries on with it, so noEnds is false.
        QTest::newRow("empty, snapshot")
            << empty << 5 << 3 << 5 << reload << false
            << "немає жодного QSO|Log/base.log (5 QSO) у журнал?|«Ні» — працювати з порожнім";
        // Text log lines alone give nothing to reload, so only an empty log is offered.
        QTest::newRow("missing, text logs only")
            << missing << 5 << 0 << 0 << emptyLog << true
            << "Log/sum.log: 5 QSO|нема з чого|«Так» — почати з порожнім журналом|«Ні» — "
               "завершити";
        QTest::newRow("missing, unreadable snapshot only")
            << missing << 0 << 0 << -1 << emptyLog << true << "Log/base.log: не вдалося прочитати";
        // EDI records without a snapshot lead only to a notice.
        QTest::newRow("empty, EDI records without a snapshot")
            << empty << 5 << 3 << 0 << notice << false << "Log/144/UT5ZZ.144: 3 QSO|перепише";
        QTest::newRow("empty, unreadable snapshot")
            << empty << 0 << 0 << -1 << notice << false << "не вдалося прочитати";
        // What deleting every QSO leaves: the text logs keep their lines.
        QTest::newRow("empty, text logs only") << empty << 5 << 0 << 0 << none << true << "";
    }
    void question() {
        QFETCH(int, state);
        QFETCH(int, textLines);
        QFETCH(int, ediRecords);
        QFETCH(int, snapshotRows);
        QFETCH(int, offer);
        QFETCH(bool, noEnds);
        QFETCH(QString, says);
        // Text lines are filed under sum.log. EDI records also set the ediRecords flag. A snapshot
        // count of -1 becomes 0 rows marked unreadable.
        FolderQsos found;
        if (textLines > 0)
            found.files << FileQsos{"Log/sum.log", textLines, false};
        if (ediRecords > 0) {
            found.files << FileQsos{"Log/144/UT5ZZ.144", ediRecords, false};
            found.ediRecords = true;
        }
        if (snapshotRows != 0) {
            found.files << FileQsos{"Log/base.log", std::max(snapshotRows, 0), snapshotRows < 0};
            found.snapshotRows = std::max(snapshotRows, 0);
            found.snapshotUnreadable = snapshotRows < 0;
        }
        const setup::StartQuestion q =
            setup::startQuestion(DatabaseState(state), "/c/contest.db", found);
        QCOMPARE(int(q.offer), offer);
        QCOMPARE(q.noEnds, noEnds);
        if (says.isEmpty())
            QVERIFY(q.text.isEmpty());
        // SkipEmptyParts keeps an empty "says" from adding a check.
        for (const QString &part : says.split('|', Qt::SkipEmptyParts))
            QVERIFY2(q.text.contains(part), qPrintable(q.text));
    }
};

QTEST_MAIN(TestStartCheck)
#include "test_startcheck.moc"
