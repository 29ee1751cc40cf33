#pragma once
// The fourteen CW macros: what each key sends, how its placeholders are
// filled in, and how the set is kept in the "Macros" settings key.
//
// Pure functions over plain values, main thread or any thread; the settings
// functions run where the settings object lives (the main thread).

#include <QString>

#include <array>
#include <optional>

namespace platform {
class SettingsRegistry;
}

namespace keyer {

// The macro keys in the order of their texts: F1..F12, TU (Alt+U), B4 (Alt+B).
inline constexpr int kFunctionKeys = 12;
inline constexpr int kMacroKeys = 14;
inline constexpr int kMacroTU = 12; // index of the TU text
inline constexpr int kMacroB4 = 13; // index of the B4 text

// What the macro editor's boxes hold.
struct MacroSet {
    int left = 200; // the editor's position
    int top = 120;
    std::array<QString, kFunctionKeys> captions;
    std::array<QString, kMacroKeys> texts;
    bool zeroT = false; // "0 = T"
    bool oneA = false;  // "1 = A"
    bool nineN = false; // "9 = N"
    friend bool operator==(const MacroSet &, const MacroSet &) = default;
};

// The built-in set written on the first run.
MacroSet defaultMacros();

// The values the placeholders stand for, as the main window holds them.
struct MacroValues {
    QString myCall; // ~[MYCALL]
    QString call;   // ~[CALL]
    QString myGrid; // ~[MYGRID]: the six own-locator boxes joined
    QString grid;   // ~[GRID]: the six locator boxes of the entry row joined
    QString serial; // ~[MYNUM]: the next serial to send, before the cut digits
};

struct CutDigits {
    bool zeroT = false;
    bool oneA = false;
    bool nineN = false;
};

// The serial with the cut digits applied, in the order 0 -> T, 9 -> N, 1 -> A.
QString cutSerial(const QString &serial, CutDigits cut);

// The text with its placeholders replaced, pass by pass: "~[SAVE]" removed
// (function keys only, withSave), then "~[MYCALL]", "~[CALL]", "~[MYGRID]",
// "~[GRID]", "~[MYNUM]". Each is matched exactly and case-sensitively; a
// value inserted is never searched again by its own pass, so a call box
// holding "~[CALL]" is sent as typed. The speed marks ">" and "<" stay for
// the keyer.
QString expandMacro(const QString &text, const MacroValues &values, CutDigits cut, bool withSave);

// True when a function key's text asks for the QSO to be saved after it is handed over.
bool macroSaves(const QString &text);

// The "Macros" key. A missing value, or one that does not read as its type,
// gets its built-in default; the other values load as written. *firstRun
// tells whether the key did not exist (the caller then writes the defaults).
MacroSet readMacros(const platform::SettingsRegistry &settings, bool *firstRun = nullptr);
// Writes the captions, texts and switches, and with withPosition "Left" and
// "Top" first; in the order of the key's table.
void writeMacros(platform::SettingsRegistry &settings, const MacroSet &set, bool withPosition);

// Automatic CQ: the pause between calls as typed, in seconds, with "." or
// "," as the decimal separator whatever the locale. The repeat interval is
// the pause plus 5 s, in whole milliseconds. Empty for a text that is not a
// number, a negative pause, or one too long for the timer.
std::optional<int> autoCqIntervalMs(const QString &pauseText);

} // namespace keyer
