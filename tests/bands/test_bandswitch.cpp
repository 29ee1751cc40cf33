// The log view and grid label a band switch sets, per band.

#include "bands/bandswitch.h"
#include "common/bands.h"
#include "common/qtext.h"

#include <QtTest>

class TestBandSwitch : public QObject {
    Q_OBJECT
private slots:
    void perBand_data() {
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("label");
        // Row i expects labels[i], and the loop runs over every entry of quill::kBands, so that
        // table must not outgrow these seven labels.
        const char *labels[] = {"50MHz", "144MHz", "432MHz", "1.3GHz", "2.3GHz", "5.6GHz", "10GHz"};
        for (int i = 0; i < int(quill::kBands.size()); ++i)
            QTest::newRow(labels[i]) << i << labels[i];
    }
    void perBand() {
        QFETCH(int, band);
        QFETCH(QString, label);
        const auto down = bands::bandView(band, true);
        QCOMPARE(down.indexFields, QString()); // the order the QSOs were logged
        QVERIFY(down.filtered);
        QCOMPARE(down.filterField, QStringLiteral("BAND"));
        // When filtered, the view filters on the BAND field by the table's value for that band, as
        // text.
        QCOMPARE(down.filterValue, quill::qs(quill::kBands[band].value));
        const auto up = bands::bandView(band, false);
        QCOMPARE(up.indexFields, QString()); // the order the QSOs were logged
        QVERIFY(!up.filtered);
        QCOMPARE(bands::gridBandLabel(band), label);
    }
    void outsideTheTable() {
        // Band 7 is one past the seven labels and -1 is below them; both fall back to 144 MHz for
        // the filter value and the grid label.
        QCOMPARE(bands::bandView(7, true).filterValue, QStringLiteral("144"));
        QCOMPARE(bands::gridBandLabel(-1), QStringLiteral("144MHz"));
    }
};

QTEST_GUILESS_MAIN(TestBandSwitch)
#include "test_bandswitch.moc"
