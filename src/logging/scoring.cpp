/*
 * Turns QRB text into whole km and points. scoreBand walks one band's records once, in log order,
 * and keeps the calls and squares seen so far in the BandScore it returns, so each record is
 * judged only by the records before it.
 */
#include "logging/scoring.h"

#include "common/bands.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace logging {

int roundKmHalfUp(double km) {
    // Adding 0.5 before the floor rounds halves up: 87.5 becomes 88.0 and floors to 88, while 87.4
    // becomes 87.9 and floors to 87.
    return int(std::floor(km + 0.5));
}

std::optional<int> qrbKmFromText(const QString &text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double km = t.toDouble(&ok);
    // Half the Earth's circumference bounds any great-circle distance.
    if (!ok || !std::isfinite(km) || km < 0 || km > 40000)
        return std::nullopt;
    return roundKmHalfUp(km);
}

int bandPointsFactor(int bandIndex) {
    // An index outside kBands gets factor 1, so a bad band never zeroes or scales the points.
    if (bandIndex < 0 || bandIndex >= int(quill::kBands.size()))
        return 1;
    return quill::kBands[bandIndex].pointsFactor;
}

int qsoPoints(int km, int bandIndex, bool dupe) {
    return dupe ? 0 : km * bandPointsFactor(bandIndex);
}

quill::QsoRecords bandRecords(const quill::QsoRecords &all, const QString &bandValue) {
    quill::QsoRecords out;
    for (const auto &r : all)
        if (r.band == bandValue)
            out.append(r);
    return out;
}

QString notWholeNumberWarning(const quill::QsoRecord &r, const char *field) {
    return QStringLiteral("QSO з %1 (%2 МГц, %3 %4): %5 \"%6\" не є цілим числом, враховано 0")
        .arg(r.call, r.band, r.date, r.time, QLatin1String(field),
             QLatin1String(field) == QLatin1String("PTS") ? r.pts : r.qrb);
}

BandScore scoreBand(const quill::QsoRecords &records) {
    BandScore s;
    s.verdicts.reserve(records.size());
    s.calls.reserve(records.size()); // grown once, not rehashed along a large band
    auto number = [&s](const quill::QsoRecord &r, const char *field,
                       const QString &value) -> std::optional<qint64> {
        if (const auto v = wholeNumber(value))
            return v;
        s.warnings.append(notWholeNumberWarning(r, field));
        return std::nullopt;
    };
    for (const auto &r : records) {
        QsoVerdict v;
        if (const auto n = wholeNumber(r.nrS))
            s.maxSerial = std::max(s.maxSerial, *n);
        // The call is checked before it is inserted, so the first QSO of a call is not a dupe and
        // every later one is. maxSerial above still counts dupes.
        v.dupe = s.calls.contains(r.call);
        s.calls.insert(r.call);
        if (v.dupe) {
            ++s.dupes;
            s.verdicts.append(v);
            // A dupe is neither parsed nor scored, so it adds no warning, no square and no best
            // distance.
            continue;
        }
        ++s.valid;
        const QString square = r.qra.left(4);
        if (!square.isEmpty() && !s.squareSet.contains(square)) {
            s.squareSet.insert(square);
            v.newSquare = true;
        }
        const std::optional<qint64> km = number(r, "QRB", r.qrb);
        if (r.isDupe()) // stored as a dupe, now the first QSO of its call
            v.points =
                km.value_or(0) * bandPointsFactor(quill::bandIndexByValue(r.band.toStdString()));
        else
            v.points = number(r, "PTS", r.pts).value_or(0);
        s.points += v.points;
        // The >= lets a later QSO of equal distance replace the best. A QRB that is no whole
        // number never becomes the best.
        if (km && (!s.best.found || *km >= s.best.km))
            s.best = {r.call, r.qra, *km, true};
        s.verdicts.append(v);
    }
    s.squares = int(s.squareSet.size());
    return s;
}

} // namespace logging
