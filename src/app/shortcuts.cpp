#include "app/shortcuts.h"

#include "keyer/cwtiming.h"

#include <QChar>

namespace app {

namespace {

struct CyrillicKey {
    char16_t upper; // the capital letter; its small letter maps the same
    char latin;
};

// Ukrainian and Russian ЙЦУКЕН layouts: the letter each Latin letter key
// types. Both layouts agree except on the S key (Ukrainian І, Russian Ы);
// Ґ shares the U key with Г (AltGr in the Ukrainian layout).
constexpr std::array<CyrillicKey, 28> kCyrillicKeys{{
    {u'Й', 'Q'}, {u'Ц', 'W'}, {u'У', 'E'}, {u'К', 'R'}, {u'Е', 'T'}, {u'Н', 'Y'}, {u'Г', 'U'},
    {u'Ґ', 'U'}, {u'Ш', 'I'}, {u'Щ', 'O'}, {u'З', 'P'}, {u'Ф', 'A'}, {u'І', 'S'}, {u'Ы', 'S'},
    {u'В', 'D'}, {u'А', 'F'}, {u'П', 'G'}, {u'Р', 'H'}, {u'О', 'J'}, {u'Л', 'K'}, {u'Д', 'L'},
    {u'Я', 'Z'}, {u'Ч', 'X'}, {u'С', 'C'}, {u'М', 'V'}, {u'И', 'B'}, {u'Т', 'N'}, {u'Ь', 'M'},
}};

// X11 key codes (Linux evdev code + 8) of the letter keys, A to Z.
constexpr std::array<quint32, 26> kX11LetterCodes{
    38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58, // A .. M
    57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52, // N .. Z
};

bool isLatinLetter(int key) {
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}

// A key that stands for a typed character outside ASCII (Qt gives such keys
// the character's code), as opposed to Qt's special keys.
bool isNonLatinCharacter(int key) {
    return key >= 0x80 && key < Qt::Key_Escape;
}

} // namespace

int physicalLetterKey(int qtKey, quint32 x11KeyCode) {
    if (isLatinLetter(qtKey) || !isNonLatinCharacter(qtKey))
        return qtKey;
    if (qtKey <= 0xFFFF) {
        const char16_t upper = QChar(char16_t(qtKey)).toUpper().unicode();
        for (const auto &k : kCyrillicKeys)
            if (k.upper == upper)
                return letter(k.latin);
    }
    if (x11KeyCode != 0)
        for (int i = 0; i < int(kX11LetterCodes.size()); ++i)
            if (kX11LetterCodes[i] == x11KeyCode)
                return Qt::Key_A + i;
    return qtKey;
}

QList<KeyMatch> keyCommands(int key, Qt::KeyboardModifiers held) {
    QList<KeyMatch> out;
    for (const auto &row : kKeyRows) {
        if (key < row.firstKey || key > row.lastKey)
            continue;
        const bool modifierOk = row.held == Held::Any ||
                                (row.held == Held::Alt && (held & Qt::AltModifier)) ||
                                (row.held == Held::Ctrl && (held & Qt::ControlModifier));
        if (!modifierOk)
            continue;
        const int fn = row.command == KeyCommand::FunctionKey ? key - kKeyF1 + 1 : 0;
        out.append({row.command, fn});
    }
    return out;
}

int steppedSpeed(int speed, int step) {
    return int(keyer::clampSpeedCpm(double(speed) + double(step)));
}

} // namespace app
