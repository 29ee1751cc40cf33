#include "entry/locator.h"

#include <cmath>

namespace quill::locator {

namespace {

// Intermediate products run in extended precision, as the figures the
// operators compare against were computed; only the named storage points
// round to 32 bits.
using Ext = long double;

constexpr Ext kOneTwentyFourth = 1.0L / 24.0L;
constexpr Ext kOneTwelfth = 1.0L / 12.0L;
constexpr Ext kOneOver180 = 1.0L / 180.0L;
constexpr Ext kOneOverPi = 1.0L / 3.141592653589793238462643383279502884L;
constexpr double kPi = 3.141592653589793;
constexpr double kKmPerDegree = 111.13; // km per degree of great-circle arc
constexpr float kHalf = 0.5f;

int letterIndex(QStringView text, char last) {
    if (text.size() != 1)
        return -1;
    const char16_t c = text.front().unicode();
    return c >= u'A' && c <= char16_t(last) ? int(c - u'A') : -1;
}

float toRadians(float degrees) {
    return float(Ext(degrees) * Ext(kPi) * kOneOver180);
}

// Degrees, minutes and seconds, each truncated; `minutes` is the stored
// minutes value (32-bit or 64-bit, by the caller).
template <typename Minutes> QString dmsText(float v, QChar positive, QChar negative) {
    const float whole = std::trunc(v);
    const float fraction = v - whole; // exact
    const Minutes m = Minutes(Ext(fraction) * 60);
    const Minutes wholeMinutes = std::trunc(m);
    const Minutes g = m - wholeMinutes;
    const long long seconds = (long long)(std::trunc(Ext(g) * 60));
    return QStringLiteral("%1\u00B0%2'%3'' %4")
        .arg(std::llabs((long long)whole))
        .arg(std::llabs((long long)wholeMinutes))
        .arg(std::llabs(seconds))
        .arg(v >= 0 ? positive : negative);
}

// Whole km with halves going up, from the two-decimal QRB text value; integer
// arithmetic on hundredths so no binary fraction can tip a half.
int roundedKm(const QString &twoDecimals) {
    QString digits = twoDecimals;
    digits.remove(u'.');
    const long long hundredths = digits.toLongLong();
    return int((hundredths + 50) / 100);
}

Geometry failed(Fault fault) {
    Geometry g;
    g.fault = fault;
    return g;
}

struct Parsed {
    Fault fault = Fault::None;
    Locator loc;
};

// Digits are converted before letters are mapped.
Parsed parseBoxes(const Boxes &b, Fault digitFault, Fault letterFault) {
    Parsed p;
    p.loc.lonSquare = squareDigit(b[2]);
    p.loc.latSquare = squareDigit(b[3]);
    if (p.loc.lonSquare < 0 || p.loc.latSquare < 0) {
        p.fault = digitFault;
        return p;
    }
    p.loc.lonField = fieldIndex(b[0]);
    p.loc.latField = fieldIndex(b[1]);
    p.loc.lonSub = subsquareIndex(b[4]);
    p.loc.latSub = subsquareIndex(b[5]);
    if (p.loc.lonField < 0 || p.loc.latField < 0 || p.loc.lonSub < 0 || p.loc.latSub < 0)
        p.fault = letterFault;
    return p;
}

// One character per box; whatever lies beyond the sixth goes into the last
// box, so a text of the wrong length fails in the box where it stops
// matching.
Boxes boxesOf(QStringView text) {
    Boxes b;
    for (qsizetype i = 0; i < 5; ++i)
        b[i] = text.mid(i, 1).toString();
    b[5] = text.mid(5).toString();
    return b;
}

} // namespace

int fieldIndex(QStringView text) {
    return letterIndex(text, 'R');
}
int subsquareIndex(QStringView text) {
    return letterIndex(text, 'X');
}

int squareDigit(QStringView text) {
    if (text.size() != 1)
        return -1;
    const char16_t c = text.front().unicode();
    return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
}

bool isValidChar(int position, QChar c) {
    const QStringView one(&c, 1);
    switch (position) {
    case 0:
    case 1:
        return fieldIndex(one) >= 0;
    case 2:
    case 3:
        return squareDigit(one) >= 0;
    case 4:
    case 5:
        return subsquareIndex(one) >= 0;
    default:
        return false;
    }
}

bool isValid(QStringView text) {
    return parse(text).has_value();
}

std::optional<Locator> parse(QStringView text) {
    if (text.size() != 6)
        return std::nullopt;
    return parse(boxesOf(text));
}

std::optional<Locator> parse(const Boxes &boxes) {
    const Parsed p = parseBoxes(boxes, Fault::StationDigit, Fault::StationLetter);
    if (p.fault != Fault::None)
        return std::nullopt;
    return p.loc;
}

Position centre(const Locator &loc) {
    // The integer part is exact; the subsquare offset is half a subsquare in.
    const Ext lat =
        (Ext(loc.latSub) + kHalf) * kOneTwentyFourth + Ext(loc.latField * 10 + loc.latSquare) - 90;
    const Ext lon =
        (Ext(loc.lonSub) + kHalf) * kOneTwelfth + Ext(loc.lonField * 20 + loc.lonSquare * 2) - 180;
    return {float(lat), float(lon)};
}

QString latitudeText(float lat) {
    return dmsText<float>(lat, u'N', u'S');
}
QString stationLatitudeText(float lat) {
    return dmsText<double>(lat, u'N', u'S');
}
QString longitudeText(float lon) {
    return dmsText<float>(lon, u'E', u'W');
}

Geometry compute(const Locator &own, const Locator &station, QChar decimalSeparator) {
    Geometry g;
    g.own = centre(own);
    g.station = centre(station);
    g.ownLatText = latitudeText(g.own.lat);
    g.ownLonText = longitudeText(g.own.lon);

    const float a1 = toRadians(g.own.lat);
    const float o1 = toRadians(g.own.lon);
    const float a2 = toRadians(g.station.lat);
    const float o2 = toRadians(g.station.lon);

    if (a1 == a2 && o1 == o2) {
        // Same subsquare: no angle is computed, the panels repeat the own position.
        g.identical = true;
        g.stationLatText = g.ownLatText;
        g.stationLonText = g.ownLonText;
        g.qrbText = QStringLiteral("1");
        g.qtfText = QStringLiteral("0-360\u00B0");
        g.qrbKm = 1;
        return g;
    }
    g.stationLatText = stationLatitudeText(g.station.lat);
    g.stationLonText = longitudeText(g.station.lon);

    // QRB: spherical law of cosines. The clamp keeps neighbouring subsquares
    // from a rounding step past 1.
    const Ext cosine = std::cos(Ext(o1) - Ext(o2)) * (std::cos(Ext(a1)) * std::cos(Ext(a2))) +
                       std::sin(Ext(a1)) * std::sin(Ext(a2));
    const float angle = float(std::acos(std::fmax(-1.0L, std::fmin(1.0L, cosine))));
    g.distanceKm = float(Ext(angle) * 180 * kOneOverPi * Ext(kKmPerDegree));
    const QString qrb = QString::number(double(g.distanceKm), 'f', 2);
    g.qrbKm = roundedKm(qrb);
    g.qrbText = qrb;
    g.qrbText.replace(u'.', decimalSeparator);

    // QTF: initial great-circle bearing, truncated to whole degrees 0..359.
    const Ext dLon = Ext(o2) - Ext(o1);
    const Ext y = std::sin(dLon) * std::cos(Ext(a2));
    const Ext x = std::cos(Ext(a1)) * std::sin(Ext(a2)) -
                  std::sin(Ext(a1)) * std::cos(Ext(a2)) * std::cos(dLon);
    Ext bearing = std::atan2(y, x) * 180 * kOneOverPi;
    if (bearing < 0)
        bearing += 360;
    int degrees = int(std::trunc(bearing));
    if (degrees >= 360) // a hair west of north rounds up to 360
        degrees = 0;
    g.qtfDegrees = degrees;
    g.qtfText = QString::number(degrees) + u'\u00B0';
    return g;
}

Geometry compute(const Boxes &own, const Boxes &station, QChar decimalSeparator) {
    const Parsed o = parseBoxes(own, Fault::OwnLocator, Fault::OwnLocator);
    if (o.fault != Fault::None)
        return failed(o.fault);
    const Parsed s = parseBoxes(station, Fault::StationDigit, Fault::StationLetter);
    if (s.fault != Fault::None)
        return failed(s.fault);
    return compute(o.loc, s.loc, decimalSeparator);
}

Geometry compute(QStringView own, QStringView station, QChar decimalSeparator) {
    if (own.size() != 6)
        return failed(Fault::OwnLocator);
    return compute(boxesOf(own), boxesOf(station), decimalSeparator);
}

int qrbKmRounded(const Locator &own, const Locator &station) {
    return compute(own, station).qrbKm;
}

std::optional<int> qrbKmRounded(QStringView own, QStringView station) {
    const auto o = parse(own);
    const auto s = parse(station);
    if (!o || !s)
        return std::nullopt;
    return qrbKmRounded(*o, *s);
}

} // namespace quill::locator
