#include "keyer/keyer.h"

#include "keyer/fakeclock.h"

#include <QtTest>

#include <atomic>

using namespace keyer;
using std::chrono::milliseconds;

namespace {

QString edgeText(const LineEdge &e) {
    const double ms = std::chrono::duration<double, std::milli>(e.time).count();
    return QStringLiteral("%1 %2 %3")
        .arg(ms)
        .arg(e.line == Line::Ptt ? "PTT" : "CW")
        .arg(e.level ? "on" : "off");
}

QStringList edgesText(const std::vector<LineEdge> &edges) {
    QStringList out;
    for (const auto &e : edges)
        out << edgeText(e);
    return out;
}

// The edges without their times.
QStringList levelsText(const std::vector<LineEdge> &edges) {
    QStringList out;
    for (const auto &e : edges)
        out << QStringLiteral("%1 %2").arg(e.line == Line::Ptt ? "PTT" : "CW",
                                           e.level ? "on" : "off");
    return out;
}

// The ideal schedule, built from literal patterns: each element key-down
// for its time, key-up for the element gap, then the letter gap.
struct Schedule {
    std::vector<LineEdge> edges;
    Nanos t{0};
    void ptt(bool on) { edges.push_back({t, Line::Ptt, on}); }
    void wait(int ms) { t += milliseconds(ms); }
    void character(const char *pattern, const CwTimes &ct) {
        for (const char *p = pattern; *p; ++p) {
            edges.push_back({t, Line::Cw, true});
            wait(*p == '.' ? ct.dot : ct.dash);
            edges.push_back({t, Line::Cw, false});
            wait(ct.elementGap);
        }
        wait(ct.letterGap);
    }
};

const std::vector<const char *> kTest5nn = {"-", ".", "...", "-", "", ".....", "-.", "-."};

struct Rig {
    FakeClock clock;
    RecordingLines lines{[this] { return clock.now(); }};
    CwTiming timing;
    Keyer keyer{lines, timing, clock};
    QSignalSpy finished{&keyer, &Keyer::keyerFinished};
    QSignalSpy errors{&keyer, &Keyer::keyerError};

    explicit Rig(const QString &speed = "150", int leadMs = 300) {
        timing.recomputeFromSpeedText(speed, QLocale::c());
        keyer.setPttLeadMs(leadMs);
    }
    bool waitFinished(int count = 1) {
        return QTest::qWaitFor([&] { return finished.count() >= count; }, 10000) &&
               finished.count() == count;
    }
};

class FakeTone final : public Sidetone {
public:
    explicit FakeTone(FakeClock &c) : clock(c) {}
    void toneOn(int hz) override { events << QStringLiteral("on %1 %2").arg(hz).arg(ms()); }
    void toneOff() override { events << QStringLiteral("off %1").arg(ms()); }
    qint64 ms() const { return std::chrono::duration_cast<milliseconds>(clock.now()).count(); }
    FakeClock &clock;
    QStringList events;
};

} // namespace

