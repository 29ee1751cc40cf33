/*
 * Checks that whole-log totals skip dupes and count a figure that is no whole number as zero, with
 * one warning. Table feeds bands::logTotals a bands::Rows view of three callbacks: the row count,
 * a field's text by row and field id, and a number per row.
 */
#include "bands/totals.h"
#include "common/qsofields.h"
#include <QtTest>

using namespace quill;

namespace {
struct Table {
    QList<QStringList> rows; // band, nr_s, qra, qrb, pts, notes
    bands::Rows view() const {
        // The callbacks capture this, so a view must not outlive the Table it came from.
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
                        // The call is built from the row index, which is how the warning for row 0
                        // names CALL0.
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
    // The whole-log figures skip dupes; a figure that is no whole number
    // counts as 0 and is named by call, band and time, in Ukrainian.
    void logTotalsCountZeroForBadNumbers() {
        Table t;
        // PTS sums 0 + 100 + 200 = 300 with the dupe skipped; squares are KO50, shared by rows 0
        // and 1, and KN09, giving 2, with the dupe's KO51 not counted.
        t.rows << QStringList{"144", "001", "KO50AA", "1x", "4l", ""}
               << QStringList{"144", "002", "KO50AB", "100", "100", ""}
               << QStringList{"432", "001", "KN09AA", "50", "200", ""}
               << QStringList{"144", "003", "KO51AA", "120", "0", "DUPE"};
        bands::FigureWarnings w;
        const auto lt = bands::logTotals(t.view(), &w);
        QCOMPARE(lt.points, 300);
        QCOMPARE(lt.squares, 2);
        QCOMPARE(w.messages.size(), 1);
        QVERIFY(w.messages[0].contains("CALL0"));
        QVERIFY(w.messages[0].contains(QStringLiteral("144 МГц")));
        QVERIFY(w.messages[0].contains(QStringLiteral("не є цілим числом")));
    }
};

QTEST_APPLESS_MAIN(TestTotals)
#include "test_totals.moc"
