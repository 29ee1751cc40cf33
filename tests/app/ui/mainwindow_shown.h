#pragma once
// The main window shown as the program's start shows it, for the fixtures
// that run the whole program.

#include "app/ui/tfmain.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowplace.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>

namespace apptest {

// Shows and activates `w` and waits for its show handler, which leaves the
// focus in the call box. Notices of the start (the default own position)
// are not the test's: they are cleared.
inline void showMainWindow(TFMain *w) {
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edit3));
    QTRY_VERIFY(platform::placeSettled(w)); // centred where it stays
    QTest::qWait(0);
    platform::MessageBoxes::clearShown();
}

// Whether a label's text is read whole in its box: word-wrapped to the
// room its frame and indent leave, no line wider and no more lines than fit.
inline bool shownWhole(const QLabel *l) {
    const QRect room = l->contentsRect().adjusted(std::max(l->indent(), 0), 0, 0, 0);
    const QRect need = l->fontMetrics().boundingRect(
        QRect(0, 0, room.width(), 100000), (l->wordWrap() ? Qt::TextWordWrap : 0), l->text());
    return need.width() <= room.width() && need.height() <= room.height();
}

} // namespace apptest
