#pragma once
// What a band switch sets besides the figures: the log view of the band and
// the band label that the grid windows carry after the switch.

#include <QString>
#include <array>
#include <string_view>

#include "common/bands.h"

namespace bands {

// Per band, in quill::kBands order: the order of the all-bands view (50 MHz
// sorts by date and time, the others by date alone) and the label at the end
// of the grid-window captions.
struct BandSwitchRow {
    std::string_view allBandsIndex;
    std::string_view gridLabel;
};

inline constexpr std::array<BandSwitchRow, 7> kBandSwitch{{
    {"DATE,TIME", "50MHz"},
    {"DATE", "144MHz"},
    {"DATE", "432MHz"},
    {"DATE", "1.3GHz"},
    {"DATE", "2.3GHz"},
    {"DATE", "5.6GHz"},
    {"DATE", "10GHz"},
}};
static_assert(kBandSwitch.size() == quill::kBands.size());

// The log view a switch sets. Band view (the band filter button down): only
// the band's QSOs, ordered by serial. All-bands view: every QSO, ordered by
// the band's all-bands index.
struct BandView {
    QString indexFields;
    bool filtered = false;
    QString filterField; // "BAND" in the band view, empty otherwise
    QString filterValue; // the band value in the band view
};
// An index outside the band table gives the start band's view.
BandView bandView(int bandIndex, bool bandFilterDown);

// "50MHz", "1.3GHz"...: the label the switch writes into the grid captions.
QString gridBandLabel(int bandIndex);

} // namespace bands
