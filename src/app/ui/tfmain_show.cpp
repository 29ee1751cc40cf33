// The main window's first show: splash, contest font, CW times, priority,
// function-key captions.

#include "app/ui/tfmain.h"

#include "platform/ui/messages.h"

#include <QLineEdit>

void TFMain::FormShow()
{
    // Splash, font, CW times, priority and key captions come with the window
    // shell; here the window takes the focus where the operator types first.
    Edit3->setFocus(Qt::OtherFocusReason);
}

