/*
 * Upper-cases a line edit's text as the user types it and keeps the caret where it was.
 */
#include "platform/ui/uppercase.h"

#include <QLineEdit>

namespace platform {

void upperCaseAsTyped(QLineEdit *edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &t) {
        const QString u = t.toUpper();
        if (u != t) {
            // Saved first, because setText leaves the caret at the end of the text.
            const int pos = edit->cursorPosition();
            edit->setText(u);
            edit->setCursorPosition(pos);
        }
    });
}

} // namespace platform
