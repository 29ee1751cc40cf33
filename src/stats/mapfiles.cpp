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
    for (const QString &dir : shippedDirs) {
        const QString p = dir + QLatin1Char('/') + name;
        if (QFileInfo(p).isFile())
            return p;
    }
    return {};
}

QStringList shippedMapDirs(const QString &programDir) {
    QStringList dirs;
    const auto add = [&dirs](const QString &p) {
        const QString clean = QDir::cleanPath(p);
        if (QFileInfo(clean).isDir() && !dirs.contains(clean))
            dirs << clean;
    };
    add(programDir + QStringLiteral("/../share/quillborovance/Map"));
    QString up = programDir;
    for (int level = 0; level <= 4; ++level) {
        add(up + QStringLiteral("/data/Map"));
        up += QStringLiteral("/..");
    }
    return dirs;
}

} // namespace stats
