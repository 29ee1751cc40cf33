// The band figures and the verdicts computed from a band's records in log
// order, and the one formatter of the figure panels.

#include "logcore/bandlog.h"
#include "logging/scoring.h"

#include <QtTest>

namespace {

// "call qra qrb pts notes", "-" for an empty field; all on 144 MHz at 00:0i.
quill::QsoRecords band144(const QStringList &rows) {
    quill::QsoRecords out;
    int i = 0;
    for (const QString &r : rows) {
        QStringList f = r.split(QLatin1Char(' '));
        // A "-" field is cleared, so an empty field still keeps its place in the space split.
        for (QString &x : f)
            if (x == QLatin1String("-"))
                x.clear();
        ++i;
        // Each row becomes a 144 MHz CW record with the time 00:i and the sent serial i, both
        // zero-padded, so the third row gets "00:03" and "003"; f.value(4) yields an empty note
        // when a row has only four fields.
        out.append({"01.01.25", QStringLiteral("00:%1").arg(i, 2, 10, QLatin1Char('0')), "144",
                    "CW", f[0], "599", QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), "599",
                    "001", f[1], f[2], f[3], f.value(4)});
    }
    return out;
}

// "N" new square, "D" dupe, "-" neither; one letter per record.
QString flags(const logging::BandScore &s) {
    QString out;
    // A dupe prints D even if it also carries a new square.
    for (const auto &v : s.verdicts)
        out += v.dupe ? QLatin1Char('D') : v.newSquare ? QLatin1Char('N') : QLatin1Char('-');
    return out;
}

} // namespace

