/*
 * Tests the locator module: per-character and whole-text validation, per-box index mapping, the
 * Geometry that compute builds from an own and a station locator, its fault codes, and the integer
 * distance from qrbKmRounded. Expected texts for own KO00AA are fixed strings. The wider checks
 * compare compute against a separate double-precision reference built from the subsquare centre, a
 * haversine distance and a local east/north bearing. The reference allows 0.1% in distance and one
 * degree in bearing, so it checks the numbers rather than the rounding of the texts.
 */
#include "entry/locator.h"

#include <QtTest>

#include <cmath>

using namespace quill::locator;

namespace {

// Independent reference in double precision: the subsquare centre straight
// from the Maidenhead definition, haversine distance at 111.13 km per degree,
// and the bearing as the angle of the station's direction in the own local
// east/north frame.
struct Ref {
    // Great-circle distance in km: the central angle in degrees times 111.13.
    double km;
    double bearing; // 0 <= bearing < 360
};

// Returns the centre of a six-character locator's subsquare in degrees. Longitude takes 20° per
// field, 2° per square and 2/24° per subsquare, and latitude half of each, with 0.5 added to reach
// the centre. KO00AA gives lon 10·20 + 0 + 0.5·2/24 − 180 ≈ 20.0417 and lat 14·10 + 0 + 0.5/24 −
// 90 ≈ 50.0208. Characters are not checked, so only valid locators belong here.
void refCentre(const QString &loc, double &lat, double &lon) {
    const auto at = [&](int i) { return loc.at(i).unicode(); };
    lon = (at(0) - 'A') * 20.0 + (at(2) - '0') * 2.0 + (at(4) - 'A' + 0.5) * 2.0 / 24.0 - 180.0;
    lat = (at(1) - 'A') * 10.0 + (at(3) - '0') * 1.0 + (at(5) - 'A' + 0.5) * 1.0 / 24.0 - 90.0;
}

Ref reference(const QString &own, const QString &station) {
    constexpr double deg = M_PI / 180.0;
    double lat1, lon1, lat2, lon2;
    refCentre(own, lat1, lon1);
    refCentre(station, lat2, lon2);
    const double p1 = lat1 * deg, p2 = lat2 * deg, dl = (lon2 - lon1) * deg;
    // Haversine term: sin² of half the latitude difference plus cos·cos·sin² of half the longitude
    // difference. 2·asin(√h) below is the central angle.
    const double h = std::pow(std::sin((p2 - p1) / 2), 2) +
                     std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
    const double arcDeg = 2 * std::asin(std::sqrt(h)) / deg;

    // Unit vectors: own up/east/north, station position.
    const double l1 = lon1 * deg;
    // Station as a unit vector in an Earth-centred frame, with x toward 0° longitude on the
    // equator, y toward 90° E and z toward the north pole.
    const double s[3] = {std::cos(p2) * std::cos(lon2 * deg), std::cos(p2) * std::sin(lon2 * deg),
                         std::sin(p2)};
    // Unit vectors tangent to the sphere at the own position, pointing east and north.
    const double east[3] = {-std::sin(l1), std::cos(l1), 0};
    const double north[3] = {-std::sin(p1) * std::cos(l1), -std::sin(p1) * std::sin(l1),
                             std::cos(p1)};
    const double e = s[0] * east[0] + s[1] * east[1] + s[2] * east[2];
    const double n = s[0] * north[0] + s[1] * north[1] + s[2] * north[2];
    // Projecting the station onto east and north and taking atan2(east, north) gives the bearing
    // clockwise from north. It lies in −180..180 until negatives are wrapped by adding 360.
    double b = std::atan2(e, n) / deg;
    if (b < 0)
        b += 360;
    return {arcDeg * 111.13, b};
}

// Smallest angle between two bearings, so 359 against 1 gives 2 rather than 358.
double angularGap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Rebuilds the six-character text of a Locator from its indices, for the reference and for failure
// messages.
QString name(const Locator &l) {
    const QChar chars[6] = {QChar(u'A' + l.lonField),  QChar(u'A' + l.latField),
                            QChar(u'0' + l.lonSquare), QChar(u'0' + l.latSquare),
                            QChar(u'A' + l.lonSub),    QChar(u'A' + l.latSub)};
    return QString(chars, 6);
}

} // namespace

