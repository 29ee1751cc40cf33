#pragma once
// The stored places the window tests give back on their screen (see
// screen.h), and where each window's frame must open: at the stored
// place where the whole frame fits, else at the nearest place where it
// does. kFlush stands for the place flush with the screen's right or
// bottom edge, which depends on the window's size.

#include "platform/ui/screen.h"

#include <QPoint>
#include <QSize>
#include <QtTest>

#include <climits>

constexpr int kFlush = INT_MIN;

inline void windowPlaces() {
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("frame");
    QTest::newRow("300,200") << QPoint(300, 200) << QPoint(300, 200);
    QTest::newRow("3000,2000 off") << QPoint(3000, 2000) << QPoint(kFlush, kFlush);
    QTest::newRow("-500,-500 off") << QPoint(-500, -500) << QPoint(0, 0);
    QTest::newRow("1200,950 partly off") << QPoint(1200, 950) << QPoint(kFlush, kFlush);
}

// Where a frame of `size` opens, kFlush taken as flush with the edge.
inline QPoint onScreen(QPoint frame, QSize size) {
    return {frame.x() == kFlush ? kTestScreen.width() - size.width() : frame.x(),
            frame.y() == kFlush ? kTestScreen.height() - size.height() : frame.y()};
}
