/*
 * Parses worked-square rows into squares and turns them into grid marks. squareOfRow checks one
 * row, fieldMarks keeps the rows of one field, and europeMarks places the rows of the sixteen
 * Europe fields into their 10 x 10 blocks. Latitude digits are flipped, so a higher latitude lands
 * on a lower row.
 */
#include "stats/squarefill.h"

#include "platform/textfile.h"

#include <QFileInfo>

namespace stats {

namespace {

bool isFieldLetter(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('R');
}
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int indexIn(std::string_view letters, QChar c) {
    // A character outside ASCII is looked up as NUL, which neither letter string holds, so it
    // gives -1 like any other letter outside the string.
    const auto at = letters.find(char(c.unicode() < 128 ? c.unicode() : 0));
    return at == std::string_view::npos ? -1 : int(at);
}

} // namespace

QString Square::digits() const {
    return QString::number(lonDigit) + QString::number(latDigit);
}

bool isFieldName(const QString &text) {
    return text.size() == 2 && isFieldLetter(text[0]) && isFieldLetter(text[1]);
}

std::optional<Square> squareOfRow(const QString &row) {
    if (row.size() < 5)
        return std::nullopt;
    const QString field = row.mid(1, 2);
    if (!isFieldName(field) || !isDigit(row[3]) || !isDigit(row[4]))
        return std::nullopt;
    return Square{field, row[3].digitValue(), row[4].digitValue()};
}

bool loadSquareList(const QString &path, QStringList *rows, QString *error) {
    rows->clear();
    // A missing file leaves rows empty and counts as success.
    if (!QFileInfo::exists(path))
        return true;
    return platform::readLines(path, rows, error);
}

QList<Mark> fieldMarks(const QStringList &rows, const QString &field) {
    QList<Mark> marks;
    if (!isFieldName(field))
        return marks;
    for (const QString &r : rows) {
        const auto sq = squareOfRow(r);
        if (sq && sq->field == field)
            marks.append({sq->lonDigit, kFieldGridSize - 1 - sq->latDigit, sq->digits()});
    }
    return marks;
}

QList<Mark> europeMarks(const QStringList &rows) {
    QList<Mark> marks;
    for (const QString &r : rows) {
        const auto sq = squareOfRow(r);
        if (!sq)
            continue;
        const int x = indexIn(kEuropeLongitudes, sq->field[0]);
        const int y = indexIn(kEuropeLatitudes, sq->field[1]);
        if (x < 0 || y < 0)
            continue;
        // Example: JO31 has x 1 (J) and y 1 (O), so column 10 * 1 + 3 = 13 and row 10 * 1 + 10 - 1
        // - 1 = 18.
        marks.append({kFieldGridSize * x + sq->lonDigit,
                      kFieldGridSize * y + kFieldGridSize - 1 - sq->latDigit, sq->digits()});
    }
    return marks;
}

} // namespace stats
