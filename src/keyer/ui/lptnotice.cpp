/*
 * Shows the parallel-port notice at most once per run, tracked by g_shown; only resetLptNotice()
 * clears it, so the next call shows it again.
 */
#include "keyer/ui/lptnotice.h"

#include "platform/ui/messages.h"

namespace keyerui {

namespace {
bool g_shown = false;
}

bool noteLptUnusable(QWidget *parent, const QString &reason) {
    if (g_shown)
        return false;
    g_shown = true;
    platform::MessageBoxes::notify(parent, QStringLiteral("LPT"),
                                   QStringLiteral("Паралельний порт недоступний: ") + reason);
    // True only on the call that showed the notice.
    return true;
}

void resetLptNotice() {
    g_shown = false;
}

} // namespace keyerui
