#pragma once
// The main window shown as the program's start shows it, for the fixtures
// that run the whole program.

#include "app/ui/tfmain.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

namespace apptest {

// Shows and activates `w` and waits for its show handler, which leaves the
// focus in the call box. Notices of the start (the default own position)
// are not the test's: they are cleared.
inline void showMainWindow(TFMain *w) {
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edit3));
    QTest::qWait(0);
    platform::MessageBoxes::clearShown();
}

} // namespace apptest
