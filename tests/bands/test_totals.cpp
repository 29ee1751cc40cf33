#include "bands/totals.h"
#include "common/qsofields.h"
#include <QtTest>

using namespace quill;

namespace {
struct Table {
    QList<QStringList> rows; // band, nr_s, qra, qrb, pts, notes
    bands::Rows view() const {
        return {[this] { return int(rows.size()); },
                [this](int r, int f) {
                    const QStringList &x = rows[r];
                    switch (f) {
                    case BandF:
                        return x[0];
                    case NrS:
                        return x[1];
                    case Qra:
                        return x[2];
                    case Qrb:
                        return x[3];
                    case Pts:
                        return x[4];
                    case Notes:
                        return x[5];
                    case Call:
                        return QStringLiteral("CALL%1").arg(r);
                    default:
                        return QString();
                    }
                },
                [](int r) { return qint64(r + 1); }};
    }
};
} // namespace

class TestTotals : public QObject {
    Q_OBJECT
private slots:
    void bandFigures() {
        Table t;
        t.rows << QStringList{"144", "001", "KO50AA", "120", "120", ""}
               << QStringList{"144", "002", "KO50BB", "300", "300", ""}
               << QStringList{"144", "003", "KO51AA", "120", "0", "DUPE"}
               << QStringList{"432", "001", "KN09AA", "50", "200", ""}
               << QStringList{"144", "1000", "", "7", "7", ""};
        bands::FigureWarnings w;
        const auto f = bands::bandFigures(t.view(), "144", &w);
        QCOMPARE(f.count, 4);
        QCOMPARE(f.squares, 1); // KO50 twice; the dupe's KO51 and an empty QRA not counted
        QCOMPARE(f.points, 427);
        QCOMPARE(f.bestQrb, 300);
        QCOMPARE(f.dupes, 1);
        QCOMPARE(f.maxSerial, 1000);
        QCOMPARE(bands::nextSerialText(f.maxSerial), QStringLiteral("1001"));
        QVERIFY(w.messages.isEmpty());

        const auto none = bands::bandFigures(t.view(), "50", &w);
        QCOMPARE(none.count, 0);
        QCOMPARE(bands::nextSerialText(none.maxSerial), QStringLiteral("001"));
    }
    void pointsNeedASquare() {
        Table t;
        t.rows << QStringList{"144", "001", "", "10", "10", ""};
        QCOMPARE(bands::bandFigures(t.view(), "144", nullptr).points, 0);
    }
    void badNumbersCountZeroAndWarnOnce() {
        Table t;
        t.rows << QStringList{"144", "001", "KO50AA", "1x", "", ""}
               << QStringList{"144", "002", "KO50AB", "100", "100", ""};
        bands::FigureWarnings w;
        const auto f = bands::bandFigures(t.view(), "144", &w);
        QCOMPARE(f.points, 100);
        QCOMPARE(f.bestQrb, 100);
        QCOMPARE(w.messages.size(), 2); // PTS and QRB of record 1
        QVERIFY(w.messages[0].contains("CALL0"));
        const auto lt = bands::logTotals(t.view(), &w);
        QCOMPARE(lt.points, 100);
        QCOMPARE(lt.squares, 1);
    }
    // The band's longest QSO; of equally long ones the last in the view.
    void bestDx_data() {
        QTest::addColumn<QList<QStringList>>("rows"); // band, nr_s, qra, qrb, pts, notes
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("qra");
        QTest::addColumn<int>("qrb");
        QTest::newRow("no QSO") << QList<QStringList>{} << false << ""
                                << "" << 0;
        QTest::newRow("one QSO") << QList<QStringList>{{"144", "001", "KN88AB", "123", "492", ""}}
                                 << true << "CALL0"
                                 << "KN88AB" << 123;
        QTest::newRow("tie: later wins")
            << QList<QStringList>{{"144", "001", "KN88AB", "300", "1", ""},
                                  {"144", "002", "KO50AA", "300", "1", ""},
                                  {"144", "003", "KO51AA", "200", "1", ""}}
            << true << "CALL1"
            << "KO50AA" << 300;
        QTest::newRow("leading zero is the same distance")
            << QList<QStringList>{{"144", "001", "KN88AB", "0123", "1", ""}} << true << "CALL0"
            << "KN88AB" << 123;
        QTest::newRow("other band ignored")
            << QList<QStringList>{{"432", "001", "JN88AB", "900", "1", ""},
                                  {"144", "001", "KN88AB", "50", "1", ""}}
            << true << "CALL1"
            << "KN88AB" << 50;
        QTest::newRow("unreadable QRB never best")
            << QList<QStringList>{{"144", "001", "KN88AB", "x", "1", ""}} << false << ""
            << "" << 0;
    }
    void bestDx() {
        QFETCH(QList<QStringList>, rows);
        Table t;
        t.rows = rows;
        const auto f = bands::bandFigures(t.view(), "144", nullptr);
        QTEST(f.bestFound, "found");
        QTEST(f.bestCall, "call");
        QTEST(f.bestQra, "qra");
        QFETCH(int, qrb);
        QCOMPARE(f.bestQrb, qint64(qrb));
    }
    void serials_data() {
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("next");
        QTest::newRow("none") << 0 << "001";
        QTest::newRow("8") << 8 << "009";
        QTest::newRow("9") << 9 << "010";
        QTest::newRow("98") << 98 << "099";
        QTest::newRow("99") << 99 << "100";
        QTest::newRow("999") << 999 << "1000";
    }
    void serials() {
        QFETCH(int, max);
        QTEST(bands::nextSerialText(max), "next");
    }
};

QTEST_APPLESS_MAIN(TestTotals)
#include "test_totals.moc"
