#pragma once
// The switches of the windows whose state is a setting (the "EDI" item, the
// sidetone's output): a switch shows what the settings hold. The operator's
// toggle is stored at once; a write that does not reach the disk leaves the
// switch, and what it drives, as they were, and says why.
//
// Main thread only.

#include "platform/settings.h"

#include <QString>

#include <functional>

class QWidget;

namespace platform {

// The setting a switch keeps its state in, with the text of the new state.
struct SwitchSetting {
    SettingsRegistry *settings = nullptr; // none: nothing to store (a switch in a test)
    SettingsRegistry::Key key = SettingsRegistry::Key::Main;
    QString name;
    QString value;
};

// Run from the switch's triggered() handler, after the switch has changed:
// `first` (what the new state owes before it is kept, may throw), then the
// setting stored and flushed. True once both held. Otherwise the setting
// keeps its old value, `putBack` returns the switch to the state it had (its
// toggled() handlers then take back what it drives), and the error box says
// that `what` was not changed and why.
bool storeSwitch(QWidget *where, const QString &what, const SwitchSetting &setting,
                 const std::function<void()> &putBack, const std::function<void()> &first = {});

} // namespace platform
