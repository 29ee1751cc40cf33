/*
 * Tests how the keyer drives the sidetone. A Rig wires a Keyer to recording lines and to a
 * RecordingTone behind a ToneSidetone, with both stamping times from one FakeClock. The tests then
 * compare the keyed CW elements with the tones sounded. Further cases check that key-up is written
 * before tone-off, that either switch silences the tone, and that disabling stops a tone already
 * under way.
 */
#include "keyer/sidetone.h"

#include "keyer/fakeclock.h"
#include "keyer/recordingtone.h"

#include <QtTest>

using namespace keyer;

namespace {

// Members are built in declaration order. The clock therefore exists before the lambdas that read
// it, the keyer after the lines and timing it is given, and the spy after the keyer.
struct Rig {
    FakeClock clock;
    RecordingLines lines{[this] { return clock.now(); }};
    CwTiming timing;
    ToneSidetone sidetone;
    RecordingTone *tone = nullptr;
    Keyer keyer{lines, timing, clock};
    QSignalSpy finished{&keyer, &Keyer::keyerFinished};

    Rig() {
        timing.recomputeFromSpeedText("150", QLocale::c());
        // The raw pointer is taken before ownership moves into the sidetone, so the test can still
        // read the recorded events.
        auto t = std::make_unique<RecordingTone>([this] { return clock.now(); });
        tone = t.get();
        sidetone.setDevice(std::move(t));
        keyer.setSidetone(&sidetone);
    }
    bool waitFinished() {
        return QTest::qWaitFor([&] { return finished.count() >= 1; }, 10000);
    }
    // (down, up) of every element on the CW line.
    std::vector<std::pair<Nanos, Nanos>> keyed() const {
        std::vector<std::pair<Nanos, Nanos>> out;
        for (const LineEdge &e : lines.edges())
            if (e.line == Line::Cw) {
                if (e.level)
                    out.push_back({e.time, Nanos(-1)});
                else
                    out.back().second = e.time;
            }
        return out;
    }
    // (on, off) of every tone; a second off continues the silence.
    std::vector<std::pair<Nanos, Nanos>> sounded() const {
        // A repeated "on" while sounding does not start a new tone, and an "off" while silent is
        // ignored.
        std::vector<std::pair<Nanos, Nanos>> out;
        bool on = false;
        for (const ToneEvent &e : tone->events()) {
            if (e.on && !on)
                out.push_back({e.time, Nanos(-1)});
            else if (!e.on && on)
                out.back().second = e.time;
            on = e.on;
        }
        return out;
    }
};

} // namespace

class TestSidetone : public QObject {
    Q_OBJECT
private slots:
    void everyElementHasItsTone() {
        Rig r;
        r.sidetone.setEnabled(true);
        r.keyer.setSpeaker(true);
        r.keyer.sendMacro("PARIS 5NN");
        QVERIFY(r.waitFinished());
        const auto keyed = r.keyed();
        // The elements of each character in "PARIS 5NN" are P 4, A 2, R 3, I 2, S 3, 5 5, N 2 and
        // N 2, for 23 in all. The blank keys nothing.
        QCOMPARE(keyed.size(), size_t(4 + 2 + 3 + 2 + 3 + 5 + 2 + 2));
        // Equal vectors mean each tone starts and stops at exactly the clock times of its element.
        QCOMPARE(r.sounded(), keyed);
        for (const ToneEvent &e : r.tone->events())
            if (e.on)
                QCOMPARE(e.hz, kSidetoneHz);
    }

    // The key-up is written before the tone is turned off: the line never
    // waits on the sidetone. The lines and the tone stamp their calls from
    // one counter, so the stamps give their order.
    void keyUpBeforeToneOff() {
        // Each stamp increments the shared counter, so the numbers order the calls made on the
        // lines and on the tone.
        std::atomic<qint64> order{0};
        const auto next = [&] { return Nanos(++order); };
        FakeClock clock;
        RecordingLines lines{next};
        CwTiming timing;
        timing.recomputeFromSpeedText("150", QLocale::c());
        ToneSidetone sidetone;
        auto t = std::make_unique<RecordingTone>(next);
        RecordingTone *tone = t.get();
        sidetone.setDevice(std::move(t));
        sidetone.setEnabled(true);
        Keyer keyer{lines, timing, clock};
        keyer.setSidetone(&sidetone);
        keyer.setSpeaker(true);
        QSignalSpy finished(&keyer, &Keyer::keyerFinished);
        // E has one element and A has two, which gives the three key-ups checked below.
        keyer.sendMacro("EA");
        QVERIFY(QTest::qWaitFor([&] { return finished.count() >= 1; }, 10000));

        std::vector<Nanos> ups, offs;
        for (const LineEdge &e : lines.edges())
            if (e.line == Line::Cw && !e.level)
                ups.push_back(e.time);
        for (const ToneEvent &e : tone->events())
            if (!e.on)
                offs.push_back(e.time);
        QCOMPARE(ups.size(), size_t(3));
        QCOMPARE(offs.size(), ups.size());
        for (size_t i = 0; i < ups.size(); ++i)
            QVERIFY2(ups[i] < offs[i], qPrintable(QStringLiteral("element %1").arg(i)));
    }

    void silentWithTheSpeakerOff_data() {
        QTest::addColumn<bool>("keyerSpeaker");
        QTest::addColumn<bool>("sidetoneEnabled");
        // Both rows must leave the tone silent while the lines still key both E's.
        QTest::newRow("box off") << false << false;
        QTest::newRow("sidetone disabled") << true << false;
    }
    void silentWithTheSpeakerOff() {
        QFETCH(bool, keyerSpeaker);
        QFETCH(bool, sidetoneEnabled);
        Rig r;
        r.keyer.setSpeaker(keyerSpeaker);
        r.sidetone.setEnabled(sidetoneEnabled);
        r.keyer.sendMacro("EE");
        QVERIFY(r.waitFinished());
        QCOMPARE(r.keyed().size(), size_t(2));
        QVERIFY(r.sounded().empty());
    }

    void disablingSilencesAToneUnderWay() {
        FakeClock clock; // outlives the sidetone, which silences its output when it goes
        ToneSidetone s;
        auto t = std::make_unique<RecordingTone>([&] { return clock.now(); });
        RecordingTone *tone = t.get();
        s.setDevice(std::move(t));
        s.setEnabled(true);
        // The first tone starts while the sidetone is enabled. After 10 ms, disabling must cut it
        // off, and the later toneOn must produce nothing.
        s.toneOn(800);
        clock.advance(std::chrono::milliseconds(10));
        s.setEnabled(false);
        s.toneOn(800); // the next element: silent
        // The single entry pairs the 800 passed to toneOn with the 10 ms the clock advanced.
        QCOMPARE(tone->trace(clock.now()), QStringList({"800:10"}));
    }
};

QTEST_GUILESS_MAIN(TestSidetone)
#include "test_sidetone.moc"
