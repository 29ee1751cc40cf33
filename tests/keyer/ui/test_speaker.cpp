#include "keyer/ui/speaker.h"

#include "keyer/sidetone.h"

#include "keyer/fakeclock.h"
#include "keyer/recordingtone.h"
#include "platform/audio/audiotone.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QtTest>

#include <thread>

using namespace keyer;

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
        QTemporaryDir nowhere;
        const QByteArray had = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + nowhere.filePath("native").toLocal8Bit());
        const auto restore = qScopeGuard([&] {
            if (had.isEmpty())
                qunsetenv("PULSE_SERVER");
            else
                qputenv("PULSE_SERVER", had);
        });
        FakeClock clock;
        RecordingLines lines{[&] { return clock.now(); }};
        CwTiming timing;
        ToneSidetone sidetone;
        Keyer keyer{lines, timing, clock};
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
