#pragma once
// The dupe test of the entry row: a QSO of the log is a dupe of the entry
// when its CALL equals the call box and its BAND equals the current band,
// both compared exactly (case and every character counting, no trimming).
// Contest rule: the same station counts once per band.

#include <QString>
#include <QStringView>

#include <array>
#include <string_view>

namespace quill::dupes {

// Written into the serial box (`Edit5`) when the call was worked on the band;
// Enter then never saves.
inline constexpr std::string_view kDupeMarker = "dupe";

// The previous QSO as the status line shows it: DATE, TIME, BAND, MODE,
// "Sent: " NR_S, "Rcvd: " NR_R and QRA, each as stored, two blanks between.
// `fields` are the record's texts in QSO field order (quill::QsoField).
QString previousQsoLine(const std::array<QString, 13> &fields);

// The last row (in the view's order) that is a dupe of call on band, or -1.
// `text(row, field)` reads a view cell; the view may hold every band.
template <typename TextFn>
int lastDupeRow(int rowCount, TextFn &&text, QStringView call, QStringView band, int callField,
                int bandField) {
    for (int row = rowCount - 1; row >= 0; --row)
        if (text(row, callField) == call && text(row, bandField) == band)
            return row;
    return -1;
}

} // namespace quill::dupes
