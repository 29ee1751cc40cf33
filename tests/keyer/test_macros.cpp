// The macro expander, the cut digits, the "Macros" settings key and the
// automatic-CQ pause, as tables of cases.

#include "keyer/macros.h"

#include "platform/settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace keyer;
using Key = platform::SettingsRegistry::Key;

namespace {

// The expected outputs in expands show the order of these fields: own call, call, own locator,
// locator, then the serial.
const MacroValues kValues{"UT5ZZ", "DL1ABC", "KN29AA", "JO62QM", "019"};

} // namespace

class TestMacros : public QObject {
    Q_OBJECT
private slots:
    // With withSave true, every upper-case ~[SAVE] is removed and nothing is put in its place.
    // With withSave false, ~[SAVE] stays as typed, as the TU/B4 row shows. Only exact upper-case
    // placeholders are replaced.
    void expands_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withSave");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own call") << "~[MYCALL] TEST" << true << "UT5ZZ TEST";
        QTest::newRow("call") << "~[CALL] 5NN" << true << "DL1ABC 5NN";
        QTest::newRow("own locator") << "~[MYGRID]" << true << "KN29AA";
        QTest::newRow("locator") << "~[GRID]?" << true << "JO62QM?";
        QTest::newRow("serial") << "NR ~[MYNUM]" << true << "NR 019";
        // Blanks around and between placeholders are neither trimmed nor collapsed, and a
        // placeholder that appears twice is replaced both times.
        QTest::newRow("every placeholder, twice, blanks kept")
            << " ~[CALL]  ~[MYNUM] ~[MYNUM]  ~[MYGRID]~[GRID] ~[MYCALL]~[MYCALL] " << true
            << " DL1ABC  019 019  KN29AAJO62QM UT5ZZUT5ZZ ";
        QTest::newRow("F2 default with speed marks")
            << "~[CALL] >>>5NN<<< ~[MYNUM]" << true << "DL1ABC >>>5NN<<< 019";
        QTest::newRow("F7 default") << "* <<~[MYNUM] ~[MYNUM] >>+" << true << "* <<019 019 >>+";
        // The ~[SAVE] is removed but the blank after it stays, so the result starts with a space.
        QTest::newRow("F6 default") << "~[SAVE] R UR 5NN ~[MYNUM] ~[MYNUM]  ~[MYGRID] ~[MYGRID]"
                                    << true << " R UR 5NN 019 019  KN29AA KN29AA";
        QTest::newRow("save twice, function key")
            << "~[SAVE]TU~[SAVE] ~[MYCALL]" << true << "TU UT5ZZ";
        QTest::newRow("save on TU/B4 is text") << "~[SAVE] TU" << false << "~[SAVE] TU";
        QTest::newRow("lower case is text")
            << "~[mycall] ~[Call] ~[save]" << true << "~[mycall] ~[Call] ~[save]";
        // A "~[" with no closing "]" is not a placeholder, so both fragments come out unchanged.
        QTest::newRow("unfinished placeholder") << "~[MYCALL ~[CALL" << true << "~[MYCALL ~[CALL";
        // Only the inner, complete ~[CALL] matches. The outer "~[" and "]" stay as text, which
        // gives "~[DL1ABC]".
        QTest::newRow("nested brackets") << "~[~[CALL]]" << true << "~[DL1ABC]";
        QTest::newRow("empty") << "" << true << "";
    }
    void expands() {
        QFETCH(QString, text);
        QFETCH(bool, withSave);
        QFETCH(QString, expected);
        // The third argument is the cut-digit setting. Here it is default-constructed, and every
        // serial 019 in the expected strings comes out unchanged.
        QCOMPARE(expandMacro(text, kValues, {}, withSave), expected);
    }

    // Taken together, the rows fix an order of passes: ~[MYCALL] is replaced before ~[CALL], and
    // ~[CALL] before ~[MYNUM].
    void valuesAreNotExpandedAgain_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");
        // A value holding its own placeholder is inserted once.
        QTest::newRow("call holds ~[CALL]") << "~[CALL] ~[CALL]"
                                            << "~[CALL]"
                                            << "~[CALL] ~[CALL]";
        // A value put in by an earlier pass is text for the later passes.
        QTest::newRow("call holds ~[MYNUM]") << "~[CALL]"
                                             << "~[MYNUM]"
                                             << "019";
        // ... but not for the earlier ones.
        QTest::newRow("call holds ~[MYCALL]") << "~[CALL]"
                                              << "~[MYCALL]"
                                              << "~[MYCALL]";
        // An empty value removes the placeholder and keeps the blank after it, giving " QSO B4".
        QTest::newRow("empty call") << "~[CALL] QSO B4"
                                    << ""
                                    << " QSO B4";
    }
    void valuesAreNotExpandedAgain() {
        QFETCH(QString, text);
        QFETCH(QString, call);
        QFETCH(QString, expected);
        // Starts from a copy of the shared values, so only the call differs between rows.
        MacroValues v = kValues;
        v.call = call;
        QCOMPARE(expandMacro(text, v, {}, true), expected);
    }

    // Each flag turns one digit into a letter, wherever that digit occurs: 0 becomes T, 1 becomes
    // A, 9 becomes N. Digits 2 to 8 stay, as "1234" becoming "A234" shows. In "1000" with only
    // zeroT set, all three zeros change, giving "1TTT".
    void cutDigits_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("zeroT");
        QTest::addColumn<bool>("oneA");
        QTest::addColumn<bool>("nineN");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "019" << false << false << false << "019";
        QTest::newRow("0") << "019" << true << false << false << "T19";
        QTest::newRow("1") << "019" << false << true << false << "0A9";
        QTest::newRow("9") << "019" << false << false << true << "01N";
        QTest::newRow("0 1") << "001" << true << true << false << "TTA";
        QTest::newRow("0 9") << "019" << true << false << true << "T1N";
        QTest::newRow("1 9") << "919" << false << true << true << "NAN";
        QTest::newRow("all") << "019" << true << true << true << "TAN";
        QTest::newRow("all, other digits") << "1234" << true << true << true << "A234";
        QTest::newRow("four digits") << "1000" << true << false << false << "1TTT";
        QTest::newRow("empty") << "" << true << true << true << "";
    }
    void cutDigits() {
        QFETCH(QString, serial);
        QFETCH(bool, zeroT);
        QFETCH(bool, oneA);
        QFETCH(bool, nineN);
        QFETCH(QString, expected);
        // The flags are given in the order zeroT, oneA, nineN.
        const CutDigits cut{zeroT, oneA, nineN};
        QCOMPARE(cutSerial(serial, cut), expected);
        // Only the serial: the digits of a call stay.
        MacroValues v = kValues;
        // The own call holds a 0, a 1 and a 9, so any cut applied to it rather than to the serial
        // would show up in the comparison.
        v.myCall = "UT0Z1Y9";
        v.serial = serial;
        QCOMPARE(expandMacro("~[MYCALL] ~[MYNUM]", v, cut, true), "UT0Z1Y9 " + expected);
    }

    // macroSaves must find an upper-case ~[SAVE] at any position and any number of times. The
    // lower-case form does not count.
    void saveIsSeenAnywhere_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("saves");
        QTest::newRow("F3 default") << "~[SAVE] TU ~[MYCALL] TEST" << true;
        QTest::newRow("at the end") << "TU~[SAVE]" << true;
        QTest::newRow("twice") << "~[SAVE]~[SAVE]" << true;
        QTest::newRow("lower case") << "~[save] TU" << false;
        QTest::newRow("none") << "TU ~[MYCALL]" << false;
    }
    void saveIsSeenAnywhere() {
        QFETCH(QString, text);
        QFETCH(bool, saves);
        QCOMPARE(macroSaves(text), saves);
    }

    // The first block reads from a file that does not exist yet, then writes the defaults and
    // syncs them. Its registry is destroyed before the raw QSettings and a second registry read
    // the same file back.
    void firstRunAndReadBack() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("q.conf");
        {
            platform::SettingsRegistry s(ini);
            bool firstRun = false;
            // firstRun starts false here and true further down, so each check shows that
            // readMacros itself set the flag.
            const MacroSet m = readMacros(s, &firstRun);
            QVERIFY(firstRun);
            QCOMPARE(m, defaultMacros());
            writeMacros(s, m, true);
            QVERIFY(s.sync());
        }
        // All 31 values, the two blanks of F6 kept.
        QSettings raw(ini, QSettings::IniFormat);
        raw.beginGroup("Macros");
        QStringList values = raw.childKeys();
        values.removeAll("~key"); // the store's own mark of an existing key
        QCOMPARE(values.size(), 31);
        raw.endGroup();
        platform::SettingsRegistry s(ini);
        bool firstRun = true;
        const MacroSet back = readMacros(s, &firstRun);
        QVERIFY(!firstRun);
        QCOMPARE(back, defaultMacros());
        // Index 5 is F6, since entries count from F1 at 0, as F1Caption and F4Str map in
        // damagedKeyKeepsTheRest. The two blanks in this text must survive the round trip.
        QCOMPARE(back.texts[5], "~[SAVE] R UR 5NN ~[MYNUM] ~[MYNUM]  ~[MYGRID] ~[MYGRID]");
        QCOMPARE(back.texts[kMacroTU], "TU ~[MYCALL] TEST");
        QCOMPARE(back.texts[kMacroB4], "~[CALL] QSO B4");
        QCOMPARE(back.captions[9], "::QTH?");
    }

    // Each entry is read on its own. A position that is not a number or is empty falls back to 200
    // and 120, an absent caption or text takes its default, and a flag reads as off unless it is a
    // non-zero whole number.
    void damagedKeyKeepsTheRest() {
        QTemporaryDir dir;
        platform::SettingsRegistry s(dir.filePath("q.conf"));
        s.openKey(Key::Macros);
        s.writeString(Key::Macros, "Left", "abc");
        s.writeString(Key::Macros, "Top", "");
        s.writeString(Key::Macros, "F1Caption", "CQ");
        s.writeString(Key::Macros, "F4Str", "QRZ?");
        s.writeString(Key::Macros, "F5Str", ""); // written empty: stays empty
        s.writeString(Key::Macros, "0T", "x");
        s.writeInteger(Key::Macros, "1A", 7); // any whole number but 0 is on
        s.writeInteger(Key::Macros, "9N", 0);
        const MacroSet m = readMacros(s);
        const MacroSet d = defaultMacros();
        QCOMPARE(m.left, 200);
        QCOMPARE(m.top, 120);
        QCOMPARE(m.captions[0], "CQ");
        QCOMPARE(m.captions[1], d.captions[1]);
        QCOMPARE(m.texts[3], "QRZ?");
        QCOMPARE(m.texts[4], "");
        QCOMPARE(m.texts[0], d.texts[0]);
        QCOMPARE(m.texts[kMacroB4], d.texts[kMacroB4]);
        QVERIFY(!m.zeroT);
        QVERIFY(m.oneA);
        QVERIFY(!m.nineN);
    }

    // The interval is the pause plus 5 seconds, in milliseconds. For example, 2.5 gives (2.5 + 5)
    // × 1000 = 7500. Either a comma or a dot separates the decimals, and surrounding blanks are
    // ignored.
    void autoCqInterval_data() {
        QTest::addColumn<QString>("pause");
        QTest::addColumn<int>("ms"); // -1: not accepted
        QTest::newRow("10.0") << "10.0" << 15000;
        QTest::newRow("2,5") << "2,5" << 7500;
        QTest::newRow("2.5") << "2.5" << 7500;
        QTest::newRow("0") << "0" << 5000;
        QTest::newRow(" 3 ") << " 3 " << 8000;
        // 0.0005 s is half a millisecond, and it is dropped, so the result is the bare 5000.
        QTest::newRow("0.0005 truncated") << "0.0005" << 5000;
        QTest::newRow("-5") << "-5" << -1;
        QTest::newRow("-0.1") << "-0.1" << -1;
        QTest::newRow("abc") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("1,000.5") << "1,000.5" << -1;
        QTest::newRow("too long for the timer") << "1e9" << -1;
        QTest::newRow("inf") << "inf" << -1;
    }
    void autoCqInterval() {
        QFETCH(QString, pause);
        QFETCH(int, ms);
        // The locale must not matter: the default "10.0" works in Ukraine.
        for (const char *name : {"uk_UA", "C", "de_DE"}) {
            // Every row runs under three default locales, so a result that depends on the locale
            // would fail at least one of them.
            QLocale::setDefault(QLocale(QString::fromLatin1(name)));
            const auto got = autoCqIntervalMs(pause);
            QCOMPARE(got.value_or(-1), ms);
        }
        // Restores the C locale so the locale set in the last round does not leak into later
        // tests.
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(TestMacros)
#include "test_macros.moc"
