#include "logging/scoring.h"

#include "common/bands.h"

#include <QSet>
#include <cmath>

namespace logging {

int roundKmHalfUp(double km) {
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

BandScore scoreBand(const quill::QsoRecords &records) {
    BandScore s;
    QSet<QString> squares;
    auto number = [&s](const quill::QsoRecord &r, const char *field, const QString &value) {
        if (const auto v = wholeNumber(value))
            return *v;
        s.warnings.append(QStringLiteral("%1 %2 %3: %4 \"%5\" не є цілим числом")
                              .arg(r.date, r.time, r.call, QLatin1String(field), value));
        return qint64(0);
    };
    for (const auto &r : records) {
        if (r.isDupe()) {
            ++s.dupes;
            continue;
        }
        ++s.valid;
        const QString square = r.qra.left(4);
        if (!square.isEmpty())
            squares.insert(square);
        s.points += number(r, "PTS", r.pts);
        const qint64 km = number(r, "QRB", r.qrb);
        if (!s.best.found || km >= s.best.km)
            s.best = {r.call, r.qra, km, true};
    }
    s.squares = int(squares.size());
    return s;
}

} // namespace logging
