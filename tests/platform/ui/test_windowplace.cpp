// A window's stored place is its frame's corner, and it is given back frame
// for frame where the whole frame fits on the screen, else at the nearest
// place where it does: run after run, with no window manager and under
// stand-ins for those that place the client area, put a window back on the
// screen by a rule of their own, or frame it late.

#include "platform/ui/windowplace.h"

#include "platform/ui/screen.h"
#include "platform/ui/windowmanager.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {

using WM = StandInWindowManager;

// The frame is 404×304 on the offscreen platform.
const QSize kClient(400, 300);

struct WindowManager {
    const char *name;
    int traits;
};
const WindowManager kWindowManagers[] = {
    {"no window manager", 0},
    {"client placed", WM::ClientPlaced},
    {"client placed, put back on screen", WM::ClientPlaced | WM::PutsBackOnScreen},
    {"framed after the first move", WM::FrameAfterMove | WM::PutsBackOnScreen},
    {"framed untold after the first move",
     WM::FrameAfterMove | WM::PutsBackOnScreen | WM::FrameUntold},
    {"framed after the first expose",
     WM::ClientPlaced | WM::PutsBackOnScreen | WM::FrameAfterExpose},
    {"framed untold after the first expose",
     WM::ClientPlaced | WM::PutsBackOnScreen | WM::FrameAfterExpose | WM::FrameUntold},
};

struct Place {
    const char *name;
    QPoint stored;
    QPoint frame; // where the frame opens on the 1280×1024 screen
};
const Place kPlaces[] = {
    {"300,200", {300, 200}, {300, 200}},
    {"3000,2000 off", {3000, 2000}, {876, 720}},
    {"-500,-500 off", {-500, -500}, {0, 0}},
    {"1200,950 partly off", {1200, 950}, {876, 720}},
    {"at the bottom-right corner", {876, 720}, {876, 720}},
};

} // namespace

class TestWindowPlace : public QObject {
    Q_OBJECT
public:
    static void initMain() { useTestScreen(); }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(),
                 QRect(QPoint(), kTestScreen));
    }

    void placeGivenBackWholeOnScreen_data() {
        QTest::addColumn<int>("traits");
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QPoint>("frame");
        for (const WindowManager &wm : kWindowManagers)
            for (const Place &p : kPlaces)
                QTest::addRow("%s, %s", wm.name, p.name) << wm.traits << p.stored << p.frame;
    }
    void placeGivenBackWholeOnScreen() {
        QFETCH(int, traits);
        QFETCH(QPoint, stored);
        QFETCH(QPoint, frame);
        const QRect framed(frame, kClient.grownBy(WM::kFrame));
        for (int run = 1; run <= 3; ++run) {
            QDialog d;
            new QLabel(QStringLiteral("COM"), &d);
            d.setFixedSize(kClient);
            platform::placeWindow(&d, stored);
            new WM(&d, traits);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            // Framed, and there: the widget's place (the one stored) and the
            // window system's agree.
            QTRY_VERIFY(platform::placeSettled(&d));
            QCOMPARE(d.windowHandle()->frameGeometry(), framed);
            QTRY_COMPARE(d.frameGeometry(), framed);
            d.hide();
            d.show(); // a second show in the same run keeps the place
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QCOMPARE(d.frameGeometry(), framed);
            d.hide();
            stored = d.pos(); // what the end of the program stores
            QCOMPARE(stored, frame);
        }
    }

    void neverShownKeepsItsPlace() {
        QDialog d;
        platform::placeWindow(&d, {3000, 2000});
        new WM(&d, WM::ClientPlaced);
        QCOMPARE(d.pos(), QPoint(3000, 2000));
    }

    void operatorsMoveIsKept_data() {
        QTest::addColumn<int>("traits");
        QTest::newRow("client placed") << int(WM::ClientPlaced);
        QTest::newRow("framed untold after the first expose")
            << (WM::ClientPlaced | WM::FrameAfterExpose | WM::FrameUntold);
    }
    void operatorsMoveIsKept() {
        // Once framed where it was given, the window is the operator's: a
        // move of theirs stands and is what is stored.
        QFETCH(int, traits);
        QDialog d;
        d.setFixedSize(kClient);
        platform::placeWindow(&d, {300, 200});
        new WM(&d, traits);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTRY_VERIFY(platform::placeSettled(&d));
        QTRY_COMPARE(d.frameGeometry(), QRect(QPoint(300, 200), kClient.grownBy(WM::kFrame)));
        d.move(420, 310);
        QTRY_COMPARE(d.windowHandle()->framePosition(), QPoint(420, 310));
        QTest::qWait(100); // longer than a frame that comes late takes
        QCOMPARE(d.pos(), QPoint(420, 310));
        d.hide();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCoreApplication::processEvents();
        QCOMPARE(d.pos(), QPoint(420, 310));
    }
};

QTEST_MAIN(TestWindowPlace)
#include "test_windowplace.moc"
