/*
 * Recomputes the band and view figures in one pass over the rows, counting points and squares for
 * every non-dupe row and, for rows whose BAND text matches, the band count, points, squares and
 * best QRB.
 */
#include "bands/recount.h"

#include "common/qsofields.h"

#include <QSet>

namespace bands {

using namespace quill;

Recount recount(const Rows &rows, const QString &bandValue, FigureWarnings *warnings) {
    Recount r;
    QSet<QString> viewSquares;
    QSet<QString> bandSquares;
    // Text that is not a whole number counts as 0 and is passed to warnings when they are given.
    auto number = [&](int row, int field, const char *name) -> qint64 {
        const QString text = rows.text(row, field);
        if (const auto v = wholeNumber(text))
            return *v;
        if (warnings)
            warnings->add(rows.id(row), rows.text(row, Call), name, text);
        return 0;
    };
    const int n = rows.count();
    for (int row = 0; row < n; ++row) {
        const bool onBand = rows.text(row, BandF) == bandValue;
        // A dupe raises only the band's QSO count. Its points, square and QRB are never read, so a
        // bad value in a dupe gives no warning.
        if (isDupe(rows, row)) {
            r.bandCount += onBand ? 1 : 0;
            continue;
        }
        const QString square = rows.text(row, Qra).left(4);
        const qint64 pts = number(row, Pts, "PTS");
        r.viewPoints += pts;
        if (!square.isEmpty())
            viewSquares.insert(square);
        if (!onBand)
            continue;
        ++r.bandCount;
        r.bandPoints += pts;
        if (!square.isEmpty())
            bandSquares.insert(square);
        // QRB is read only for non-dupe band rows, so a bad QRB off the band is never reported.
        // The best starts at 0, so negative distances leave it at 0.
        r.bandBestQrb = std::max(r.bandBestQrb, number(row, Qrb, "QRB"));
    }
    r.viewSquares = int(viewSquares.size());
    r.bandSquares = int(bandSquares.size());
    return r;
}

QString bestQrbText(qint64 km) {
    return QString::number(km) + QStringLiteral("км");
}

} // namespace bands
