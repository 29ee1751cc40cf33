#include "platform/screenfit.h"

#include <algorithm>

namespace platform {

namespace {

// How far `p` lies from `q`, squared, without overflow for any two points:
// a stored place is read from a file that may have been edited by hand.
unsigned __int128 distanceSquared(QPoint p, QPoint q) {
    const auto dx = static_cast<unsigned __int128>(
        qAbs(static_cast<qint64>(p.x()) - static_cast<qint64>(q.x())));
    const auto dy = static_cast<unsigned __int128>(
        qAbs(static_cast<qint64>(p.y()) - static_cast<qint64>(q.y())));
    return dx * dx + dy * dy;
}

} // namespace

QPoint placeOnScreen(QSize frame, QPoint wanted, const QRect &area) {
    const int x = std::max(area.left(), std::min(wanted.x(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

QPoint placeOnScreens(QSize frame, QPoint wanted, const QList<QRect> &areas) {
    // An area the frame fits in at `wanted` moves it by nothing. An area
    // that takes the whole frame comes before one that cannot, however
    // much nearer that one is.
    QPoint best = wanted;
    bool found = false, bestWhole = false;
    unsigned __int128 bestDistance = 0;
    for (const QRect &a : areas) {
        if (a.isEmpty())
            continue;
        const bool whole = a.width() >= frame.width() && a.height() >= frame.height();
        const QPoint p = placeOnScreen(frame, wanted, a);
        const unsigned __int128 d = distanceSquared(p, wanted);
        if (!found || (whole && !bestWhole) || (whole == bestWhole && d < bestDistance)) {
            best = p;
            bestDistance = d;
            bestWhole = whole;
            found = true;
        }
    }
    return best;
}

} // namespace platform
