// The main window opens centred on its screen's available area; taller or
// wider than a small screen, its frame's top-left corner stays on it, so
// that its title bar can be taken.

#include "platform/ui/windowplace.h"

#include "platform/ui/screen.h"
#include "platform/ui/windowmanager.h"

#include <QMainWindow>
#include <QScreen>
#include <QtTest>

namespace {

// Three screens side by side: a desktop, a small laptop at a field site and
// an old netbook.
const QRect kScreens[] = {{0, 0, 1280, 1024}, {1280, 0, 1024, 600}, {2304, 0, 640, 480}};
// The main window's frame is 722×603 on a desktop.
const QSize kMainClient(718, 599);

} // namespace

class TestCentredWindow : public QObject {
    Q_OBJECT
public:
    static void initMain() { useTestScreens({std::begin(kScreens), std::end(kScreens)}); }

private slots:
    void centredWithTitleBarOnScreen_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("traits");
        QTest::addColumn<QPoint>("frame");
        using WM = StandInWindowManager;
        struct Row {
            const char *name;
            int traits;
        };
        const Row wms[] = {
            {"framed", 0},
            {"client placed", WM::ClientPlaced},
            {"framed untold after the first expose", WM::FrameAfterExpose | WM::FrameUntold}};
        for (const Row &wm : wms) {
            QTest::addRow("1280x1024, %s", wm.name) << 0 << wm.traits << QPoint(279, 210);
            QTest::addRow("1024x600, %s", wm.name) << 1 << wm.traits << QPoint(1280 + 151, 0);
            QTest::addRow("640x480, %s", wm.name) << 2 << wm.traits << QPoint(2304, 0);
        }
    }
    void centredWithTitleBarOnScreen() {
        QFETCH(int, screen);
        QFETCH(int, traits);
        QFETCH(QPoint, frame);
        QScreen *s = QGuiApplication::screens().at(screen);
        QCOMPARE(s->availableGeometry(), kScreens[screen]);
        QMainWindow w;
        w.resize(kMainClient);
        w.setScreen(s);
        w.move(s->geometry().topLeft() + QPoint(5000, -5000)); // what start-up read
        platform::centreWindow(&w);
        new StandInWindowManager(&w, traits);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(platform::placeSettled(&w));
        const QRect f = w.windowHandle()->frameGeometry();
        QCOMPARE(f, QRect(frame, kMainClient.grownBy(StandInWindowManager::kFrame)));
        QVERIFY(f.top() >= s->availableGeometry().top());
    }
};

QTEST_MAIN(TestCentredWindow)
#include "test_centredwindow.moc"
