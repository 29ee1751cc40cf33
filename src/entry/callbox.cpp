/*
 * Filters an edited call-box text down to upper-case A–Z, digits and "/", keeps the cursor on the
 * same kept character, then cuts anything beyond maxLength(), which reads the CALL entry of
 * kQsoFieldSizes.
 */
#include "entry/callbox.h"

#include "common/qsofields.h"

#include <algorithm>

namespace quill::callbox {

int maxLength() {
    return kQsoFieldSizes[Call];
}

Kept keep(const QString &text, int cursor) {
    Kept k;
    // Clamping makes a cursor before the start count no characters and one past the end count all
    // of them.
    cursor = std::clamp(cursor, 0, int(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'/';
        if (!allowed)
            continue;
        k.text += c;
        // The cursor counts only kept characters before it: "ab-c" with cursor 3 gives "ABC" with
        // cursor 2.
        if (i < cursor)
            ++k.cursor;
    }
    const int excess = int(k.text.size()) - maxLength();
    // With a field of 12, 14 kept characters and the cursor at 10, the cursor moves to 8 and
    // characters 8 and 9 go. Too few characters before the cursor falls back to cutting the tail.
    if (excess > 0 && k.cursor >= excess) {
        // The overflow is cut just before the cursor: the end of what was
        // inserted.
        k.cursor -= excess;
        k.text.remove(k.cursor, excess);
    } else if (excess > 0) {
        k.text.truncate(maxLength());
        k.cursor = std::min(k.cursor, maxLength());
    }
    return k;
}

} // namespace quill::callbox