class TestKeyer : public QObject {
    Q_OBJECT
private slots:
    void keysTextAtSpeed_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("lead");
        QTest::newRow("60") << "60" << 300;
        QTest::newRow("99") << "99" << 300;
        QTest::newRow("150") << "150" << 300;
        QTest::newRow("300") << "300" << 300;
        QTest::newRow("150 no lead") << "150" << 0;
        QTest::newRow("99 long lead") << "99" << 5000;
    }
    void keysTextAtSpeed() {
        QFETCH(QString, speed);
        QFETCH(int, lead);
        Rig rig(speed, lead);
        const CwTimes ct = rig.timing.times();
        rig.keyer.sendMacro("TEST 5NN");
        // On the virtual clock the thread may be done before this line runs,
        // so "not idle yet" is not checked here.
        QVERIFY(rig.waitFinished());

        Schedule s;
        s.ptt(true);
        s.wait(lead);
        for (const char *p : kTest5nn)
            s.character(p, ct);
        s.ptt(false); // after the last key-up, its element gap and the letter gap
        QCOMPARE(edgesText(rig.lines.edges()), edgesText(s.edges));
        QVERIFY(rig.keyer.macroIdle());
        QVERIFY(rig.keyer.macroText().isEmpty());
        QCOMPARE(rig.errors.count(), 0);
        QCOMPARE(rig.finished.at(0).at(0).value<KeyerKind>(), KeyerKind::Macro);
    }

    void elementTimesAt150() {
        // "E" takes 33 ms down and 133 ms up, a blank adds 100, "T" takes
        // 116 + 133; PTT leads by 300 ms.
        Rig rig("150", 300);
        rig.keyer.sendMacro("E T");
        QVERIFY(rig.waitFinished());
        QCOMPARE(edgesText(rig.lines.edges()),
                 QStringList({"0 PTT on", "300 CW on", "333 CW off", "566 CW on", "682 CW off",
                              "815 PTT off"}));
    }

    void speedMarksAndSidetone() {
        Rig rig("150", 0);
        FakeTone tone(rig.clock);
        rig.keyer.setSidetone(&tone);
        rig.keyer.setSpeaker(true);
        rig.keyer.sendMacro(">>>5<<< E>>");
        QVERIFY(rig.waitFinished());
        Schedule s;
        s.ptt(true);
        s.character(".....", {83, 23, 23, 71, 95}); // factor 4.2
        s.character("", {116, 33, 33, 99, 133});    // 3.0000000000000004: letter gap 99
        s.character(".", {116, 33, 33, 99, 133});
        s.ptt(false); // ">>" at the end keys nothing
        QCOMPARE(edgesText(rig.lines.edges()), edgesText(s.edges));
        QCOMPARE(rig.timing.speedFactor(), 3.0); // the finish restores the box speed
        QCOMPARE(tone.events.size(), 12);
        QCOMPARE(tone.events.first(), QStringLiteral("on 800 0"));
        QCOMPARE(tone.events.at(1), QStringLiteral("off 23"));
    }

    void escMidCharacter_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("macro") << int(KeyerKind::Macro);
        QTest::newRow("line") << int(KeyerKind::Line);
        QTest::newRow("keyboard") << int(KeyerKind::Keyboard);
    }
    void escMidCharacter() {
        QFETCH(int, kind);
        Rig rig("150", 0);
        QSignalSpy sent(&rig.keyer, &Keyer::lineCharacterSent);
        bool stopped = false;
        // Esc during the dot of "E" (the second character).
        rig.clock.setHook([&](Nanos deadline) {
            if (!stopped && deadline > milliseconds(249 + 10)) {
                stopped = true;
                rig.keyer.stopAll();
            }
        });
        switch (KeyerKind(kind)) {
        case KeyerKind::Macro:
            rig.keyer.sendMacro("TEST");
            break;
        case KeyerKind::Line:
            rig.keyer.setLineText("TEST");
            QVERIFY(rig.keyer.startLineKeyer());
            break;
        case KeyerKind::Keyboard:
            QVERIFY(rig.keyer.startKeyboard());
            for (QChar c : QStringLiteral("test"))
                rig.keyer.typeAhead(c);
            break;
        }
        QVERIFY(rig.waitFinished());
        // "T" whole, "E" whole (the character under way), then PTT off.
        QCOMPARE(edgesText(rig.lines.edges()),
                 QStringList({"0 PTT on", "0 CW on", "116 CW off", "249 CW on", "282 CW off",
                              "415 PTT off"}));
        QVERIFY(rig.keyer.allIdle());
        QVERIFY(rig.keyer.macroText().isEmpty());
        QVERIFY(rig.keyer.lineKeyerText().isEmpty());
        QVERIFY(rig.keyer.typeAheadText().isEmpty());
        if (KeyerKind(kind) == KeyerKind::Line)
            QCOMPARE(sent.count(), 1); // "T" left the box; "E" stays at its front
    }

    void lineFollowsTheBox() {
        Rig rig("150", 0);
        QStringList box{"CQ"};
        QSignalSpy sent(&rig.keyer, &Keyer::lineCharacterSent);
        connect(&rig.keyer, &Keyer::lineCharacterSent, this, [&] {
            // The window drops the box's first character; the operator has
            // typed one more meanwhile.
            QString t = box.first().mid(1);
            if (sent.count() == 1)
                t += "E";
            box.first() = t;
            rig.keyer.setLineText(t);
        });
        rig.keyer.setLineText(box.first());
        QVERIFY(rig.keyer.startLineKeyer());
        QVERIFY(!rig.keyer.startLineKeyer()); // a second Enter starts no second keyer
        QVERIFY(rig.waitFinished());
        QCOMPARE(sent.count(), 3);
        QVERIFY(box.first().isEmpty());
        const auto edges = rig.lines.edges();
        // C (-.-.), Q (--.-), E (.) keyed: 9 elements, 18 CW edges, 2 PTT edges.
        QCOMPARE(edges.size(), size_t(20));
        QVERIFY(rig.keyer.lineIdle());
    }

    // A line emptied (Alt+W) while it waits behind a macro goes whole:
    // only the macro's "E" is keyed.
    void lineEmptiedWhileQueuedSendsNothing() {
        Rig rig("150", 300);
        rig.clock.hold();
        rig.keyer.setLineText("T");
        rig.keyer.sendMacro("E");
        QVERIFY(rig.keyer.startLineKeyer());
        rig.keyer.setLineText(QString());
        rig.clock.release();
        QVERIFY(rig.waitFinished(2));
        const QStringList edges = edgesText(rig.lines.edges());
        QCOMPARE(edges.filter(QStringLiteral("CW on")).size(), 1);
        QCOMPARE(edges.last().endsWith(QStringLiteral("PTT off")), true);
        QVERIFY(rig.keyer.lineIdle());
    }

    void failingKeyUpEndsTheKeyerWithPttKeptOn() {
        Rig rig("150", 0);
        rig.lines.failFrom(Line::Cw, 4); // the key-up of "E" fails (an adapter pulled)
        rig.keyer.sendMacro(">TEST");
        QVERIFY(rig.waitFinished());
        QCOMPARE(rig.errors.count(), 1);
        QVERIFY(rig.errors.at(0).at(0).toString().contains("CW"));
        // The key may still be down: PTT stays on while its key-up fails,
        // through the end of the keyer and the retries that follow.
        const int tries = rig.lines.calls(Line::Cw);
        QTRY_VERIFY(rig.lines.calls(Line::Cw) >= tries + 2);
        QCOMPARE(levelsText(rig.lines.edges()).mid(1), QStringList({"CW on", "CW off", "CW on"}));
        QCOMPARE(rig.lines.calls(Line::Ptt), 1);
        QVERIFY(rig.keyer.macroIdle());
        QVERIFY(rig.keyer.macroText().isEmpty());
        QCOMPARE(rig.timing.speedFactor(), 3.0); // the speed mark is undone

        // PTT that cannot be switched on: nothing keyed, the error reported.
        Rig dead("150", 300);
        dead.lines.failFrom(Line::Ptt, 1);
        dead.keyer.sendMacro("E");
        QVERIFY(dead.waitFinished());
        QCOMPARE(dead.errors.count(), 1);
        QVERIFY(dead.lines.edges().empty());
        QVERIFY(dead.keyer.macroIdle());
    }

    void failedReleaseIsTriedUntilItHolds_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("whileFailing"); // the edges made while the line fails
        // Key-up of "E" fails: PTT stays on until the key is up.
        QTest::newRow("key-up") << int(Line::Cw) << 2;
        QTest::newRow("PTT off") << int(Line::Ptt) << 3;
    }
    void failedReleaseIsTriedUntilItHolds() {
        QFETCH(int, line);
        QFETCH(int, whileFailing);
        const QStringList edges{"PTT on", "CW on", "CW off", "PTT off"};
        Rig rig("150", 0);
        rig.lines.failFrom(Line(line), 2); // the line's first release
        rig.keyer.sendMacro("E");
        QVERIFY(rig.waitFinished());
        QCOMPARE(rig.errors.count(), 1);
        QVERIFY(rig.errors.at(0).at(1).toBool()); // the transmitter may still be keyed
        QCOMPARE(levelsText(rig.lines.edges()), edges.mid(0, whileFailing));
        rig.lines.failFrom(Line(line), 0); // the port works again
        QTRY_COMPARE(levelsText(rig.lines.edges()), edges);

        // Held: the next transmission is keyed as ever, nothing tried between.
        rig.keyer.sendMacro("E");
        QVERIFY(rig.waitFinished(2));
        const QStringList next{"PTT on", "CW on", "CW off", "PTT off"};
        QCOMPARE(levelsText(rig.lines.edges()), edges + next);
        QCOMPARE(rig.errors.count(), 1);
    }

    void retriesKeyUpBeforePtt_data() {
        QTest::addColumn<bool>("pttFirst"); // PTT works again while the key still fails
        QTest::newRow("both work again at once") << false;
        QTest::newRow("PTT works again first") << true;
    }
    void retriesKeyUpBeforePtt() {
        // Key-up and PTT off both fail. The retries never switch PTT off
        // while the key may still be down, and once both lines work the
        // key goes up first, then PTT down.
        QFETCH(bool, pttFirst);
        Rig rig("150", 0);
        QSignalSpy held(&rig.keyer, &Keyer::releaseHeld);
        rig.lines.failFrom(Line::Cw, 2);
        rig.lines.failFrom(Line::Ptt, 2);
        rig.keyer.sendMacro("E");
        QVERIFY(rig.waitFinished());
        QVERIFY(rig.errors.at(0).at(1).toBool());
        const QStringList keyed{"PTT on", "CW on"};
        QCOMPARE(levelsText(rig.lines.edges()), keyed);
        if (pttFirst) {
            rig.lines.failFrom(Line::Ptt, 0);
            // Three more rounds in which the key-up failed: PTT stayed on.
            const int tries = rig.lines.calls(Line::Cw);
            QTRY_VERIFY(rig.lines.calls(Line::Cw) >= tries + 3);
            QCOMPARE(levelsText(rig.lines.edges()), keyed);
            QCOMPARE(held.count(), 0);
        }
        rig.lines.failFrom(Line::Cw, 0);
        rig.lines.failFrom(Line::Ptt, 0);
        const QStringList released = keyed + QStringList({"CW off", "PTT off"});
        QTRY_COMPARE(levelsText(rig.lines.edges()), released);
        QTRY_COMPARE(held.count(), 1);
        QCOMPARE(rig.errors.count(), 1);
    }

    void noRetryInsideATransmission() {
        // A key-up is owed when the next transmission starts: while it holds
        // PTT the retries wait, and only its own key changes the line.
        Rig rig("150", 300);
        rig.lines.failFrom(Line::Cw, 2);
        rig.keyer.sendMacro("E");
        QVERIFY(rig.waitFinished());
        const int before = int(rig.lines.edges().size());
        const int tries = rig.lines.calls(Line::Cw);
        QTRY_VERIFY(rig.lines.calls(Line::Cw) >= tries + 2); // retried meanwhile

        rig.clock.hold(); // the new transmission waits in its PTT lead time
        rig.keyer.sendMacro("E");
        QTRY_COMPARE(levelsText(rig.lines.edges()).mid(before), QStringList{"PTT on"});
        rig.lines.failFrom(Line::Cw, 0); // a retry would now go through
        const int during = rig.lines.calls(Line::Cw);
        QTest::qWait(400); // four retry periods
        QCOMPARE(rig.lines.calls(Line::Cw), during);
        QCOMPARE(levelsText(rig.lines.edges()).mid(before), QStringList{"PTT on"});
        rig.clock.release();
        QVERIFY(rig.waitFinished(2));
        QCOMPARE(levelsText(rig.lines.edges()).mid(before),
                 QStringList({"PTT on", "CW on", "CW off", "PTT off"}));
    }

    void releaseFailedAtAChangeIsTold() {
        // The lines change (the ports dialog, a signal's end) while PTT
        // cannot be switched off: told once with why, retried, and told
        // again when it held.
        Rig rig;
        QSignalSpy failed(&rig.keyer, &Keyer::releaseFailed);
        QSignalSpy held(&rig.keyer, &Keyer::releaseHeld);
        rig.lines.failFrom(Line::Ptt, 1);
        bool changed = false;
        rig.keyer.changeLines([&] { changed = true; });
        QVERIFY(changed);
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("PTT line failed"));
        rig.lines.failFrom(Line::Ptt, 0);
        QVERIFY(held.wait(5000));
        QCOMPARE(levelsText(rig.lines.edges()).last(), QStringLiteral("PTT off"));
        rig.keyer.releaseLines(); // held at once: nothing to tell
        QCoreApplication::processEvents();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(held.count(), 1);
    }

    void kindsTakeTurns() {
        // A macro and the CW line started together: the line waits for the
        // macro; PTT stays on between them and drops after the last. The
        // clock is held until all three requests are made, so the macro
        // keyer cannot finish its "E" before the second one is appended.
        Rig rig("150", 300);
        rig.clock.hold();
        rig.keyer.setLineText("T");
        rig.keyer.sendMacro("E");
        rig.keyer.sendMacro("E"); // appended: same transmission
        QVERIFY(rig.keyer.startLineKeyer());
        rig.clock.release();
        QVERIFY(rig.waitFinished(2));
        QCOMPARE(edgesText(rig.lines.edges()),
                 QStringList({"0 PTT on", "300 CW on", "333 CW off", "466 CW on", "499 CW off",
                              "632 CW on", "748 CW off", "881 PTT off"}));
        QCOMPARE(rig.finished.at(0).at(0).value<KeyerKind>(), KeyerKind::Macro);
        QCOMPARE(rig.finished.at(1).at(0).value<KeyerKind>(), KeyerKind::Line);
    }

    void lateWakeUpShiftsTheRest_data() {
        // "RR" at 100 characters per minute: dot 50, dash 175, element gap
        // 50, letter gap 150 ms. One wake-up comes `stall` ms after the
        // edge due `due` ms after the PTT lead (ideal: CW on 0, off 50, on
        // 100, off 275, on 325, off 375, the second "R" from 575, its
        // letter gap ending at 1150).
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("due");
        QTest::addColumn<int>("stall");
        const std::pair<const char *, KeyerKind> kinds[] = {{"macro", KeyerKind::Macro},
                                                            {"keyboard", KeyerKind::Keyboard}};
        for (const auto &[name, kind] : kinds) {
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::addRow("%s, %s", name, what) << int(kind);
            };
            row("the dot's key-up") << 0 << 50 << 77;
            row("the dash's key-down") << 0 << 100 << 77;
            row("the dash's key-up") << 0 << 275 << 77;
            row("the end of the letter gap") << 0 << 575 << 77;
            row("the second character") << 0 << 675 << 400;
            row("the end of the PTT lead") << 100 << 0 << 77;
        }
    }
    void lateWakeUpShiftsTheRest() {
        QFETCH(int, kind);
        QFETCH(int, lead);
        QFETCH(int, due);
        QFETCH(int, stall);
        Rig rig("100", lead);
        const CwTimes ct = rig.timing.times();
        std::atomic<bool> stalled{false}; // set on the keyer thread
        rig.clock.setHook([&](Nanos deadline) {
            if (!stalled && deadline >= milliseconds(lead + due)) {
                stalled = true;
                rig.clock.advance(deadline - rig.clock.now() + milliseconds(stall));
            }
        });
        rig.clock.hold();
        if (KeyerKind(kind) == KeyerKind::Macro) {
            rig.keyer.sendMacro("RR");
        } else {
            // Both characters wait in the type-ahead: one schedule for both.
            QVERIFY(rig.keyer.startKeyboard());
            rig.keyer.typeAhead(u'r');
            rig.keyer.typeAhead(u'r');
        }
        rig.clock.release();
        if (KeyerKind(kind) == KeyerKind::Keyboard) {
            QTRY_VERIFY(rig.lines.edges().size() == 13 && rig.keyer.typeAheadText().isEmpty());
            rig.keyer.stopKeyboard();
        }
        QVERIFY(rig.waitFinished());
        QVERIFY(stalled);

        Schedule ideal;
        ideal.wait(lead);
        ideal.character(".-.", ct);
        ideal.character(".-.", ct);
        const Nanos end = ideal.t;
        // Every edge from the late one on comes `stall` ms later than due;
        // none before it moves.
        std::vector<LineEdge> expected;
        for (LineEdge e : ideal.edges) {
            if (e.time >= milliseconds(lead + due))
                e.time += milliseconds(stall);
            expected.push_back(e);
        }
        std::vector<LineEdge> cw;
        Nanos pttOff{-1};
        for (const LineEdge &e : rig.lines.edges()) {
            if (e.line == Line::Cw)
                cw.push_back(e);
            else if (!e.level)
                pttOff = e.time;
        }
        QCOMPARE(edgesText(cw), edgesText(expected));
        // Stated on its own: no element and no gap shorter than its length.
        for (size_t i = 0; i + 1 < cw.size(); ++i)
            QVERIFY2(cw[i + 1].time - cw[i].time >= ideal.edges[i + 1].time - ideal.edges[i].time,
                     qPrintable(edgeText(cw[i])));
        if (KeyerKind(kind) == KeyerKind::Macro)
            QCOMPARE(pttOff, end + milliseconds(stall)); // the last letter gap whole
    }

    void slowLineChangeShiftsTheRest() {
        // The third CW change (the dash's key-down of "R") is recorded when
        // the call begins, but the call returns 40 ms later: the thread was
        // held up inside it. The dash is counted from the call's end, so no
        // element or gap after it is short.
        class SlowLines final : public KeyLines {
        public:
            SlowLines(KeyLines &inner, FakeClock &clock) : inner_(inner), clock_(clock) {}
            bool setPtt(bool on, QString *error) override { return inner_.setPtt(on, error); }
            bool setCw(bool down, QString *error) override {
                const bool ok = inner_.setCw(down, error);
                if (++calls_ == 3)
                    clock_.advance(milliseconds(40));
                return ok;
            }

        private:
            KeyLines &inner_;
            FakeClock &clock_;
            int calls_ = 0;
        };
        FakeClock clock;
        RecordingLines recorded([&] { return clock.now(); });
        SlowLines lines(recorded, clock);
        CwTiming timing;
        timing.recomputeFromSpeedText("100", QLocale::c());
        Keyer keyer(lines, timing, clock);
        keyer.setPttLeadMs(0);
        QSignalSpy finished(&keyer, &Keyer::keyerFinished);
        keyer.sendMacro("R");
        QVERIFY(finished.wait(10000) || finished.count() == 1);
        QCOMPARE(edgesText(recorded.edges()),
                 QStringList({"0 PTT on", "0 CW on", "50 CW off", "100 CW on", "315 CW off",
                              "365 CW on", "415 CW off", "615 PTT off"}));
    }

    void keyboardWaitsForTyping() {
        Rig rig("150", 100);
        QVERIFY(rig.keyer.startKeyboard());
        QVERIFY(!rig.keyer.startKeyboard());
        QTRY_COMPARE(rig.lines.edges().size(), size_t(1)); // PTT on, nothing keyed
        rig.keyer.typeAhead(u'ж');                         // no pattern: one letter gap
        rig.keyer.typeAhead(u'e');                         // upper-cased
        QTRY_COMPARE(rig.lines.edges().size(), size_t(3));
        QTRY_VERIFY(rig.keyer.typeAheadText().isEmpty());
        rig.keyer.stopKeyboard();
        QVERIFY(rig.keyer.keyboardIdle()); // at once
        QVERIFY(rig.waitFinished());
        QCOMPARE(edgesText(rig.lines.edges()),
                 QStringList({"0 PTT on", "200 CW on", "233 CW off", "366 PTT off"}));
        rig.keyer.typeAhead(u'x'); // not running: ignored
        QVERIFY(rig.keyer.typeAheadText().isEmpty());
    }

    void shutdownReleasesPtt() {
        FakeClock clock;
        RecordingLines lines([&] { return clock.now(); });
        CwTiming timing;
        {
            Keyer k(lines, timing, clock);
            k.setPttLeadMs(0);
            k.startKeyboard();
            QTRY_COMPARE(lines.edges().size(), size_t(1));
        }
        const auto edges = lines.edges();
        QCOMPARE(edges.size(), size_t(2));
        QCOMPARE(edges.back().level, false);
    }
};

QTEST_GUILESS_MAIN(TestKeyer)
#include "test_keyer.moc"
