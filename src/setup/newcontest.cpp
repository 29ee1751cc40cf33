/*
 * Lists, band by band, the worked-square history and list files that exist and are not folders,
 * history before list.
 */
#include "setup/newcontest.h"

#include "common/bands.h"
#include "logging/squares.h"

#include <QFileInfo>

namespace setup {

QStringList workedSquareFiles(const QString &startDir) {
    QStringList paths;
    for (int band = 0; band < int(quill::kBands.size()); ++band)
        for (const QString &path :
             {logging::squareHistoryPath(startDir, band), logging::squareListPath(startDir, band)})
            if (const QFileInfo fi(path); fi.exists() && !fi.isDir())
                paths << path;
    return paths;
}

} // namespace setup
