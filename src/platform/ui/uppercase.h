#pragma once
// Boxes whose letters are upper-cased as they are typed (calls, locators,
// macro texts): the typed text is replaced by its upper case with the caret
// where it was. Text set by the program is left as it is given.
// The upper case is set inside the typed edit's signals, so the typed text's
// own textChanged reaches the box's other listeners after it: they read the
// box's text() rather than the signal's argument.

class QLineEdit;

namespace platform {

void upperCaseAsTyped(QLineEdit *edit);

} // namespace platform
