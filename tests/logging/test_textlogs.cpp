/*
 * Checks the text logs. Each QSO becomes one line in fixed columns, and a value longer than its
 * column pushes the later columns right. The band log and the summed log are rebuilt by inserting
 * one saved QSO at a time and are compared with golden files. Logs whose footer or summary block
 * is missing, in another letter case or followed by extra lines show where the insert functions
 * put the new line and what they replace.
 */
#include "logging/fixture.h"
#include "logging/golden.h"
#include "logging/textlogs.h"

#include <QtTest>

namespace {

// The folder holding the golden files under the test data root.
const QString kData = QStringLiteral(QUILL_TEST_DATA "/logging/");

// A valid 144 FM QSO on square KN39XY at 140 km; each test changes only the fields it checks.
quill::QsoRecord plain() {
    return {"01.01.25", "00:15", "144",    "FM",  "UX0LL", "59", "004",
            "59",       "123",   "KN39XY", "140", "140",   ""};
}

// An empty 144 band log: title block, column header, three empty lines, then the footer.
QStringList bandLogTemplate144() {
    QStringList lines{"", " 144MHz    UT5ZZ    KN29AA", "", logging::logColumnHeader(), "", "", ""};
    return lines + logging::logFooter();
}

} // namespace

class TestTextLogs : public QObject {
    Q_OBJECT
private slots:
    void lineColumns_data();
    void lineColumns();
    void longValuesPushColumnsRight();
    void bandLogAfterFourSavesMatchesGolden();
    void sumLogAfterFiveSavesMatchesGolden();
    void sumLogFooterRepair_data();
    void sumLogFooterRepair();
    void bandLogUnexpectedShapes_data();
    void bandLogUnexpectedShapes();
};

void TestTextLogs::lineColumns_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("nrS");
    QTest::addColumn<QString>("nrR");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("tail");    // columns 21-23
    QTest::addColumn<QString>("serialS"); // columns 50-53
    QTest::addColumn<QString>("serialR"); // columns 61-64
    QTest::addColumn<QString>("note");    // from column 90
    // Serials are zero-padded to three digits and right-aligned in four columns; empty notes leave
    // three spaces.
    QTest::newRow("plain") << "144"
                           << "001"
                           << "012"
                           << ""
                           << "144"
                           << " 001"
                           << " 012"
                           << "   ";
    // The note DUPE is written as DUP.
    QTest::newRow("dupe") << "144"
                          << "1"
                          << "7"
                          << "DUPE"
                          << "144"
                          << " 001"
                          << " 007"
                          << "DUP";
    // Only the last three characters of the band fit its column, so 1296 shows as 296; a square
    // note is written in full.
    QTest::newRow("new square") << "1296"
                                << "999"
                                << "5"
                                << "KN39"
                                << "296"
                                << " 999"
                                << " 005"
                                << "KN39";
    // A four-digit serial fills its column, and 0 becomes 000.
    QTest::newRow("50 MHz") << "50"
                            << "1000"
                            << "0"
                            << ""
                            << " 50"
                            << "1000"
                            << " 000"
                            << "   ";
    // 10000 shows as 000, and -5 keeps its sign ahead of the padding as -005.
    QTest::newRow("10 GHz") << "10000"
                            << "-5"
                            << "12"
                            << ""
                            << "000"
                            << "-005"
                            << " 012"
                            << "   ";
    // A serial that is not a number is written as it stands; an empty one leaves the column blank.
    QTest::newRow("serial not a number") << "144"
                                         << "12a"
                                         << ""
                                         << ""
                                         << "144"
                                         << " 12a"
                                         << "    "
                                         << "   ";
}

void TestTextLogs::lineColumns() {
    QFETCH(QString, band);
    QFETCH(QString, nrS);
    QFETCH(QString, nrR);
    QFETCH(QString, notes);
    auto q = plain();
    q.band = band;
    q.nrS = nrS;
    q.nrR = nrR;
    q.notes = notes;
    const QString line = logging::logLine(q);
    QFETCH(QString, note);
    // The line is 89 characters up to the note, plus the note itself.
    QCOMPARE(line.size(), 89 + note.size());
    // Columns counted from 1, as the worked-before readers take them.
    QCOMPARE(line.mid(11, 5), QStringLiteral("00:15"));
    QTEST(line.mid(20, 3), "tail");
    QCOMPARE(line.mid(31, 11), QStringLiteral("UX0LL      "));
    QTEST(line.mid(49, 4), "serialS");
    QTEST(line.mid(60, 4), "serialR");
    QCOMPARE(line.mid(66, 4), QStringLiteral("KN39"));
    QTEST(line.mid(89), "note");
}

