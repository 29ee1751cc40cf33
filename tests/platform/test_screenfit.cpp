// Where a frame goes so that the whole of it is on a screen.

#include "platform/screenfit.h"

#include <QtTest>

namespace {
const QRect kLeft(0, 0, 1280, 1024);
const QRect kRight(1280, 0, 1920, 1080);
const QSize kFrame(404, 304);
} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT
private slots:
    void placeOnScreens_data() {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("place");
        const QList<QRect> one{kLeft}, two{kLeft, kRight};
        QTest::newRow("fits") << one << QPoint(300, 200) << kFrame << QPoint(300, 200);
        QTest::newRow("flush with the corner")
            << one << QPoint(876, 720) << kFrame << QPoint(876, 720);
        QTest::newRow("off the bottom right")
            << one << QPoint(3000, 2000) << kFrame << QPoint(876, 720);
        QTest::newRow("off the top left") << one << QPoint(-500, -500) << kFrame << QPoint(0, 0);
        QTest::newRow("partly off") << one << QPoint(1200, 950) << kFrame << QPoint(876, 720);
        QTest::newRow("off one side only")
            << one << QPoint(-20, 990) << QSize(100, 50) << QPoint(0, 974);
        QTest::newRow("larger than the screen")
            << one << QPoint(100, 100) << QSize(1400, 1100) << QPoint(0, 0);
        QTest::newRow("on the second screen")
            << two << QPoint(2000, 500) << kFrame << QPoint(2000, 500);
        QTest::newRow("across the seam: the nearer screen")
            << two << QPoint(1100, 100) << kFrame << QPoint(1280, 100);
        QTest::newRow("below the shorter screen")
            << two << QPoint(500, 1000) << kFrame << QPoint(500, 720);
        QTest::newRow("off beyond the second screen")
            << two << QPoint(4000, 2000) << kFrame << QPoint(2796, 776);
        QTest::newRow("second screen unplugged")
            << one << QPoint(2000, 500) << kFrame << QPoint(876, 500);
        QTest::newRow("no screens")
            << QList<QRect>() << QPoint(3000, 2000) << kFrame << QPoint(3000, 2000);
        QTest::newRow("an empty area is none")
            << QList<QRect>{QRect(), kLeft} << QPoint(3000, 2000) << kFrame << QPoint(876, 720);
    }
    void placeOnScreens() {
        QFETCH(QList<QRect>, areas);
        QFETCH(QPoint, wanted);
        QFETCH(QSize, frame);
        QFETCH(QPoint, place);
        const QPoint at = platform::placeOnScreens(frame, wanted, areas);
        QCOMPARE(at, place);
        // Wherever it goes, the whole frame is on a screen where it can be.
        if (!areas.isEmpty() && frame.width() <= 1280 && frame.height() <= 1024) {
            const QRect r(at, frame);
            QVERIFY(std::any_of(areas.begin(), areas.end(),
                                [&](const QRect &a) { return a.contains(r); }));
        }
    }
};

QTEST_MAIN(TestScreenFit)
#include "test_screenfit.moc"
