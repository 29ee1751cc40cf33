/*
 * Tests the bleeper and its tune player in virtual time. Rig wires a FakeClock, a RecordingTone
 * stamped by that clock, a Bleeper driving both, and a TunePlayer over the bleeper. Each test
 * compares the recorded trace of tones and silences in whole milliseconds. Because every wait
 * jumps the clock straight to its deadline, the durations come out exact. Error cases check the
 * exact BleeperError message and whatever had sounded before it.
 */
#include "keyer/bleeper.h"

#include "keyer/fakeclock.h"
#include "keyer/recordingtone.h"

#include <QtTest>

#include <cmath>

using namespace keyer;

namespace {

// Members are built in declaration order. The clock exists before tone's lambda can read it, and
// tone exists before bleeper takes its address; reordering them would hand out objects not yet
// built.
struct Rig {
    FakeClock clock;
    RecordingTone tone{[this] { return clock.now(); }};
    Bleeper bleeper{&tone, &clock};
    TunePlayer player{bleeper};
    // The trace runs to the clock's current time, so a tone still on at that point ends with
    // "...".
    QStringList trace() const { return tone.trace(clock.now()); }
};

} // namespace

class TestBleeper : public QObject {
    Q_OBJECT
private slots:
    void checks_data() {
        QTest::addColumn<int>("hz");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("trace");
        QTest::newRow("one dot at 150") << 800 << 33 << "" << QStringList{"800:33"};
        QTest::newRow("lowest") << 20 << 10 << "" << QStringList{"20:10"};
        QTest::newRow("highest") << 20000 << 10 << "" << QStringList{"20000:10"};
        // A zero length still switches the tone on and off, at the same instant.
        QTest::newRow("zero length") << 800 << 0 << "" << QStringList{"800:0"};
        QTest::newRow("below lowest")
            << 19 << 10 << "Спікер: частота 19 Гц нижча за 20 Гц" << QStringList{};
        QTest::newRow("above highest")
            << 20001 << 10 << "Спікер: частота 20001 Гц вища за 20000 Гц" << QStringList{};
        // Both the frequency and the length are bad here. The length's message is the one thrown,
        // so the length is checked first.
        QTest::newRow("duration first")
            << 10 << -2 << "Спікер: тривалість тону -2 мс неприпустима" << QStringList{};
        QTest::newRow("duration -2")
            << 800 << -2 << "Спікер: тривалість тону -2 мс неприпустима" << QStringList{};
    }
    void checks() {
        QFETCH(int, hz);
        QFETCH(int, ms);
        QFETCH(QString, error);
        QFETCH(QStringList, trace);
        Rig r;
        QString caught;
        try {
            r.bleeper.DoBleep(hz, ms);
        } catch (const BleeperError &e) {
            caught = e.message();
        }
        QCOMPARE(caught, error);
        QCOMPARE(r.trace(), trace);
        if (!error.isEmpty())
            QVERIFY(r.tone.events().empty()); // nothing switched on by an error
    }

    void toneWithoutEnd() {
        Rig r;
        r.bleeper.Sound(800); // returns at once
        QCOMPARE(r.clock.now(), Nanos(0));
        r.bleeper.Delay(250);
        r.bleeper.ShutUp();
        r.bleeper.BleepPause(-5); // nothing
        // Length -1, unlike -2, is no error. The tone starts and DoBleep returns with it sounding,
        // until NoSound ten milliseconds later.
        r.bleeper.DoBleep(1000, -1);
        r.bleeper.BleepPause(10);
        r.bleeper.NoSound();
        // No silence appears between the two tones: ShutUp and the new tone both fall at 250 ms,
        // and a zero gap is not listed.
        QCOMPARE(r.trace(), QStringList({"800:250", "1000:10"}));
    }

