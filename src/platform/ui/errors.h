#pragma once
// The error boundary of the windows. An error raised inside a window's
// creation, show, timer, click, key or change handler ends that handler only;
// the operator sees its message in the standard error box and the program goes
// on with whatever the handler had done before.
#include "platform/convert.h"

#include <QString>
#include <functional>

class QAbstractButton;
class QWidget;

namespace platform {

// The caption of the standard error box: the application's name.
QString applicationCaption();

// Runs handler; a std::exception (or anything else thrown) ends it and is shown
// in the standard error box (Error icon, caption "Quillborovance", the error's
// text). Nothing escapes to Qt. Returns true when the handler ran to its end.
bool guarded(QWidget *where, const std::function<void()> &handler);

// A button's click handler on its form: every clicked() (mouse, Space, or
// click() from the program) runs handler inside guarded(form, ...).
void onClicked(QAbstractButton *button, QWidget *form, std::function<void()> handler);

} // namespace platform
