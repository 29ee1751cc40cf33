#include "platform/screenfit.h"

#include <algorithm>

namespace platform {

QPoint placeOnScreen(QSize frame, QPoint wanted, const QRect &area) {
    const int x = std::max(area.left(), std::min(wanted.x(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

QPoint placeOnScreens(QSize frame, QPoint wanted, const QList<QRect> &areas) {
    // An area the frame fits in at `wanted` moves it by nothing.
    QPoint best = wanted;
    qint64 bestDistance = -1;
    for (const QRect &a : areas) {
        if (a.isEmpty())
            continue;
        const QPoint p = placeOnScreen(frame, wanted, a);
        const qint64 dx = p.x() - wanted.x();
        const qint64 dy = p.y() - wanted.y();
        const qint64 d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace platform
