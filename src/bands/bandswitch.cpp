/*
 * Maps a band index to the log view a band switch sets and to its grid caption label, using the
 * start band for an index outside quill::kBands.
 */
#include "bands/bandswitch.h"

#include "common/qtext.h"

namespace bands {

namespace {

int checkedIndex(int bandIndex) {
    return bandIndex >= 0 && bandIndex < int(quill::kBands.size()) ? bandIndex
                                                                   : quill::kStartBandIndex;
}

} // namespace

BandView bandView(int bandIndex, bool bandFilterDown) {
    const int i = checkedIndex(bandIndex);
    BandView v;
    // With the filter button up, the view keeps its defaults: unfiltered, with empty index fields,
    // which means record order.
    if (bandFilterDown) {
        v.filtered = true;
        v.filterField = QStringLiteral("BAND");
        v.filterValue = quill::qs(quill::kBands[i].value);
    }
    return v;
}

QString gridBandLabel(int bandIndex) {
    return quill::qs(kGridBandLabels[checkedIndex(bandIndex)]);
}

} // namespace bands
