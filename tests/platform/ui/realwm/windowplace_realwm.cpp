// A window given back its place opens with its frame there, as the X server
// has it, under real window managers: each frames, maps and moves a window
// its own way (Openbox, Openbox drawing no frame, IceWM, Fluxbox, and no
// window manager at all). Run by realwm.sh, which starts the X server and the
// window manager named in QUILL_REALWM.

#include "platform/ui/windowplace.h"

#include "xserver.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

const QSize kClient(400, 300);

// How long one step of a show, a move or a change of the work area may take
// on a loaded machine: the window manager framing the window, the placer
// settling, Qt taking in what the server did.
constexpr int kWaitMs = 5000;

struct RealWindowManager {
    const char *name; // as realwm.sh names it
    bool manages;     // there is a window manager
    bool titled;      // it draws a title bar to drag the window by
};
constexpr RealWindowManager kRealWindowManagers[] = {
    {"openbox", true, true}, {"openbox_noframe", true, false}, {"icewm", true, true},
    {"fluxbox", true, true}, {"none", false, false},
};

// Where the frame belongs, given its size and the work area.
enum class Anchor {
    Stored,      // where it was stored: the whole frame fits there
    TopLeft,     // flush with the work area's top-left corner
    BottomRight, // flush with the work area's bottom-right corner
    Bottom,      // as far left as stored, flush with the work area's bottom
};

QPoint anchored(Anchor a, QPoint stored, QSize frame, const QRect &area) {
    const QPoint bottomRight =
        area.bottomRight() - QPoint(frame.width(), frame.height()) + QPoint(1, 1);
    switch (a) {
    case Anchor::Stored:
        return stored;
    case Anchor::TopLeft:
        return area.topLeft();
    case Anchor::BottomRight:
        return bottomRight;
    case Anchor::Bottom:
        return {stored.x(), bottomRight.y()};
    }
    return stored;
}

QByteArray point(QPoint p) {
    return QByteArray::number(p.x()) + ',' + QByteArray::number(p.y());
}

} // namespace

Q_DECLARE_METATYPE(Anchor)

