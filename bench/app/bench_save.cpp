// Time of one save through the main window with 5,000 QSOs already on the
// band: the checks, the commit and every derived file (text logs, EDI file,
// worked-square files and summary, snapshot) and the worked-locator store.
// Target: under 50 ms.

#include "app/mainunit.h"
#include "app/ui/tfmain.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"

#include "program.h"
#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kQsos = 5000;

struct Timing {
    double wall = 0; // what the operator waits
    double cpu = 0;  // the same without waiting for the disk
};

Timing saveOnce(TFMain &w, int n) {
    const QString call = QStringLiteral("UT%1B").arg(n);
    w.Edit3->setText(call);
    w.Edit5->setText(QString::number(n % 999 + 1));
    const QString loc = QStringLiteral("KN%1AB").arg(n % 100, 2, 10, QLatin1Char('0'));
    const std::array<QLineEdit *, 6> boxes{w.Edit6, w.Edit7, w.Edit8, w.Edit9, w.Edit10, w.Edit11};
    for (int i = 0; i < 6; ++i)
        boxes[std::size_t(i)]->setText(loc.mid(i, 1));
    QElapsedTimer t;
    const double cpu0 = bench::threadCpuMs();
    t.start();
    w.BtnSave->click();
    return {double(t.nsecsElapsed()) / 1e6, bench::threadCpuMs() - cpu0};
}

} // namespace

int main(int argc, char **argv) {
    QApplication a(argc, argv);
    bench::quietProgram();
    const bench::ContestFolder folder;
    bench::loggedContest(folder, bench::kStation, kQsos, bench::bandQso);

    app::MainUnitInit(folder.dir, std::make_unique<platform::SettingsRegistry>(folder.ini));
    platform::FakeClock clock(QDateTime(QDate(2025, 1, 1), QTime(0, 3)));
    std::vector<double> times, cpu;
    {
        TFMain w;
        w.setClock(&clock);
        w.show();
        QApplication::processEvents();
        // The first save writes the band's EDI file and worked-square files
        // from all 5,000 records; it is not counted.
        saveOnce(w, 0);
        const int runs = 21;
        for (int i = 1; i <= runs; ++i) {
            QApplication::processEvents();
            const Timing t = saveOnce(w, i);
            times.push_back(t.wall);
            cpu.push_back(t.cpu);
        }
        if (!platform::MessageBoxes::shown().isEmpty())
            std::fprintf(stderr, "a message box was shown: %s\n",
                         qPrintable(platform::MessageBoxes::shown().last().text));
    }
    app::MainUnitExit();

    const double median = bench::rankAt(times, 50);
    const double worst = bench::rankAt(times, 100);
    std::printf("one save with %d QSOs on the band, derived files included (%zu runs)\n", kQsos,
                times.size());
    std::printf("  median:                                 %8.1f ms (target < 50 ms) %s\n", median,
                median < 50 ? "OK" : "OVER");
    std::printf("  slowest:                                %8.1f ms\n", worst);
    // Seven files are replaced with a sync each: on a busy disk the wait
    // for the syncs, not the program, makes up most of the difference.
    std::printf("  median processor time:                  %8.1f ms\n", bench::rankAt(cpu, 50));
    return median < 50 ? 0 : 1;
}
