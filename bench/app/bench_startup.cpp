// Start-up time from program entry to the shown main window, for an empty
// contest folder and for a log of 20,000 QSOs with 100,000 worked-locator
// records. The large log must take no more than twice the empty one, less
// the integrity check at open: that reads every page by design, so it is
// timed on its own and held to a cost per megabyte.

#include "app/mainunit.h"
#include "app/ui/programentry.h"
#include "app/ui/tfmain.h"
#include "common/bands.h"
#include "common/qtext.h"
#include "platform/database.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"
#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void fill(const QString &dir, int qsos, int wkdloc) {
    auto db = platform::Database::openDataLink(dir + QStringLiteral("/contest.udl"));
    db->transaction([&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db->handle(), "INSERT INTO CONTEST VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        for (int i = 0; i < qsos; ++i) {
            const auto &band = quill::kBands[i % quill::kBands.size()];
            const QByteArray call = QStringLiteral("UR%1X").arg(i).toUtf8();
            const QByteArray nr =
                QStringLiteral("%1").arg(i / 7 + 1, 3, 10, QLatin1Char('0')).toUtf8();
            const QByteArray qra =
                QStringLiteral("KO%1AA").arg(i % 100, 2, 10, QLatin1Char('0')).toUtf8();
            const QByteArray qrb = QByteArray::number(i % 900 + 1);
            const std::string b(band.value);
            const char *vals[13] = {
                "13.12.26",      "10:00",         b.c_str(), "CW",  call.constData(),
                "599",           nr.constData(),  "599",     "001", qra.constData(),
                qrb.constData(), qrb.constData(), ""};
            for (int k = 0; k < 13; ++k)
                sqlite3_bind_text(st, k + 1, vals[k], -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db->handle(), "INSERT INTO WKDLOC VALUES(?,?,?,?,?,?,?)", -1, &st,
                           nullptr);
        for (int i = 0; i < wkdloc; ++i) {
            const QByteArray call = QStringLiteral("W%1K").arg(i).toUtf8();
            const char *vals[7] = {call.constData(), "K", "O", "5", "0", "A", "A"};
            for (int k = 0; k < 7; ++k)
                sqlite3_bind_text(st, k + 1, vals[k], -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    });
}

// Notes the moment the main window first paints: it is then on screen.
struct FirstPaint : QObject {
    QElapsedTimer *clock;
    double ms = -1;
    explicit FirstPaint(QElapsedTimer *c) : clock(c) {}
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint && ms < 0)
            ms = double(clock->nsecsElapsed()) / 1e6;
        return false;
    }
};

// One start: program entry's window creation up to the main window shown.
double startOnce(const QString &dir, const QString &ini) {
    QElapsedTimer t;
    t.start();
    FirstPaint painted(&t);
    app::MainUnitInit(dir, std::make_unique<platform::SettingsRegistry>(ini));
    CreateWindows();
    FMain->installEventFilter(&painted);
    FMain->show();
    for (int i = 0; i < 10000 && painted.ms < 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = painted.ms;
    // Let the work that follows the first paint finish before the next start.
    QTest::qWait(50);
    DestroyWindows();
    app::MainUnitExit();
    return ms;
}

double median(const std::vector<double> &v) {
    return bench::rankAt(v, 50);
}

} // namespace

int main(int argc, char **argv) {
    QApplication a(argc, argv);
    TFMain::splashMs = 0;
    platform::MessageBoxes::setTestMode(true);
    const int runs = 7;

    QTemporaryDir empty, large;
    fill(large.path(), 20000, 100000);
    // First starts make the file set; they are not counted.
    startOnce(empty.path(), empty.path() + "/s.conf");
    startOnce(large.path(), large.path() + "/s.conf");

    std::vector<double> e, l;
    for (int i = 0; i < runs; ++i) {
        e.push_back(startOnce(empty.path(), empty.path() + "/s.conf"));
        l.push_back(startOnce(large.path(), large.path() + "/s.conf"));
    }
    // The integrity check at open, timed alone on the large log.
    std::vector<double> c;
    sqlite3 *raw = nullptr;
    const QByteArray file = (large.path() + QStringLiteral("/contest.db")).toUtf8();
    sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        sqlite3_exec(raw, "PRAGMA quick_check(1)", nullptr, nullptr, nullptr);
        c.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    sqlite3_close(raw);
    const double mb = double(QFileInfo(QString::fromUtf8(file)).size()) / (1024.0 * 1024.0);
    const double me = median(e), ml = median(l), mc = median(c);
    const double ratio = (ml - mc) / me;
    const bool startOk = ratio <= 2.0, checkOk = mc / mb <= 10.0;
    std::printf("start-up to shown main window, median of %d runs\n", runs);
    std::printf("  empty log:                               %8.1f ms\n", me);
    std::printf("  20,000 QSOs + 100,000 worked locators:   %8.1f ms\n", ml);
    std::printf("  of which the integrity check (%.1f MB):    %8.1f ms, %.1f ms/MB (target <= 10) %s\n",
                mb, mc, mc / mb, checkOk ? "OK" : "OVER");
    std::printf("  ratio large less check / empty:          %8.2f (target <= 2.00) %s\n", ratio,
                startOk ? "OK" : "OVER");
    return startOk && checkOk ? 0 : 1;
}
