#pragma once
// A contest folder's every file and folder with its content, to show that a
// step changed no byte of it.

#include "logging/golden.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

namespace apptest {

// Every file (hidden ones too) and folder under `dir` with its content. The
// database's shared-memory index ("-shm") is left out: SQLite rewrites it on
// reads, and it holds no record.
inline QMap<QString, QByteArray> contents(const QString &dir) {
    QMap<QString, QByteArray> all;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.endsWith(QLatin1String("-shm")))
            continue;
        const QString rel = QDir(dir).relativeFilePath(p);
        all.insert(rel, QFileInfo(p).isDir() ? QByteArray("<dir>") : golden::readAll(p));
    }
    return all;
}

inline QByteArray hashOf(const QMap<QString, QByteArray> &all) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (auto it = all.begin(); it != all.end(); ++it) {
        h.addData(it.key().toUtf8());
        h.addData(QByteArray(1, '\0'));
        h.addData(it.value());
    }
    return h.result().toHex();
}

// The first entry where two folder maps differ, for a readable failure.
inline QString firstDifference(const QMap<QString, QByteArray> &a,
                               const QMap<QString, QByteArray> &b) {
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key()) || b.value(it.key()) != it.value())
            return it.key();
    for (auto it = b.begin(); it != b.end(); ++it)
        if (!a.contains(it.key()))
            return it.key();
    return {};
}

} // namespace apptest
