#pragma once
// Enter in the serial box drives the exchange: with the call and the serial
// typed (and the serial not the dupe marker) it saves a complete locator, or
// takes the operator to the first locator box still empty. A locator typed
// with a gap, or a row without call or serial, makes Enter do nothing.

#include "entry/locator.h"

#include <QStringView>

#include <optional>

namespace quill::navigation {

struct SerialEnter {
    bool save = false;                        // focus the save button and press it
    std::optional<locator::LocatorBox> focus; // else the box to focus, if any
    bool nothing() const { return !save && !focus; }
};

// Empty means the empty text: a blank counts as typed.
SerialEnter serialEnter(QStringView call, QStringView serial, const locator::Boxes &station);

} // namespace quill::navigation
