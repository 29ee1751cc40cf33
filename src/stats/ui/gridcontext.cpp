/*
 * Keeps the one GridContext handed over by the main window and answers the windows' questions
 * through its callbacks. Each accessor returns an empty string, or does nothing, while its
 * callback is unset. The shipped map folders are looked up once, at first use, and kept until set
 * again.
 */
#include "stats/ui/gridcontext.h"

#include "common/shippeddata.h"
#include "stats/mapfiles.h"

#include <QCoreApplication>
#include <optional>

namespace stats::ui {

namespace {

GridContext &context() {
    static GridContext c;
    return c;
}

std::optional<QStringList> &mapDirs() {
    static std::optional<QStringList> dirs;
    return dirs;
}

} // namespace

void setGridContext(GridContext c) {
    context() = std::move(c);
}

QString contextStartDir() {
    return context().startDir ? context().startDir() : QString();
}
QString contextBandValue() {
    return context().bandValue ? context().bandValue() : QString();
}
QString contextSquareListPath() {
    return context().squareListPath ? context().squareListPath() : QString();
}
void contextReturnFocus() {
    if (context().returnFocus)
        context().returnFocus();
}

QStringList shippedMapDirs() {
    if (!mapDirs())
        mapDirs() = quill::shippedMapDirs(QCoreApplication::applicationDirPath());
    return *mapDirs();
}

void setShippedMapDirs(const QStringList &dirs) {
    mapDirs() = dirs;
}

QString mapPath(const QString &name) {
    return stats::findMap(contextStartDir(), shippedMapDirs(), name);
}

} // namespace stats::ui
