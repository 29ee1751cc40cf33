// A save killed (SIGKILL) at each step of its path in turn, in a child
// process over one contest folder: after every kill the next start brings
// each output into step with the table, with every QSO once.

#include "contest.h"

#include <QProcess>
#include <QtTest>

class TestCrash : public QObject {
    Q_OBJECT

    struct Run {
        bool killed = false;
        int exitCode = 0;
        QString out, err;
    };
    static Run child(const QString &dir, int killAt, int qso, bool edit = false) {
        QProcess p;
        QStringList args{dir, QString::number(killAt), QString::number(qso)};
        if (edit)
            args << QStringLiteral("edit");
        p.start(QStringLiteral(CRASH_CHILD), args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode(),
                QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed(),
                QString::fromLocal8Bit(p.readAllStandardError()).trimmed()};
    }

private slots:
    void killedAtEachStepOfTheSave() {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/contest");
        QString error;
        QVERIFY2(contest::makeFolder(dir, &error), qPrintable(error));

        // A whole save tells how many steps its path has.
        const Run first = child(dir, 0, 1);
        QVERIFY2(!first.killed && first.exitCode == 0, qPrintable(first.err));
        const int steps = first.out.toInt();
        QVERIFY(steps >= 8);

        int qso = 1;
        int committed = 1;
        for (int k = 1; k <= steps; ++k) {
            ++qso;
            const Run r = child(dir, k, qso);
            QVERIFY2(r.killed, qPrintable(QStringLiteral("step %1: %2").arg(k).arg(r.err)));
            qInfo("step %d: %s", k, qPrintable(r.err));
            if (!r.err.contains(QLatin1String("\"checked\"")))
                ++committed;
            // The next start pays what the kill left owed.
            const Run start = child(dir, 0, 0);
            QVERIFY2(!start.killed && start.exitCode == 0, qPrintable(start.err));

            contest::Core core(dir);
            QCOMPARE(contest::logged(*core.db).size(), committed);
            const QString problems = contest::outOfStep(*core.db, dir, 1);
            QVERIFY2(problems.isEmpty(),
                     qPrintable(QStringLiteral("after a kill at %1: %2").arg(r.err, problems)));
        }

        // And a save after the kills goes on as usual.
        const Run last = child(dir, 0, ++qso);
        QVERIFY2(!last.killed && last.exitCode == 0, qPrintable(last.err));
        contest::Core core(dir);
        QCOMPARE(contest::logged(*core.db).size(), committed + 1);
        QVERIFY2(contest::outOfStep(*core.db, dir, 1).isEmpty(),
                 qPrintable(contest::outOfStep(*core.db, dir, 1)));
    }

    // A grid edit killed after its commit and at each step of the files
    // that follow it: the next start rewrites the text logs from the log,
    // so they equal what saving the log as it stands into a fresh contest
    // writes.
    void killedBetweenAnEditAndItsTextLogs() {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/contest");
        QString error;
        QVERIFY2(contest::makeFolder(dir, &error), qPrintable(error));
        for (int qso = 1; qso <= 3; ++qso) {
            const Run saved = child(dir, 0, qso);
            QVERIFY2(!saved.killed && saved.exitCode == 0, qPrintable(saved.err));
        }
        const Run first = child(dir, 0, 1, true);
        QVERIFY2(!first.killed && first.exitCode == 0, qPrintable(first.err));
        const int steps = first.out.toInt();
        QVERIFY(steps >= 4);

        for (int k = 1; k <= steps; ++k) {
            const Run r = child(dir, k, k + 1, true);
            QVERIFY2(r.killed, qPrintable(QStringLiteral("step %1: %2").arg(k).arg(r.err)));
            const Run start = child(dir, 0, 0);
            QVERIFY2(!start.killed && start.exitCode == 0, qPrintable(start.err));
            contest::Core core(dir);
            QVERIFY(logcore::owedOutputs(*core.db).isEmpty());
            const QString differ = contest::textLogsDiffer(*core.db, dir);
            QVERIFY2(differ.isEmpty(),
                     qPrintable(QStringLiteral("after a kill at %1: %2").arg(r.err, differ)));
        }
    }

    // The kill leaves the outputs owed; the next save, not only a start,
    // pays them first.
    void theNextSavePaysWhatIsOwed() {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/contest");
        QString error;
        QVERIFY2(contest::makeFolder(dir, &error), qPrintable(error));
        const Run r = child(dir, 2, 1); // killed right after the commit
        QVERIFY2(r.killed && r.err.contains(QLatin1String("\"commit\"")), qPrintable(r.err));
        {
            contest::Core core(dir);
            core.session.setNextSerial(QStringLiteral("002"));
            const auto o =
                core.save(QStringLiteral("UT7QQ"), QStringLiteral("5"), QStringLiteral("KO50CD"));
            QVERIFY(o.failures.isEmpty());
            QCOMPARE(contest::logged(*core.db).size(), 2);
            QVERIFY2(contest::outOfStep(*core.db, dir, 1).isEmpty(),
                     qPrintable(contest::outOfStep(*core.db, dir, 1)));
            QVERIFY(logcore::owedOutputs(*core.db).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestCrash)
#include "test_crash.moc"
