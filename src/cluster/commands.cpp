/*
 * Flattens text to a single command line while carrying an optional cursor position to the
 * matching spot in the output.
 */
#include "cluster/commands.h"

namespace cluster {

namespace {

bool isLineEnd(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString oneCommand(QStringView text, qsizetype *cursor) {
    QString out;
    out.reserve(text.size());
    // Without a cursor this is -1, which no index equals.
    const qsizetype at = cursor ? *cursor : -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The cursor is set before the character at i is written, so it stays in front of that
        // character's output.
        if (i == at)
            *cursor = out.size();
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c).append(text.at(i + 1));
            if (at == i + 1)
                *cursor = out.size(); // never between the halves
            ++i;
        } else if (c.isSurrogate()) {
            // A lone surrogate is dropped, and a cursor on it lands where the next character goes.
            continue;
        } else if (isLineEnd(c)) {
            out.append(u' ');
            // CR LF gives a single blank. Example: "ab\r\ncd" with the cursor at 4 gives "ab cd"
            // with the cursor at 3.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                if (at == i + 1)
                    *cursor = out.size();
                ++i;
            }
        } else {
            out.append(c);
        }
    }
    // A cursor at or past the end moves to the end of the output.
    if (at >= text.size())
        *cursor = out.size();
    return out;
}

} // namespace cluster
