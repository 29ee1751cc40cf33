// A program start and one save over a contest folder, for the crash test:
//   logcore_crash_child <folder> <kill-at-step> <qso-number> [edit]
// It pays what the log owes (as a start does), then saves QSO <qso-number>
// on 144 MHz. With <kill-at-step> N > 0 it kills itself (SIGKILL, nothing
// flushed, nothing cleaned up) as the N-th step of the save path completes;
// a <qso-number> of 0 only starts. With "edit" it makes a grid edit in
// place of the save, the locator of the record <qso-number> places back in
// the log: step 1 is the edit's commit, the later ones the files written
// after it.

#include "contest.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "edit") == 0)) {
        std::fprintf(stderr, "usage: %s folder kill-at-step qso-number [edit]\n", argv[0]);
        return 2;
    }
    const bool edit = argc == 5;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int killAt = std::atoi(argv[2]);
    const int n = std::atoi(argv[3]);
    try {
        contest::Core core(dir);
        const QStringList owed = core.writer->payOwed(core.session, core.out);
        if (!owed.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(owed.join(QLatin1Char('\n'))));
            return 1;
        }
        if (n == 0)
            return 0;
        std::atomic<int> steps = 0; // the files are written on threads of their own
        const auto kill = [&](const char *step) {
            if (++steps == killAt) {
                std::fprintf(stderr, "killed after \"%s\"\n", step);
                std::fflush(stderr);
                std::raise(SIGKILL);
            }
        };
        core.writer->setStepHook(kill);
        if (edit) {
            core.writer->oweTableChanges(core.session);
            const QList<contest::Logged> log = contest::logged(*core.db);
            core.contest->setFiltered(false);
            if (log.isEmpty() || !core.contest->gotoRowId(log[log.size() - 1 - n % log.size()].id))
                return 1;
            core.contest->edit();
            core.contest->setFieldText(QStringLiteral("QRA"),
                                       QStringLiteral("KO%1CD").arg(n % 90 + 10));
            core.contest->post();
            kill("edit");
            const QStringList failures = core.writer->regenerateBand(1, core.session, core.out);
            if (!failures.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(failures.join(QLatin1Char('\n'))));
                return 1;
            }
            std::printf("%d\n", steps.load());
            return 0;
        }
        core.clock.set(QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(60 * n));
        core.session.setNextSerial(QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
        const auto o = core.save(QStringLiteral("UR%1AB").arg(n), QString::number(n % 999 + 1),
                                 QStringLiteral("KN%1AB").arg(n % 7 + 30));
        if (o.kind != logcore::SaveOutcome::Kind::Stored || !o.failures.isEmpty()) {
            std::fprintf(stderr, "not stored: %s\n",
                         qPrintable(o.failures.join(QLatin1Char('\n'))));
            return 1;
        }
        std::printf("%d\n", steps.load());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
