/*
 * Finds the row of kCountrySquares whose prefixes hold the call's first two characters, then tests
 * the square against that row's squares. listHolds does both lookups word by word.
 * checkSquareDigits is separate: it flags the two square-digit boxes and picks the focus.
 */
#include "entry/countries.h"

#include "common/qtext.h"

namespace quill::countries {

namespace {

// Whether `item` is one of the blank-separated words of `list`.
bool listHolds(std::string_view list, QStringView item) {
    while (!list.empty()) {
        const auto blank = list.find(' ');
        const std::string_view word = list.substr(0, blank);
        // Whole words only: "KN1" does not match the word "KN17".
        if (QLatin1StringView(word.data(), qsizetype(word.size())) == item)
            return true;
        if (blank == std::string_view::npos)
            break;
        list.remove_prefix(blank + 1);
    }
    return false;
}

} // namespace

int countryRow(QStringView call) {
    if (call.size() < 2)
        return -1;
    // The first matching row wins; the header's disjoint prefixes make it the only one.
    for (std::size_t r = 0; r < kCountrySquares.size(); ++r)
        if (listHolds(kCountrySquares[r].prefixes, call.left(2)))
            return int(r);
    return -1;
}

SquareCheck checkSquare(QStringView call, QStringView square) {
    SquareCheck check;
    // "/MM" is found anywhere in the call and leaves row at -1 and the outcome NotChecked.
    if (call.contains(u"/MM"))
        return check;
    check.row = countryRow(call);
    if (check.row < 0)
        return check;
    const CountryRow &row = kCountrySquares[std::size_t(check.row)];
    if (listHolds(row.squares, square)) {
        check.outcome = Outcome::Inside;
        return check;
    }
    check.outcome = Outcome::Outside;
    // The notice starts with the square as typed, followed by the row's suffix.
    check.message = square.toString() + qs(row.suffix);
    return check;
}

DigitCheck checkSquareDigits(QStringView edit8, QStringView edit9) {
    DigitCheck check;
    check.edit8Bad = locator::squareDigit(edit8) < 0;
    check.edit9Bad = locator::squareDigit(edit9) < 0;
    // Both flags stay set when both boxes are bad; only the focus prefers Edit8.
    if (check.edit8Bad)
        check.focus = locator::LocatorBox::Edit8;
    else if (check.edit9Bad)
        check.focus = locator::LocatorBox::Edit9;
    return check;
}

} // namespace quill::countries
