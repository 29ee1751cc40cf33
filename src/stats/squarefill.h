#pragma once
// The fill of the worked-square grids from a band's worked-square list
// ("Data/loc<suffix>.qth"): each row begins with a blank and the square
// ("KN56"), so characters 2-3 are the field letters, 4 the longitude digit
// and 5 the latitude digit. A field grid is 10 x 10 squares, the Europe grid
// 40 x 40 (fields I to L west to east, P to M north to south); column 0 is
// the west edge, row 0 the north edge, and a marked cell holds the square's
// two digits, longitude first.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>

namespace stats {

inline constexpr int kFieldGridSize = 10;
inline constexpr int kEuropeGridSize = 40;

// The Europe grid's blocks: longitude letters west to east, latitude letters
// north to south (IM to LP, sixteen fields).
inline constexpr std::string_view kEuropeLongitudes = "IJKL";
inline constexpr std::string_view kEuropeLatitudes = "PONM";

struct Square {
    QString field; // "KN"
    int lonDigit = 0;
    int latDigit = 0;
    QString digits() const; // "56"
};

// A Maidenhead field: two upper-case letters A to R.
bool isFieldName(const QString &text);

// The square a row names, or nullopt when characters 2-5 are not a field and
// two digits (a short, damaged or lower-case row names none).
std::optional<Square> squareOfRow(const QString &row);

struct Mark {
    int column = 0;
    int row = 0;
    QString text;
    bool operator==(const Mark &) const = default;
};

// Reads a worked-square list. A missing file is an empty list (a band
// without worked squares); false with a message naming the file when it
// exists but cannot be read.
bool loadSquareList(const QString &path, QStringList *rows, QString *error);

// Cells of a field grid for the rows of `field` (compared exactly); a field
// that is not a valid name marks nothing.
QList<Mark> fieldMarks(const QStringList &rows, const QString &field);
// Cells of the Europe grid for the rows of its sixteen fields.
QList<Mark> europeMarks(const QStringList &rows);

} // namespace stats
