/*
 * Decides what Enter in the serial box does. It reads the call, the serial and the six station
 * boxes, and looks for the run of boxes typed from Edit6 on.
 */
#include "entry/navigation.h"

#include "entry/dupes.h"

namespace quill::navigation {

SerialEnter serialEnter(QStringView call, QStringView serial, const locator::Boxes &station) {
    SerialEnter r;
    if (call.isEmpty() || serial.isEmpty() ||
        serial == QLatin1String(dupes::kDupeMarker.data(), qsizetype(dupes::kDupeMarker.size())))
        return r;
    std::size_t typed = 0;
    // With Edit6..Edit8 filled and the rest empty, typed is 3 and the focus goes to Edit9. A
    // filled box after the first empty one is a gap, so nothing happens.
    while (typed < station.size() && !station[typed].isEmpty())
        ++typed;
    for (std::size_t i = typed; i < station.size(); ++i)
        if (!station[i].isEmpty())
            return r; // a gap: the operator is correcting somewhere
    if (typed == station.size())
        r.save = true;
    else
        r.focus = locator::LocatorBox(int(typed));
    return r;
}

} // namespace quill::navigation
