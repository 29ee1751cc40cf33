/*
 * Checks the locator-square rows and the files built from them. A row has fixed columns for
 * square, count, call, date, time, locator and distance. Rows merge into one list in
 * case-insensitive sort order, with equal lines kept once, and reduction keeps only the highest
 * count of each square. The history and list files are rebuilt after each post and compared with
 * golden files, together with the summary lines. The per-band file paths are also checked.
 */
#include "common/bands.h"
#include "logging/fixture.h"
#include "logging/golden.h"
#include "logging/squares.h"

#include <QtTest>

namespace {

// The folder holding the golden files under the test data root.
const QString kData = QStringLiteral(QUILL_TEST_DATA "/logging/");

// Date, time, locator and distance are fixed, so rows differ only by square, count and call.
QString row(const char *square, int count, const char *call = "UR5ABC") {
    return logging::locatorSquareRow(square, count, call, "01.01.25", "00:10", "KN39AB", "102");
}

} // namespace

class TestSquares : public QObject {
    Q_OBJECT
private slots:
    void rowColumns();
    void filesAfterFourPostsMatchGolden();
    void rowOrder();
    void rowsAddedToASortedHistory();
    void rowOfOnePost();
    void reduction_data();
    void reduction();
    void firstPostOnAnEmptyBand();
    void paths();
};

void TestSquares::rowColumns() {
    const QString r =
        logging::locatorSquareRow("KN39", 12, "UT7QQ/P", "01.01.25", "00:03", "KN39CD", "41");
    QCOMPARE(r.size(), logging::kSquareRowLength);
    QCOMPARE(r.mid(1, 4), QStringLiteral("KN39")); // what every grid reads
    // The count is right-aligned in four columns.
    QCOMPARE(r.mid(7, 4), QStringLiteral("  12"));
    // The call is left-aligned and padded to 13 columns.
    QCOMPARE(r.mid(13, 13), QStringLiteral("UT7QQ/P      "));
    QCOMPARE(r.mid(28, 8), QStringLiteral("01.01.25"));
    QCOMPARE(r.mid(38, 5), QStringLiteral("00:03"));
    QCOMPARE(r.mid(45, 6), QStringLiteral("KN39CD"));
    // The distance is right-aligned in five columns.
    QCOMPARE(r.mid(53, 5), QStringLiteral("   41"));
}

void TestSquares::filesAfterFourPostsMatchGolden() {
    const auto records = fixture::newYearContest();
    // The list still holds an earlier contest's rows; the history was
    // deleted by the new-contest command.
    const QStringList before = golden::readLines(kData + "loc144-before.qth");
    // The history starts empty, while the list starts from the earlier contest's lines.
    QStringList history, list = before;
    for (int i = 0; i < records.size(); ++i) {
        // Each step passes the first i + 1 records, as after each post, and feeds back the
        // previous output.
        history = logging::workedSquaresHistory(history, fixture::first(records, i + 1));
        list = logging::workedSquaresList(list, fixture::first(records, i + 1));
    }
    QUILL_COMPARE_GOLDEN_LINES(history, kData + "loc144-after-four.dat");
    QUILL_COMPARE_GOLDEN_LINES(list, kData + "loc144-after-four.qth");
    const int band144 = quill::bandIndexByValue("144");
    QUILL_COMPARE_GOLDEN_LINES(logging::locatorSummaryLines(band144, "UT5ZZ", "KN29AA", list),
                               kData + "UT5ZZ144-after-four.qra");
    // Rebuilding from the same records again changes nothing.
    QCOMPARE(logging::workedSquaresHistory(history, records), history);
    QCOMPARE(logging::workedSquaresList(list, records), list);
}

