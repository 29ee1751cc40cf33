#pragma once
// A window's place as the operator left it is the top-left corner of its
// frame: that is what is stored, and what is given back at the next start.
// Given back before the window is framed, the corner is only asked for, and
// some window managers put the client area there instead: the window would
// creep up by its title bar at every run in which it is shown. So the place
// is asked for as ever and, once the window is framed on its first show
// after, the frame is moved there if it landed elsewhere.
//
// Main thread only.

#include <QPoint>

class QWidget;

namespace platform {

// Puts the frame of the top-level `window` at `frameTopLeft`, now and once
// its first show has framed it.
void placeWindow(QWidget *window, QPoint frameTopLeft);

} // namespace platform