    void fixedSignals_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("trace");
        QTest::newRow("bOK") << int(TBleepType::bOK)
                             << QStringList{"1047:100", "1109:100", "1175:100"};
        QTest::newRow("bInterrupt")
            << int(TBleepType::bInterrupt) << QStringList{"2093:100", "1976:100", "1857:100"};
        QTest::newRow("bError") << int(TBleepType::bError) << QStringList{"40:500"};
    }
    void fixedSignals() {
        QFETCH(int, type);
        QFETCH(QStringList, trace);
        Rig r;
        Bleep(r.bleeper, TBleepType(type));
        QCOMPARE(r.trace(), trace);
    }

    void tuneTable() {
        // Equal temperament from A4 = 440 Hz rounded to whole hertz, but
        // for the three entries tune players have always had so.
        for (int octave = 1; octave <= 7; ++octave)
            for (int semi = 0; semi < 12; ++semi) {
                // Semitone 9 of octave 4 gives exponent 0, so 440 Hz. C of octave 1 is
                // 440·2^(−45/12) ≈ 32.7, rounded to 33.
                int want =
                    int(std::lround(440.0 * std::pow(2.0, (octave * 12 + semi - 57) / 12.0)));
                if (octave == 1 && semi == 10)
                    want = 59;
                if (octave == 6 && semi == 2)
                    want = 1174;
                if (octave == 7 && semi == 2)
                    want = 2344;
                QCOMPARE(tuneFrequency(semi, octave), want);
            }
        QCOMPARE(tuneFrequency(0, 1), 33);
        QCOMPARE(tuneFrequency(11, 7), 3951);
        // Octaves outside 1–7 and semitone 12 give 0.
        QCOMPARE(tuneFrequency(0, 0), 0);
        QCOMPARE(tuneFrequency(0, 8), 0);
        QCOMPARE(tuneFrequency(12, 4), 0);
    }

    void tunes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("trace");
        QTest::addColumn<QString>("error");
        const QString none;
        // From the starting state a whole note lasts 1024 ms, and length L lasts 1024/L. Normal
        // mode sounds 7/8 of it (896) and leaves 1/8 (128) silent. The default length is 1 and the
        // octave 4, so C is 262 Hz.
        QTest::newRow("CDE") << "CDE"
                             << QStringList{"262:896", "-128", "294:896", "-128", "330:896", "-128"}
                             << none;
        QTest::newRow("quarter") << "L4C" << QStringList{"262:224", "-32"} << none;
        // A number after a note sets that note only: C8 lasts 128 ms, while the D after it takes
        // the default 1024.
        QTest::newRow("one note's length")
            << "C8D" << QStringList{"262:112", "-16", "294:896", "-128"} << none;
        // Staccato sounds 3/4 (768 + 256) and legato all 1024; MN goes back to 7/8.
        QTest::newRow("staccato") << "MSC" << QStringList{"262:768", "-256"} << none;
        QTest::newRow("legato") << "MLC" << QStringList{"262:1024"} << none;
        QTest::newRow("normal") << "MLMNC" << QStringList{"262:896", "-128"} << none;
        // One > raises only the next note. After >>, the first note sounds two octaves up (1047)
        // and the later ones one octave up (523).
        QTest::newRow("octave up for one note")
            << ">C C" << QStringList{"523:896", "-128", "262:896", "-128"} << none;
        QTest::newRow("two up: next by two, then by one")
            << ">>C8C8C8" << QStringList{"1047:112", "-16", "523:112", "-16", "523:112", "-16"}
            << none;
        QTest::newRow("octave down") << "<C" << QStringList{"131:896", "-128"} << none;
        // Shifts past octave 7 or below octave 1 leave the note where it is.
        QTest::newRow("top octave stays") << "O7>B" << QStringList{"3951:896", "-128"} << none;
        QTest::newRow("bottom octave stays") << "O1<C" << QStringList{"33:896", "-128"} << none;
        QTest::newRow("octave") << "O2A" << QStringList{"110:896", "-128"} << none;
        // Both # and + raise a semitone and - lowers one. So C# and D- are the same 277 Hz, as are
        // A+ and B- at 466; G- is 370.
        QTest::newRow("sharps and flats")
            << "L4C#D-A+B-G-" << QStringList{"277:224", "-32",     "277:224", "-32",     "466:224",
                                             "-32",     "466:224", "-32",     "370:224", "-32"}
            << none;
        QTest::newRow("pause of the default length") << "P" << QStringList{"-1024"} << none;
        QTest::newRow("pause with its length")
            << "P4C8" << QStringList{"-256", "262:112", "-16"} << none;
        // Lower case, dots, N and T1 change nothing: E still sounds at 330 Hz for 896 ms.
        QTest::newRow("dots, blanks, lower case and other letters skipped")
            << "c. N T1 E." << QStringList{"330:896", "-128"} << none;
        QTest::newRow("L without number keeps the note length as default")
            << "L8L" << QStringList{} << none;
        // Lengths wrap at 256: L260 plays as L4, while L256 and P512 wrap to 0 and are rejected
        // like C0.
        QTest::newRow("length held in 8 bits") << "L260C" << QStringList{"262:224", "-32"} << none;
        // The error comes mid-text, so C has already sounded when E# throws.
        QTest::newRow("E sharp") << "CE#" << QStringList{"262:896", "-128"}
                                 << "Спікер: у мелодії неприпустима нота E#";
        QTest::newRow("C flat") << "C-" << QStringList{}
                                << "Спікер: у мелодії неприпустима нота C-";
        QTest::newRow("M X") << "CMX" << QStringList{"262:896", "-128"}
                             << "Спікер: у мелодії невідома команда MX";
        QTest::newRow("M at the end")
            << "M" << QStringList{} << "Спікер: мелодія закінчується на M без команди";
        QTest::newRow("background")
            << "MB" << QStringList{} << "Спікер: у мелодії фоновий режим (MB) не підтримується";
        QTest::newRow("foreground")
            << "MF" << QStringList{}
            << "Спікер: у мелодії режим переднього плану (MF) не підтримується";
        QTest::newRow("note length 0")
            << "C0" << QStringList{} << "Спікер: у мелодії неприпустима тривалість C0";
        QTest::newRow("L256") << "L256" << QStringList{}
                              << "Спікер: у мелодії неприпустима тривалість L256";
        QTest::newRow("pause length 512")
            << "P512" << QStringList{} << "Спікер: у мелодії неприпустима тривалість P512";
        QTest::newRow("octave 8") << "O8C" << QStringList{}
                                  << "Спікер: у мелодії неприпустима октава O8 (є 1–7)";
        QTest::newRow("octave 0") << "O0" << QStringList{}
                                  << "Спікер: у мелодії неприпустима октава O0 (є 1–7)";
        // The message shows the number capped at 1000000000000.
        QTest::newRow("huge number") << "C99999999999999999999" << QStringList{}
                                     << "Спікер: у мелодії неприпустима тривалість C1000000000000";
    }
    void tunes() {
        QFETCH(QString, text);
        QFETCH(QStringList, trace);
        QFETCH(QString, error);
        Rig r;
        QString caught;
        try {
            r.player.PlayBleep(text);
        } catch (const BleeperError &e) {
            caught = e.message();
        }
        QCOMPARE(caught, error);
        QCOMPARE(r.trace(), trace);
    }

    void stateCarriesOver() {
        Rig r;
        r.player.PlayBleep("O5L4");
        QCOMPARE(r.player.octave(), 5);
        QCOMPARE(r.player.defaultLength(), 4);
        r.player.PlayBleep("MSA"); // staccato for this text only
        r.player.PlayBleep("A");
        // A5 is 880 Hz. The staccato quarter is 192 + 64, and the next text's quarter is back to
        // 224 + 32, while the octave and length carried over.
        QCOMPARE(r.trace(), QStringList({"880:192", "-64", "880:224", "-32"}));
        // An error leaves the state as it found it.
        QVERIFY_THROWS_EXCEPTION(BleeperError, r.player.PlayBleep("O9"));
        QCOMPARE(r.player.octave(), 5);
        QVERIFY_THROWS_EXCEPTION(BleeperError, r.player.PlayBleep("L0"));
        QCOMPARE(r.player.length(), 4);
    }
};

// Runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestBleeper)
#include "test_bleeper.moc"
