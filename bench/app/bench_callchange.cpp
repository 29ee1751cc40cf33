// One change of the call box with a large log: 20,000 QSOs in "CONTEST"
// (shown whole, so the dupe scan reads every record and compares the band),
// 100,000 calls in "WKDLOC" and a summary log of 20,000 lines. Each change
// is a known call: the dupe scan, the worked-locator lookup filling the six
// boxes (with the new-square notice and the band summary cells) and the
// geometry panels. Typing must never lag: the target is under 2 ms.

#include "app/mainunit.h"
#include "app/ui/tfmain.h"
#include "common/bands.h"
#include "common/qso.h"
#include "common/qtext.h"
#include "logging/textlogs.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "platform/ui/messages.h"
#include "setup/ui/tfinfo.h"

#include "program.h"
#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kQsos = 20000;
constexpr int kWorked = 100000;
constexpr int kChanges = 400;

quill::QsoRecord qso(int i) {
    quill::QsoRecord q;
    q.date = QStringLiteral("13.12.26");
    q.time = QStringLiteral("%1:%2")
                 .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                 .arg(i % 60, 2, 10, QLatin1Char('0'));
    q.band = quill::qs(quill::kBands[std::size_t(i) % quill::kBands.size()].value);
    q.mode = QStringLiteral("CW");
    q.call = QStringLiteral("UR%1X").arg(i);
    q.rsts = q.rstr = QStringLiteral("599");
    q.nrS = QStringLiteral("%1").arg(i / 7 + 1, 3, 10, QLatin1Char('0'));
    q.nrR = QStringLiteral("001");
    q.qra = bench::stationLocator(i);
    q.qrb = q.pts = QString::number(i % 900 + 1);
    return q;
}

void fill(const QString &dir) {
    auto db = platform::Database::openDataLink(dir + QStringLiteral("/contest.udl"));
    db->transaction([&] {
        platform::Statement log(*db, "INSERT INTO CONTEST VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (int i = 0; i < kQsos; ++i) {
            const quill::QsoRecord q = qso(i);
            const QString f[13] = {q.date, q.time, q.band, q.mode, q.call, q.rsts, q.nrS,
                                   q.rstr, q.nrR,  q.qra,  q.qrb,  q.pts,  q.notes};
            for (int k = 0; k < 13; ++k)
                log.bind(k + 1, f[k]);
            log.step();
            log.reset();
        }
        platform::Statement worked(*db, "INSERT INTO WKDLOC VALUES(?,?,?,?,?,?,?)");
        for (int i = 0; i < kWorked; ++i) {
            const QString l = bench::stationLocator(i);
            worked.bind(1, QStringLiteral("W%1K").arg(i));
            for (int k = 0; k < 6; ++k)
                worked.bind(k + 2, l.mid(k, 1));
            worked.step();
            worked.reset();
        }
    });
}

void writeSumLog() {
    QStringList lines{QString(), QStringLiteral(" UR5ZZZ    KO00AA"), QStringLiteral(" ")};
    for (int i = 0; i < kQsos; ++i)
        lines << logging::logLine(qso(i));
    lines << logging::logFooter();
    QString error;
    if (!platform::writeLines(app::startPath(QStringLiteral("Log/sum.log")), lines, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
}

} // namespace

int main(int argc, char **argv) {
    bool met = false;
    QApplication a(argc, argv);
    TFMain::splashMs = 0;
    platform::MessageBoxes::setTestMode(true);

    QTemporaryDir dir;
    fill(dir.path());
    app::MainUnitInit(dir.path(), std::make_unique<platform::SettingsRegistry>(
                                      dir.path() + QStringLiteral("/s.conf")));
    {
        TFMain w;
        FInfo = new TFInfo;
        writeSumLog();
        const QString own = QStringLiteral("KO00AA");
        const std::array<QLineEdit *, 6> ownBoxes{w.Edit2,  w.Edit12, w.Edit13,
                                                  w.Edit14, w.Edit15, w.Edit16};
        for (int i = 0; i < 6; ++i)
            ownBoxes[std::size_t(i)]->setText(own.mid(i, 1));
        // QRB is measured from the committed own locator, as after Enter in
        // the last own-locator box.
        w.Edit16Exit();
        // The whole log shown: the dupe scan reads every record.
        w.ADOTable1->setFiltered(false);

        // The first change loads both tables and the summary log.
        w.Edit3->setText(QStringLiteral("W1K"));
        w.Edit3->setText(QString());

        std::vector<double> ms;
        bool filled = true;
        for (int i = 0; i < kChanges; ++i) {
            const QString call = QStringLiteral("W%1K").arg(i * 211 % kWorked);
            QElapsedTimer t;
            t.start();
            w.Edit3->setText(call);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            filled = filled && !w.Edit11->text().isEmpty() && !w.Panel6->text().isEmpty();
        }
        const double median = bench::rankAt(ms, 50), p99 = bench::rankAt(ms, 99);
        std::printf("call-box change, %d known calls; %d QSOs shown whole, %d worked locators, "
                    "summary log of %d lines\n",
                    kChanges, kQsos, kWorked, kQsos);
        std::printf("  median:           %8.3f ms\n", median);
        std::printf("  99th percentile:  %8.3f ms\n", p99);
        std::printf("  target < 2 ms:    %s%s\n", p99 < 2.0 ? "OK" : "OVER",
                    filled ? "" : " (locator or QRB not filled: the figures do not count)");
        met = p99 < 2.0 && filled;
        delete FInfo.data();
    }
    app::MainUnitExit();
    return met ? 0 : 1;
}