class TestLocator : public QObject {
    Q_OBJECT
private slots:
    // Fields run A to R, subsquares A to X and squares 0 to 9. The rows probe each end and one
    // step past it, plus case, Cyrillic letters, wrong character kinds and wrong lengths.
    void validation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("KO00AA") << "KO00AA" << true;
        QTest::newRow("AA00AA") << "AA00AA" << true;
        QTest::newRow("RR99XX") << "RR99XX" << true;
        QTest::newRow("field S") << "SO00AA" << false;
        QTest::newRow("latitude field X") << "KX00AA" << false;
        QTest::newRow("subsquare Y") << "KO00AY" << false;
        QTest::newRow("lower case") << "ko00aa" << false;
        QTest::newRow("Cyrillic KO") << QString::fromUtf8("КО00AA") << false;
        QTest::newRow("letter for digit") << "KOA0AA" << false;
        QTest::newRow("digit for letter") << "K000AA" << false;
        QTest::newRow("five") << "KO00A" << false;
        QTest::newRow("seven") << "KO00AAA" << false;
        QTest::newRow("placeholder") << "URGRID" << false;
        QTest::newRow("empty") << "" << false;
    }
    void validation() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValid(text), valid);
        QCOMPARE(parse(text).has_value(), valid);
        // isValid, parse and the per-position isValidChar must agree. The per-character verdict
        // also requires exactly six characters, since isValidChar alone does not see the length.
        bool each = text.size() == 6;
        for (int i = 0; i < text.size() && i < 6; ++i)
            each = each && isValidChar(i, text.at(i));
        QCOMPARE(each, valid);
    }

    // Each box maps on its own: field letters A..R give 0..17, subsquare letters A..X give 0..23
    // and a digit gives its value. Anything else, including lower case, a blank, empty text or two
    // characters, gives -1.
    void boxMapping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("subsquare");
        QTest::addColumn<int>("digit");
        QTest::newRow("A") << "A" << 0 << 0 << -1;
        QTest::newRow("R") << "R" << 17 << 17 << -1;
        QTest::newRow("S") << "S" << -1 << 18 << -1;
        QTest::newRow("X") << "X" << -1 << 23 << -1;
        QTest::newRow("Y") << "Y" << -1 << -1 << -1;
        QTest::newRow("lower") << "k" << -1 << -1 << -1;
        QTest::newRow("two letters") << "KO" << -1 << -1 << -1;
        QTest::newRow("empty") << "" << -1 << -1 << -1;
        QTest::newRow("blank") << " " << -1 << -1 << -1;
        QTest::newRow("0") << "0" << -1 << -1 << 0;
        QTest::newRow("9") << "9" << -1 << -1 << 9;
        QTest::newRow("two digits") << "12" << -1 << -1 << -1;
    }
    void boxMapping() {
        QFETCH(QString, text);
        QFETCH(int, field);
        QFETCH(int, subsquare);
        QFETCH(int, digit);
        QCOMPARE(fieldIndex(text), field);
        QCOMPARE(subsquareIndex(text), subsquare);
        QCOMPARE(squareDigit(text), digit);
    }

    // Own KO00AA against the stations the operators check the panels with.
    // An empty expectation is not checked.
    void fromKO00AA_data() {
        // km is the rounded distance expected from both qrbKm and qrbKmRounded; -1 skips those
        // checks.
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::addColumn<QString>("qrb");
        QTest::addColumn<QString>("qtf");
        QTest::addColumn<int>("km");
        const auto d = [](const char *s) { return QString::fromUtf8(s); };
        QTest::newRow("same") << "KO00AA" << d("50°1'14'' N") << d("20°2'29'' E") << "1"
                              << d("0-360°") << 1;
        QTest::newRow("JO00AA") << "JO00AA" << d("50°1'14'' N") << d("0°2'30'' E") << "1423.77"
                                << d("277°") << 1424;
        QTest::newRow("IO90AA west of 0")
            << "IO90AA"
            << "" << d("1°57'30'' W") << "1565.15" << d("278°") << 1565;
        // Same longitude as own and 1/24° further south, across the field boundary: 0.0417 ×
        // 111.13 ≈ 4.63 km, which rounds to 5.
        QTest::newRow("KN09AX due south") << "KN09AX" << d("49°58'45'' N") << ""
                                          << "4.63" << d("180°") << 5;
        QTest::newRow("KO00AB due north") << "KO00AB"
                                          << ""
                                          << ""
                                          << "" << d("0°") << -1;
        QTest::newRow("KO00BA due east") << "KO00BA"
                                         << ""
                                         << ""
                                         << "5.95" << d("89°") << 6;
        // Great-circle bearing, not the 97 a quadrant table by latitude gives.
        QTest::newRow("KN99XX") << "KN99XX"
                                << ""
                                << ""
                                << "1418.49" << d("82°") << 1418;
        QTest::newRow("JO00CA 32-bit minutes") << "JO00CA"
                                               << "" << d("0°12'30'' E") << ""
                                               << "" << -1;
        // Only the QRB text and the integer are checked: 2406.50 must become 2407.
        QTest::newRow("IO30AA half goes up") << "IO30AA"
                                             << ""
                                             << ""
                                             << "2406.50"
                                             << "" << 2407;
    }
    void fromKO00AA() {
        QFETCH(QString, station);
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFETCH(QString, qrb);
        QFETCH(QString, qtf);
        QFETCH(int, km);
        // Every row must yield a valid geometry with the fixed own texts. Station texts are
        // checked only where the row gives one.
        const Geometry g = compute(u"KO00AA", station);
        QVERIFY(g.valid());
        QCOMPARE(g.ownLatText, QString::fromUtf8("50°1'14'' N"));
        QCOMPARE(g.ownLonText, QString::fromUtf8("20°2'29'' E"));
        if (!lat.isEmpty())
            QCOMPARE(g.stationLatText, lat);
        if (!lon.isEmpty())
            QCOMPARE(g.stationLonText, lon);
        if (!qrb.isEmpty())
            QCOMPARE(g.qrbText, qrb);
        if (!qtf.isEmpty())
            QCOMPARE(g.qtfText, qtf);
        if (km >= 0) {
            QCOMPARE(g.qrbKm, km);
            // qrbKmRounded must give the same integer as compute.
            QCOMPARE(qrbKmRounded(u"KO00AA", station), std::optional<int>(km));
        }
    }

    // A pair other than KO00AA also reports the identical flag, with the fixed QRB and QTF texts
    // and non-empty own coordinates copied into the station texts.
    void identicalRepeatsOwnPosition() {
        const Geometry g = compute(u"KN88AB", u"KN88AB");
        QVERIFY(g.identical);
        QCOMPARE(g.qrbText, QStringLiteral("1"));
        QCOMPARE(g.qtfText, QString::fromUtf8("0-360°"));
        QCOMPARE(g.stationLatText, g.ownLatText);
        QCOMPARE(g.stationLonText, g.ownLonText);
        QVERIFY(!g.ownLatText.isEmpty());
    }

    // The separator changes only the QRB text: the integer km stays 1424 and the identical QRB
    // stays 1.
    void decimalSeparatorIsTheCallers() {
        QCOMPARE(compute(u"KO00AA", u"JO00AA", u',').qrbText, QStringLiteral("1423,77"));
        QCOMPARE(compute(u"KO00AA", u"JO00AA", u',').qrbKm, 1424);
        QCOMPARE(compute(u"KO00AA", u"KO00AA", u',').qrbText, QStringLiteral("1"));
    }

    // Near the equator the 64-bit minutes of the station latitude show one
    // second less than the 32-bit minutes of the other panels.
    void stationLatitudeMinutesAre64Bit() {
        // AI09AC lies at latitude 80 + 9 + 2.5/24 − 90 ≈ −0.8958°, which is exactly 53'45'' south.
        // latitudeText shows that value, stationLatitudeText shows one second less, and compute
        // uses the latter for the station.
        const Position p = centre(*parse(u"AI09AC"));
        QCOMPARE(latitudeText(p.lat), QString::fromUtf8("0°53'45'' S"));
        QCOMPARE(stationLatitudeText(p.lat), QString::fromUtf8("0°53'44'' S"));
        QCOMPARE(compute(u"KO00AA", u"AI09AC").stationLatText, QString::fromUtf8("0°53'44'' S"));
    }

    // The rows fix the order of checks. The own locator is judged before the station. Among
    // station errors a bad digit position is reported ahead of a bad letter, as in SOA0AA. A
    // station too short for its digits reports StationDigit, and one short only of its last letter
    // reports StationLetter.
    void faults_data() {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("fault");
        QTest::newRow("placeholder own") << "URGRID"
                                         << "KO00AA" << int(Fault::OwnLocator);
        QTest::newRow("empty own") << ""
                                   << "KO00AA" << int(Fault::OwnLocator);
        QTest::newRow("own bad before station") << "KO0XAA"
                                                << "KOXXAA" << int(Fault::OwnLocator);
        QTest::newRow("field S") << "KO00AA"
                                 << "SO00AA" << int(Fault::StationLetter);
        QTest::newRow("subsquare Y") << "KO00AA"
                                     << "KO00YA" << int(Fault::StationLetter);
        QTest::newRow("lower case") << "KO00AA"
                                    << "ko00aa" << int(Fault::StationLetter);
        QTest::newRow("subsquare missing") << "KO00AA"
                                           << "KO00A" << int(Fault::StationLetter);
        QTest::newRow("digits before letters") << "KO00AA"
                                               << "SOA0AA" << int(Fault::StationDigit);
        QTest::newRow("square missing") << "KO00AA"
                                        << "KO" << int(Fault::StationDigit);
    }
    void faults() {
        QFETCH(QString, own);
        QFETCH(QString, station);
        QFETCH(int, fault);
        // Every fault leaves the QRB, QTF and station latitude texts empty, and qrbKmRounded gives
        // no value.
        const Geometry g = compute(own, station);
        QCOMPARE(int(g.fault), fault);
        QVERIFY(g.qrbText.isEmpty() && g.qtfText.isEmpty() && g.stationLatText.isEmpty());
        QVERIFY(!qrbKmRounded(own, station).has_value());
    }

    // Box texts are taken whole: a box holding two characters does not map.
    void boxesAreTakenWhole() {
        // KO00AA given as six box texts.
        const Boxes own{"K", "O", "0", "0", "A", "A"};
        QCOMPARE(compute(own, Boxes{"K", "O", "12", "0", "A", "A"}).fault, Fault::StationDigit);
        QCOMPARE(compute(own, Boxes{"K", "O", "0", "0", "AA", "A"}).fault, Fault::StationLetter);
        // An empty own box is an own fault even with a valid station. A valid set of boxes gives
        // the same QRB as the text form JO00AA in fromKO00AA.
        QCOMPARE(compute(Boxes{"K", "O", "0", "", "A", "A"}, own).fault, Fault::OwnLocator);
        QCOMPARE(compute(own, Boxes{"J", "O", "0", "0", "A", "A"}).qrbText,
                 QStringLiteral("1423.77"));
    }

    // Some routes appear in both directions, where the bearings differ.
    void againstReferenceAcrossEurope_data() {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("station");
        QTest::newRow("London-Paris") << "IO91WM"
                                      << "JN18EU";
        QTest::newRow("Paris-London") << "JN18EU"
                                      << "IO91WM";
        QTest::newRow("Berlin-Moscow") << "JO62QM"
                                       << "KO85SS";
        QTest::newRow("Madrid-Athens") << "IN80DK"
                                       << "KM17UX";
        QTest::newRow("Milan-Helsinki") << "JN45NL"
                                        << "KP20LE";
        QTest::newRow("Reykjavik-Kyiv") << "HP94BC"
                                        << "KO50FK";
        QTest::newRow("Lisbon-Oslo") << "IM58KR"
                                     << "JO59JW";
        QTest::newRow("Dublin-Rome") << "IO63UI"
                                     << "JN61FV";
        QTest::newRow("Istanbul-Edinburgh") << "KN41KA"
                                            << "IO85JW";
        QTest::newRow("Kyiv-Lviv") << "KO50FK"
                                   << "KN29TU";
        QTest::newRow("Lviv-Kyiv") << "KN29TU"
                                   << "KO50FK";
        QTest::newRow("Valletta-Stockholm") << "JM75FV"
                                            << "JO99BH";
        QTest::newRow("Bordeaux-Bilbao") << "IN94QU"
                                         << "IN83KG";
        QTest::newRow("neighbours") << "KO00AA"
                                    << "KO00AB";
    }
    void againstReferenceAcrossEurope() {
        QFETCH(QString, own);
        QFETCH(QString, station);
        const Geometry g = compute(own, station);
        const Ref r = reference(own, station);
        QVERIFY(g.valid());
        // Distance may differ from the reference by 0.1% of the reference, and the bearing by one
        // degree measured around the circle. The messages print both values on failure.
        QVERIFY2(std::fabs(g.distanceKm - r.km) <= 0.001 * r.km,
                 qPrintable(QStringLiteral("%1 vs %2").arg(g.distanceKm).arg(r.km)));
        QVERIFY2(angularGap(g.qtfDegrees, r.bearing) <= 1.0,
                 qPrintable(QStringLiteral("%1 vs %2").arg(g.qtfDegrees).arg(r.bearing)));
    }

    // Every own position, west of 0 and south of the equator included, gives
    // a bearing 0..359 within a degree of the great-circle bearing.
    void bearingEverywhere() {
        // Own positions east and west of 0°, north and south of the equator, and on the longitude
        // and equator edges.
        const Locator owns[] = {*parse(u"KO00AA"), *parse(u"IN80DK"), *parse(u"FF51TN"),
                                *parse(u"QF56OD"), *parse(u"JJ00AA"), *parse(u"AP20AX")};
        for (const Locator &own : owns) {
            for (int lonField = 0; lonField < 18; ++lonField) {
                for (int latField = 2; latField < 16; ++latField) {
                    // Stations at square 5, subsquare 12 of every longitude field and of latitude
                    // fields 2 to 15, which is 18 × 14 = 252 per own locator. The two outermost
                    // latitude fields at each end are left out.
                    const Locator st{lonField, latField, 5, 5, 12, 12};
                    const Geometry g = compute(own, st);
                    const Ref r = reference(name(own), name(st));
                    if (g.identical || r.km > 19000) // antipodes have no defined bearing
                        continue;
                    QVERIFY(g.qtfDegrees >= 0 && g.qtfDegrees <= 359);
                    // The QTF text must be exactly the integer bearing followed by the degree sign
                    // U+00B0.
                    QCOMPARE(g.qtfText, QString::number(g.qtfDegrees) + QChar(0xB0));
                    QVERIFY2(angularGap(g.qtfDegrees, r.bearing) <= 1.0,
                             qPrintable(name(own) + " " + name(st)));
                    QVERIFY2(std::fabs(g.distanceKm - r.km) <= 0.001 * r.km,
                             qPrintable(name(own) + " " + name(st)));
                }
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestLocator)
#include "test_locator.moc"
