#pragma once
// Boxes whose letters are upper-cased as they are typed (calls, locators,
// macro texts): the typed text is replaced by its upper case with the caret
// where it was. Text set by the program is left as it is given.

class QLineEdit;

namespace platform {

void upperCaseAsTyped(QLineEdit *edit);

} // namespace platform
