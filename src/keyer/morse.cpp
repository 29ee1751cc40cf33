/*
 * Looks a character up by a linear search of kMorseTable on its UTF-16 code unit and returns the
 * first matching pattern, or an empty view when none matches.
 */
#include "keyer/morse.h"

namespace keyer {

std::string_view MorseCode(QChar ch) {
    for (const MorseRow &r : kMorseTable)
        if (r.ch == ch.unicode())
            return r.pattern;
    return {};
}

} // namespace keyer
