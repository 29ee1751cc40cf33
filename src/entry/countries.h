#pragma once
// Country check of the square: a call whose first two characters name one of
// these countries should give a four-character square inside its list. The
// check only informs the operator; nothing is blocked or cleared.

#include "entry/locator.h"

#include <QString>
#include <QStringView>

#include <array>
#include <string_view>

namespace quill::countries {

struct CountryRow {
    std::string_view country;  // for the reader; not shown
    std::string_view prefixes; // two-character call prefixes, separated by one blank
    std::string_view suffix;   // follows the square in the notice
    std::string_view squares;  // four-character squares inside, separated by one blank
};

// Prefix sets are disjoint, so a call selects at most one row; a square may
// stand in several rows (border squares).
inline constexpr std::array<CountryRow, 16> kCountrySquares{{
    {"Ukraine", "EM EN EO UR US UT UU UV UW UX UY UZ", " - поза межами України.  ",
     "KN17 KN18 KN19 KN27 KN28 KN29 KN38 KN39 KN45 KN46 KN47 KN48 KN49 KN55 "
     "KN56 KN57 KN58 KN59 KN64 KN65 KN66 KN67 KN68 KN69 KN74 KN75 KN76 KN77 "
     "KN78 KN79 KN84 KN85 KN86 KN87 KN88 KN89 KN96 KN97 KN98 KN99 KO10 KO11 "
     "KO20 KO22 KO30 KO31 KO40 KO41 KO50 KO51 KO52 KO60 KO61 KO62 KO70 KO71 "
     "KO72 KO80 KO90 LN08 LN09"},
    {"Moldova", "ER", " - поза межами Молдови.  ", "KN37 KN38 KN45 KN46 KN47 KN48"},
    {"Bulgaria", "LZ", " - поза межами Болгарії.  ",
     "KN11 KN12 KN13 KN14 KN21 KN22 KN23 KN31 KN32 KN33 KN34 KN43"},
    {"Romania", "YO YP YQ YR", " - поза межами Румунії.  ",
     "KN04 KN05 KN06 KN07 KN13 KN14 KN15 KN16 KN17 KN18 KN23 KN24 KN25 KN26 "
     "KN27 KN34 KN35 KN36 KN37 KN38 KN43 KN44 KN45"},
    {"Macedonia", "Z3", " - поза межами Македонії.  ", "KN00 KN01 KN02 KN11 KN12"},
    {"Greece", "SV", " - поза межами Греції.  ",
     "KM07 KM08 KM09 KM16 KM17 KM18 KM19 KN00 KN10 KN11 KN20 KN21 KN30 KN31"},
    {"Serbia and Montenegro", "YU", " - поза межами Сербії та Чорногорії.  ",
     "KN02 KN03 KN04 KN05 KN12 KN13 KN14 JN92 JN93 JN94 JN95 JN96"},
    {"Hungary", "HA HG", " - поза межами Угорщини.  ",
     "KN06 KN07 KN08 KN17 KN18 JN85 JN86 JN87 JN95 JN96 JN97 JN98"},
    {"Slovakia", "OM", " - поза межами Словатчини.  ",
     "KN08 KN09 KN18 KN19 JN87 JN88 JN97 JN98 JN99"},
    {"Czech Republic", "OK OL", " - поза межами Чехії.  ",
     "JN68 JN69 JN78 JN79 JN88 JN89 JN99 JO60 JO70 JO80"},
    {"Belarus", "EU EV EW", " - поза межами Білорусі.  ",
     "KO11 KO12 KO13 KO21 KO22 KO23 KO24 KO31 KO32 KO33 KO34 KO35 KO41 KO42 "
     "KO43 KO44 KO45 KO46 KO51 KO52 KO53 KO54 KO55 KO63"},
    {"Poland", "SN SO SP SQ", " - поза межами Польщі.  ",
     "KN09 KN19 KO00 KO01 KO02 KO03 KO04 KO10 KO11 KO12 KO13 KO14 JN99 JO70 "
     "JO71 JO72 JO73 JO74 JO80 JO81 JO82 JO83 JO84 JO90 JO91 JO92 JO93 JO94"},
    {"Latvia", "YL", " - поза межами Латвії.  ",
     "KO06 KO07 KO16 KO17 KO26 KO27 KO35 KO36 KO37 KO46"},
    {"Lithuania", "LY", " - поза межами Літви.  ",
     "KO05 KO06 KO13 KO14 KO15 KO16 KO23 KO24 KO25 KO26 KO34 KO35"},
    {"Estonia", "ES", " - поза межами Естонії.  ", "KO18 KO19 KO27 KO28 KO29 KO37 KO38 KO39 KO49"},
    {"Turkey", "TA TB TC YM", " - поза межами Туретчини.  ",
     "KN30 KN31 KN40 KN41 KN50 KN51 KN60 KN61 KN70 KN71 KN80 KN81 KN90 KN91 "
     "KM36 KM37 KM38 KM39 KM46 KM47 KM48 KM49 KM56 KM57 KM58 KM59 KM64 KM65 "
     "KM66 KM67 KM68 KM69 KM75 KM76 KM77 KM78 KM79 KM86 KM87 KM88 KM89 KM96 "
     "KM97 KM98 KM99"},
}};

// Caption of the notice for a square outside the country.
inline constexpr std::string_view kOutsideCaption = "Перевірте локатор!";

enum class Outcome {
    NotChecked, // maritime mobile, or a call of no listed country
    Inside,
    Outside,
};

struct SquareCheck {
    Outcome outcome = Outcome::NotChecked;
    int row = -1;    // index into kCountrySquares, -1 when not checked
    QString message; // the square and the row's suffix, when outside
};

// Index of the row whose prefixes hold the call's first two characters, or -1
// (calls shorter than two characters select no row).
int countryRow(QStringView call);

// The check of `square` (the texts of Edit6..Edit9 joined) against the
// country of `call`. A call holding "/MM" anywhere is maritime mobile and is
// not checked.
SquareCheck checkSquare(QStringView call, QStringView square);

// Message and caption when a square-digit box does not hold one digit.
inline constexpr std::string_view kBadLocatorText = "Невірний локатор!";
inline constexpr std::string_view kBadLocatorCaption = "Недостатні данні";

// The digit check that runs first on a key in Edit10: each of Edit8, Edit9
// must hold exactly one digit; a box that does not is emptied and reported
// (one message each, Edit8 first), and the focus ends on the first bad box,
// else on Edit11.
struct DigitCheck {
    bool edit8Bad = false;
    bool edit9Bad = false;
    locator::LocatorBox focus = locator::LocatorBox::Edit11;
};
DigitCheck checkSquareDigits(QStringView edit8, QStringView edit9);

} // namespace quill::countries
