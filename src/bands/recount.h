#pragma once
// The full recount of the figures the main window keeps step by step: the
// band's QSO count, squares, points and best distance, and the squares and
// points of every record of the log view (LogTotals). It walks the rows of
// the view as the window shows them: with the band filter on, the view holds
// the band's records only, so the view figures equal the band's.

#include "bands/totals.h"

#include <QString>

namespace bands {

struct Recount {
    int bandCount = 0;      // the band's QSOs, dupes included
    int viewSquares = 0;    // distinct squares of the view (Panel2)
    int bandSquares = 0;    // distinct squares of the band (Panel10)
    qint64 viewPoints = 0;  // PTS summed over the view (Panel1)
    qint64 bandPoints = 0;  // PTS summed over the band (Panel9), also with no square
    qint64 bandBestQrb = 0; // largest QRB of the band, 0 without QSOs
};

// A record belongs to the band when its BAND text equals `bandValue` exactly
// ("430" is not "432"). A square is the first four characters of QRA (fewer
// when QRA is shorter), compared as exact text; an empty QRA is no square.
// A PTS or QRB that is not a whole number counts as 0 and is reported once in
// `warnings`. There is no limit on the number of records or squares.
Recount recount(const Rows &rows, const QString &bandValue, FigureWarnings *warnings);

// The best-distance panel text: the number directly followed by "км".
QString bestQrbText(qint64 km);

} // namespace bands
