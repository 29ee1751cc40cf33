#include "keyer/ui/speaker.h"

#include "keyer/sidetone.h"

#include "keyer/fakeclock.h"
#include "keyer/recordingtone.h"
#include "platform/audio/audiotone.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QtTest>

#include <thread>

using namespace keyer;

namespace {

// A keyer and its sidetone on a sound card without a sound server: the
// client set-up points where none is, for the life of the object.
struct SilentSoundCard {
    QTemporaryDir nowhere;
    const QByteArray had = qgetenv("PULSE_SERVER");
    FakeClock clock;
    RecordingLines lines{[this] { return clock.now(); }};
    CwTiming timing;
    ToneSidetone sidetone;
    Keyer keyer{lines, timing, clock};

    SilentSoundCard() {
        qputenv("PULSE_SERVER", "unix:" + nowhere.filePath("native").toLocal8Bit());
    }
    ~SilentSoundCard() {
        if (had.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", had);
    }
};

} // namespace

class TestSpeaker : public QObject {
    Q_OBJECT
private slots:
    // The box "Спікер" unticked while a macro is sent: the tone under way
    // stops at that moment, the rest of the text is keyed without tone.
    void untickingMidTextStopsTheTone() {
        FakeClock clock;
        RecordingLines lines{[&] { return clock.now(); }};
        CwTiming timing;
        timing.recomputeFromSpeedText("150", QLocale::c());
        ToneSidetone sidetone;
        auto t = std::make_unique<RecordingTone>([&] { return clock.now(); });
        RecordingTone *tone = t.get();
        sidetone.setDevice(std::move(t));
        Keyer keyer{lines, timing, clock};
        keyer.setSidetone(&sidetone);
        QSignalSpy finished(&keyer, &Keyer::keyerFinished);
        QTemporaryDir dir;
        platform::SettingsRegistry settings(dir.filePath("q.conf"));
        QCheckBox box("Спікер");
        keyerui::wireSpeakerBox(&box, keyer, sidetone, &settings);
        box.setChecked(true);
        QVERIFY(sidetone.enabled());

        // The keyer is held inside its first element (the tone sounds)
        // until the box has been unticked on this thread.
        std::atomic<bool> held{false}, released{false};
        clock.setHook([&](Nanos) {
            const auto ev = tone->events();
            if (!ev.empty() && ev.back().on && !released) {
                held = true;
                while (!released)
                    std::this_thread::yield();
            }
        });
        keyer.sendMacro("TEST");
        QTRY_VERIFY(held.load());
        const Nanos untick = clock.now();
        box.setChecked(false);
        released = true;
        QTRY_COMPARE(finished.count(), 1);

        auto ev = tone->events();
        while (!ev.empty() && !ev.front().on)
            ev.erase(ev.begin()); // the box's silence before the text
        QVERIFY(ev.size() >= 2);
        QVERIFY(ev[0].on);
        QVERIFY(!ev[1].on);
        QCOMPARE(ev[1].time, untick); // at once, before the element's key-up
        for (size_t i = 1; i < ev.size(); ++i)
            QVERIFY(!ev[i].on);
        // The keying itself went on: all four characters' elements.
        int downs = 0;
        for (const LineEdge &e : lines.edges())
            downs += e.line == Line::Cw && e.level;
        QCOMPARE(downs, 1 + 1 + 3 + 1);
        const LineEdge keyUp = lines.edges()[2]; // after PTT on and the first key-down
        QVERIFY(keyUp.line == Line::Cw && !keyUp.level && keyUp.time > untick);
    }

    // The sound card without a sound server: ticking the box returns at
    // once, the operator is told once why the tone is silent, and the
    // stream goes on trying without telling again.
    void aSilentSoundCardIsToldOnce() {
        platform::MessageBoxes::setTestMode(true);
        const auto endTestMode = qScopeGuard([] { platform::MessageBoxes::setTestMode(false); });
        SilentSoundCard rig;
        ToneSidetone &sidetone = rig.sidetone;
        Keyer &keyer = rig.keyer;
        keyer.setSidetone(&sidetone);
        QCheckBox box("Спікер");
        keyerui::wireSpeakerBox(&box, keyer, sidetone, nullptr);
        QElapsedTimer t;
        t.start();
        box.setChecked(true);
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        auto *audio = dynamic_cast<platform::AudioTone *>(sidetone.device());
        QVERIFY(audio);

        const auto notices = [] { return platform::MessageBoxes::shown(); };
        QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 10000);
        QVERIFY2(notices()[0].text.contains(QStringLiteral("немає звукового виводу")),
                 qPrintable(notices()[0].text));
        QVERIFY(!notices()[0].modal);
        QVERIFY(box.toolTip().contains(QStringLiteral("немає звукового виводу")));
        QTRY_VERIFY_WITH_TIMEOUT(audio->health().attempts >= 2,
                                 platform::AudioTone::kRetryMs + 10000);
        QCOMPARE(notices().size(), 1);
    }

