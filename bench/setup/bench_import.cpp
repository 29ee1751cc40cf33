// The locator-base import at full size: a list of 100,000 entries into a
// WKDLOC of 100,000 records, through the import window's buttons. The import
// must end within 5 s and keep the window responsive: the event loop keeps
// running and the progress bar moves while the worker stores the entries.
// The reload of the main window's WKDLOC view at the end runs on the main
// thread (the dataset belongs to it); its time is part of the import's total
// and is printed on its own.
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/textfile.h"
#include "setup/ui/tfimp.h"
#include "timing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr int kRecords = 100000;
constexpr int kEntries = 100000;
constexpr double kTargetMs = 5000;
// Longest the event loop may stay away while the import runs.
constexpr double kMaxStallMs = 250;

QString call(const char *prefix, int i) {
    return QString::fromLatin1(prefix) + QString::number(i);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    auto db = platform::Database::openFile(dir.filePath(QStringLiteral("contest.db")));
    db->transaction([&] {
        platform::Statement q(*db, "INSERT INTO WKDLOC VALUES (?1, 'K', 'N', '8', '8', 'A', 'B')");
        for (int i = 0; i < kRecords; ++i) {
            q.bind(1, call("UR", i));
            q.step();
            q.reset();
        }
    });
    platform::DataSet wkdloc(*db, QStringLiteral("WKDLOC"));
    wkdloc.open();
    wkdloc.setIndexFieldNames(QStringLiteral("CALL"));
    wkdloc.first();

    // Every tenth entry is a call WKDLOC knows already; the rest are new.
    QStringList list;
    for (int i = 0; i < kEntries; ++i)
        list << (i % 10 == 0 ? call("UR", i) : call("DL", i)).leftJustified(12, u' ') +
                    QStringLiteral("JO62AB");
    const QString listPath = dir.filePath(QStringLiteral("Data/big.qth"));
    QString error;
    if (!platform::writeLines(listPath, list, &error)) {
        std::printf("cannot write the list: %s\n", qPrintable(error));
        return 1;
    }

    TFImp w;
    w.setTargets({db.get(), &wkdloc, dir.path()});
    w.chooseOpenFile = [&] { return listPath; };
    w.show();

    QElapsedTimer t;
    t.start();
    w.BtnOpn->click();
    const double openMs = bench::elapsedMs(t);

    int progressSteps = 0;
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&] { ++progressSteps; });
    double maxStallMs = 0;
    QElapsedTimer tick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        maxStallMs = std::max(maxStallMs, bench::elapsedMs(tick));
        tick.restart();
    });
    // The worker has run once the window hides its progress bar: the gaps
    // up to that moment are the stalls while it ran. The reload of the
    // WKDLOC view that follows is timed on its own below; a tick caught
    // after it would count it here only now and then.
    struct HideWatch : QObject {
        std::function<void()> hidden;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Hide && hidden)
                hidden();
            return false;
        }
    } hideWatch;
    hideWatch.hidden = [&] {
        if (!ticker.isActive())
            return;
        maxStallMs = std::max(maxStallMs, bench::elapsedMs(tick));
        ticker.stop();
    };
    w.ProgressBar1->installEventFilter(&hideWatch);
    QEventLoop loop;
    QObject::connect(&w, &TFImp::importFinished, &loop, &QEventLoop::quit);

    tick.start();
    ticker.start();
    t.restart();
    w.BtnImp->click();
    if (w.importRunning())
        loop.exec();
    const double importMs = bench::elapsedMs(t);
    ticker.stop();

    const int records = wkdloc.recordCount();
    t.restart();
    wkdloc.refresh();
    const double refreshMs = bench::elapsedMs(t);
    std::printf("%-58s %10.3f ms\n", "open a list of 100,000 entries", openMs);
    std::printf("%-58s %10.3f ms (target %.0f)\n", "import 100,000 entries into 100,000 records",
                importMs, kTargetMs);
    std::printf("%-58s %10.3f ms (target %.0f)\n", "longest event-loop stall while the worker runs",
                maxStallMs, kMaxStallMs);
    std::printf("%-58s %10.3f ms\n", "reload of the WKDLOC view (190,000 records), at the end",
                refreshMs);
    std::printf("%-58s %10d\n", "progress bar updates", progressSteps);
    std::printf("%-58s %10d\n", "WKDLOC records afterwards", records);
    std::printf("status:%s\n", qPrintable(w.Panel1->text()));

    const bool ok = importMs < kTargetMs && maxStallMs < kMaxStallMs && progressSteps >= 2 &&
                    records == kRecords + kEntries - kEntries / 10;
    if (!ok)
        std::printf("MISSED\n");
    return ok ? 0 : 1;
}
