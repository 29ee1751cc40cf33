#pragma once
// The Morse table: international Morse (ITU-R M.1677) for the Latin capitals
// and digits, fifteen punctuation signs, and Russian Morse for the Cyrillic
// capitals А to Я (all but Ъ). Every other character, lower case included,
// has no pattern: upper-casing is the business of the text sources.

#include <QChar>

#include <array>
#include <string_view>

namespace keyer {

struct MorseRow {
    char16_t ch;              // the character (Unicode)
    std::string_view pattern; // "." dot, "-" dash, in keying order
};

inline constexpr std::array<MorseRow, 82> kMorseTable{{
    {u'A', ".-"},
    {u'B', "-..."},
    {u'C', "-.-."},
    {u'D', "-.."},
    {u'E', "."},
    {u'F', "..-."},
    {u'G', "--."},
    {u'H', "...."},
    {u'I', ".."},
    {u'J', ".---"},
    {u'K', "-.-"},
    {u'L', ".-.."},
    {u'M', "--"},
    {u'N', "-."},
    {u'O', "---"},
    {u'P', ".--."},
    {u'Q', "--.-"},
    {u'R', ".-."},
    {u'S', "..."},
    {u'T', "-"},
    {u'U', "..-"},
    {u'V', "...-"},
    {u'W', ".--"},
    {u'X', "-..-"},
    {u'Y', "-.--"},
    {u'Z', "--.."},
    {u'0', "-----"},
    {u'1', ".----"},
    {u'2', "..---"},
    {u'3', "...--"},
    {u'4', "....-"},
    {u'5', "....."},
    {u'6', "-...."},
    {u'7', "--..."},
    {u'8', "---.."},
    {u'9', "----."},
    // Both parentheses share one sign; the grave accent, not the apostrophe,
    // carries the apostrophe's sign.
    {u'(', "-.--.-"},
    {u')', "-.--.-"},
    {u'*', "-..--"},
    {u'+', ".-.-."},
    {u',', "--..--"},
    {u'-', "-....-"},
    {u'.', ".-.-.-"},
    {u'/', "-..-."},
    {u':', "---..."},
    {u';', "-.-.-."},
    {u'=', "-...-"},
    {u'?', "..--.."},
    {u'@', ".--.-."},
    {u'_', "..--.-"},
    {u'`', ".----."},
    {u'А', ".-"},
    {u'Б', "-..."},
    {u'В', ".--"},
    {u'Г', "--."},
    {u'Д', "-.."},
    {u'Е', "."},
    {u'Ж', "...-"},
    {u'З', "--.."},
    {u'И', ".."},
    {u'Й', ".---"},
    {u'К', "-.-"},
    {u'Л', ".-.."},
    {u'М', "--"},
    {u'Н', "-."},
    {u'О', "---"},
    {u'П', ".--."},
    {u'Р', ".-."},
    {u'С', "..."},
    {u'Т', "-"},
    {u'У', "..-"},
    {u'Ф', "..-."},
    {u'Х', "...."},
    {u'Ц', "-.-."},
    {u'Ч', "---."},
    {u'Ш', "----"},
    {u'Щ', "--.-"},
    {u'Ы', "-.--"},
    {u'Ь', "-..-"},
    {u'Э', "..-.."},
    {u'Ю', "..--"},
    {u'Я', ".-.-"},
}};

// The pattern of one character; empty for a character without one (the
// blank, lower case, ">" and "<", Ъ, Ё, the Ukrainian letters, ...).
std::string_view MorseCode(QChar ch);

} // namespace keyer
