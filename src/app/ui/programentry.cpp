#include "app/ui/programentry.h"

#include "app/folderlock.h"
#include "app/mainunit.h"
#include "app/ui/smallwindows.h"
#include "app/ui/tfmain.h"
#include "cluster/ui/tfclust.h"
#include "common/shippeddata.h"
#include "keyer/station.h"
#include "keyer/ui/tflpt.h"
#include "keyer/ui/tfmacros.h"
#include "keyer/ui/tfports.h"
#include "platform/lpt.h"
#include "platform/signalwatch.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "platform/ui/translations.h"
#include "setup/ui/setupwindows.h"
#include "setup/ui/tfinfo.h"
#include "stats/ui/gridcontext.h"
#include "stats/ui/statwindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <vector>

namespace {

std::vector<QPointer<QWidget>> &created() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// Each window is stored in its instance pointer as it is made; an error in a
// window's own creation is shown by the error boundary inside it and the
// next window is made all the same.
template <typename T, typename... Args> void make(QPointer<T> &instance, Args &&...args) {
    instance = new T(std::forward<Args>(args)...);
    created().push_back(instance.data());
}

// The exit code a signal asked for (128 + its number); 0 when none came.
int g_signalExit = 0;

// The first of SIGTERM, SIGINT, SIGHUP and SIGQUIT, on the main thread: the
// transmitter is released, then the program ends as by its own close.
void endBySignal(int signal) {
    if (auto *st = keyer::Station::instance())
        st->keyer().releaseLines();
    g_signalExit = 128 + signal;
    QCoreApplication::exit(g_signalExit);
}

} // namespace

bool CreateWindows() {
    make(FMain);
    if (!FMain->logOpen())
        return false;
    make(FLoad, TFMain::splashMs);
    make(FPorts);
    make(FMacros);
    make(FDelRec);
    make(FImp);
    make(FTitle);
    // Owned by the main window, the band summary stays above it while the
    // operator types into the call box.
    make(FInfo, FMain.data());
    make(FNew);
    make(FApp);
    make(FClust);
    make(FLpt);
    for (QWidget *w : CreateStatWindows())
        created().push_back(w);
    return true;
}

void DestroyWindows() {
    auto &w = created();
    while (!w.empty()) {
        delete w.back().data();
        w.pop_back();
    }
}

namespace {

// A second copy on the same contest folder ends before it writes anything.
bool lockContestFolder(app::FolderLock &lock, const QString &folder) {
    QString error;
    if (lock.acquire(QDir(folder).absolutePath(), &error))
        return true;
    platform::MessageBoxes::error(nullptr, QStringLiteral("Quillborovance"), error);
    return false;
}

} // namespace

int RunProgram(const QString &startDir, std::unique_ptr<platform::SettingsRegistry> settings) {
    const QString folder = startDir.isEmpty() ? QDir::currentPath() : startDir;
    app::FolderLock lock;
    if (!lockContestFolder(lock, folder))
        return 1;
    app::MainUnitInit(folder, std::move(settings));
    stats::ui::setShippedMapDirs(quill::shippedMapDirs(QCoreApplication::applicationDirPath()));
    int rc = 0;
    try {
        if (CreateWindows()) {
            FMain->show();
            // A signal taken while the windows were made ends the run here.
            rc = g_signalExit ? g_signalExit : QApplication::exec();
        } else {
            rc = 1;
        }
    } catch (const std::exception &e) {
        platform::MessageBoxes::error(nullptr, QStringLiteral("Quillborovance"),
                                      QString::fromLocal8Bit(e.what()));
    }
    DestroyWindows();
    app::MainUnitExit();
    return rc;
}

namespace {

// Qt starts its X11 plugin unless told otherwise. A Wayland session without
// XWayland has no X server to reach, so there the Wayland plugin is taken;
// a platform the user names is left as named.
void pickDisplayPlugin() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland");
}

} // namespace

int ProgramEntry(int &argc, char **argv, const QString &startDir) {
    pickDisplayPlugin();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillborovance"));
    QApplication::setOrganizationName(QStringLiteral("N0CALL"));
    platform::installToolkitTranslations(&application);
    const platform::SignalWatch watch(&application, &endBySignal, &keyer::releaseAsLastResort);
    return RunProgram(startDir);
}
