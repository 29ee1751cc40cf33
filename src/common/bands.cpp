/*
 * Linear lookups that match exact text against the band and mode tables, returning the first index
 * found or -1.
 */
#include "common/bands.h"

namespace quill {

// For example, "1296" gives 3, while "1.2", a selector caption, gives -1.
int bandIndexByValue(std::string_view value) {
    for (std::size_t i = 0; i < kBands.size(); ++i)
        if (kBands[i].value == value)
            return int(i);
    return -1;
}

int modeIndexByName(std::string_view name) {
    for (std::size_t i = 0; i < kModes.size(); ++i)
        if (kModes[i].name == name)
            return int(i);
    return -1;
}

} // namespace quill
