#pragma once
// The LPT monitor's one notice of a parallel port that cannot be used, with
// its reason: given when the monitor is opened, at most once per run. (The
// ports dialog unticks "LPT" with a notice of its own at each attempt.)
// Main thread only.

#include <QString>

class QWidget;

namespace keyerui {

// Shows "Паралельний порт недоступний: <reason>" unless shown already.
// False when it was shown before (nothing is shown then).
bool noteLptUnusable(QWidget *parent, const QString &reason);
void resetLptNotice(); // for tests: the next call shows again

} // namespace keyerui
