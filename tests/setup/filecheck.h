#pragma once
// What the station set-up tests check of a contest folder: every file with
// its bytes, and a written file against its golden file.

#include "logging/golden.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace setuptest {

// Every file under `dir` with its bytes, by relative path.
inline QMap<QString, QByteArray> snapshot(const QString &dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        files.insert(QDir(dir).relativeFilePath(p), golden::readAll(p));
    }
    return files;
}

// Empty when the file at `actual` equals the golden file. Set
// QUILL_UPDATE_GOLDEN to write the golden files anew from what the code
// makes (then read every changed one before committing it).
inline QString compareGolden(const QString &actual, const QString &goldenPath) {
    if (qEnvironmentVariableIsSet("QUILL_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(goldenPath).absolutePath());
        QFile::remove(goldenPath);
        QFile::copy(actual, goldenPath);
    }
    return golden::compareFiles(actual, goldenPath);
}

} // namespace setuptest
