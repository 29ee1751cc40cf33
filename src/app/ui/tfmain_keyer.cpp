// The main window's side of the keyer: the speed box's Enter, PTT, the
// speaker box and the keyer's reports. Macros, the CW line's keys and
// automatic CQ join here as they are built.

#include "app/ui/tfmain.h"

#include "app/mainunit.h"
#include "keyer/keyer.h"
#include "keyer/station.h"
#include "keyer/ui/speaker.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

keyer::Keyer *stationKeyer() {
    auto *s = app::mainUnit().Station.get();
    return s ? &s->keyer() : nullptr;
}

} // namespace

void TFMain::wireKeyer() {
    events_->onKeyDown(Edit18,
                       [this](int key, Qt::KeyboardModifiers mods) { Edit18KeyDown(key, mods); });
    keyerui::wireSpeakerBox(CheckBox5, app::mainUnit().Station.get());
    if (auto *k = stationKeyer()) {
        // A keyer that fails (an unplugged adapter) has already released PTT;
        // the operator is told without the entry row losing the focus.
        connect(k, &keyer::Keyer::keyerError, this, [this](const QString &message) {
            platform::MessageBoxes::notify(this, QStringLiteral("CW"), message);
        });
    }
}

void TFMain::Edit18KeyDown(int key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    const auto applied = app::mainUnit().CwTiming.recomputeFromSpeedText(Edit18->text());
    if (!applied.replacementText.isEmpty())
        Edit18->setText(applied.replacementText);
}

bool TFMain::PTT(bool on) {
    auto *k = stationKeyer();
    if (!k)
        return false;
    QString error;
    const bool switched = k->ptt(on, &error);
    if (!error.isEmpty())
        platform::MessageBoxes::notify(this, QStringLiteral("PTT"), error);
    return switched;
}
