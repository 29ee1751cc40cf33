// Where a frame goes so that the whole of it is on a screen.

#include "platform/screenfit.h"

#include <QtTest>

#include <climits>

namespace {
// The left screen is 1280x1024 at the origin; the right one starts at x=1280 and is taller (1080),
// so the two bottoms differ.
const QRect kLeft(0, 0, 1280, 1024);
const QRect kRight(1280, 0, 1920, 1080);
// On kLeft the furthest a 404x304 frame can go is (1280-404, 1024-304) = (876, 720), the corner
// used by several rows.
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
        // Both axes are pulled in: x from -20 to 0, and y to 1024-50 = 974 because 990+50 passes
        // the bottom.
        QTest::newRow("off one side only")
            << one << QPoint(-20, 990) << QSize(100, 50) << QPoint(0, 974);
        // A frame bigger than the only screen goes to its top-left corner.
        QTest::newRow("larger than the screen")
            << one << QPoint(100, 100) << QSize(1400, 1100) << QPoint(0, 0);
        QTest::newRow("on the second screen")
            << two << QPoint(2000, 500) << kFrame << QPoint(2000, 500);
        // The frame spans 1100..1504. Moving it wholly onto kLeft costs 224 (to 876), onto kRight
        // only 180 (to 1280), so kRight wins.
        QTest::newRow("across the seam: the nearer screen")
            << two << QPoint(1100, 100) << kFrame << QPoint(1280, 100);
        // On kLeft only y moves (1000 to 720, 280); on kRight x would move 780, so kLeft is
        // nearer.
        QTest::newRow("below the shorter screen")
            << two << QPoint(500, 1000) << kFrame << QPoint(500, 720);
        // Clamped into kRight: (1280+1920-404, 1080-304) = (2796, 776).
        QTest::newRow("off beyond the second screen")
            << two << QPoint(4000, 2000) << kFrame << QPoint(2796, 776);
        QTest::newRow("second screen unplugged")
            << one << QPoint(2000, 500) << kFrame << QPoint(876, 500);
        // With no screen to fit, the wanted point comes back unchanged.
        QTest::newRow("no screens")
            << QList<QRect>() << QPoint(3000, 2000) << kFrame << QPoint(3000, 2000);
        QTest::newRow("an empty area is none")
            << QList<QRect>{QRect(), kLeft} << QPoint(3000, 2000) << kFrame << QPoint(876, 720);
        // Astride the seam of two equal screens, as far from either.
        const QRect kRightTwin(1280, 0, 1280, 1024);
        // Both moves cost 202 (1078 to 876 or to 1280); the tie goes to the earlier area in the
        // list.
        QTest::newRow("a tie: the screen listed first")
            << QList<QRect>{kLeft, kRightTwin} << QPoint(1078, 100) << kFrame << QPoint(876, 100);
        QTest::newRow("a tie, the other listed first")
            << QList<QRect>{kRightTwin, kLeft} << QPoint(1078, 100) << kFrame << QPoint(1280, 100);
        const QRect kBelow(0, 1024, 1280, 1024);
        // The frame spans y 900..1204: up onto kLeft costs 180, down onto kBelow costs 124.
        QTest::newRow("stacked: astride, the nearer below")
            << QList<QRect>{kLeft, kBelow} << QPoint(300, 900) << kFrame << QPoint(300, 1024);
        // Bottom of kBelow: 1024+1024-304 = 1744.
        QTest::newRow("stacked: off the bottom of the lower")
            << QList<QRect>{kLeft, kBelow} << QPoint(300, 5000) << kFrame << QPoint(300, 1744);
        QTest::newRow("available area above a panel")
            << QList<QRect>{QRect(0, 0, 1280, 924)} << QPoint(300, 800) << kFrame
            << QPoint(300, 620);
        // The distances from INT_MIN must compare correctly for kLeft to come out nearer and give
        // (0, 0).
        QTest::newRow("at the lowest integers")
            << two << QPoint(INT_MIN, INT_MIN) << kFrame << QPoint(0, 0);
        QTest::newRow("at the lowest integers, the far screen first")
            << QList<QRect>{kRight, kLeft} << QPoint(INT_MIN, INT_MIN) << kFrame << QPoint(0, 0);
        QTest::newRow("at the highest integers")
            << two << QPoint(INT_MAX, INT_MAX) << kFrame << QPoint(2796, 776);
        QTest::newRow("at mixed limits")
            << two << QPoint(INT_MIN, INT_MAX) << kFrame << QPoint(0, 720);
        const QRect kSmall(0, 0, 1024, 768), kLarge(1024, 0, 1920, 1080);
        // 1400x900 does not fit in 1024x768 but does in 1920x1080, so the frame goes onto kLarge
        // at its left edge.
        QTest::newRow("larger than one screen, whole on the other")
            << QList<QRect>{kSmall, kLarge} << QPoint(100, 100) << QSize(1400, 900)
            << QPoint(1024, 100);
        // No area takes 2000x1200, so the frame lands at the origin of kSmall, the area holding
        // the wanted point.
        QTest::newRow("larger than every screen: in at the nearest")
            << QList<QRect>{kSmall, kLarge} << QPoint(100, 100) << QSize(2000, 1200)
            << QPoint(0, 0);
    }
    void placeOnScreens() {
        QFETCH(QList<QRect>, areas);
        QFETCH(QPoint, wanted);
        QFETCH(QSize, frame);
        QFETCH(QPoint, place);
        const QPoint at = platform::placeOnScreens(frame, wanted, areas);
        QCOMPARE(at, place);
        // Wherever it goes, the whole frame is on a screen where one can
        // take it whole.
        const auto takesWhole = [&](const QRect &a) {
            return a.width() >= frame.width() && a.height() >= frame.height();
        };
        // Containment is checked only when some area is large enough; a frame bigger than every
        // area cannot lie wholly on one.
        if (std::any_of(areas.begin(), areas.end(), takesWhole)) {
            const QRect r(at, frame);
            QVERIFY(std::any_of(areas.begin(), areas.end(),
                                [&](const QRect &a) { return a.contains(r); }));
        }
    }
};

QTEST_MAIN(TestScreenFit)
#include "test_screenfit.moc"
