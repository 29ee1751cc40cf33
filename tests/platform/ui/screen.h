#pragma once
// The window-place tests' screen. The offscreen platform's own is 800×800;
// these tests place windows on one screen of 1280×1024, the desktop the
// places were tried on. Called from the test's initMain(), before the
// application is made.

#include <QFile>
#include <QSize>
#include <QTemporaryDir>

inline constexpr QSize kTestScreen(1280, 1024);

inline void useTestScreen() {
    static QTemporaryDir dir; // read by the platform when the application is made
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile f(path);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly))
        qFatal("cannot write the offscreen screen's configuration");
    f.write(QStringLiteral(
                R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                .arg(kTestScreen.width())
                .arg(kTestScreen.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}
