// Time from the F1 key event to the first PTT edge, through the main window
// with a log of 20,000 QSOs open: the key preview, the macro's expansion and
// the hand-off to the keyer, up to the keyer thread switching PTT on (the
// PTT lead time follows the edge and is not counted). The station's serial
// lines are a recording fake stamped on the monotonic clock.
// Target: median at most 2 ms; exits non-zero on a miss.

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "app/ui/programentry.h"
#include "app/ui/tfmain.h"
#include "keyer/keyer.h"
#include "keyer/station.h"
#include "keyer/ui/tfmacros.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"
#include "program.h"
#include "timing.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kQsos = 20000;
constexpr int kRuns = 101;
constexpr double kTargetMs = 2.0;

// DTR is PTT: the time of the first rise after each reset is kept.
class RecordingSerial final : public platform::SerialLines {
public:
    bool open(QString *) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool setDtr(bool on, QString *) override {
        if (on && firstPtt.load() == 0)
            firstPtt = Clock::now().time_since_epoch().count();
        return true;
    }
    bool setRts(bool, QString *) override { return true; }
    std::atomic<Clock::rep> firstPtt{0};
};

void prepare(const QString &dir, const QString &ini) {
    {
        platform::SettingsRegistry reg(ini);
        app::MainSettings s;
        s.ownCall = QStringLiteral("UT5ZZ");
        const QString loc = QStringLiteral("KN29AA");
        for (int i = 0; i < 6; ++i)
            s.ownLoc[std::size_t(i)] = loc.mid(i, 1);
        s.cwSpeed = QStringLiteral("400");
        app::writeFirstRunSettings(reg, s);
        using K = platform::SettingsRegistry::Key;
        reg.openKey(K::Ports);
        reg.writeBool(K::Ports, QStringLiteral("COM"), true);
        reg.writeInteger(K::Ports, QStringLiteral("PTTDelay"), 0);
        reg.sync();
    }
    auto db = platform::Database::openDataLink(dir + QStringLiteral("/contest.udl"));
    bench::insertQsos(*db, kQsos, [](int i) -> quill::QsoRecord {
        const QString km = QString::number(i % 900 + 1);
        return {"01.01.25",
                "00:03",
                "144",
                "CW",
                QStringLiteral("UR%1X").arg(i),
                "599",
                QStringLiteral("%1").arg(i % 999 + 1, 3, 10, QLatin1Char('0')),
                "599",
                "001",
                QStringLiteral("KO%1AA").arg(i % 100, 2, 10, QLatin1Char('0')),
                km,
                km,
                QString()};
    });
}

} // namespace

int main(int argc, char **argv) {
    QApplication a(argc, argv);
    bench::quietProgram();
    const bench::ContestFolder folder;
    prepare(folder.dir, folder.ini);

    app::MainUnitInit(folder.dir, std::make_unique<platform::SettingsRegistry>(folder.ini));
    auto &u = app::mainUnit();
    auto serial = std::make_unique<RecordingSerial>();
    RecordingSerial *rec = serial.get();
    u.Station.reset();
    u.Station =
        std::make_unique<keyer::Station>(u.CwTiming, u.SettingsRegistry.get(), std::move(serial));
    std::vector<double> times, handler;
    int rows = 0;
    bool ok = true;
    {
        CreateWindows();
        TFMain &w = *FMain;
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            std::printf("the window did not become active\n");
        QTest::qWait(50);
        rows = w.ADOTable1 ? w.ADOTable1->recordCount() : 0;
        // The operator's F1 with a call in the entry row; a short text keeps
        // each transmission brief.
        FMacros->textBox(0)->setText(QStringLiteral("~[CALL] E"));
        w.Edit3->setText(QStringLiteral("DL1ABC"));
        w.Edit3->setFocus();
        keyer::Keyer &k = keyer::Station::instance()->keyer();
        for (int i = 0; i < kRuns && ok; ++i) {
            rec->firstPtt = 0;
            QWidget *to = QApplication::focusWidget();
            const auto t0 = Clock::now();
            QTest::keyClick(to, Qt::Key_F1);
            handler.push_back(bench::ms(Clock::now() - t0));
            ok = QTest::qWaitFor([&] { return rec->firstPtt.load() != 0; }, 5000) &&
                 QTest::qWaitFor([&] { return k.allIdle(); }, 5000);
            const auto edge = Clock::time_point(Clock::duration(rec->firstPtt.load()));
            times.push_back(bench::ms(edge - t0));
        }
        DestroyWindows();
    }
    app::MainUnitExit();
    if (!ok) {
        std::printf("F1 did not key PTT\n");
        return 1;
    }
    const double median = bench::rankAt(times, 50);
    const double p90 = bench::rankAt(times, 90);
    std::printf("F1 key event to the first PTT edge, %d QSOs in the log (%zu presses)\n", rows,
                times.size());
    std::printf("  median:  %7.3f ms (target <= %.0f ms) %s\n", median, kTargetMs,
                median <= kTargetMs ? "OK" : "OVER");
    std::printf("  p90:     %7.3f ms\n", p90);
    std::printf("  slowest: %7.3f ms\n", bench::rankAt(times, 100));
    std::printf("  of which the key event's handling, median: %7.3f ms\n",
                bench::rankAt(handler, 50));
    if (rows != kQsos) {
        std::printf("the log holds %d QSOs, not %d\n", rows, kQsos);
        return 1;
    }
    return median <= kTargetMs ? 0 : 1;
}
