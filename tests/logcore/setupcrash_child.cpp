// A program start and one set-up command over a contest folder, for the
// set-up crash test:
//   logcore_setupcrash_child <folder> <settings.ini> <command> <kill-at-step>
// Commands: "start" (only the start), "qsos" (three QSOs saved),
// "rewrites" (three QSOs saved, its steps each file rewrite's temporary
// file on disk before the rename),
// "new" (a new contest), "station" (the station data saved with "TName" set
// to "NEW CONTEST"), "restore" (the lost database restored from the
// snapshot, as start-up does on "Так", before anything opens it). With
// <kill-at-step> N > 0 the child kills itself
// (SIGKILL, nothing flushed) as the N-th step of the command completes; with
// 0 it prints how many steps the command had.

#include "contest.h"

#include "logcore/logchanges.h"
#include "logcore/newcontest.h"
#include "logging/snapshot.h"
#include "platform/settings.h"
#include "setup/filesteps.h"
#include "setup/preparedfiles.h"
#include "setup/stationmodel.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

int killAt = 0;
std::atomic<int> steps = 0; // a save writes its files on threads of their own

void stepDone(const char *what) {
    if (++steps == killAt) {
        std::fprintf(stderr, "killed after \"%s\"\n", what);
        std::fflush(stderr);
        std::raise(SIGKILL);
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s folder settings command kill-at-step\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString command = QString::fromLocal8Bit(argv[3]);
    killAt = std::atoi(argv[4]);
    try {
        if (command == QLatin1String("restore")) {
            QString error;
            if (!logcore::restoreDatabase(dir + QStringLiteral("/contest.db"),
                                          logging::snapshotPath(dir), true, &error, nullptr,
                                          stepDone)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            std::printf("%d\n", steps.load());
            return 0;
        }
        platform::SettingsRegistry settings(QString::fromLocal8Bit(argv[2]));
        const setup::OwnStation &own = contest::kOwn;
        setup::StationModel model(settings, dir, own.callText, own.callName, own.locator);
        contest::Core core(dir);

        // The start, in the main window's order.
        QStringList errors;
        setup::completeFileSteps(*core.db, dir, &errors);
        if (!setup::fileStepsOwed(*core.db))
            setup::removeStaleTemporaries(dir);
        QString error;
        if (!model.payOwedEdiHeaders(QDate(2024, 12, 31), &error))
            errors << error;
        errors += core.writer->payOwed(core.session, core.out);
        if (!errors.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(errors.join(QLatin1Char('\n'))));
            return 1;
        }

        if (command == QLatin1String("rewrites"))
            platform::setWriteStepHook(stepDone);
        else
            setup::PreparedFiles::setStepHook(stepDone);
        if (command == QLatin1String("qsos") || command == QLatin1String("rewrites")) {
            // Calls and times of their own, after those already logged.
            const int base = int(contest::logged(*core.db).size());
            for (int n = base + 1; n <= base + 3; ++n) {
                core.clock.set(QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(60 * n));
                const auto o = core.save(QStringLiteral("UR%1AB").arg(n), QString::number(n),
                                         QStringLiteral("KN%1AB").arg(n % 7 + 30));
                if (o.kind != logcore::SaveOutcome::Kind::Stored || !o.failures.isEmpty())
                    return 1;
            }
        } else if (command == QLatin1String("new")) {
            const auto r =
                logcore::startNewContest(*core.db, dir, own, QDate(2024, 12, 31), stepDone);
            if (!r.started || !r.warnings.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(r.error + r.warnings.join(u'\n')));
                return 1;
            }
        } else if (command == QLatin1String("station")) {
            model.loadHeader(QDate(2024, 12, 31));
            setup::HeaderValues v = model.header();
            v[setup::kTName] = QStringLiteral("NEW CONTEST");
            if (!model.saveHeader(v, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
        std::printf("%d\n", steps.load());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
