/*
 * Reads one band's records from the "CONTEST" table in rowid order, lists the bands that hold
 * records, and turns the figures of logging::scoreBand into panel texts. bandFigures loads a band
 * and scores it; figureTexts formats those scores, the next serial included.
 */
#include "logcore/bandlog.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "logging/saveqso.h"
#include "platform/database.h"

#include <algorithm>
#include <array>

namespace logcore {

BandLog loadBand(platform::Database &db, int bandIndex) {
    BandLog out;
    out.band = bandIndex;
    // An index outside quill::kBands gives an empty log that still carries the asked band.
    if (bandIndex < 0 || bandIndex >= int(quill::kBands.size()))
        return out;
    platform::Statement st(db, "SELECT rowid, DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, RSTR, "
                               "NR_R, QRA, QRB, PTS, NOTES FROM CONTEST WHERE BAND = ? "
                               "ORDER BY rowid");
    st.bind(1, quill::qs(quill::kBands[std::size_t(bandIndex)].value));
    while (st.step()) {
        quill::QsoRecord q;
        const auto f = q.fields();
        // Column c + 1 of the row (DATE to NOTES, after rowid) fills field c, so the SELECT's
        // column order must match the order fields() gives.
        for (int c = 0; c < 13; ++c)
            *f[std::size_t(c)] = st.text(c + 1);
        out.ids.append(st.int64(0));
        out.qsos.append(std::move(q));
    }
    return out;
}

QList<int> loggedBands(platform::Database &db, bool withSquares) {
    // A square is the locator's first four characters (a worked-square row).
    platform::Statement st(db, withSquares
                                   ? "SELECT DISTINCT BAND FROM CONTEST WHERE length(QRA) >= 4"
                                   : "SELECT DISTINCT BAND FROM CONTEST");
    QList<int> bands;
    while (st.step()) {
        const int b = quill::bandIndexByValue(st.text(0).toStdString());
        // Band values that match no entry of quill::kBands are skipped, as is an index already
        // taken.
        if (b >= 0 && b < int(quill::kBands.size()) && !bands.contains(b))
            bands << b;
    }
    // Sorting by index puts the list in band order.
    std::sort(bands.begin(), bands.end());
    return bands;
}

logging::BandScore bandFigures(platform::Database &db, int bandIndex) {
    return logging::scoreBand(loadBand(db, bandIndex).qsos);
}

QString nextSerialText(qint64 maxSerial) {
    // A negative or zero maximum counts as none: 0 gives "001", 41 gives "042"; the width only
    // pads, so 999 gives "1000".
    const QString next =
        QStringLiteral("%1").arg(std::max<qint64>(maxSerial, 0) + 1, 3, 10, QLatin1Char('0'));
    // The box proposes only what the save stores (NR_S has four digits):
    // F2 would otherwise send a serial the log then refuses.
    return logging::storedSerialSent(next) ? next : QString();
}

FigureTexts figureTexts(const logging::BandScore &f) {
    FigureTexts t;
    // With no best QSO found the distance reads 0.
    const qint64 best = f.best.found ? f.best.km : 0;
    t.qsos = QString::number(f.valid);
    t.dupes = QString::number(f.dupes);
    t.points = QString::number(f.points);
    t.squares = QString::number(f.squares);
    t.best = QString::number(best) + QStringLiteral(" км");
    t.bestCall = f.best.found ? f.best.call : QStringLiteral("CALL");
    t.bestLocator = f.best.found ? f.best.locator : QStringLiteral("WWL");
    t.bestKm = QString::number(best);
    t.nextSerial = nextSerialText(f.maxSerial);
    return t;
}

} // namespace logcore