void TestSquares::rowOrder() {
    // Field letters, then square digits, then rising count; letter case ignored
    // and an equal line held once.
    const QStringList merged = logging::mergeSquareRows(
        {row("KO50", 1), row("KN39", 12), row("JO90", 3)},
        {row("KN39", 3), row("kn39", 12).toLower(), row("KN40", 1), row("KN39", 3)});
    const QStringList expected{row("JO90", 3), row("KN39", 3), row("KN39", 12), row("KN40", 1),
                               row("KO50", 1)};
    QCOMPARE(merged.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(merged[i].toUpper(), expected[i].toUpper());
}

void TestSquares::rowsAddedToASortedHistory() {
    // A history already in row order takes new rows in their places; the
    // result is the one a full sort gives.
    const QStringList history{row("JO90", 3), row("KN39", 3), row("KN39", 12), row("KO50", 1)};
    const QList<QStringList> additions{{row("IO91", 1)},
                                       {row("KN39", 4)},
                                       {row("LN10", 1)},
                                       {row("kn39", 12).toLower()},
                                       {row("KN40", 1), row("JO90", 3), row("KN40", 1)},
                                       {}};
    for (const QStringList &rows : additions) {
        const QStringList merged = logging::mergeSquareRows(history, rows);
        QStringList expected = history + rows;
        // The reference result is a stable case-insensitive sort followed by dropping equal
        // neighbours. That keeps the history's spelling of a duplicate, and the exact comparison
        // below requires the same of mergeSquareRows.
        std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        expected.erase(std::unique(expected.begin(), expected.end(),
                                   [](const QString &a, const QString &b) {
                                       return a.compare(b, Qt::CaseInsensitive) == 0;
                                   }),
                       expected.end());
        QCOMPARE(merged, expected);
    }
}

void TestSquares::rowOfOnePost() {
    // Each post's row is the one the rows of the whole band give for it.
    const quill::QsoRecords records = fixture::newYearContest();
    // Every fixture record has a full square, so each one gives a row.
    const QStringList all = logging::squareRows(records);
    QCOMPARE(all.size(), records.size());
    for (int i = 0; i < records.size(); ++i)
        QCOMPARE(logging::squareRowOf(records, i), all[i]);
    quill::QsoRecords noSquare = records;
    // "KO5" is too short to hold a square, so that record gives an empty row.
    noSquare[1].qra = QStringLiteral("KO5");
    QCOMPARE(logging::squareRowOf(noSquare, 1), QString());
    // An index past either end also gives an empty row.
    QCOMPARE(logging::squareRowOf(records, records.size()), QString());
    QCOMPARE(logging::squareRowOf(records, -1), QString());
}

void TestSquares::reduction_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("highest count of each square stays")
        << QStringList{row("KN39", 1), row("KN39", 2), row("KN39", 3), row("KO50", 1)}
        << QStringList{row("KN39", 3), row("KO50", 1)};
    // " KN39  x" is shorter than a full row, so it is dropped along with the empty line.
    QTest::newRow("short and empty lines go")
        << QStringList{"", row("KN39", 1), " KN39  x", row("KO50", 1)}
        << QStringList{row("KN39", 1), row("KO50", 1)};
    // Records deleted: the new, lower row sorts first and is the one removed.
    QTest::newRow("fallen count keeps the older row")
        << logging::mergeSquareRows({row("KN39", 5, "OLD")}, {row("KN39", 4, "NEW")})
        << QStringList{row("KN39", 5, "OLD")};
}

void TestSquares::reduction() {
    QFETCH(QStringList, rows);
    // The reduced rows must equal the "kept" column.
    QTEST(logging::reduceSquareList(rows), "kept");
}

void TestSquares::firstPostOnAnEmptyBand() {
    // Only the first fixture record is used, as if one post had been made on an empty band.
    const auto first = fixture::first(fixture::newYearContest(), 1);
    const QStringList list = logging::workedSquaresList({}, first);
    QCOMPARE(list.size(), 1);
    const QStringList summary =
        logging::locatorSummaryLines(quill::bandIndexByValue("2300"), "UT5ZZ/P", "KN29AA", list);
    QCOMPARE(summary.value(1), QStringLiteral(" 2.3GHz UT5ZZ/P from KN29AA: Total WWLs - 1"));
    // Five lines come before the rows, then the single row, then three footer lines.
    QCOMPARE(summary.size(), 5 + 1 + 3);
    QCOMPARE(summary.value(5), list.first()); // no empty line between rows and footer
    QCOMPARE(summary.value(6), QStringLiteral(" *"));
    // A record without a square gives no row.
    auto noSquare = first;
    // "KN3" is too short to hold a square.
    noSquare[0].qra = "KN3";
    QVERIFY(logging::squareRows(noSquare).isEmpty());
}

void TestSquares::paths() {
    const int ghz13 = quill::bandIndexByValue("1296");
    // The 1296 band uses the name loc1g3, with .dat for the history and .qth for the list, both
    // under Data.
    QCOMPARE(logging::squareHistoryPath("/s", ghz13), QStringLiteral("/s/Data/loc1g3.dat"));
    QCOMPARE(logging::squareListPath("/s", ghz13), QStringLiteral("/s/Data/loc1g3.qth"));
}

QTEST_GUILESS_MAIN(TestSquares)
#include "test_squares.moc"
