/*
 * Stores a switch's new state after running the step that state needs first; an exception from
 * either step, or a failed store turned into one through its error text, puts the switch back and
 * shows the error box.
 */
#include "platform/ui/storedswitch.h"

#include "platform/ui/errors.h"
#include "platform/ui/messages.h"

#include <stdexcept>

namespace platform {

bool storeSwitch(QWidget *where, const QString &what, const SwitchSetting &setting,
                 const std::function<void()> &putBack, const std::function<void()> &first) {
    QString error;
    try {
        if (first)
            first();
        // With no registry only `first` runs, and its success is enough.
        if (setting.settings &&
            !setting.settings->store(setting.key, setting.name, setting.value, &error))
            throw std::runtime_error(error.toStdString());
        return true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    putBack();
    MessageBoxes::error(where, applicationCaption(),
                        what + QStringLiteral(" не змінено.\n") + error);
    return false;
}

} // namespace platform
