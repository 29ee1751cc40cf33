#pragma once
// Partial-locator estimate: with WW&L and QT&H both down, a key in the call
// box, in Edit9 or in Edit10 shows QRB and QTF (QTF in blue) for the station's
// locator completed with assumed characters, before the operator has typed it
// all. The completed locator goes through the full geometry.
//
//   key in     field      square lon  square lat  subsquare
//   call box   Edit6/7    5           5           N N
//   Edit9      Edit6/7    Edit8       5           N N
//   Edit10     Edit6/7    Edit8       Edit9       N N
//
// The Edit9 key never reads Edit9 itself: the digit being typed has not
// entered the box yet.

#include "entry/locator.h"

namespace quill::estimate {

struct Input {
    locator::Boxes own;         // Edit2, Edit12..Edit16
    locator::Boxes station;     // Edit6..Edit11
    bool wwlDown = false;       // SpWL
    bool qthDown = false;       // SpTH
    bool ownTextsEmpty = false; // Panel3 and Panel4 both empty
    QChar decimalSeparator = u'.';
};

struct Result {
    // The station field letters map: the handler goes on with the
    // worked-locator lookup (and, for Edit9, the focus move to Edit10).
    bool proceed = false;
    // Panel5's font turns blue (stays blue until a key in Edit11).
    bool paintBlue = false;
    // An estimate was computed: write Panel5..Panel8 from `geometry`, and
    // Panel3/Panel4 from it when `writeOwnTexts`.
    bool estimated = false;
    bool writeOwnTexts = false;
    locator::Geometry geometry;
};

// Key in the call box: estimates only while just the field is known (Edit8 to
// Edit11 empty); with more typed it paints blue and leaves the panels.
Result callKey(const Input &in);
// Key in Edit9 (latitude digit): needs Edit8 a digit and Edit10, Edit11 empty.
Result latitudeDigitKey(const Input &in);
// Key in Edit10, after the digit check and when the country check did not
// find the square inside: needs Edit8, Edit9 digits and Edit10, Edit11 empty.
Result subsquareKey(const Input &in);

} // namespace quill::estimate