    void noticePosition_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QList<QRect>>("controls");
        QTest::addColumn<QPoint>("at");
        const QSize notice(400, 150);
        QTest::newRow("right of the window") << QRect(0, 0, 1920, 1080) << QRect(100, 100, 720, 620)
                                             << QList<QRect>{} << QPoint(828, 100);
        QTest::newRow("below, no room on the right")
            << QRect(0, 0, 1100, 900) << QRect(300, 50, 720, 620) << QList<QRect>{}
            << QPoint(300, 678);
        QTest::newRow("left, no room right or below")
            << QRect(0, 0, 1280, 700) << QRect(500, 0, 720, 620) << QList<QRect>{} << QPoint(92, 0);
        QTest::newRow("above, no room elsewhere")
            << QRect(0, 0, 1000, 1000) << QRect(200, 300, 720, 620) << QList<QRect>{}
            << QPoint(200, 142);
        // The window fills the screen.
        QTest::newRow("over the window, on no control")
            << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600)
            << QList<QRect>{{0, 0, 400, 400}, {0, 400, 800, 50}} << QPoint(400, 0);
        QTest::newRow("over the window, on the least of its controls")
            << QRect(0, 0, 800, 400) << QRect(0, 0, 800, 400)
            << QList<QRect>{{0, 0, 800, 310}, {0, 310, 220, 90}} << QPoint(220, 250);
    }
    // Where the notice opens: beside the main window where the screen has
    // room, else over the fewest of its controls.
    void noticePosition() {
        QFETCH(QRect, screen);
        QFETCH(QRect, window);
        QFETCH(QList<QRect>, controls);
        QFETCH(QPoint, at);
        QCOMPARE(keyerui::noticePosition(QSize(400, 150), window, controls, screen), at);
    }

    // The notice of a silent sound card opens beside the window, not over
    // the box "Спікер", whose tooltip and menu tell more.
    void theNoticeHidesNoControl() {
        SilentSoundCard rig;
        ToneSidetone &sidetone = rig.sidetone;
        Keyer &keyer = rig.keyer;
        QWidget window;
        window.setGeometry(20, 20, 320, 200);
        auto *box = new QCheckBox("Спікер", &window);
        box->setGeometry(120, 90, 80, 22);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        keyerui::wireSpeakerBox(box, keyer, sidetone, nullptr);
        box->setChecked(true);
        QMessageBox *notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *m = qobject_cast<QMessageBox *>(w); m && m->isVisible())
                        notice = m;
                return notice != nullptr;
            }(),
            10000);
        QVERIFY2(!notice->frameGeometry().intersects(window.frameGeometry()),
                 qPrintable(QStringLiteral("notice at %1,%2 %3x%4")
                                .arg(notice->x())
                                .arg(notice->y())
                                .arg(notice->width())
                                .arg(notice->height())));
        delete notice;
    }

    void theOutputChoiceIsKept() {
        FakeClock clock;
        RecordingLines lines{[&] { return clock.now(); }};
        CwTiming timing;
        ToneSidetone sidetone;
        Keyer keyer{lines, timing, clock};
        QTemporaryDir dir;
        platform::SettingsRegistry settings(dir.filePath("q.conf"));
        QCheckBox box("Спікер");
        keyerui::wireSpeakerBox(&box, keyer, sidetone, &settings);
        const auto actions = box.actions();
        QCOMPARE(actions.size(), 2);
        QVERIFY(actions[0]->isChecked()); // the sound card first
        actions[1]->trigger();
        QCOMPARE(settings.readString(platform::SettingsRegistry::Key::Main, "SidetoneOutput"),
                 QString("pcspkr"));
        QCheckBox again("Спікер");
        keyerui::wireSpeakerBox(&again, keyer, sidetone, &settings);
        QVERIFY(again.actions()[1]->isChecked());
    }
};

QTEST_MAIN(TestSpeaker)
#include "test_speaker.moc"