class TestRealWindowPlace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(x_.isValid(), "no X server on $DISPLAY");
        // Not the offscreen platform that make test sets for the other tests.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QByteArray name = qgetenv("QUILL_REALWM");
        for (const RealWindowManager &w : kRealWindowManagers)
            if (name == w.name)
                wm_ = w;
        QVERIFY2(wm_.name, "QUILL_REALWM names no window manager known to the test: " + name);
        QCOMPARE(x_.hasWindowManager(), wm_.manages);
        workArea_ = x_.workArea();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::primaryScreen()->availableGeometry(), workArea_,
                                  kWaitMs);
    }

    void cleanup() {
        if (!dock_)
            return;
        dock_.reset();
        QTRY_COMPARE_WITH_TIMEOUT(x_.workArea(), workArea_, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::primaryScreen()->availableGeometry(), workArea_,
                                  kWaitMs);
    }

    // The frame each window manager draws, as the tests take it: a title bar
    // where one is drawn, none at all (and said so) where Openbox is told to
    // draw none, and the client itself where there is no window manager.
    void frameAsDrawn() {
        std::unique_ptr<QDialog> d = dialog();
        platform::placeWindow(d.get(), {300, 200});
        QElapsedTimer shown;
        shown.start();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        const xcb_window_t w = id(*d);
        QTRY_VERIFY2_WITH_TIMEOUT(framed(w), state(*d), kWaitMs);
        const qint64 framedMs = shown.elapsed();
        const std::optional<QMargins> e = x_.frameExtents(w);
        if (!wm_.manages) {
            QVERIFY2(!e, state(*d));
        } else {
            QVERIFY2(e, state(*d));
            if (wm_.titled)
                QVERIFY2(e->top() > 0, state(*d));
            else
                QVERIFY2(e->isNull(), state(*d));
            qInfo("%s frames the window in %lld ms: %s", wm_.name, framedMs, state(*d).constData());
        }
        QCOMPARE(x_.frame(w).size(), kClient.grownBy(e.value_or(QMargins())));
    }

    void givenPlace_data() {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<Anchor>("anchor");
        QTest::addColumn<bool>("mainWindow");
        QTest::newRow("300,200") << QPoint(300, 200) << Anchor::Stored << false;
        QTest::newRow("3000,2000 off") << QPoint(3000, 2000) << Anchor::BottomRight << false;
        QTest::newRow("-500,-500 off") << QPoint(-500, -500) << Anchor::TopLeft << false;
        QTest::newRow("300,200 over the main window") << QPoint(300, 200) << Anchor::Stored << true;
        QTest::newRow("3000,2000 off over the main window")
            << QPoint(3000, 2000) << Anchor::BottomRight << true;
    }
    // Shown three times in the run, the frame is where it belongs each time,
    // and that is the place stored, also while the window is hidden. In the
    // program the dialogs open over the main window, whose frame the placer
    // may take for theirs before they are framed.
    void givenPlace() {
        QFETCH(QPoint, stored);
        QFETCH(Anchor, anchor);
        QFETCH(bool, mainWindow);
        QWidget main;
        if (mainWindow) {
            showMainWindow(main);
            if (QTest::currentTestFailed())
                return;
        }
        std::unique_ptr<QDialog> d = dialog();
        platform::placeWindow(d.get(), stored);
        QPoint place;
        for (int show = 1; show <= 3; ++show) {
            showAt(*d, anchor, stored, "show " + QByteArray::number(show), &place);
            if (QTest::currentTestFailed())
                return;
            hide(*d);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(platform::windowPlace(d.get()), place);
    }

    void operatorsMove_data() {
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<bool>("ofMainWindow");
        QTest::newRow("right and down") << QPoint(150, 110) << false;
        QTest::newRow("left and up") << QPoint(-220, -130) << false;
        QTest::newRow("a modal dialog of the main window, right and down")
            << QPoint(150, 110) << true;
    }
    // The operator moves the window through the window manager (by the title
    // bar; with Alt anywhere on it where there is none; by a program of
    // theirs where there is no window manager): it opens there again at each
    // reopen, that is the place stored, and a window given that place opens
    // there too.
    void operatorsMove() {
        QFETCH(QPoint, by);
        QFETCH(bool, ofMainWindow);
        const QPoint start(300, 200);
        // The program's dialogs are modal and kept above the main window:
        // window managers frame and map such windows by rules of their own.
        QWidget main;
        if (ofMainWindow) {
            showMainWindow(main);
            if (QTest::currentTestFailed())
                return;
        }
        std::unique_ptr<QDialog> d = dialog(ofMainWindow ? &main : nullptr);
        platform::placeWindow(d.get(), start);
        showAt(*d, Anchor::Stored, start, "first show");
        if (QTest::currentTestFailed())
            return;
        const xcb_window_t w = id(*d);
        const QRect frame = x_.frame(w);
        if (!wm_.manages) {
            x_.moveClient(w, start + by);
            QTRY_VERIFY2_WITH_TIMEOUT(x_.frame(w).topLeft() == start + by, state(*d), kWaitMs);
        } else {
            const QMargins e = x_.frameExtents(w).value_or(QMargins());
            const QPoint grip =
                wm_.titled ? QPoint(frame.center().x(), frame.top() + e.top() / 2) : frame.center();
            QVERIFY2(x_.drag(grip, by, !wm_.titled, [&] { return x_.frame(w).topLeft(); }),
                     "the frame did not follow the drag by " + point(by) + ": " + state(*d));
        }
        // Where the operator left it, as the X server has it.
        const QPoint moved = x_.frame(w).topLeft();
        for (int reopen = 1; reopen <= 5; ++reopen) {
            hide(*d);
            if (QTest::currentTestFailed())
                return;
            showAt(*d, Anchor::Stored, moved, "reopen " + QByteArray::number(reopen));
            if (QTest::currentTestFailed())
                return;
        }
        hide(*d);
        QCOMPARE(platform::windowPlace(d.get()), moved);
        std::unique_ptr<QDialog> next = dialog(ofMainWindow ? &main : nullptr);
        platform::placeWindow(next.get(), platform::windowPlace(d.get()));
        showAt(*next, Anchor::Stored, moved, "a new window given the stored place");
    }

    void centredMainWindow_data() {
        QTest::addColumn<QSize>("client");
        QTest::newRow("fits: centred") << QSize(720, 582);
        QTest::newRow("taller than the screen: its top at the screen's") << QSize(720, 1100);
        QTest::newRow("wider and taller: its corner at the screen's") << QSize(1400, 1100);
    }
    // The main window opens centred on the work area, as the window
    // manager frames it; one taller than the screen with its title bar at
    // the work area's top, where it can be taken.
    void centredMainWindow() {
        QFETCH(QSize, client);
        QWidget main;
        main.resize(client);
        main.move(200, 120); // what start-up read
        platform::centreWindow(&main);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const xcb_window_t w = xcb_window_t(main.winId());
        const QRect area = x_.workArea();
        QRect want;
        // Some window managers shrink a window larger than the screen: the
        // frame's place is judged by the size it was given.
        auto there = [&] {
            const QRect frame = x_.frame(w);
            want = QRect(QPoint(area.left() + std::max(0, (area.width() - frame.width()) / 2),
                                area.top() + std::max(0, (area.height() - frame.height()) / 2)),
                         frame.size());
            const bool taken =
                x_.isShown(w) && (!wm_.manages || (x_.frameExtents(w) && x_.inFrameWindow(w)));
            return taken && frame == want;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(there(), "expected at " + rect(want) + ": " + x_.describe(w),
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(platform::placeSettled(&main), kWaitMs);
        QVERIFY2(there(), "expected at " + rect(want) + ": " + x_.describe(w));
    }

    void dockPanel_data() {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<Anchor>("anchor");
        QTest::newRow("300,700 over the panel") << QPoint(300, 700) << Anchor::Bottom;
        QTest::newRow("3000,2000 off") << QPoint(3000, 2000) << Anchor::BottomRight;
    }
    // A panel that reserves the bottom of the screen (a task bar) is left
    // clear: the window opens with its whole frame above it.
    void dockPanel() {
        if (!wm_.manages)
            QSKIP("only a window manager leaves a panel's strip out of the work area");
        QFETCH(QPoint, stored);
        QFETCH(Anchor, anchor);
        constexpr int kPanel = 100;
        const int clearOfPanel = x_.screen().bottom() - kPanel;
        dock_ = std::make_unique<DockPanel>(x_, kPanel);
        QTRY_VERIFY2_WITH_TIMEOUT(x_.workArea().bottom() <= clearOfPanel,
                                  "the work area leaves the panel in: " + rect(x_.workArea()),
                                  kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::primaryScreen()->availableGeometry(),
                                  x_.workArea(), kWaitMs);
        std::unique_ptr<QDialog> d = dialog();
        platform::placeWindow(d.get(), stored);
        showAt(*d, anchor, stored, "above the panel");
    }

private:
    // A fresh window as the ports dialog is: a fixed client size, a label;
    // with a main window, modal and kept above it.
    static std::unique_ptr<QDialog> dialog(QWidget *mainWindow = nullptr) {
        auto d = std::make_unique<QDialog>(mainWindow);
        new QLabel(QStringLiteral("COM"), d.get());
        d->setFixedSize(kClient);
        d->setModal(mainWindow != nullptr);
        return d;
    }

    // Shows a main window for dialogs to open over, and waits until it is
    // framed and Qt has taken its frame in.
    void showMainWindow(QWidget &main) {
        main.resize(600, 400);
        main.move(40, 40);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const xcb_window_t m = xcb_window_t(main.winId());
        QTRY_VERIFY_WITH_TIMEOUT(framed(m, main.size()) &&
                                     main.windowHandle()->frameMargins() ==
                                         x_.frameExtents(m).value_or(QMargins()),
                                 kWaitMs);
    }

    static xcb_window_t id(const QDialog &d) { return xcb_window_t(d.windowHandle()->winId()); }

    static QByteArray rect(const QRect &r) {
        return point(r.topLeft()) + ' ' + QByteArray::number(r.width()) + 'x' +
               QByteArray::number(r.height());
    }

    // Shown and taken in by the window manager, with its frame round it
    // where it draws one: until then the client alone stands where the
    // frame will.
    bool framed(xcb_window_t w, QSize client = kClient) {
        if (!x_.isShown(w))
            return false;
        if (!wm_.manages)
            return true;
        const std::optional<QMargins> e = x_.frameExtents(w);
        return e && x_.inFrameWindow(w) && x_.frame(w).size() == client.grownBy(*e);
    }

    // What the X server and Qt have of `d`, for a failure message.
    QByteArray state(const QDialog &d) {
        return x_.describe(id(d)) + "; Qt has: frame " + rect(d.frameGeometry()) +
               ", windowPlace " + point(platform::windowPlace(&d)) + ", placeSettled " +
               (platform::placeSettled(&d) ? "yes" : "no");
    }

    // Shows `d` and waits until its frame is where `anchor` puts it, framed
    // and there as the X server has it, until Qt's place to store says the
    // same, and until the placer has settled; the frame is still there then.
    // The place it is at goes to `at`.
    void showAt(QDialog &d, Anchor anchor, QPoint stored, const QByteArray &when,
                QPoint *at = nullptr) {
        d.show();
        QVERIFY2(QTest::qWaitForWindowExposed(&d), "not exposed at " + when + ": " + state(d));
        const xcb_window_t w = id(d);
        QPoint place;
        auto there = [&] {
            const QRect frame = x_.frame(w);
            place = anchored(anchor, stored, frame.size(), x_.workArea());
            return framed(w) && frame.topLeft() == place;
        };
        const QByteArray wanted = " at " + when + " (stored " + point(stored) + "): ";
        QTRY_VERIFY2_WITH_TIMEOUT(there(),
                                  "the frame is not where it belongs" + wanted + "expected at " +
                                      point(place) + "; " + state(d),
                                  kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(platform::windowPlace(&d) == place,
                                  "the place to store is not the frame's" + wanted + "expected " +
                                      point(place) + "; " + state(d),
                                  kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(platform::placeSettled(&d),
                                  "the placer still waits for the frame " +
                                      QByteArray::number(kWaitMs) + " ms after the show" + wanted +
                                      state(d),
                                  kWaitMs);
        QVERIFY2(there(), "the frame left its place once the placer settled" + wanted +
                              "expected at " + point(place) + "; " + state(d));
        if (at)
            *at = place;
    }

    // Hides `d` and waits until the window manager has let it go, as it has
    // before the operator can open it again.
    void hide(QDialog &d) {
        d.hide();
        QTRY_VERIFY2_WITH_TIMEOUT(x_.isWithdrawn(id(d)), "not withdrawn: " + state(d), kWaitMs);
    }

    XServer x_;
    RealWindowManager wm_{};
    QRect workArea_;
    std::unique_ptr<DockPanel> dock_;
};

QTEST_MAIN(TestRealWindowPlace)
#include "windowplace_realwm.moc"
