#pragma once
// A window's place as the operator left it is the top-left corner of its
// frame: that is what is stored, and what is given back, at every show in
// the run and at the next start. It must hold frame for frame whatever the
// window manager does: some map a window lower than asked, some frame it
// only after it is shown without telling it, some draw no frame at all. And
// a place kept from an earlier run may lie off the screens there are now:
// the window then opens at the nearest place where the whole of its frame
// is on a screen.
//
// So at each show the window is put on the screen by the frame known so
// far, and looked at until the window manager has framed it; then its frame
// is moved where it belongs if it landed elsewhere. After that the window
// is the operator's: a move of theirs stands, is followed, and is where the
// window comes back at its next show and what is stored.
//
// Main thread only.

#include <QMargins>
#include <QPoint>

class QWidget;

namespace platform {

// The frame the window manager draws round the top-level `window`, as far
// as it is known yet: a window not framed yet has none, so the frame of a
// window on the screen (the main window) stands in for it.
QMargins knownFrameMargins(const QWidget *window);

// Gives the top-level `window` the place of its frame `frameTopLeft`, on
// the screen, at its shows from now on.
void placeWindow(QWidget *window, QPoint frameTopLeft);

// Opens the top-level `window` centred on its screen's available area at
// its shows, its frame's top never above that area's top.
void centreWindow(QWidget *window);

// Whether no show of `window` still waits for its frame.
bool placeSettled(const QWidget *window);

// The place to store for `window`: the top-left corner of its frame as the
// window system has it (while hidden, where it was when last shown).
QPoint windowPlace(const QWidget *window);

} // namespace platform
