// The own locator corrected with 20,000 QSOs logged over the seven bands:
// Enter out of the last own-locator box rescores every QSO from the new
// locator (QRB, points, NOTES) in one commit and writes every file of the
// log anew (seven EDI files, the worked-square files, the text logs, the
// snapshot). Target: under 2 s; a progress window shows when it takes
// longer than half a second.

#include "app/mainunit.h"
#include "entry/locator.h"

#include "program.h"
#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>

#include <cstdio>
#include <vector>

namespace {

constexpr int kQsos = 20000;
// Builds QSO i on band i modulo the band count, with its QRB taken as the rounded distance from
// kStation.locator and its points as that distance times the band's pointsFactor. The log
// therefore starts fully scored for the station locator.
quill::QsoRecord qso(int i) {
    const int b = i % int(quill::kBands.size());
    const QString qra = bench::stationLocator(i);
    const int km = *quill::locator::qrbKmRounded(bench::kStation.locator, qra);
    return {"01.01.25",
            QStringLiteral("%1:%2")
                .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0')),
            quill::qs(quill::kBands[std::size_t(b)].value),
            "CW",
            QStringLiteral("UR%1X").arg(i),
            "599",
            QStringLiteral("%1").arg(i / 7 + 1, 3, 10, QLatin1Char('0')),
            "599",
            "001",
            qra,
            QString::number(km),
            QString::number(km * quill::kBands[std::size_t(b)].pointsFactor),
            QString()};
}

// Counts the progress windows shown.
class ShownProgress : public QObject {
public:
    int shown = 0;
    // Returns false, so every event still reaches its target; only Show events on a
    // QProgressDialog are counted.
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show && qobject_cast<QProgressDialog *>(o))
            ++shown;
        return false;
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication a(argc, argv);
    bench::quietProgram();
    const bench::ContestFolder folder;
    bench::loggedContest(folder, bench::kStation, kQsos, qso);

    app::MainUnitInit(folder.dir, std::make_unique<platform::SettingsRegistry>(folder.ini));
    std::vector<double> times;
    int progressShown = 0;
    bool rescored = true;
    {
        TFMain w;
        w.show();
        QApplication::processEvents();
        ShownProgress progress;
        // Installed on the application, so it sees a progress dialog shown by any window during
        // the commit.
        a.installEventFilter(&progress);
        const std::array<QLineEdit *, 6> own{w.Edit2,  w.Edit12, w.Edit13,
                                             w.Edit14, w.Edit15, w.Edit16};
        const int runs = 5;
        for (int i = 0; i < runs; ++i) {
            // Even runs use KO50HK and odd runs the station locator, so run 0 moves away from the
            // logged locator, run 1 moves back and run 4 moves away again.
            const QString locator = i % 2 ? bench::kStation.locator : QStringLiteral("KO50HK");
            for (int k = 0; k < 6; ++k)
                own[std::size_t(k)]->setText(locator.mid(k, 1));
            // Cleared so that shown holds only the boxes from this commit.
            platform::MessageBoxes::clearShown();
            QElapsedTimer t;
            t.start();
            // The whole rescore and file rewrite is timed as this one call.
            w.Edit16Exit();
            times.push_back(bench::elapsedMs(t));
            const auto shown = platform::MessageBoxes::shown();
            // A run counts only when exactly one message box appeared and its text names all kQsos
            // QSOs, e.g. "для 20000 QSO". Once false, rescored stays false.
            rescored = rescored && shown.size() == 1 &&
                       shown[0].text.contains(QStringLiteral("для %1 QSO").arg(kQsos));
            if (!rescored && !shown.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(shown.last().text));
        }
        // Removed before progress goes out of scope at the end of the block.
        a.removeEventFilter(&progress);
        progressShown = progress.shown;
    }
    app::MainUnitExit();

    const double median = bench::rankAt(times, 50);
    const double worst = bench::rankAt(times, 100);
    // A zero exit needs a median under 2000 ms and every run rescored; the progress-window count
    // is reported only.
    const bool met = median < 2000 && rescored;
    std::printf("own locator corrected with %d QSOs logged, every file rewritten (%zu runs)\n",
                kQsos, times.size());
    std::printf("  median:           %8.1f ms (target < 2000 ms) %s%s\n", median,
                median < 2000 ? "OK" : "OVER",
                rescored ? "" : " (not every QSO was rescored: the figures do not count)");
    std::printf("  slowest:          %8.1f ms\n", worst);
    std::printf("  progress windows: %d of %zu runs (shown after 500 ms)\n", progressShown,
                times.size());
    return met ? 0 : 1;
}
