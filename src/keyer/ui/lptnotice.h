#pragma once
// The one notice of a parallel port that cannot be used, with its reason.
// It is given only where the port is wanted (the ports dialog with "LPT"
// chosen for keying, the LPT monitor opened), and at most once per run.
// Main thread only.

#include <QString>

class QWidget;

namespace keyerui {

// Shows "Паралельний порт недоступний: <reason>" unless shown already.
// False when it was shown before (nothing is shown then).
bool noteLptUnusable(QWidget *parent, const QString &reason);
void resetLptNotice(); // for tests: the next call shows again

} // namespace keyerui
