/*
 * The three key handlers share run, which completes the station locator from Edit6/Edit7 with
 * assumed middle values and puts in the digits each key may read. run returns at each failed
 * stage, so the Result flags build up in order. proceed is set once the field letters map.
 * paintBlue is set once the own locator parses, both panels are down and the key's box conditions
 * hold. estimated is set only when the geometry is computed.
 */
#include "entry/estimate.h"

namespace quill::estimate {

namespace {

using locator::Boxes;
using locator::Locator;

constexpr int kAssumedDigit = 5;      // middle of the field
constexpr int kAssumedSubsquare = 13; // N: middle of the square

enum class Key { Call, LatitudeDigit, Subsquare };

bool allEmpty(const Boxes &b, std::size_t from) {
    for (std::size_t i = from; i < b.size(); ++i)
        if (!b[i].isEmpty())
            return false;
    return true;
}

Result run(const Input &in, Key key) {
    Result r;
    Locator station{locator::fieldIndex(in.station[0]),
                    locator::fieldIndex(in.station[1]),
                    kAssumedDigit,
                    kAssumedDigit,
                    kAssumedSubsquare,
                    kAssumedSubsquare};
    // Unmapped field letters stop everything: the handler does not go on to the lookup either.
    if (station.lonField < 0 || station.latField < 0)
        return r;
    r.proceed = true;

    // An own locator that is not set yet (the first-run placeholder) only
    // switches the estimate off; typing and the lookup go on.
    const auto own = locator::parse(in.own);
    // Here proceed is already true, so the lookup still runs, but nothing turns blue.
    if (!own || !in.wwlDown || !in.qthDown)
        return r;

    const bool laterEmpty = in.station[4].isEmpty() && in.station[5].isEmpty();
    bool estimate = false;
    switch (key) {
    case Key::Call:
        // Edit11 typed: no blue. Edit11 empty but any of Edit8..Edit10 typed: blue without an
        // estimate.
        if (!in.station[5].isEmpty())
            return r;
        estimate = allEmpty(in.station, 2);
        break;
    case Key::LatitudeDigit:
        // latSquare keeps the assumed 5, because Edit9 is never read for this key.
        station.lonSquare = locator::squareDigit(in.station[2]);
        if (station.lonSquare < 0 || !laterEmpty)
            return r;
        estimate = true;
        break;
    case Key::Subsquare:
        station.lonSquare = locator::squareDigit(in.station[2]);
        station.latSquare = locator::squareDigit(in.station[3]);
        if (station.lonSquare < 0 || station.latSquare < 0 || !laterEmpty)
            return r;
        estimate = true;
        break;
    }
    r.paintBlue = true;
    if (!estimate)
        return r;
    r.estimated = true;
    // The own position texts are written only into empty panels.
    r.writeOwnTexts = in.ownTextsEmpty;
    r.geometry = locator::compute(*own, station, in.decimalSeparator);
    return r;
}

} // namespace

Result callKey(const Input &in) {
    return run(in, Key::Call);
}
Result latitudeDigitKey(const Input &in) {
    return run(in, Key::LatitudeDigit);
}
Result subsquareKey(const Input &in) {
    return run(in, Key::Subsquare);
}

} // namespace quill::estimate
