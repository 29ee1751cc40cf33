// A window's stored place is its frame's corner, and it is given back frame
// for frame where the whole frame fits on the screen, else at the nearest
// place where it does: at every show in the run, after the operator's move
// and at the next start; with no window manager and under stand-ins for
// those that place the client area, map it lower than asked, put a window
// back on the screen by a rule of their own, frame it late or draw no frame.

#include "platform/ui/windowplace.h"

#include "platform/ui/screen.h"
#include "platform/ui/windowmanager.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

using WM = StandInWindowManager;

const QSize kClient(400, 300);

struct WindowManager {
    const char *name;
    int traits;
};
const WindowManager kWindowManagers[] = {
    {"no window manager", WM::Frameless},
    {"a frame from the start", 0},
    {"no frame drawn, put back on screen", WM::Frameless | WM::PutsBackOnScreen},
    {"client placed", WM::ClientPlaced},
    {"client placed, put back on screen", WM::ClientPlaced | WM::PutsBackOnScreen},
    {"mapped lower at every map", WM::MapsLower},
    {"framed after the first move", WM::FrameAfterMove | WM::PutsBackOnScreen},
    {"framed untold after the first move",
     WM::FrameAfterMove | WM::PutsBackOnScreen | WM::FrameUntold},
    {"framed after the first expose",
     WM::ClientPlaced | WM::PutsBackOnScreen | WM::FrameAfterExpose},
    {"framed untold after the first expose",
     WM::ClientPlaced | WM::PutsBackOnScreen | WM::FrameAfterExpose | WM::FrameUntold},
    {"framed untold at every map", WM::FrameAfterExpose | WM::FrameUntold | WM::EveryMap},
};

struct Place {
    const char *name;
    QPoint stored; // from the corner where the frame is flush with the screen's, if `fromFlush`
    QPoint frame;  // where the frame opens on the 1280×1024 screen; kFlush: at the edge
    bool fromFlush = false;
};
constexpr int kFlush = -1;
const Place kPlaces[] = {
    {"300,200", {300, 200}, {300, 200}},
    {"3000,2000 off", {3000, 2000}, {kFlush, kFlush}},
    {"-500,-500 off", {-500, -500}, {0, 0}},
    {"1200,950 partly off", {1200, 950}, {kFlush, kFlush}},
    {"flush with the bottom-right corner", {0, 0}, {kFlush, kFlush}, true},
    {"one pixel over", {1, 1}, {kFlush, kFlush}, true},
};

// The frame's corner flush with the test screen's bottom-right one.
QPoint flush(QSize size) {
    return {kTestScreen.width() - size.width(), kTestScreen.height() - size.height()};
}

// The frame, of `size`, at `frame` on the test screen.
QRect framed(QPoint frame, QSize size) {
    return {frame.x() == kFlush ? flush(size).x() : frame.x(),
            frame.y() == kFlush ? flush(size).y() : frame.y(), size.width(), size.height()};
}

// A dialog given a place under a window manager, as the program makes one.
struct Dialog {
    Dialog(int traits, QPoint stored) : d(std::make_unique<QDialog>()) {
        new QLabel(QStringLiteral("COM"), d.get());
        d->setFixedSize(kClient);
        platform::placeWindow(d.get(), stored);
        wm = new WM(d.get(), traits);
    }
    QSize frameSize() const { return kClient.grownBy(wm->frame()); }
    std::unique_ptr<QDialog> d;
    WM *wm;
};

