#pragma once
// Where a window's frame goes so that the whole of it is on a screen. A
// place kept from an earlier run may lie off every screen there is now (a
// second monitor unplugged, a lower resolution, a settings file brought from
// another machine): the window must still open where the operator can see
// it and take it by its title bar.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform {

// `wanted` moved into `area` as far as a frame of size `frame` fits; a
// frame larger than the area keeps its top-left corner inside it.
QPoint placeOnScreen(QSize frame, QPoint wanted, const QRect &area);

// `wanted` itself where a frame of size `frame` there lies wholly inside one
// of `areas` (the screens' available areas); else the nearest place where
// it does (fewest pixels moved; of two equally near, the one on the area
// listed first). Where no area takes the whole frame, as far in as it can
// be on the nearest. `wanted` where there is no area.
QPoint placeOnScreens(QSize frame, QPoint wanted, const QList<QRect> &areas);

} // namespace platform
