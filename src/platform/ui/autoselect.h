#pragma once
// Select-all on entry for one-character boxes: when the focus comes to the box
// by key (Tab, Backtab) or by program (setFocus with OtherFocusReason,
// ActiveWindowFocusReason or ShortcutFocusReason) its whole text is selected,
// so the next character typed replaces it. A mouse click places the caret
// where clicked and selects nothing.
#include <qnamespace.h>

class QLineEdit;
class QWidget;

namespace platform {

void setAutoSelectOnFocus(QLineEdit *edit, bool on);
bool autoSelectOnFocus(const QLineEdit *edit);

// Selects w's text when w is such a box and reason is one of the above;
// true when it did. The form's event router calls it on entry.
bool selectOnFocus(QWidget *w, Qt::FocusReason reason);

} // namespace platform