void TestTextLogs::longValuesPushColumnsRight() {
    auto q = plain();
    q.call = "UT5ZZZZZ/QRP"; // twelve characters, one more than its column
    const QString line = logging::logLine(q);
    // The call takes 12 columns, so everything after it moves one place right and the square
    // starts at index 67 instead of 66.
    QCOMPARE(line.mid(31, 12), q.call);
    QCOMPARE(line.mid(67, 4), QStringLiteral("KN39"));
}

void TestTextLogs::bandLogAfterFourSavesMatchesGolden() {
    const auto records = fixture::newYearContest();
    QStringList lines = bandLogTemplate144();
    for (int i = 0; i < records.size(); ++i) {
        // The summary line is built from the score of every record saved so far.
        const auto score = logging::scoreBand(fixture::first(records, i + 1));
        lines = logging::bandLogWithQso(lines, logging::logLine(records[i]),
                                        logging::bandSummaryLine(score));
        // Header, one empty line, the QSO lines, empty line, summary, footer.
        QCOMPARE(lines.size(), 10 + i + 1);
    }
    QUILL_COMPARE_GOLDEN_LINES(lines, kData + "144-after-four.log");
}

void TestTextLogs::sumLogAfterFiveSavesMatchesGolden() {
    auto records = fixture::newYearContest();
    // A 432 QSO is inserted, so the summed log holds five lines from two bands.
    records.insert(2, fixture::qso432());
    QStringList lines = QStringList{"", " UT5ZZ    KN29AA", " ", logging::logColumnHeader(), " "} +
                        logging::logFooter();
    for (const auto &q : records)
        lines = logging::sumLogWithQso(lines, logging::logLine(q));
    QUILL_COMPARE_GOLDEN_LINES(lines, kData + "sum-after-five.log");
}

void TestTextLogs::sumLogFooterRepair_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    const QStringList footer = logging::logFooter();
    // A footer without its star is treated as damaged: the rule and banner are dropped, and Q goes
    // in before a full new footer.
    QTest::newRow("star missing") << QStringList{"head", "A", " --------------------",
                                                 " Quillborovance V1.13"}
                                  << (QStringList{"head", "A", "Q"} + footer);
    // The banner is matched without regard to letter case.
    QTest::newRow("banner in other case")
        << QStringList{"head", "A", " *", " --------------------", " QUILLBOROVANCE v1.13"}
        << (QStringList{"head", "A", "Q"} + footer);
    // With no footer at all, Q is appended and a full footer follows it.
    QTest::newRow("no footer at all") << QStringList{"head"} << (QStringList{"head", "Q"} + footer);
}

void TestTextLogs::sumLogFooterRepair() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QCOMPARE(logging::sumLogWithQso(before, "Q"), after);
}

void TestTextLogs::bandLogUnexpectedShapes_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    const QStringList footer = logging::logFooter();
    const QStringList head{"", " 144MHz    UT5ZZ    KN29AA", "", "title", ""};
    // With no banner to find, the new QSO, an empty line, the summary and the footer are appended,
    // and nothing is removed.
    QTest::newRow("no banner: block appended, nothing removed")
        << (head + QStringList{"q1"}) << (head + QStringList{"q1", "Q", "", "S"} + footer);
    // The old empty line, summary and footer are replaced as one block by Q, an empty line, S and
    // a fresh footer.
    QTest::newRow("banner in other case is the banner")
        << (head + QStringList{"q1", "", " Valid QSOs - 1", " *", " --------------------",
                               " quillborovance v1.13"})
        << (head + QStringList{"q1", "Q", "", "S"} + footer);
    // Empty lines after the footer are removed together with the old block.
    QTest::newRow("trailing empty lines go with the old block")
        << (head + QStringList{"q1", "", " Valid QSOs - 1"} + footer + QStringList{"", ""})
        << (head + QStringList{"q1", "Q", "", "S"} + footer);
    // A QSO line where the empty line belongs: it must survive.
    QTest::newRow("QSO line right above the summary")
        << (head + QStringList{"q1", "q2", " Valid QSOs - 1"} + footer)
        << (head + QStringList{"q1", "q2", " Valid QSOs - 1", "Q"} + footer);
    // A line after the banner stops the replacement: Q goes in just above the footer, and the old
    // summary and the extra line stay.
    QTest::newRow("a line after the banner")
        << (head + QStringList{"q1", "", " Valid QSOs - 1"} + footer + QStringList{"note"})
        << (head + QStringList{"q1", "", " Valid QSOs - 1", "Q"} + footer + QStringList{"note"});
    // A banner standing alone only marks where Q goes in.
    QTest::newRow("banner without rule and star")
        << (head + QStringList{"q1", " Quillborovance V1.13"})
        << (head + QStringList{"q1", "Q", " Quillborovance V1.13"});
}

void TestTextLogs::bandLogUnexpectedShapes() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    // Q stands for the new QSO line and S for the new summary line.
    QCOMPARE(logging::bandLogWithQso(before, "Q", "S"), after);
}

QTEST_GUILESS_MAIN(TestTextLogs)
#include "test_textlogs.moc"
