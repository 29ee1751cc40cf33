#pragma once
// Where a worked-square grid window opens. Each has a given place, but
// under a window manager's frames those places overlap: a window opened
// later hides the title bar of one beneath it, or a grid covers the main
// window's menu bar. A window is opened at the free place nearest to its
// given one instead, clear of the other grid windows' frames and of what
// is kept clear (the main window, else at least its title and menu bar),
// inside the screen.

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace stats {

// The frame's top-left for a window of outer size `frame` wanted at
// `wanted`: `wanted` itself when it overlaps nothing of `taken` and lies
// inside `screen`, else the nearest such place (fewest pixels moved; of two
// equally near, the upper, then the left one); nullopt when there is none.
std::optional<QPoint> freePlace(QSize frame, QPoint wanted, const QList<QRect> &taken,
                                const QRect &screen);

// The outer size of a window with `client` inside frames of `margins`.
QSize frameSize(QSize client, const QMargins &margins);

// The client width a window needs so that a window manager shows its whole
// title: the title's width plus room for the icon and the buttons beside it,
// taken as six title-bar heights (some managers centre the title between
// equal margins), never narrower than `minimum`.
int widthForTitle(int titleWidth, int titleBarHeight, int minimum);

} // namespace stats
