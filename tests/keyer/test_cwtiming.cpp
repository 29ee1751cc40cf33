/*
 * Tests the conversion from speed-box text to Morse element times, the speed marks that shift the
 * factor, and the edge cases at the limits. The expected rows fit factor = cpm / 50 and each time
 * = a fixed length / factor, truncated. For example, 150 cpm gives factor 3, a dash of 350 / 3 →
 * 116 and a dot of 100 / 3 → 33. The text parse goes through a caller-given locale, and
 * out-of-range speeds are clamped to 20–400 cpm.
 */
#include "keyer/cwtiming.h"

#include <QtTest>

using namespace keyer;

// QTest::addColumn and QFETCH need CwTimes registered as a metatype.
Q_DECLARE_METATYPE(keyer::CwTimes)

namespace {
// Takes the arguments in CwTimes field order: dash, dot, element gap, letter gap, word gap.
CwTimes t(int dash, int dot, int gap, int letter, int word) {
    return {dash, dot, gap, letter, word};
}
} // namespace

class TestCwTiming : public QObject {
    Q_OBJECT
private slots:
    void speedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CwTimes>("times");
        QTest::addColumn<double>("cpm");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("clamped");
        QTest::newRow("150") << "150" << t(116, 33, 33, 100, 133) << 150.0 << true << false;
        QTest::newRow("100") << "100" << t(175, 50, 50, 150, 200) << 100.0 << true << false;
        QTest::newRow("151") << "151" << t(115, 33, 33, 99, 132) << 151.0 << true << false;
        QTest::newRow("200") << "200" << t(87, 25, 25, 75, 100) << 200.0 << true << false;
        QTest::newRow("60") << "60" << t(291, 83, 83, 250, 333) << 60.0 << true << false;
        QTest::newRow("99") << "99" << t(176, 50, 50, 151, 202) << 99.0 << true << false;
        QTest::newRow("300") << "300" << t(58, 16, 16, 50, 66) << 300.0 << true << false;
        QTest::newRow("blanks") << " 120 " << t(145, 41, 41, 125, 166) << 120.0 << true << false;
        QTest::newRow("decimal") << "99.5" << t(175, 50, 50, 150, 201) << 99.5 << true << false;
        // Speeds under 20 are clamped to 20 (factor 0.4), so 10, 0 and -50 all give the same times
        // and report clamped with a bound text.
        QTest::newRow("below range") << "10" << t(874, 249, 249, 749, 999) << 20.0 << true << true;
        QTest::newRow("zero") << "0" << t(874, 249, 249, 749, 999) << 20.0 << true << true;
        QTest::newRow("negative") << "-50" << t(874, 249, 249, 749, 999) << 20.0 << true << true;
        QTest::newRow("above range") << "1000" << t(43, 12, 12, 37, 50) << 400.0 << true << true;
        // Unparsable text falls back to 150 cpm, whatever factor was set before, and offers "150"
        // as replacement text.
        QTest::newRow("empty") << "" << t(116, 33, 33, 100, 133) << 150.0 << false << false;
        QTest::newRow("letters") << "fast" << t(116, 33, 33, 100, 133) << 150.0 << false << false;
        QTest::newRow("comma in C locale")
            << "99,5" << t(116, 33, 33, 100, 133) << 150.0 << false << false;
        QTest::newRow("group separator")
            << "1,000" << t(116, 33, 33, 100, 133) << 150.0 << false << false;
        QTest::newRow("infinity") << "inf" << t(116, 33, 33, 100, 133) << 150.0 << false << false;
    }
    void speedText() {
        QFETCH(QString, text);
        QFETCH(CwTimes, times);
        QFETCH(double, cpm);
        QFETCH(bool, valid);
        QFETCH(bool, clamped);
        CwTiming timing;
        timing.setSpeedFactor(1.0); // something else first, so the result is the text's
        const SpeedApplied r = timing.recomputeFromSpeedText(text, QLocale::c());
        QCOMPARE(timing.times(), times);
        QCOMPARE(r.cpm, cpm);
        QCOMPARE(timing.boxSpeedCpm(), cpm);
        QCOMPARE(r.valid, valid);
        QCOMPARE(r.clamped, clamped);
        // A replacement text is offered only for invalid input, and a bound text only when the
        // value was clamped.
        QCOMPARE(r.replacementText, valid ? QString() : QStringLiteral("150"));
        QCOMPARE(r.boundText.isEmpty(), !clamped);
        if (!valid)
            QCOMPARE(timing.speedFactor(), 3.0);
    }

    void localeDecimalSeparator() {
        double cpm = 0;
        // The locale decides the decimal separator, so with Ukrainian "99,5" parses and "99.5" is
        // rejected.
        QVERIFY(parseSpeedText("99,5", &cpm, QLocale(QLocale::Ukrainian)));
        QCOMPARE(cpm, 99.5);
        QVERIFY(!parseSpeedText("99.5", &cpm, QLocale(QLocale::Ukrainian)));
    }

    void initialState() {
        // Before the speed box is read the factor is 150 characters per minute.
        CwTiming timing;
        QCOMPARE(timing.speedFactor(), 3.0);
        QCOMPARE(timing.times(), t(116, 33, 33, 100, 133));
    }

    void truncationInExtendedPrecision() {
        // 10 x 0.02 stored as a double lies just above 0.2: every quotient
        // falls just short of a whole number and truncates one lower.
        QCOMPARE(timesForFactor(factorForCpm(10)), t(1749, 499, 499, 1499, 1999));
        // A zero or negative factor yields default-constructed times rather than a division
        // result.
        QCOMPARE(timesForFactor(0.0), CwTimes{});
        QCOMPARE(timesForFactor(-1.0), CwTimes{});
    }

    void speedMarks() {
        CwTiming timing;
        timing.recomputeFromSpeedText("150", QLocale::c());
        // Each '>' adds 0.4 to the factor, so three take 3.0 to 4.2 and shorten the dash to 350 /
        // 4.2 → 83.
        for (int i = 0; i < 3; ++i)
            QVERIFY(timing.applySpeedMark('>'));
        QCOMPARE(timing.speedFactor(), 4.2000000000000002);
        QCOMPARE(timing.times(), t(83, 23, 23, 71, 95));
        for (int i = 0; i < 3; ++i)
            QVERIFY(timing.applySpeedMark('<'));
        // Three additions and subtractions of 0.4 leave a remainder: the
        // letter gap is 99 ms, not 100, until the box speed is restored.
        QCOMPARE(timing.speedFactor(), 3.0000000000000004);
        QCOMPARE(timing.times(), t(116, 33, 33, 99, 133));
        // A character that is not a speed mark is refused and leaves the factor alone.
        QVERIFY(!timing.applySpeedMark('5'));
        // Restoring re-derives the factor from the box speed, clearing the accumulated rounding
        // error.
        timing.restoreBoxSpeed();
        QCOMPARE(timing.speedFactor(), 3.0);
        QCOMPARE(timing.times(), t(116, 33, 33, 100, 133));
    }

    void speedMarksStopAtFloor() {
        CwTiming timing;
        timing.recomputeFromSpeedText("20", QLocale::c()); // factor 0.4
        // At the floor, 0.4 − 0.4 would reach zero, so the factor stops at the 10 cpm value (0.2)
        // instead.
        QVERIFY(timing.applySpeedMark('<'));               // 0.0 would follow
        QCOMPARE(timing.speedFactor(), factorForCpm(10));
        // A further '<' is still accepted but leaves the times at the 10 cpm floor.
        QVERIFY(timing.applySpeedMark('<'));
        QCOMPARE(timing.times(), t(1749, 499, 499, 1499, 1999));
        timing.restoreBoxSpeed();
        QCOMPARE(timing.times(), t(874, 249, 249, 749, 999));
    }
};

// The tests need no QApplication, so the appless main suffices.
QTEST_APPLESS_MAIN(TestCwTiming)
#include "test_cwtiming.moc"
