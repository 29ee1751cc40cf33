// The new contest, the station data save and the start-up restore of a lost
// database killed (SIGKILL) at each step in turn, in a child process over one
// contest folder: after every kill the next start leaves the files and the
// log in step (the old contest's or the new one's, never a mix; the restored
// log or none), the station data in every EDI header, and no temporary file
// behind. So does a save killed inside a file's rewrite.

#include "contest.h"

#include "logging/snapshot.h"
#include "platform/database.h"
#include "platform/settings.h"
#include "setup/newcontest.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

class TestSetupCrash : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString dir_, ini_;

    struct Run {
        bool killed = false;
        int exitCode = 0;
        QString out, err;
    };
    Run child(const QString &command, int killAt) const {
        QProcess p;
        p.start(QStringLiteral(SETUPCRASH_CHILD), {dir_, ini_, command, QString::number(killAt)});
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode(),
                QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed(),
                QString::fromLocal8Bit(p.readAllStandardError()).trimmed()};
    }

    // A whole command tells how many steps it has.
    int stepsOf(const QString &command) const {
        const Run r = child(command, 0);
        if (r.killed || r.exitCode != 0) {
            qWarning("%s: %s", qPrintable(command), qPrintable(r.err));
            return -1;
        }
        return r.out.toInt();
    }

    // The hidden temporary files in Log/ and Data/.
    QStringList temporaries() const {
        QStringList found;
        for (const char *sub : {"/Log", "/Data"}) {
            QDirIterator it(dir_ + QLatin1String(sub), QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (it.fileName().startsWith(QLatin1Char('.')))
                    found << path;
            }
        }
        return found;
    }

    // The QSOs of the log as it stands.
    int loggedQsos() const {
        contest::Core core(dir_);
        return int(contest::logged(*core.db).size());
    }

    // The QSOs the snapshot holds (-1 when it cannot be read).
    int snapshotQsos() const {
        QList<qint64> kept;
        return logging::snapshotRowIds(logging::snapshotPath(dir_), &kept, nullptr)
                   ? int(kept.size())
                   : -1;
    }

    // `restored`: the log came back from its snapshot, which holds no
    // worked-locator memory. `snapshotRows`: the QSOs the snapshot holds
    // (-1: those of the log).
    void restartAndCheck(const Run &killed, bool restored = false, int snapshotRows = -1) {
        const Run start = child(QStringLiteral("start"), 0);
        QVERIFY2(!start.killed && start.exitCode == 0, qPrintable(start.err));
        QVERIFY2(temporaries().isEmpty(), qPrintable(temporaries().join(u' ')));
        contest::Core core(dir_);
        QStringList problems = contest::outOfStep(*core.db, dir_, 1).split(u'\n');
        problems.removeAll(QString());
        if (restored)
            problems.removeIf(
                [](const QString &p) { return p.startsWith(QLatin1String("WKDLOC lacks ")); });
        // An empty log's EDI files are the skeletons a new contest writes.
        if (contest::logged(*core.db).isEmpty()) {
            problems.removeAll(QStringLiteral("EDI: [QSORecords;-1] but 0 records"));
            for (int b = 0; b < int(quill::kBands.size()); ++b)
                if (!setup::isSkeletonEdi(
                        contest::linesOf(setup::bandPaths(dir_, b, contest::kOwn.callName).edi)))
                    problems << QStringLiteral("EDI of band %1 holds records").arg(b);
        }
        QVERIFY2(
            problems.isEmpty(),
            qPrintable(
                QStringLiteral("after a kill at %1: %2").arg(killed.err, problems.join(u'\n'))));
        QList<qint64> kept;
        QString error;
        QVERIFY2(logging::snapshotRowIds(logging::snapshotPath(dir_), &kept, &error),
                 qPrintable(error));
        QCOMPARE(kept.size(), snapshotRows < 0 ? contest::logged(*core.db).size() : snapshotRows);
    }

