// A window's stored place is its frame's corner, and it is given back frame
// for frame: run after run, under a window manager that puts the frame where
// it was asked and under one that puts the client area there.

#include "platform/ui/windowplace.h"

#include "platform/ui/windowmanager.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

class TestWindowPlace : public QObject {
    Q_OBJECT
private slots:
    void placeGivenBackFrameForFrame_data() {
        QTest::addColumn<bool>("clientPlaced"); // the window manager places the client area
        QTest::addColumn<bool>("shown");        // the window is shown in each run
        QTest::newRow("frame placed, shown") << false << true;
        QTest::newRow("client placed, shown") << true << true;
        QTest::newRow("client placed, never shown") << true << false;
    }
    void placeGivenBackFrameForFrame() {
        QFETCH(bool, clientPlaced);
        QFETCH(bool, shown);
        QPoint stored(300, 200);
        for (int run = 1; run <= 3; ++run) {
            QDialog d;
            new QLabel(QStringLiteral("COM"), &d);
            platform::placeWindow(&d, stored);
            if (clientPlaced)
                new ClientPlacingWindowManager(&d);
            if (shown) {
                d.show();
                QVERIFY(QTest::qWaitForWindowExposed(&d));
                QTRY_COMPARE(d.frameGeometry().topLeft(), QPoint(300, 200));
                QVERIFY(d.geometry().topLeft() != d.frameGeometry().topLeft()); // framed
                d.hide();
                d.show(); // a second show in the same run keeps the place
                QVERIFY(QTest::qWaitForWindowExposed(&d));
                QCOMPARE(d.frameGeometry().topLeft(), QPoint(300, 200));
                d.hide();
            }
            stored = d.pos(); // what the end of the program stores
            QCOMPARE(stored, QPoint(300, 200));
        }
    }

    void operatorsMoveIsKept() {
        // Once framed where it was given, the window is the operator's: a
        // move of theirs stands and is what is stored.
        QDialog d;
        platform::placeWindow(&d, {300, 200});
        new ClientPlacingWindowManager(&d);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTRY_COMPARE(d.pos(), QPoint(300, 200));
        d.move(420, 310);
        QTRY_COMPARE(d.pos(), QPoint(420, 310));
        d.hide();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCoreApplication::processEvents();
        QCOMPARE(d.pos(), QPoint(420, 310));
    }
};

QTEST_MAIN(TestWindowPlace)
#include "test_windowplace.moc"
