#pragma once
// Locator field predicted from the call-sign prefix, and the locator box a
// three-character serial sends the focus to.
//
// Both tables are tried row by row; the first row with a matching key
// decides. A row's keys are of two kinds:
//  - prefix keys: the call's first L characters (the whole call when it is
//    shorter than the key's length L) must occur inside the key as one run.
//    For a call at least L long that is "the call begins with the key"; a
//    shorter call matches anywhere inside the key (A3 matches RA3E).
//  - region letters X: the call's first four characters (the whole call when
//    shorter) must occur inside the region key of X, which is the Ukrainian
//    prefix (UR..UZ, EM..EO) or nothing, then the call's third character or
//    nothing, then X. A Ukrainian call of four or more characters thus
//    matches the letter of its region (its fourth character); a shorter
//    Ukrainian call matches every letter.
// All comparisons are exact and case-sensitive; an empty call matches nothing.

#include "entry/locator.h"

#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

namespace quill::prefixes {

// Two-character prefixes of Ukrainian calls.
inline constexpr std::array<std::string_view, 12> kUkrainePrefixes{
    "UR", "US", "UT", "UU", "UV", "UW", "UX", "UY", "UZ", "EM", "EN", "EO"};

struct PredictionRow {
    std::string_view regionLetters; // one region letter per character
    std::string_view keys;          // prefix keys separated by one blank
    std::string_view predicted;     // written into Edit6, Edit7, ... in turn
};

inline constexpr std::array<PredictionRow, 27> kPredictionTable{{
    {"CDEFGHIJKMNQSTVWXYZ",
     "ER YO LZ SV1 SV2 SV7 SV0 OK9 OL9 OM9 HG8 HG9 HG0 HA8 HA9 HA0 RA3E RA6A RA6D RA6L RK6M "
     "RK6A RK6D RK6L RZ6A RN6H RU6H RN6B RZ6B RZ6D RZ6L RZ6M UA6L TA",
     "KN"},
    {"", "RA3R RN3O RA3Q RK3R RK3Q UA3R UA3O UA3Q RU3Q RU3R RV3Q RV3R RZ1Q RZ3Q RZ3R RW3Q RW3R",
     "LO"},
    {"",
     "ES EU EV EW LY YL SP4 SP5 SQ4 SQ5 UA1 UA3 RA1 RA3 RK1 RK3 RU1 RU3 RV1 RV3 RW1 RW3 RX1 RX3 "
     "RY1 RY3 RZ1 RZ3 RD3F RD3Q RA3I RK3I UA3I RU3I RV3I RZ3I RW3I RN3Z",
     "KO"},
    {"", "RZ1Z", "KP"},
    {"", "RK2F", "JO"},
    {"", "UA4A RV6A RV6I RW6I RK6X", "LN"},
    {"ABLOPRU", "", "KO"},
    {"",
     "F I OE HB HV ZA 9A T7 T9 TK TM S5 HA1 HA2 HA3 HA4 HA5 HA6 HA7 HG1 HG2 HG3 HG4 HG5 HG6 HG7 "
     "EA3 EA6 EB3 EB6 EG3 EG6 EH3 EH6 OK2 OK3 OK4 OK5 OK7 OL2 OL3 OL4 OL5 OL7 OM2 OM3 OM4 OM5 OM7",
     "JN"},
    {"", "ON OZ SK0 SK6 SK7 SL0 SL6 SL7 SM0 SM6 SM7 SP1 SP2 SP3 SP6 SQ1 SQ2 SQ3 SQ6", "JO"},
    {"", "SK1 SK2 SK3 SK4 SK5 SK8 SK9 SL1 SL2 SL3 SL4 SL5 SL8 SL9 SM1 SM2 SM3 SM4 SM5 SM8 SM9",
     "JP"},
    {"", "DA DC DD DF DG DH DJ DK DL DM DN DO", "JN"},
    {"", "4X 4Z", "KM7"},
    {"", "4L", "LN21"},
    {"", "9H", "JM75"},
    {"", "EK", "LN"},
    {"", "SP7 SQ7", "JO"},
    {"", "SP8 SQ8", "KO"},
    {"", "SP9 SQ9", "JO"},
    {"", "OK1 OL1 OM1", "JN"},
    {"", "YU", "KN"},
    {"", "OH", "KP"},
    {"", "LA", "JP"},
    {"", "3A", "JN33"},
    {"", "5B", "KM64"},
    {"", "LX", "JN29"},
    {"", "C31", "JN02"},
    {"", "4U1ITU", "JN36B"},
}};

using locator::LocatorBox;

struct FocusRow {
    std::string_view regionLetters;
    std::string_view keys;
    std::string_view boxesHold; // Edit6, Edit7, ... must still hold these
    LocatorBox focus;
};

inline constexpr std::array<FocusRow, 23> kFocusTable{{
    {"CDEFGHIJKMNQSTVWXYZ",
     "ER YO LZ SV1 SV2 SV7 SV0 OK9 OL9 OM9 HG8 HG9 HG0 HA8 HA9 HA0 RA3E RA6A RA6D RA6L RK6M "
     "RK6A RK6D RK6L RZ6A RZ6D RZ6L RZ6M UA6L TA",
     "KN", LocatorBox::Edit8},
    {"L", "", "KO", LocatorBox::Edit7},
    {"", "RA3R RA3Q RK3R RK3Q UA3R UA3Q RU3Q RU3R RV3Q RV3R RZ3Q RZ3R RW3Q RW3R", "LO",
     LocatorBox::Edit8},
    {"ABOPRU",
     "ES EU EV EW LY YL SP4 SP5 SQ4 SQ5 UA1 UA3 RA1 RA3 RK1 RK3 RU1 RU3 RV1 RV3 RW1 RW3 RX1 RX3 "
     "RY1 RY3 RZ1 RZ3",
     "KO", LocatorBox::Edit8},
    {"",
     "F I OE HB HV ZA 9A T7 T9 TK TM S5 HA1 HA2 HA3 HA4 HA5 HA6 HA7 HG1 HG2 HG3 HG4 HG5 HG6 HG7 "
     "EA3 EA6 EB3 EB6 EG3 EG6 EH3 EH6 OK2 OK3 OK4 OK5 OK7 OL2 OL3 OL4 OL5 OL7 OM2 OM3 OM4 OM5 OM7",
     "JN", LocatorBox::Edit8},
    {"", "ON OZ SK0 SK6 SK7 SL0 SL6 SL7 SM0 SM6 SM7 SP1 SP2 SP3 SP6 SQ1 SQ2 SQ3 SQ6", "JO",
     LocatorBox::Edit8},
    {"", "SK1 SK2 SK3 SK4 SK5 SK8 SK9 SL1 SL2 SL3 SL4 SL5 SL8 SL9 SM1 SM2 SM3 SM4 SM5 SM8 SM9",
     "JP", LocatorBox::Edit8},
    {"", "DA DC DD DF DG DH DJ DK DL DM DN DO", "JN", LocatorBox::Edit7},
    {"", "4X 4Z", "KM7", LocatorBox::Edit9},
    {"", "4L RV6A UV6I RK6X", "LN21", LocatorBox::Edit9},
    {"", "9H", "JM75", LocatorBox::Edit10},
    {"", "EK", "LN", LocatorBox::Edit8},
    {"", "SP7 SQ7", "JO", LocatorBox::Edit6},
    {"", "SP8 SQ8", "KO", LocatorBox::Edit7},
    {"", "SP9 SQ9", "JO", LocatorBox::Edit7},
    {"", "OK1 OL1 OM1", "JN", LocatorBox::Edit7},
    {"", "YU", "KN", LocatorBox::Edit6},
    {"", "OH", "KP", LocatorBox::Edit8},
    {"", "LA", "JP", LocatorBox::Edit7},
    {"", "3A", "JN33", LocatorBox::Edit10},
    {"", "5B", "KM64", LocatorBox::Edit9},
    {"", "LX", "JN29", LocatorBox::Edit10},
    {"", "C31", "JN02", LocatorBox::Edit10},
}};

// A call whose first two characters are a Ukrainian prefix.
bool isUkrainian(QStringView call);

// Whether one prefix key, or one region letter, matches the call.
bool keyMatches(std::string_view key, QStringView call);
bool regionLetterMatches(char letter, QStringView call);

// Index of the first prediction row whose keys match, or -1.
int predictionRow(QStringView call);

// The characters to write into Edit6 onwards for the call, or nothing. The
// call box predicts only from two characters on.
std::optional<std::string_view> predict(QStringView call);

// Where a change of the serial box (`Edit5`) sends the focus, or nothing.
// With WW&L up a three-character serial goes to an empty Edit6; with it down
// and Edit10, Edit11 empty, the focus table picks the box while the boxes
// still hold the row's prediction, else Edit6.
std::optional<LocatorBox> serialFocus(bool wwlDown, QStringView serial, QStringView call,
                                      const locator::Boxes &station);

// Where a change of the call or of Edit7 sends the focus while the row is
// incomplete: Edit6 when WW&L is up, the serial has three characters and
// Edit6 is empty; else nothing.
std::optional<LocatorBox> incompleteRowFocus(bool wwlDown, QStringView serial, QStringView edit6);

} // namespace quill::prefixes
