/*
 * Installs Qt's own Ukrainian catalogues from Qt's translations directory on the application, and
 * returns false if either one fails.
 */
#include "platform/ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

bool installToolkitTranslations(QCoreApplication *app) {
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool all = true;
    for (const char *module : {"qtbase_uk", "qtserialport_uk"}) {
        auto *t = new QTranslator(app);
        if (t->load(QLatin1String(module), dir) && QCoreApplication::installTranslator(t))
            continue;
        // Freed at once rather than left as a child of app; the other module is still tried.
        delete t;
        all = false;
    }
    return all;
}

} // namespace platform
