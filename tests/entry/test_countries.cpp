/*
 * Checks the country table kCountrySquares and the checks built on it. countryRow picks a row by a
 * call's two-letter prefix. checkSquare reports a square as Inside, Outside with the row's notice,
 * or NotChecked when no row applies. checkSquareDigits flags the two locator digit boxes and picks
 * the one to focus. words() and utf8() read the table's Latin-1 lists and UTF-8 texts.
 */
#include "entry/countries.h"

#include <QtTest>

using namespace quill::countries;
using quill::locator::LocatorBox;

namespace {

// Splits on single blanks and keeps empty parts, so a doubled blank in a table list would produce
// an empty word and fail the size checks.
QStringList words(std::string_view list) {
    return QString::fromLatin1(list.data(), qsizetype(list.size())).split(u' ');
}

QString utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

class TestCountries : public QObject {
    Q_OBJECT
private slots:
    // Every row: its square count, every prefix selecting it, every square
    // inside, and a square outside with the row's notice.
    void everyRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("country");
        // Names and counts in table order. The size comparison below fails if a row is added to
        // the table without an entry here.
        const std::pair<const char *, int> counts[] = {{"Ukraine", 61},
                                                       {"Moldova", 6},
                                                       {"Bulgaria", 12},
                                                       {"Romania", 23},
                                                       {"Macedonia", 5},
                                                       {"Greece", 14},
                                                       {"Serbia and Montenegro", 12},
                                                       {"Hungary", 12},
                                                       {"Slovakia", 9},
                                                       {"Czech Republic", 10},
                                                       {"Belarus", 24},
                                                       {"Poland", 28},
                                                       {"Latvia", 10},
                                                       {"Lithuania", 12},
                                                       {"Estonia", 9},
                                                       {"Turkey", 45}};
        QCOMPARE(std::size(counts), kCountrySquares.size());
        for (int r = 0; r < int(std::size(counts)); ++r)
            QTest::newRow(counts[r].first) << r << counts[r].second << counts[r].first;
    }
    void everyRow() {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(QString, country);
        const CountryRow &r = kCountrySquares[std::size_t(row)];
        QCOMPARE(utf8(r.country), country);
        const QStringList squares = words(r.squares);
        QCOMPARE(squares.size(), count);
        // The set is as large as the list, so no row lists the same square twice.
        QCOMPARE(QSet<QString>(squares.begin(), squares.end()).size(), count);
        QVERIFY(utf8(r.suffix).startsWith(u" - поза межами "));
        QVERIFY(utf8(r.suffix).endsWith(u".  "));

        // Each prefix plus "5ABC" must select this row, and every listed square must be Inside.
        // AA00 must be Outside, naming this row, with a message made of the square followed by the
        // row's suffix.
        for (const QString &prefix : words(r.prefixes)) {
            const QString call = prefix + QStringLiteral("5ABC");
            QCOMPARE(countryRow(call), row);
            for (const QString &sq : squares) {
                QCOMPARE(sq.size(), 4);
                QVERIFY2(checkSquare(call, sq).outcome == Outcome::Inside, qPrintable(call + sq));
            }
            // No country lists a square of field AA.
            const SquareCheck out = checkSquare(call, u"AA00");
            QCOMPARE(out.outcome, Outcome::Outside);
            QCOMPARE(out.row, row);
            QCOMPARE(out.message, QStringLiteral("AA00") + utf8(r.suffix));
        }
    }

    // Prefixes are exactly two characters and none appears in two rows, so countryRow's choice is
    // never ambiguous.
    void prefixSetsAreDisjoint() {
        QSet<QString> seen;
        for (const auto &r : kCountrySquares)
            for (const QString &p : words(r.prefixes)) {
                QCOMPARE(p.size(), 2);
                QVERIFY2(!seen.contains(p), qPrintable(p));
                seen.insert(p);
            }
    }

    void cases_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("square");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("UR inside") << "UR5CAB"
                                   << "KN18" << Outcome::Inside << "";
        QTest::newRow("UR outside")
            << "UR5CAB"
            << "KO21" << Outcome::Outside << QString::fromUtf8("KO21 - поза межами України.  ");
        // KN46 is Inside for both a Moldovan and a Ukrainian call, so a square may be listed in
        // more than one row.
        QTest::newRow("border square, Moldova") << "ER1AB"
                                                << "KN46" << Outcome::Inside << "";
        QTest::newRow("border square, Ukraine") << "UT7AB"
                                                << "KN46" << Outcome::Inside << "";
        QTest::newRow("maritime mobile") << "UR5CAB/MM"
                                         << "AA00" << Outcome::NotChecked << "";
        // "/MM" anywhere in the call skips the check.
        QTest::newRow("MM anywhere") << "/MMUR5"
                                     << "AA00" << Outcome::NotChecked << "";
        QTest::newRow("no listed country") << "DL1ABC"
                                           << "AA00" << Outcome::NotChecked << "";
        QTest::newRow("one-character call") << "U"
                                            << "AA00" << Outcome::NotChecked << "";
        // Prefix matching is case-sensitive: a lower-case call matches no row.
        QTest::newRow("lower-case prefix") << "ur5cab"
                                           << "AA00" << Outcome::NotChecked << "";
        // A square of the wrong length is not rejected separately; it is reported Outside with the
        // text as given.
        QTest::newRow("three-character square")
            << "UR5CAB"
            << "KN1" << Outcome::Outside << QString::fromUtf8("KN1 - поза межами України.  ");
        QTest::newRow("six characters are not a square")
            << "SP9ABC"
            << "JO90AA" << Outcome::Outside << QString::fromUtf8("JO90AA - поза межами Польщі.  ");
        QTest::newRow("portable suffix still checked") << "OK1ABC/P"
                                                       << "JO70" << Outcome::Inside << "";
    }
    void cases() {
        QFETCH(QString, call);
        QFETCH(QString, square);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        const SquareCheck c = checkSquare(call, square);
        QCOMPARE(c.outcome, outcome);
        QCOMPARE(c.message, message);
    }

    // A box is good only when it holds exactly one digit. Empty, a letter and "12" are all bad.
    // When both boxes are good, focus goes to Edit11; when both are bad, Edit8 takes the focus.
    void digitCheck_data() {
        QTest::addColumn<QString>("edit8");
        QTest::addColumn<QString>("edit9");
        QTest::addColumn<bool>("bad8");
        QTest::addColumn<bool>("bad9");
        QTest::addColumn<LocatorBox>("focus");
        QTest::newRow("both digits") << "3"
                                     << "7" << false << false << LocatorBox::Edit11;
        QTest::newRow("letter in Edit8") << "A"
                                         << "7" << true << false << LocatorBox::Edit8;
        QTest::newRow("empty Edit9") << "3"
                                     << "" << false << true << LocatorBox::Edit9;
        QTest::newRow("both wrong, Edit8 wins") << ""
                                                << "12" << true << true << LocatorBox::Edit8;
    }
    void digitCheck() {
        QFETCH(QString, edit8);
        QFETCH(QString, edit9);
        QFETCH(bool, bad8);
        QFETCH(bool, bad9);
        QFETCH(LocatorBox, focus);
        const DigitCheck c = checkSquareDigits(edit8, edit9);
        QCOMPARE(c.edit8Bad, bad8);
        QCOMPARE(c.edit9Bad, bad9);
        QCOMPARE(c.focus, focus);
    }
};

QTEST_APPLESS_MAIN(TestCountries)
#include "test_countries.moc"
