#pragma once
// The main window's keyboard commands as one table: which key, with which
// modifier held, runs which command, in the order the window runs them.
// Letters are read from the physical key, so the commands sit on the same
// keys under a Ukrainian or Russian layout as under a Latin one.

#include <QList>
#include <QtCore/qnamespace.h>

#include <array>

namespace app {

// The Latin letter key (Qt::Key_A .. Qt::Key_Z) a key stroke stands for:
// - a Latin letter key is itself;
// - a Cyrillic letter (either case) of the Ukrainian or Russian layout is the
//   Latin letter printed on the same key of a ЙЦУКЕН/QWERTY keyboard;
// - any other non-Latin letter is read from the X11 key code of the key
//   (evdev code + 8, as xcb and Wayland report it), when one is given;
// everything else (digits, function keys, PgUp, Esc...) is returned as it is.
int physicalLetterKey(int qtKey, quint32 x11KeyCode = 0);

enum class KeyCommand {
    StartAutoCq,       // Alt+T, only while auto-CQ is off
    StopAutoCq,        // Ctrl+T, only while auto-CQ is on
    SpeedUp,           // PgUp, Ctrl+U
    SpeedDown,         // PgDn, Ctrl+D
    SendB4,            // Alt+B
    FocusCall,         // Alt+C
    ClearEntry,        // Alt+D
    FocusSerial,       // Alt+N
    FocusLocatorFirst, // Alt+G
    FocusLocatorLast,  // Alt+I
    CwLine,            // Alt+S
    SendTu,            // Alt+U
    ShowOwnPosition,   // Alt+H
    ShowCorrespondent, // Ctrl+H
    ShowTimeCorrector, // Alt+O
    HideTimeCorrector, // Ctrl+O
    RunModeOn,         // Alt+Q
    RunModeOff,        // Ctrl+Q
    EstimateOn,        // Alt+L
    EstimateOff,       // Ctrl+L
    QthEstimateOn,     // Alt+A, only while the estimate mode is on
    QthEstimateOff,    // Ctrl+A, only while the estimate mode is on
    BandFilterOn,      // Alt+F
    BandFilterOff,     // Ctrl+F
    StopKeyers,        // Esc
    MacroMode,         // Alt+M
    FunctionKey,       // F1 .. F12
    KeyboardCw,        // Alt+K
};

// Held: the modifier a row asks for. Any: the row runs whatever is held;
// Alt or Ctrl: the row runs when that modifier is among the keys held (the
// others are not looked at, so Ctrl+Alt+H runs the Alt+H row and then the
// Ctrl+H row).
enum class Held { Any, Alt, Ctrl };

struct KeyRow {
    int firstKey; // Qt::Key; a range for F1 .. F12
    int lastKey;
    Held held;
    KeyCommand command;
};

// The rows in the order the window tests them; every matching row runs.
constexpr int letter(char c) {
    return Qt::Key_A + (c - 'A');
}
inline constexpr int kKeyEscape = Qt::Key_Escape;
inline constexpr int kKeyPageUp = Qt::Key_PageUp;
inline constexpr int kKeyPageDown = Qt::Key_PageDown;
inline constexpr int kKeyF1 = Qt::Key_F1;
inline constexpr int kKeyF12 = Qt::Key_F12;

inline constexpr std::array<KeyRow, 30> kKeyRows{{
    {letter('T'), letter('T'), Held::Alt, KeyCommand::StartAutoCq},
    {letter('T'), letter('T'), Held::Ctrl, KeyCommand::StopAutoCq},
    {kKeyPageUp, kKeyPageUp, Held::Any, KeyCommand::SpeedUp},
    {letter('U'), letter('U'), Held::Ctrl, KeyCommand::SpeedUp},
    {kKeyPageDown, kKeyPageDown, Held::Any, KeyCommand::SpeedDown},
    {letter('D'), letter('D'), Held::Ctrl, KeyCommand::SpeedDown},
    {letter('B'), letter('B'), Held::Alt, KeyCommand::SendB4},
    {letter('C'), letter('C'), Held::Alt, KeyCommand::FocusCall},
    {letter('D'), letter('D'), Held::Alt, KeyCommand::ClearEntry},
    {letter('N'), letter('N'), Held::Alt, KeyCommand::FocusSerial},
    {letter('G'), letter('G'), Held::Alt, KeyCommand::FocusLocatorFirst},
    {letter('I'), letter('I'), Held::Alt, KeyCommand::FocusLocatorLast},
    {letter('S'), letter('S'), Held::Alt, KeyCommand::CwLine},
    {letter('U'), letter('U'), Held::Alt, KeyCommand::SendTu},
    {letter('H'), letter('H'), Held::Alt, KeyCommand::ShowOwnPosition},
    {letter('H'), letter('H'), Held::Ctrl, KeyCommand::ShowCorrespondent},
    {letter('O'), letter('O'), Held::Alt, KeyCommand::ShowTimeCorrector},
    {letter('O'), letter('O'), Held::Ctrl, KeyCommand::HideTimeCorrector},
    {letter('Q'), letter('Q'), Held::Alt, KeyCommand::RunModeOn},
    {letter('Q'), letter('Q'), Held::Ctrl, KeyCommand::RunModeOff},
    {letter('L'), letter('L'), Held::Alt, KeyCommand::EstimateOn},
    {letter('L'), letter('L'), Held::Ctrl, KeyCommand::EstimateOff},
    {letter('A'), letter('A'), Held::Alt, KeyCommand::QthEstimateOn},
    {letter('A'), letter('A'), Held::Ctrl, KeyCommand::QthEstimateOff},
    {letter('F'), letter('F'), Held::Alt, KeyCommand::BandFilterOn},
    {letter('F'), letter('F'), Held::Ctrl, KeyCommand::BandFilterOff},
    {kKeyEscape, kKeyEscape, Held::Any, KeyCommand::StopKeyers},
    {letter('M'), letter('M'), Held::Alt, KeyCommand::MacroMode},
    {kKeyF1, kKeyF12, Held::Any, KeyCommand::FunctionKey},
    {letter('K'), letter('K'), Held::Alt, KeyCommand::KeyboardCw},
}};

struct KeyMatch {
    KeyCommand command;
    int functionKey = 0; // 1 .. 12 for FunctionKey, else 0
    friend bool operator==(const KeyMatch &, const KeyMatch &) = default;
};

// The commands of a key (already read by physicalLetterKey) with the
// modifiers held, in table order.
QList<KeyMatch> keyCommands(int key, Qt::KeyboardModifiers held);

// One press of a speed key moves the speed by this many characters per minute.
inline constexpr int kSpeedStep = 5;

// The speed after one speed key: `speed` moved by `step`, kept within the
// speed box's range (keyer::kMinSpeedCpm .. keyer::kMaxSpeedCpm, 20..400), so
// the speed never reaches zero or below.
int steppedSpeed(int speed, int step);

} // namespace app
