/*
 * Table-driven tests of the key handling. They check how a key, possibly a Cyrillic or Greek
 * letter with a hardware code, maps to a Latin letter key, which commands a key and modifiers
 * trigger, and how a speed step is kept within its range. Each _data slot supplies named rows, and
 * the matching slot fetches them and compares the function's result with the expected column.
 */
#include "app/shortcuts.h"
#include <QtTest>

using app::KeyCommand;
using app::KeyMatch;

// QTest needs the list type registered as a metatype before it can be a data column.
Q_DECLARE_METATYPE(QList<KeyMatch>)

class TestShortcuts : public QObject {
    Q_OBJECT
private slots:
    void physicalLetters_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<uint>("x11Code");
        QTest::addColumn<int>("expected");
        QTest::newRow("Latin T") << int(Qt::Key_T) << 0u << int(Qt::Key_T);
        // A Latin key keeps its letter even when a hardware code is given. The same code 38 turns
        // Greek alpha into A below.
        QTest::newRow("Latin letter wins over its code") << int(Qt::Key_Q) << 38u << int(Qt::Key_Q);
        // Cyrillic letters with no code still map to a Latin key, and upper and lower case give
        // the same result.
        QTest::newRow("А is F") << 0x0410 << 0u << int(Qt::Key_F);
        QTest::newRow("а is F") << 0x0430 << 0u << int(Qt::Key_F);
        QTest::newRow("Е is T") << 0x0415 << 0u << int(Qt::Key_T);
        QTest::newRow("Ukrainian І is S") << 0x0406 << 0u << int(Qt::Key_S);
        QTest::newRow("Russian Ы is S") << 0x042B << 0u << int(Qt::Key_S);
        QTest::newRow("Ґ is U") << 0x0490 << 0u << int(Qt::Key_U);
        QTest::newRow("Г is U") << 0x0413 << 0u << int(Qt::Key_U);
        QTest::newRow("Л is K") << 0x041B << 0u << int(Qt::Key_K);
        QTest::newRow("Ь is M") << 0x042C << 0u << int(Qt::Key_M);
        QTest::newRow("Ч is X") << 0x0427 << 0u << int(Qt::Key_X);
        QTest::newRow("Greek alpha by its key code") << 0x0391 << 38u << int(Qt::Key_A);
        // A non-Latin letter that has no code and is not in the Cyrillic mapping comes back
        // unchanged, as Ж does below.
        QTest::newRow("Greek without a code stays") << 0x0391 << 0u << 0x0391;
        QTest::newRow("Ж is no letter key") << 0x0416 << 0u << 0x0416;
        // Non-letter keys stay as they are even when a code is given.
        QTest::newRow("PgUp stays") << int(Qt::Key_PageUp) << 112u << int(Qt::Key_PageUp);
        QTest::newRow("F5 stays") << int(Qt::Key_F5) << 71u << int(Qt::Key_F5);
        QTest::newRow("digit stays") << int(Qt::Key_5) << 14u << int(Qt::Key_5);
    }
    void physicalLetters() {
        QFETCH(int, key);
        QFETCH(uint, x11Code);
        QTEST(app::physicalLetterKey(key, x11Code), "expected");
    }

    void commands_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QList<KeyMatch>>("expected");
        const int alt = Qt::AltModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        using L = QList<KeyMatch>;
        QTest::newRow("Alt+T") << int(Qt::Key_T) << alt << L{{KeyCommand::StartAutoCq}};
        // Ctrl+Alt yields both the Ctrl command and the Alt command of the key, in the order the
        // list expects.
        QTest::newRow("Ctrl+Alt+T: start, then stop")
            << int(Qt::Key_T) << (alt | ctrl)
            << L{{KeyCommand::StartAutoCq}, {KeyCommand::StopAutoCq}};
        QTest::newRow("T alone types") << int(Qt::Key_T) << 0 << L{};
        QTest::newRow("Shift+PgUp") << int(Qt::Key_PageUp) << shift << L{{KeyCommand::SpeedUp}};
        QTest::newRow("Ctrl+U") << int(Qt::Key_U) << ctrl << L{{KeyCommand::SpeedUp}};
        QTest::newRow("Alt+U") << int(Qt::Key_U) << alt << L{{KeyCommand::SendTu}};
        QTest::newRow("Ctrl+Alt+U")
            << int(Qt::Key_U) << (alt | ctrl) << L{{KeyCommand::SpeedUp}, {KeyCommand::SendTu}};
        QTest::newRow("PgDn") << int(Qt::Key_PageDown) << 0 << L{{KeyCommand::SpeedDown}};
        QTest::newRow("Ctrl+Alt+D") << int(Qt::Key_D) << (alt | ctrl)
                                    << L{{KeyCommand::SpeedDown}, {KeyCommand::ClearEntry}};
        QTest::newRow("Ctrl+Alt+H")
            << int(Qt::Key_H) << (alt | ctrl)
            << L{{KeyCommand::ShowOwnPosition}, {KeyCommand::ShowCorrespondent}};
        QTest::newRow("Shift+Alt+F")
            << int(Qt::Key_F) << (alt | shift) << L{{KeyCommand::BandFilterOn}};
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << L{{KeyCommand::BandFilterOff}};
        QTest::newRow("Alt+Esc") << int(Qt::Key_Escape) << alt << L{{KeyCommand::StopKeyers}};
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << L{{KeyCommand::FunctionKey, 1}};
        QTest::newRow("Shift+F5") << int(Qt::Key_F5) << shift << L{{KeyCommand::FunctionKey, 5}};
        QTest::newRow("Alt+F12") << int(Qt::Key_F12) << alt << L{{KeyCommand::FunctionKey, 12}};
        QTest::newRow("Alt+K") << int(Qt::Key_K) << alt << L{{KeyCommand::KeyboardCw}};
        QTest::newRow("Alt+M") << int(Qt::Key_M) << alt << L{{KeyCommand::MacroMode}};
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << L{{KeyCommand::QthEstimateOff}};
        // An empty list means the key does nothing here: Alt+Z has no command, and Ctrl+X is left
        // to the menu.
        QTest::newRow("Alt+Z: nothing") << int(Qt::Key_Z) << alt << L{};
        QTest::newRow("Ctrl+X: the menu's") << int(Qt::Key_X) << ctrl << L{};
    }
    void commands() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QTEST(app::keyCommands(key, Qt::KeyboardModifiers(mods)), "expected");
    }

    void speedStaysInRange_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expected");
        // The result is held between 20 and 400 after stepping: 24 − 5 = 19 gives 20, 900 − 5 =
        // 895 gives 400, and a typed 3 lifted by any step still gives 20.
        QTest::newRow("up") << 150 << 5 << 155;
        QTest::newRow("down") << 150 << -5 << 145;
        QTest::newRow("down to the floor") << 24 << -5 << 20;
        QTest::newRow("never zero") << 20 << -5 << 20;
        QTest::newRow("typed 3, down") << 3 << -5 << 20;
        QTest::newRow("up to the ceiling") << 398 << 5 << 400;
        QTest::newRow("typed 900, up") << 900 << 5 << 400;
        QTest::newRow("typed 900, down") << 900 << -5 << 400;
    }
    void speedStaysInRange() {
        QFETCH(int, speed);
        QFETCH(int, step);
        QTEST(app::steppedSpeed(speed, step), "expected");
    }
};

QTEST_MAIN(TestShortcuts)
#include "test_shortcuts.moc"