// Shows `d` and waits until its frame has settled where it is.
bool showSettled(QDialog &d) {
    d.show();
    if (!QTest::qWaitForWindowExposed(&d))
        return false;
    return QTest::qWaitFor([&] { return platform::placeSettled(&d); }, 5000);
}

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
            for (const Place &p : kPlaces) {
                const QSize size =
                    kClient.grownBy((wm.traits & WM::Frameless) ? QMargins() : WM::kFrame);
                QTest::addRow("%s, %s", wm.name, p.name)
                    << wm.traits << (p.fromFlush ? flush(size) + p.stored : p.stored) << p.frame;
            }
    }
    void placeGivenBackWholeOnScreen() {
        // Three starts, each with three shows: the frame is there every
        // time, and the place stored is where it was.
        QFETCH(int, traits);
        QFETCH(QPoint, stored);
        QFETCH(QPoint, frame);
        for (int run = 1; run <= 3; ++run) {
            Dialog w(traits, stored);
            const QRect want = framed(frame, w.frameSize());
            for (int show = 1; show <= 3; ++show) {
                QVERIFY(showSettled(*w.d));
                QCOMPARE(w.d->windowHandle()->frameGeometry(), want);
                QCOMPARE(platform::windowPlace(w.d.get()), want.topLeft());
                w.d->hide();
            }
            stored = platform::windowPlace(w.d.get()); // what the end of the program stores
            QCOMPARE(stored, want.topLeft());
        }
    }

    void neverShownKeepsItsPlace() {
        Dialog w(WM::ClientPlaced, {3000, 2000});
        QCOMPARE(w.d->pos(), QPoint(3000, 2000));
        QCOMPARE(platform::windowPlace(w.d.get()), QPoint(3000, 2000));
    }

    void operatorsMoveIsKept_data() {
        QTest::addColumn<int>("traits");
        for (const WindowManager &wm : kWindowManagers)
            QTest::newRow(wm.name) << wm.traits;
    }
    void operatorsMoveIsKept() {
        // Once placed, the window is the operator's: a move of theirs
        // stands, comes back at every show, and is what is stored.
        QFETCH(int, traits);
        const QPoint moved(450, 310);
        QPoint stored;
        {
            Dialog w(traits, {300, 200});
            QVERIFY(showSettled(*w.d));
            w.d->windowHandle()->setFramePosition(moved); // as the window manager moves it
            QTRY_COMPARE(platform::windowPlace(w.d.get()), moved);
            QTest::qWait(WM::kSlowMs); // longer than a frame that comes late takes
            QCOMPARE(w.d->windowHandle()->framePosition(), moved);
            for (int reopen = 1; reopen <= 5; ++reopen) {
                w.d->hide();
                QVERIFY(showSettled(*w.d));
                QCOMPARE(w.d->windowHandle()->frameGeometry(), QRect(moved, w.frameSize()));
            }
            w.d->hide();
            stored = platform::windowPlace(w.d.get());
        }
        QCOMPARE(stored, moved);
        Dialog next(traits, stored);
        QVERIFY(showSettled(*next.d));
        QCOMPARE(next.d->windowHandle()->frameGeometry(), QRect(moved, next.frameSize()));
    }

    void slowFrameIsWaitedFor_data() {
        QTest::addColumn<bool>("framedBeside");
        QTest::newRow("beside a framed window") << true;
        QTest::newRow("alone") << false;
    }
    void slowFrameIsWaitedFor() {
        // A window manager slow to frame a window is not taken for one that
        // draws none while other windows have frames; and a window taken
        // for one without a frame that is framed late where it stands goes
        // where it belongs: at every show.
        QFETCH(bool, framedBeside);
        QWidget main;
        if (framedBeside) {
            main.resize(200, 100);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
        }
        const QPoint stored(300, 200);
        Dialog w(WM::SlowToFrame | WM::EveryMap, stored);
        for (int show = 1; show <= 3; ++show) {
            QVERIFY(showSettled(*w.d));
            if (framedBeside || show > 1)
                QCOMPARE(w.d->windowHandle()->frameGeometry(), QRect(stored, w.frameSize()));
            QTRY_COMPARE_WITH_TIMEOUT(w.d->windowHandle()->frameGeometry(),
                                      QRect(stored, w.frameSize()), 4 * WM::kSlowMs);
            QTRY_VERIFY(platform::placeSettled(w.d.get()));
            QCOMPARE(platform::windowPlace(w.d.get()), stored);
            w.d->hide();
        }
    }
};

QTEST_MAIN(TestWindowPlace)
#include "test_windowplace.moc"
