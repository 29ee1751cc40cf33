/*
 * Chooses where a window frame opens: the wanted place if it is free, else the nearest free
 * candidate built from the edges of the screen and of the taken rectangles. It also gives the
 * frame size for a client and the client width a title needs.
 */
#include "stats/windowplaces.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace stats {

namespace {

bool fits(const QRect &r, const QList<QRect> &taken, const QRect &screen) {
    // A frame counts as free only if it lies wholly inside the screen and touches no taken
    // rectangle.
    if (!screen.contains(r))
        return false;
    return std::none_of(taken.begin(), taken.end(),
                        [&r](const QRect &t) { return t.intersects(r); });
}

} // namespace

std::optional<QPoint> freePlace(QSize frame, QPoint wanted, const QList<QRect> &taken,
                                const QRect &screen) {
    if (fits(QRect(wanted, frame), taken, screen))
        return wanted;
    // A nearest free place touches an edge of something taken or of the
    // screen, or keeps a coordinate of the wanted place.
    QList<int> xs{wanted.x(), screen.left(), screen.right() + 1 - frame.width()};
    QList<int> ys{wanted.y(), screen.top(), screen.bottom() + 1 - frame.height()};
    for (const QRect &t : taken) {
        // Candidates sit flush beside each taken rectangle. With a 100-wide frame, a rectangle
        // whose right edge is at 299 gives x = 300, and one whose left edge is at 500 gives x =
        // 400, ending at 499.
        xs << t.right() + 1 << t.left() - frame.width();
        ys << t.bottom() + 1 << t.top() - frame.height();
    }
    std::optional<QPoint> best;
    int bestDistance = 0;
    for (int y : ys) {
        for (int x : xs) {
            const QPoint p(x, y);
            if (!fits(QRect(p, frame), taken, screen))
                continue;
            const int d = std::abs(x - wanted.x()) + std::abs(y - wanted.y());
            // Distance is Manhattan. Ties go to the smaller y, then the smaller x, so the result
            // does not depend on the order of the candidates.
            const bool better =
                !best || d < bestDistance ||
                (d == bestDistance && (y < best->y() || (y == best->y() && x < best->x())));
            if (better) {
                best = p;
                bestDistance = d;
            }
        }
    }
    return best;
}

QSize frameSize(QSize client, const QMargins &margins) {
    return client.grownBy(margins);
}

int widthForTitle(int titleWidth, int titleBarHeight, int minimum) {
    // For example, a 120-pixel title with 20-pixel title bars needs 240, which exceeds a minimum
    // of 223.
    return std::max(minimum, titleWidth + 6 * titleBarHeight);
}

} // namespace stats
