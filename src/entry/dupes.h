#pragma once
// The dupe mark of the entry row and the previous-QSO line. The dupe itself
// is the log core's verdict (QsoWriter::judge): a QSO of the band whose CALL
// equals the call exactly. Contest rule: the same station counts once per band.

#include <QString>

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

} // namespace quill::dupes