private slots:
    void init() {
        QVERIFY(tmp_.isValid());
        dir_ = tmp_.path() + QStringLiteral("/contest");
        ini_ = tmp_.path() + QStringLiteral("/settings.ini");
        QString error;
        QVERIFY2(contest::makeFolder(dir_, &error), qPrintable(error));
    }

    void newContestKilledAtEachStep() {
        QCOMPARE(stepsOf(QStringLiteral("qsos")), 0);
        const int steps = stepsOf(QStringLiteral("new"));
        QVERIFY(steps > 20);
        QVERIFY(temporaries().isEmpty());
        bool sawOld = false, sawNew = false;
        for (int k = 1; k <= steps; ++k) {
            QCOMPARE(stepsOf(QStringLiteral("qsos")), 0);
            const int old = loggedQsos();
            const Run r = child(QStringLiteral("new"), k);
            QVERIFY2(r.killed, qPrintable(QStringLiteral("step %1: %2").arg(k).arg(r.err)));
            // Whichever contest the kill left, the snapshot keeps the old
            // one for the reload.
            restartAndCheck(r, false, old);
            if (QTest::currentTestFailed())
                return;
            contest::Core core(dir_);
            const bool empty = contest::logged(*core.db).isEmpty();
            (empty ? sawNew : sawOld) = true;
            // The new contest's squares are its own.
            if (empty)
                QVERIFY(setup::workedSquareFiles(dir_).isEmpty());
        }
        QVERIFY(sawOld && sawNew);
    }

    void stationSaveKilledAtEachStep() {
        // The snapshot as the new contest run before this left it.
        const int snapshot = snapshotQsos();
        const int steps = stepsOf(QStringLiteral("station"));
        QVERIFY(steps >= 14); // seven files prepared, seven put in place
        for (int k = 1; k <= steps; ++k) {
            {
                // The old header back before each kill.
                platform::SettingsRegistry s(ini_);
                s.writeString(platform::SettingsRegistry::Key::Contest, QStringLiteral("TName"),
                              QStringLiteral("OLD CONTEST"));
                s.sync();
            }
            QCOMPARE(stepsOf(QStringLiteral("start")), 0);
            const Run r = child(QStringLiteral("station"), k);
            QVERIFY2(r.killed, qPrintable(QStringLiteral("step %1: %2").arg(k).arg(r.err)));
            restartAndCheck(r, false, snapshot);
            if (QTest::currentTestFailed())
                return;
            platform::SettingsRegistry s(ini_);
            const QString stored =
                s.readString(platform::SettingsRegistry::Key::Contest, QStringLiteral("TName"));
            QCOMPARE(stored, QStringLiteral("NEW CONTEST"));
            for (int b = 0; b < int(quill::kBands.size()); ++b) {
                const QStringList lines =
                    contest::linesOf(setup::bandPaths(dir_, b, contest::kOwn.callName).edi);
                QVERIFY2(lines.contains(QStringLiteral("TName=NEW CONTEST")),
                         qPrintable(QStringLiteral("band %1 after %2").arg(b).arg(r.err)));
            }
        }
    }

    // Three saves killed as each of their file rewrites has its temporary
    // file on disk, before the rename: the kill leaves it (with those of
    // the files written beside it), and the next start removes every one
    // and brings the files in step.
    void rewriteKilledBeforeItsRename() {
        const int steps = stepsOf(QStringLiteral("rewrites"));
        QVERIFY(steps >= 3 * 6); // text logs, EDI, square files, snapshot
        for (int k = 1; k <= steps; ++k) {
            const Run r = child(QStringLiteral("rewrites"), k);
            QVERIFY2(r.killed, qPrintable(QStringLiteral("step %1: %2").arg(k).arg(r.err)));
            QVERIFY2(!temporaries().isEmpty(), qPrintable(QStringLiteral("step %1").arg(k)));
            restartAndCheck(r);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The database lost beside its snapshot (missing, or a file of 0
    // bytes), and the restore killed at each step: the folder holds either
    // the restored log, whole, or no database (or the file of 0 bytes), so
    // the next start asks again (a database with its tables and no rows
    // would pass for an existing empty log). Restored once more after a
    // kill, the log is whole; no temporary file stays.
    void restoreKilledAtEachStep_data() {
        QTest::addColumn<bool>("zeroBytes");
        QTest::newRow("missing") << false;
        QTest::newRow("0 bytes") << true;
    }
    void restoreKilledAtEachStep() {
        QFETCH(bool, zeroBytes);
        QCOMPARE(stepsOf(QStringLiteral("qsos")), 0);
        const int qsos = loggedQsos();
        const QString db = dir_ + QStringLiteral("/contest.db");
        const QStringList dbFiles = QStringList{db} + platform::sideFiles(db);
        const auto lose = [&] {
            for (const QString &f : dbFiles)
                QFile::remove(f);
            if (zeroBytes) {
                QFile empty(db);
                QVERIFY(empty.open(QIODevice::WriteOnly));
            }
        };
        const auto leftovers = [&] {
            return QDir(dir_).entryList({QStringLiteral(".contest.db*")},
                                        QDir::Files | QDir::Hidden);
        };
        lose();
        const int steps = stepsOf(QStringLiteral("restore"));
        QVERIFY(steps >= 4);
        bool sawNone = false, sawLog = false;
        for (int k = 1; k <= steps; ++k) {
            lose();
            const Run r = child(QStringLiteral("restore"), k);
            QVERIFY2(r.killed, qPrintable(QStringLiteral("step %1: %2").arg(k).arg(r.err)));
            if (QFileInfo(db).size() == 0) {
                QCOMPARE(QFileInfo::exists(db), zeroBytes);
                sawNone = true;
                // The next start asks again; "Так" restores the log now.
                const Run again = child(QStringLiteral("restore"), 0);
                QVERIFY2(!again.killed && again.exitCode == 0, qPrintable(again.err));
            } else {
                sawLog = true;
            }
            QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));
            {
                contest::Core core(dir_);
                QCOMPARE(contest::logged(*core.db).size(), qsos);
            }
            restartAndCheck(r, true);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(sawNone && sawLog);
    }
};

QTEST_GUILESS_MAIN(TestSetupCrash)
#include "test_setupcrash.moc"
