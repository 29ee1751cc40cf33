// The band summary window as created: its grid, the band titles and the
// column headers; every other cell empty until the entry row writes it.

#include "setup/ui/tfinfo.h"

#include <QTableWidget>
#include <QtTest>

class TestTFInfo : public QObject {
    Q_OBJECT
private slots:
    void createdLayout() {
        TFInfo w;
        QCOMPARE(w.windowTitle(), QString::fromUtf8(" Станція - Локатор"));
        QCOMPARE(w.StringGrid1, w.findChild<QTableWidget *>(QStringLiteral("StringGrid1")));
        QCOMPARE(w.StringGrid1->columnCount(), 3);
        QCOMPARE(w.StringGrid1->rowCount(), 8);
        const int widths[] = {90, 42, 42};
        for (int c = 0; c < 3; ++c)
            QCOMPARE(w.StringGrid1->columnWidth(c), widths[c]);
        for (int r = 0; r < 8; ++r)
            QCOMPARE(w.StringGrid1->rowHeight(r), 16);
        QCOMPARE(w.StringGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);

        const QStringList titles{" 50   MHz", " 144 MHz",  " 432 MHz", " 1.3  GHz",
                                 " 2.3  GHz", " 5.6  GHz", " 10   GHz"};
        for (int r = 1; r <= 7; ++r) {
            QCOMPARE(w.cell(0, r), titles[r - 1]);
            QCOMPARE(w.cell(1, r), QString());
            QCOMPARE(w.cell(2, r), QString());
        }
        QCOMPARE(w.cell(0, 0), QString());
        QCOMPARE(w.cell(1, 0), QStringLiteral(" QSO"));
        QCOMPARE(w.cell(2, 0), QStringLiteral(" QRA"));
    }

    // The cells are written while the window is hidden; closing only hides.
    void cellsWhileHidden() {
        TFInfo w;
        w.setCell(1, 2, QStringLiteral(" 10:05"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.StringGrid1->item(2, 1)->text(), QStringLiteral(" 10:05"));
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.cell(1, 2), QStringLiteral(" 10:05"));
    }
};

QTEST_MAIN(TestTFInfo)
#include "test_tfinfo.moc"
