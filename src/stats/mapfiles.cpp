/*
 * Resolves where a map picture lives: fieldMapName turns a valid field into its file name, and
 * findMap looks for that name under the contest folder's Map subfolder before the shipped folders.
 */
#include "stats/mapfiles.h"

#include "stats/squarefill.h"

#include <QDir>
#include <QFileInfo>

namespace stats {

QString fieldMapName(const QString &field) {
    return isFieldName(field) ? field + QStringLiteral(".map") : QString();
}

QString findMap(const QString &startDir, const QStringList &shippedDirs, const QString &name) {
    if (name.isEmpty())
        return {};
    if (!startDir.isEmpty()) {
        const QString own = startDir + QStringLiteral("/Map/") + name;
        if (QFileInfo(own).isFile())
            return own;
    }
    // Folders are tried in list order, so an earlier folder wins when several hold the same name.
    for (const QString &dir : shippedDirs) {
        const QString p = dir + QLatin1Char('/') + name;
        if (QFileInfo(p).isFile())
            return p;
    }
    return {};
}

} // namespace stats
