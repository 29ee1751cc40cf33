#pragma once
// The window-place tests' screens. The offscreen platform's own is 800×800;
// these tests place windows on one screen of 1280×1024, the desktop the
// places were tried on, or on screens of their own. Called from the test's
// initMain(), before the application is made.

#include <QFile>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

inline constexpr QSize kTestScreen(1280, 1024);

inline void useTestScreens(const QList<QRect> &screens) {
    static QTemporaryDir dir; // read by the platform when the application is made
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile f(path);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly))
        qFatal("cannot write the offscreen screens' configuration");
    QStringList listed;
    for (const QRect &r : screens)
        listed << QStringLiteral(R"({"name": "s%1", "x": %2, "y": %3, "width": %4, "height": %5})")
                      .arg(listed.size())
                      .arg(r.x())
                      .arg(r.y())
                      .arg(r.width())
                      .arg(r.height());
    f.write(QStringLiteral(R"({"screens": [%1]})").arg(listed.join(u',')).toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}

inline void useTestScreen() {
    useTestScreens({QRect(QPoint(), kTestScreen)});
}
