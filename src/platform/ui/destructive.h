#pragma once
// The destructive button of a question that deletes or replaces logged QSOs.
// Every key habit answers the question's other button: this one takes no
// keyboard focus, so Tab and Shift+Tab pass it by and Space and Enter never
// press it, and it is never the default. It runs on a click or on its own
// Alt+letter, the letter marked with "&" in its text, typed on a Ukrainian
// layout or on the same key of a Latin one (`latinKey`). The letter typed
// without Alt does nothing: a message box would take it for the button.
//
// Call it once the button is in its window. Main thread only.

class QPushButton;

namespace platform {

void makeDestructive(QPushButton *button, int latinKey);

} // namespace platform
