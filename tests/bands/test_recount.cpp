#include "bands/recount.h"
#include "common/qsofields.h"
#include <QtTest>

using namespace quill;

namespace {

struct Rec {
    QString band, qra, qrb, pts, notes;
};
using Recs = QList<Rec>;

bands::Rows view(const Recs &recs) {
    return {[&recs] { return int(recs.size()); },
            [&recs](int r, int f) {
                const Rec &x = recs[r];
                switch (f) {
                case BandF:
                    return x.band;
                case Qra:
                    return x.qra;
                case Qrb:
                    return x.qrb;
                case Pts:
                    return x.pts;
                case Notes:
                    return x.notes;
                case Call:
                    return QStringLiteral("UR%1ABC").arg(r);
                default:
                    return QString();
                }
            },
            [](int r) { return qint64(r + 1); }};
}

// A square per index, all different: "AA00" .. "RR99" and on.
QString square(int i) {
    return QStringLiteral("%1%2%3")
        .arg(QChar(u'A' + i / 1800), QChar(u'A' + i / 100 % 18))
        .arg(i % 100, 2, 10, QLatin1Char('0'));
}

// 1,200 QSOs on 144 MHz, each in a square of its own (more than any fixed
// list of 999 or 1,024 could hold), then 300 on 432 MHz in the first 300 of
// those squares; QRB is the record's index, PTS 2 each.
Recs largeLog() {
    Recs recs;
    for (int i = 0; i < 1500; ++i)
        recs << Rec{i < 1200 ? "144" : "432", square(i < 1200 ? i : i - 1200) + "AA",
                    QString::number(i), "2", ""};
    return recs;
}

Recs smallLog() {
    return {
        {"144", "KO50AA", "120", "120", ""},
        {"144", "KO50BB", "300", "300", ""},   // same square as the first
        {"144", "KO51AA", "120", "0", "DUPE"}, // a dupe counts as a QSO, adds no square
        {"144", "", "7", "7", ""},             // no locator: no square
        {"144", "KO5", "10", "10", ""},        // short locator: its characters are the square
        {"430", "KN08AA", "50", "200", ""},    // picked from the grid: not 432 MHz
        {"432", "KN09AA", "60", "240", ""},
    };
}

} // namespace

class TestRecount : public QObject {
    Q_OBJECT
private slots:
    void figures_data() {
        QTest::addColumn<Recs>("recs");
        QTest::addColumn<QString>("band");
        // band count, view squares, band squares, view points, band points, best QRB, warnings
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("empty log") << Recs{} << "144" << QList<qint64>{0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("dupes, empty and short QRA, 144")
            << smallLog() << "144" << QList<qint64>{5, 4, 2, 877, 437, 300, 0};
        QTest::newRow("430 is not 432")
            << smallLog() << "432" << QList<qint64>{1, 4, 1, 877, 240, 60, 0};
        QTest::newRow("band without records")
            << smallLog() << "50" << QList<qint64>{0, 4, 0, 877, 0, 0, 0};
        QTest::newRow("points without a square are summed")
            << Recs{{"144", "", "10", "10", ""}} << "144" << QList<qint64>{1, 0, 0, 10, 10, 10, 0};
        QTest::newRow("1,500 records, 144")
            << largeLog() << "144" << QList<qint64>{1200, 1200, 1200, 3000, 2400, 1199, 0};
        QTest::newRow("1,500 records, 432")
            << largeLog() << "432" << QList<qint64>{300, 1200, 300, 3000, 600, 1499, 0};
        QTest::newRow("band filter on: the view is the band")
            << Recs(largeLog().mid(1200)) << "432"
            << QList<qint64>{300, 300, 300, 600, 600, 1499, 0};
        // Unreadable numbers count 0 and are reported; another band's QRB is not read.
        QTest::newRow("unreadable PTS and QRB")
            << Recs{{"144", "KO50AA", "1x0", "", ""}, {"432", "KN09AA", "abc", "5", ""}} << "144"
            << QList<qint64>{1, 2, 1, 5, 0, 0, 2};
    }
    void figures() {
        QFETCH(Recs, recs);
        QFETCH(QString, band);
        QFETCH(QList<qint64>, expected);
        bands::FigureWarnings w;
        const auto r = bands::recount(view(recs), band, &w);
        const QList<qint64> got{r.bandCount,  r.viewSquares, r.bandSquares,    r.viewPoints,
                                r.bandPoints, r.bandBestQrb, w.messages.size()};
        QCOMPARE(got, expected);
    }

    void bestDistanceText() {
        QCOMPARE(bands::bestQrbText(0), QStringLiteral("0км"));
        QCOMPARE(bands::bestQrbText(1234), QStringLiteral("1234км"));
    }
};

QTEST_MAIN(TestRecount)
#include "test_recount.moc"
