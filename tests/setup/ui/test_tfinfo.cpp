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
        // The first column is 90 pixels, or as wide as the longest call needs.
        QVERIFY(w.StringGrid1->columnWidth(0) >= 90);
        QVERIFY(w.StringGrid1->columnWidth(1) >= 42);
        QVERIFY(w.StringGrid1->columnWidth(2) >= 42);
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

    // Every band's row is seen whole without scrolling, and the longest
    // call the call box takes fits the corner cell.
    void everyRowSeen() {
        TFInfo w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QWidget *view = w.StringGrid1->viewport();
        QVERIFY2(view->height() >= 8 * 16, qPrintable(QString::number(view->height())));
        QVERIFY2(view->width() >= w.StringGrid1->columnWidth(0) + w.StringGrid1->columnWidth(1) +
                                      w.StringGrid1->columnWidth(2),
                 qPrintable(QString::number(view->width())));
        QCOMPARE(w.StringGrid1->rowAt(view->height() - 1), 7);
        w.setCell(0, 0, QStringLiteral("OE/DL1ABC/MM"));
        const int need =
            QFontMetrics(w.StringGrid1->font()).horizontalAdvance(QStringLiteral("OE/DL1ABC/MM"));
        QVERIFY2(need + 6 <= w.StringGrid1->columnWidth(0), qPrintable(QString::number(need)));
    }

    // At the window's own size every time and square shows whole, inside
    // the grid's visible part ("11:…" is no time).
    void timeAndSquareCellsWhole() {
        TFInfo w;
        for (int r = 1; r <= 7; ++r) {
            w.setCell(1, r, QStringLiteral(" 23:59"));
            w.setCell(2, r, QStringLiteral(" WW99"));
        }
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QFontMetrics fm(w.StringGrid1->font());
        const QRect view = w.StringGrid1->viewport()->rect();
        for (int r = 1; r <= 7; ++r)
            for (int c = 1; c <= 2; ++c) {
                const QRect cell = w.StringGrid1->visualItemRect(w.StringGrid1->item(r, c));
                QVERIFY2(view.contains(cell),
                         qPrintable(QStringLiteral("cell %1,%2").arg(c).arg(r)));
                const int need = fm.horizontalAdvance(w.cell(c, r));
                QVERIFY2(
                    need + 6 <= cell.width(),
                    qPrintable(
                        QStringLiteral("column %1: %2 for %3").arg(c).arg(cell.width()).arg(need)));
            }
    }

    // Owned by another window it stays a window of its own, above that one.
    void ownedWindow() {
        QWidget main;
        TFInfo w(&main);
        QVERIFY(w.isWindow());
        QCOMPARE(w.parentWidget(), &main);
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
