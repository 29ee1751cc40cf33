#pragma once
// A test of the keys that answer a message box: the next modal box is shown
// for real, as the operator sees it, so that the test can answer it with
// keys sent to its focused widget (the real input path). `onShown` runs
// from the box's event loop once the box is the active window; a box still
// open `guardMs` after it was shown is closed as by its close box, so that a
// test whose keys missed fails instead of blocking. The box is recorded as
// any other, with the answer its keys gave. Test mode must be on.

#include "platform/ui/messages.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <utility>

namespace realbox {

inline void showNextForReal(std::function<void(QWidget *box)> onShown, int guardMs = 10000) {
    platform::MessageBoxes::answerNextWith(
        [onShown = std::move(onShown), guardMs](QWidget *box, const std::function<int()> &run) {
            auto *up = new QTimer(box);
            up->setInterval(5);
            QObject::connect(up, &QTimer::timeout, box, [box, up, onShown] {
                if (!box->isActiveWindow())
                    return;
                up->stop();
                onShown(box);
            });
            up->start();
            QTimer::singleShot(guardMs, box, [box] { static_cast<QDialog *>(box)->reject(); });
            return run();
        });
}

} // namespace realbox
