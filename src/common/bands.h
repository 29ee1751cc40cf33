#pragma once
// The seven contest bands and the five modes, as one table each. Every
// per-band step of the program iterates these tables instead of repeating
// itself once per band.

#include <array>
#include <string_view>

namespace quill {

struct Band {
    std::string_view selectorCaption; // caption of the band selector radio button
    std::string_view selectorName;    // objectName of the selector ("RadioButton1"...)
    std::string_view value;           // BAND field text and status panel 2 ("144")
    std::string_view folder;          // folder under "Log" ("2400" for 2.3 GHz)
    std::string_view suffix;          // token in file names ("1g3")
    std::string_view ediBand;         // "PBand=" value ("1296 MHz")
    int pointsFactor;                 // IARU R1 field day: 432 MHz x4, 1.3 GHz x10
    std::string_view logLabel;        // label of line 2 of band log and summary (" 144MHz    ")
    std::string_view summaryLabel;    // band label of the rewritten worked-square summary
    bool ediDated;                    // the 50 MHz EDI template carries no contest name/dates
    std::string_view infoTitle;       // row title in the band summary window
};

inline constexpr std::array<Band, 7> kBands{{
    {"50", "RadioButton1", "50", "50", "50", "50 MHz", 1, " 50MHz    ", " 50MHz ", false,
     " 50   MHz"},
    {"144", "RadioButton2", "144", "144", "144", "144 MHz", 1, " 144MHz    ", " 144MHz ", true,
     " 144 MHz"},
    {"432", "RadioButton3", "432", "432", "432", "432 MHz", 4, " 432MHz    ", " 432MHz ", true,
     " 432 MHz"},
    {"1.2", "RadioButton4", "1296", "1296", "1g3", "1296 MHz", 10, " 1.3GHz    ", " 1.3GHz ", true,
     " 1.3  GHz"},
    {"2.3", "RadioButton5", "2300", "2400", "2g3", "2350 MHz", 1, " 2.4GHz    ", " 2.3GHz ", true,
     " 2.3  GHz"},
    {"5.6", "RadioButton6", "5650", "5650", "5g6", "5650 MHz", 1, " 5.6GHz    ", " 5.6GHz ", true,
     " 5.6  GHz"},
    {"10", "RadioButton12", "10000", "10000", "10g", "10000 MHz", 1, " 10GHz    ", " 10GHz ", true,
     " 10   GHz"},
}};

inline constexpr int kStartBandIndex = 1; // 144 MHz

// Index into kBands of the band whose BAND value is `value`, or -1.
int bandIndexByValue(std::string_view value);

struct Mode {
    std::string_view name;         // status panel 3 text and MODE field
    std::string_view selectorName; // "RadioButton7"...
    std::string_view report;       // report sent and received
    std::string_view ediCode;      // REG1TEST mode code, empty where none
    bool runModeAllowed;           // SSB and FM put SpCQ up and disable it
    bool selectable;               // RTTY and DIG are hidden and disabled
};

inline constexpr std::array<Mode, 5> kModes{{
    {"CW", "RadioButton7", "599", "2", true, true},
    {"SSB", "RadioButton8", "59", "1", false, true},
    {"FM", "RadioButton9", "59", "6", false, true},
    {"RTTY", "RadioButton10", "599", "", true, false},
    {"DIG", "RadioButton11", "599", "", true, false},
}};

int modeIndexByName(std::string_view name);

} // namespace quill
