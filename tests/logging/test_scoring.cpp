/*
 * Exercises the scoring helpers with small hand-made inputs and the shared contest fixture. The
 * helpers turn distance text into whole kilometres, find one QSO's points from its distance, band
 * and dupe flag, and total a band's records. Band totals include the count of valid QSOs, dupes,
 * squares and points, the best DX, and a warning for each record whose stored figures cannot be
 * read. Whole-number parsing is checked on its own because the band totals rely on it to read
 * stored figures.
 */
#include "common/bands.h"
#include "logging/fixture.h"
#include "logging/scoring.h"

#include <QtTest>

class TestScoring : public QObject {
    Q_OBJECT
private slots:
    void km_data();
    void km();
    void points_data();
    void points();
    void bandScore();
    void badFiguresCountZeroAndAreNamed();
    void wholeNumbers();
};

void TestScoring::km_data() {
    QTest::addColumn<QString>("text");
    // km() treats a negative expected value as a refusal, so a row expects either no value or
    // exactly this number.
    QTest::addColumn<int>("km"); // -1: refused
    QTest::newRow("below half") << "123.49" << 123;
    // A fraction of .50 rounds up, so 123.50 gives 124 while 123.49 gives 123.
    QTest::newRow("half goes up") << "123.50" << 124;
    QTest::newRow("whole") << "123.00" << 123;
    // A comma is read as the decimal point here, so 99,50 rounds up to 100.
    QTest::newRow("comma separator") << "99,50" << 100;
    QTest::newRow("same locator") << "1" << 1;
    QTest::newRow("zero") << "0.49" << 0;
    // Empty text is refused rather than read as zero.
    QTest::newRow("empty after a save") << "" << -1;
    QTest::newRow("not a number") << "abc" << -1;
    QTest::newRow("negative") << "-3" << -1;
}

void TestScoring::km() {
    QFETCH(QString, text);
    QFETCH(int, km);
    const auto got = logging::qrbKmFromText(text);
    // The presence of a value is compared first, so the value is read only when one was returned.
    QCOMPARE(got.has_value(), km >= 0);
    if (got)
        QCOMPARE(*got, km);
}

void TestScoring::points_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("km");
    QTest::addColumn<bool>("dupe");
    QTest::addColumn<int>("points");
    // Points are the distance times the multiplier named in the row, for example 124 × 4 = 496 on
    // 432 and 123 × 10 = 1230 on 1296.
    QTest::newRow("50 x1") << "50" << 350 << false << 350;
    QTest::newRow("144 x1") << "144" << 124 << false << 124;
    QTest::newRow("432 x4") << "432" << 124 << false << 496;
    QTest::newRow("1.3 GHz x10") << "1296" << 123 << false << 1230;
    QTest::newRow("2.3 GHz x1") << "2300" << 123 << false << 123;
    QTest::newRow("5.6 GHz x1") << "5650" << 80 << false << 80;
    QTest::newRow("10 GHz x1") << "10000" << 80 << false << 80;
    // A dupe gives zero whatever its distance or band multiplier.
    QTest::newRow("dupe on 432") << "432" << 124 << true << 0;
    QTest::newRow("dupe on 1.3 GHz") << "1296" << 500 << true << 0;
}

void TestScoring::points() {
    QFETCH(QString, band);
    QFETCH(int, km);
    QFETCH(bool, dupe);
    QFETCH(int, points);
    // The band text must resolve to a known band index before points can be asked for.
    const int index = quill::bandIndexByValue(band.toStdString());
    QVERIFY(index >= 0);
    QCOMPARE(logging::qsoPoints(km, index, dupe), points);
}

void TestScoring::bandScore() {
    auto all = fixture::newYearContest();
    // A 432 QSO is slipped in among the 144 records, so bandRecords must filter it out and leave
    // the four 144 records.
    all.insert(1, fixture::qso432());
    const auto band = logging::bandRecords(all, "144");
    QCOMPARE(band.size(), 4);
    const auto s = logging::scoreBand(band);
    QCOMPARE(s.valid, 3);
    QCOMPARE(s.dupes, 1);
    QCOMPARE(s.records(), 4);
    QCOMPARE(s.squares, 2);
    QCOMPARE(s.points, qint64(653));
    QCOMPARE(s.best.call, QStringLiteral("UT7QQ/P"));
    QCOMPARE(s.best.locator, QStringLiteral("KO50CD"));
    QCOMPARE(s.best.km, qint64(411));
    QVERIFY(s.warnings.isEmpty());

    // A dupe never scores, never is the best DX and never adds a square, even
    // when its stored figures say otherwise.
    auto withDupe = band;
    // The fields follow record order: date, time, band, mode, call, sent report and serial,
    // received report and serial, locator, distance, points and notes.
    withDupe.append({"01.01.25", "00:30", "144", "CW", "UT7QQ/P", "599", "005", "599", "009",
                     "LO01AA", "999", "999", "DUPE"});
    const auto d = logging::scoreBand(withDupe);
    QCOMPARE(d.points, qint64(653));
    QCOMPARE(d.squares, 2);
    QCOMPARE(d.best.km, qint64(411));

    // Of equal distances the later QSO is the best DX; an empty band has none.
    withDupe.append({"01.01.25", "00:40", "144", "CW", "UR1AAA", "599", "006", "599", "001",
                     "KO50EE", "411", "411", ""});
    // UR1AAA ties UT7QQ/P at 411 km and comes later, so the later record wins the tie.
    QCOMPARE(logging::scoreBand(withDupe).best.call, QStringLiteral("UR1AAA"));
    QVERIFY(!logging::scoreBand({}).best.found);
}

void TestScoring::badFiguresCountZeroAndAreNamed() {
    auto band = fixture::newYearContest();
    // "4l1" is not a whole number, so that record scores nothing and gets a warning.
    band[1].pts = "4l1"; // mistyped in the log grid
    band[3].qrb = "";
    const auto s = logging::scoreBand(band);
    // Only records 0 and 2 still score, with 102 and 140 points.
    QCOMPARE(s.points, qint64(102 + 140));
    QCOMPARE(s.warnings.size(), 2);
    // Warnings follow record order and name the record's call.
    QVERIFY(s.warnings[0].contains("UT7QQ/P"));
    QVERIFY(s.warnings[1].contains("UX0LL"));
}

void TestScoring::wholeNumbers() {
    // Leading spaces, leading zeros and a minus sign are accepted; empty text, trailing letters
    // and decimals are refused.
    QCOMPARE(logging::wholeNumber("  12"), std::optional<qint64>(12));
    QCOMPARE(logging::wholeNumber("007"), std::optional<qint64>(7));
    QCOMPARE(logging::wholeNumber("-3"), std::optional<qint64>(-3));
    QVERIFY(!logging::wholeNumber(""));
    QVERIFY(!logging::wholeNumber("12a"));
    QVERIFY(!logging::wholeNumber("1.5"));
}

QTEST_GUILESS_MAIN(TestScoring)
#include "test_scoring.moc"
