// One edit in the log grid with 5,000 QSOs on the band: the locator of a
// QSO in the middle of the band corrected through the grid's model, as the
// operator commits a cell. The edit rescores the band from that QSO on and
// every file of the band follows: the EDI file, the worked-square files,
// the band log and sum.log written whole from the log, the snapshot.
// Target: under 100 ms.

#include "app/mainunit.h"
#include "platform/dataset.h"

#include "program.h"
#include "timing.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kQsos = 5000;

} // namespace

int main(int argc, char **argv) {
    QApplication a(argc, argv);
    bench::quietProgram();
    const bench::ContestFolder folder;
    bench::loggedContest(folder, bench::kStation, kQsos, bench::bandQso);

    app::MainUnitInit(folder.dir, std::make_unique<platform::SettingsRegistry>(folder.ini));
    std::vector<double> times, cpu;
    bool stored = true;
    {
        TFMain w;
        w.show();
        QApplication::processEvents();
        QAbstractItemModel *model = w.ADOTable1->model();
        const int qra = w.ADOTable1->fieldIndex(QStringLiteral("QRA"));
        const int runs = 21;
        for (int i = 0; i <= runs; ++i) {
            QApplication::processEvents();
            const QModelIndex cell = model->index(kQsos / 2 + i, qra);
            const QString locator = QStringLiteral("KN%1CD").arg(i % 90 + 10);
            QElapsedTimer t;
            const double cpu0 = bench::threadCpuMs();
            t.start();
            stored = model->setData(cell, locator) && stored;
            // The first edit reads the band's files and the whole log; it
            // is not counted.
            if (i > 0) {
                times.push_back(bench::elapsedMs(t));
                cpu.push_back(bench::threadCpuMs() - cpu0);
            }
            stored = stored && model->data(cell).toString() == locator;
        }
        if (!platform::MessageBoxes::shown().isEmpty()) {
            stored = false;
            std::fprintf(stderr, "a message box was shown: %s\n",
                         qPrintable(platform::MessageBoxes::shown().last().text));
        }
    }
    app::MainUnitExit();

    const double median = bench::rankAt(times, 50);
    const bool met = median < 100 && stored;
    std::printf("one grid edit with %d QSOs on the band, every file of the band rewritten "
                "(%zu runs)\n",
                kQsos, times.size());
    std::printf("  median:   %8.1f ms (target < 100 ms) %s%s\n", median,
                median < 100 ? "OK" : "OVER",
                stored ? "" : " (an edit was not stored: the figures do not count)");
    std::printf("  slowest:  %8.1f ms\n", bench::rankAt(times, 100));
    // The files are replaced with a sync each: on a busy disk the wait for
    // the syncs, not the program, makes up most of the difference.
    std::printf("  median processor time: %8.1f ms\n", bench::rankAt(cpu, 50));
    return met ? 0 : 1;
}
