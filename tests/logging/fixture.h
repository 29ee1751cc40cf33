#pragma once
// A short 144 MHz contest across midnight on New Year's Eve: two new squares,
// a dupe of the first QSO, and a QSO in a square already worked.

#include "common/qso.h"

namespace fixture {

inline quill::QsoRecords newYearContest() {
    return {
        {"31.12.24", "23:58", "144", "CW", "UR5ABC", "599", "001", "599", "005", "KN39AB", "102",
         "102", "KN39"},
        {"01.01.25", "00:03", "144", "SSB", "UT7QQ/P", "59", "002", "59", "012", "KO50CD", "411",
         "411", "KO50"},
        {"01.01.25", "00:10", "144", "CW", "UR5ABC", "599", "003", "599", "007", "KN39AB", "102",
         "0", "DUPE"},
        {"01.01.25", "00:15", "144", "FM", "UX0LL", "59", "004", "59", "123", "KN39XY", "140",
         "140", ""},
    };
}

inline quill::QsoRecord qso432() {
    return {"01.01.25", "00:20", "432",    "CW",  "SP9XYZ", "599", "001",
            "599",      "002",   "JO90AA", "300", "1200",   "JO90"};
}

inline quill::QsoRecords first(const quill::QsoRecords &all, int n) {
    return all.mid(0, n);
}

} // namespace fixture
