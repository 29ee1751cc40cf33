#pragma once
// Maidenhead locator geometry: validation, the centre of a subsquare, the
// position texts, QRB and QTF as the entry row shows them and the save path
// scores them.
//
// The numbers go through 32-bit floats at fixed points (the position, the four
// angles in radians, the arc and the distance), and the texts are built from
// those floats. Keep the storage points where they are: the QRB text that is
// scored and the seconds of the position texts depend on them.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace quill::locator {

// The station locator boxes of the entry row, in locator order.
enum class LocatorBox { Edit6, Edit7, Edit8, Edit9, Edit10, Edit11 };

// Box texts of one locator, one string per box, in locator order
// (own: Edit2, Edit12..Edit16; station: Edit6..Edit11).
using Boxes = std::array<QString, 6>;

// Index of a field letter A..R (0..17), or -1. The whole text must be that one
// upper-case letter: an empty box, a second character, a lower-case or
// Cyrillic letter and S..Z give -1.
int fieldIndex(QStringView text);
// Index of a subsquare letter A..X (0..23), or -1, under the same rule.
int subsquareIndex(QStringView text);
// Value of a square digit 0..9, or -1: the whole text must be one digit.
int squareDigit(QStringView text);

// Whether `c` is valid as the character at `position` (0..5) of a locator.
bool isValidChar(int position, QChar c);
// A valid six-character locator: two field letters, two digits, two
// subsquare letters, upper case.
bool isValid(QStringView text);

// A locator as its six indexes.
struct Locator {
    int lonField = 0;  // 0..17
    int latField = 0;  // 0..17
    int lonSquare = 0; // 0..9
    int latSquare = 0; // 0..9
    int lonSub = 0;    // 0..23
    int latSub = 0;    // 0..23
    friend bool operator==(const Locator &, const Locator &) = default;
};

std::optional<Locator> parse(QStringView text);
std::optional<Locator> parse(const Boxes &boxes);

// Latitude and longitude in degrees, north and east positive, as stored.
struct Position {
    float lat = 0;
    float lon = 0;
    friend bool operator==(const Position &, const Position &) = default;
};

// The centre of the locator's subsquare.
Position centre(const Locator &loc);

// Position texts such as "50°1'14'' N". `Panel3` (own latitude), `Panel4`
// and `Panel8` (longitudes) hold the minutes as a 32-bit float; `Panel7`
// (station latitude) holds them as a 64-bit double, which can make its
// seconds one higher.
QString latitudeText(float lat);
QString stationLatitudeText(float lat);
QString longitudeText(float lon);

// Why a computation did not happen. The own locator is tested first: while it
// is not a valid locator (a first-run placeholder) nothing is computed and
// nothing is reported. Of the station locator the digits come before the
// letters.
enum class Fault {
    None,
    OwnLocator,    // own locator not a valid six-character locator
    StationDigit,  // a station square-digit box is not one digit
    StationLetter, // a station letter box does not map
};

// Everything the correspondent panels show for one pair of locators.
struct Geometry {
    Fault fault = Fault::None;
    bool valid() const { return fault == Fault::None; }

    Position own;
    Position station;
    bool identical = false; // own and station positions equal

    QString ownLatText;     // Panel3
    QString ownLonText;     // Panel4
    QString stationLatText; // Panel7 (the own texts when identical)
    QString stationLonText; // Panel8
    QString qrbText;        // Panel6: "%.2f" km with the caller's separator, or "1"
    QString qtfText;        // Panel5: whole degrees and "°", or "0-360°"

    float distanceKm = 0; // the stored distance; 0 when identical
    int qrbKm = 0;        // the distance the save path scores (halves up; 1 when identical)
    int qtfDegrees = -1;  // 0..359; -1 when identical
};

// The full computation. `decimalSeparator` is the one the save path reads the
// QRB text back with.
Geometry compute(const Locator &own, const Locator &station, QChar decimalSeparator = u'.');
Geometry compute(QStringView own, QStringView station, QChar decimalSeparator = u'.');
Geometry compute(const Boxes &own, const Boxes &station, QChar decimalSeparator = u'.');

// The distance in whole km that the save path scores: the QRB text's value
// with halves going up, 1 for identical locators; nothing while either
// locator is invalid.
int qrbKmRounded(const Locator &own, const Locator &station);
std::optional<int> qrbKmRounded(QStringView own, QStringView station);

} // namespace quill::locator
