#pragma once
// What a band switch sets besides the figures: the log view of the band and
// the band label that the grid windows carry after the switch.

#include <QString>
#include <array>
#include <string_view>

#include "common/bands.h"

namespace bands {

// Per band, in quill::kBands order: the label at the end of the grid-window
// captions.
inline constexpr std::array<std::string_view, 7> kGridBandLabels{
    "50MHz", "144MHz", "432MHz", "1.3GHz", "2.3GHz", "5.6GHz", "10GHz"};
static_assert(kGridBandLabels.size() == quill::kBands.size());

// The log view a switch sets, in the order the QSOs were logged, as the
// band's files list them: band view (the band filter button down) the
// band's QSOs only, so a QSO moved to the band by an edit stands where it
// was logged, not after the band's higher serials; all-bands view every QSO
// (the date text, day first, would mix months and years).
struct BandView {
    QString indexFields; // empty: the order logged (the record order)
    bool filtered = false;
    QString filterField; // "BAND" in the band view, empty otherwise
    QString filterValue; // the band value in the band view
};
// An index outside the band table gives the start band's view.
BandView bandView(int bandIndex, bool bandFilterDown);

// "50MHz", "1.3GHz"...: the label the switch writes into the grid captions.
QString gridBandLabel(int bandIndex);

} // namespace bands