class TestFigures : public QObject {
    Q_OBJECT
private slots:
    void verdictsInLogOrder_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QList<qint64>>("figures"); // valid, dupes, squares, points, best km
        QTest::addColumn<QString>("bestCall");
        // Three of the four count (one dupe), and the points are 102+411+140 = 653; UX0LL is "-"
        // because KN39 was already worked, so there are two squares.
        QTest::newRow("new squares, a dupe, a worked square")
            << QStringList{"UR5ABC KN39AB 102 102 KN39", "UT7QQ/P KO50CD 411 411 KO50",
                           "UR5ABC KN39AB 102 0 DUPE", "UX0LL KN39XY 140 140 -"}
            << "NND-" << QList<qint64>{3, 1, 2, 653, 411} << "UT7QQ/P";
        // The stored DUPE is now the first UR5ABC, so it is N, and its QRB of 102 counts toward
        // 653 despite its stored PTS of 0.
        QTest::newRow("first QSO of the call deleted: the stored dupe counts again")
            << QStringList{"UT7QQ/P KO50CD 411 411 KO50", "UR5ABC KN39AB 102 0 DUPE",
                           "UX0LL KN39XY 140 140 -"}
            << "NN-" << QList<qint64>{3, 0, 2, 653, 411} << "UT7QQ/P";
        QTest::newRow("first QSO of a square deleted: the next one is new")
            << QStringList{"UX0LL KN39XY 140 140 -", "UT7QQ/P KO50CD 411 411 KO50"} << "NN"
            << QList<qint64>{2, 0, 2, 551, 411} << "UT7QQ/P";
        // The stored KN39 note is ignored because UX0LL already opened KN39: only 140+102 = 242
        // points and one square.
        QTest::newRow("a stored new-square note that is no longer first")
            << QStringList{"UX0LL KN39XY 140 140 -", "UR5ABC KN39AB 102 102 KN39"} << "N-"
            << QList<qint64>{2, 0, 1, 242, 140} << "UX0LL";
        // The dupe's KO50AB does not claim KO50, so UT7QQ/P still opens it; the points are 102+411
        // = 513.
        QTest::newRow("a dupe's square is no square")
            << QStringList{"UR5ABC KN39AB 102 102 KN39", "UR5ABC KO50AB 300 0 DUPE",
                           "UT7QQ/P KO50CD 411 411 -"}
            << "NDN" << QList<qint64>{2, 1, 2, 513, 411} << "UT7QQ/P";
        // With two 300 km QSOs, the best goes to the later record.
        QTest::newRow("equal distances: the later is the best")
            << QStringList{"UR5ABC KN39AB 300 300 -", "UT7QQ/P KO50CD 300 300 -"} << "NN"
            << QList<qint64>{2, 0, 2, 600, 300} << "UT7QQ/P";
        // An empty QRA gives no square, but the QSO still counts as valid with its 10 points.
        QTest::newRow("empty locator: no square")
            << QStringList{"UR5ABC - 10 10 -"} << "-" << QList<qint64>{1, 0, 0, 10, 10} << "UR5ABC";
        QTest::newRow("no QSO") << QStringList{} << "" << QList<qint64>{0, 0, 0, 0, 0} << "";
    }
    void verdictsInLogOrder() {
        QFETCH(QStringList, rows);
        QFETCH(QList<qint64>, figures);
        const auto s = logging::scoreBand(band144(rows));
        QTEST(flags(s), "flags");
        // The figures are compared in the column's order: valid, dupes, squares, points, best km.
        QCOMPARE((QList<qint64>{s.valid, s.dupes, s.squares, s.points, s.best.km}), figures);
        QTEST(s.best.call, "bestCall");
        QVERIFY(s.warnings.isEmpty());
    }

    // One notice per record and field, in Ukrainian, naming the QSO by call,
    // band and time; the figure counts 0.
    void figuresThatAreNoWholeNumbers() {
        // PTS "1.5" counts 0 and QRB "x" is unreadable, yet that record's PTS of 411 still counts:
        // 411 + 40.
        const auto s = logging::scoreBand(
            band144({"UR5ABC KN39AB 102 1.5 -", "UT7QQ/P KO50CD x 411 -", "UX0LL KN39XY 40 40 -"}));
        QCOMPARE(s.points, qint64(411 + 40));
        QCOMPARE(s.best.call, QStringLiteral("UR5ABC")); // an unreadable QRB is never the best
        // One warning for each bad field, in record order.
        QCOMPARE(s.warnings.size(), 2);
        QCOMPARE(s.warnings[0], QStringLiteral("QSO з UR5ABC (144 МГц, 01.01.25 00:01): PTS "
                                               "\"1.5\" не є цілим числом, враховано 0"));
        QVERIFY(
            s.warnings[1].contains(QStringLiteral("UT7QQ/P (144 МГц, 01.01.25 00:02): QRB \"x\"")));
    }

    void panelTexts() {
        const auto none = logcore::figureTexts(logging::scoreBand({}));
        // An empty band shows zeros, the "CALL" and "WWL" placeholders, and "001" as the next
        // serial.
        QCOMPARE(none,
                 (logcore::FigureTexts{"0", "0", "0", "0", "0 км", "CALL", "WWL", "0", "001"}));
        const auto s =
            logging::scoreBand(band144({"UR5ABC KN39AB 146 146 KN39", "UR5ABC KN39AC 146 0 DUPE"}));
        // The two records carry serials 001 and 002, so the next proposed serial is "003"; the
        // dupe shows in the second figure.
        QCOMPARE(logcore::figureTexts(s), (logcore::FigureTexts{"1", "1", "146", "1", "146 км",
                                                                "UR5ABC", "KN39AB", "146", "003"}));
    }

    void serials_data() {
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("next");
        // The serial is max+1, padded to three digits; at 999 it grows to four, giving "1000".
        QTest::newRow("none") << 0 << "001";
        QTest::newRow("8") << 8 << "009";
        QTest::newRow("9") << 9 << "010";
        QTest::newRow("98") << 98 << "099";
        QTest::newRow("99") << 99 << "100";
        QTest::newRow("999") << 999 << "1000";
        QTest::newRow("9998") << 9998 << "9999";
        // NR_S holds four digits: past 9999 nothing is proposed.
        QTest::newRow("9999") << 9999 << "";
        QTest::newRow("past 9999") << 12345 << "";
    }
    void serials() {
        QFETCH(int, max);
        QTEST(logcore::nextSerialText(max), "next");
    }
};

// The macro builds no application object, only the test object.
QTEST_APPLESS_MAIN(TestFigures)
#include "test_figures.moc"
