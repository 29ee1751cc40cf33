/*
 * Lists the shipped-data folders that exist, the installed one before the compiled-in source
 * folder, each path cleaned and listed once. The Map lookup filters that same list.
 */
#include "common/shippeddata.h"

#include <QDir>
#include <QFileInfo>

namespace quill {

QStringList shippedDataDirs(const QString &programDir) {
    QStringList dirs;
    const auto add = [&dirs](const QString &p) {
        const QString clean = QDir::cleanPath(p);
        // The check is made after cleanPath, so an installed path that resolves to the source
        // folder appears only once.
        if (QFileInfo(clean).isDir() && !dirs.contains(clean))
            dirs << clean;
    };
    add(programDir + QLatin1Char('/') + QStringLiteral(QUILL_INSTALLED_DATA_FROM_PROGRAM));
    add(QStringLiteral(QUILL_SOURCE_DATA_DIR));
    return dirs;
}

QStringList shippedMapDirs(const QString &programDir) {
    QStringList maps;
    for (const QString &d : shippedDataDirs(programDir))
        if (QFileInfo(d + QStringLiteral("/Map")).isDir())
            maps << d + QStringLiteral("/Map");
    return maps;
}

} // namespace quill
