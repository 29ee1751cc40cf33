#pragma once
// Column order of the QSO table "CONTEST" and the worked-locator table
// "WKDLOC". Code indexes rows by these, never by literal numbers.

#include <array>
#include <string_view>

namespace quill {

enum QsoField : int { Date, Time, BandF, ModeF, Call, Rsts, NrS, Rstr, NrR, Qra, Qrb, Pts, Notes };

inline constexpr std::array<std::string_view, 13> kQsoFieldNames{
    "DATE", "TIME", "BAND", "MODE", "CALL", "RSTS", "NR_S",
    "RSTR", "NR_R", "QRA",  "QRB",  "PTS",  "NOTES"};
// The fields' lengths in the QSO record: the one table of them. The call box,
// the serial-to-send box, the save's checks and the log grid's checks take
// their widths from here; stored texts are never cut to them.
inline constexpr std::array<int, 13> kQsoFieldSizes{8, 5, 5, 5, 12, 4, 4, 4, 4, 6, 5, 8, 50};

inline constexpr std::array<std::string_view, 7> kWkdlocFieldNames{"CALL", "L1", "L2", "L3",
                                                                   "L4",   "L5", "L6"};

inline constexpr std::string_view kQsoTable = "CONTEST";
inline constexpr std::string_view kWkdlocTable = "WKDLOC";
inline constexpr std::string_view kDupeNote = "DUPE";

} // namespace quill
