// The keyer's scheduling where the user may not raise a thread himself: the
// request to RealtimeKit, made against a stand-in service on a private bus
// started for the test.

#include "keyer/keyer.h"
#include "keyer/priority.h"
#include "keyer/realtimekit.h"

#include "keyer/fakeclock.h"
#include "keyer/userscheduler.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <thread>

using namespace keyer;

namespace {

// What RealtimeKit offers and what it was asked.
class StandInKit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(int MinNiceLevel READ minNiceLevel)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rttimeUSecMax)
public:
    int maxRealtimePriority() const { return maxPriority; }
    int minNiceLevel() const { return minNice; }
    qlonglong rttimeUSecMax() const { return rttime; }

    int maxPriority = 20;
    int minNice = -15;
    qlonglong rttime = 200000;
    bool refuseRealtime = false;
    bool silent = false; // takes the request and never answers
    QList<QPair<qulonglong, uint>> realtimeCalls;
    QList<QPair<qulonglong, int>> niceCalls;

public slots:
    void MakeThreadRealtime(qulonglong thread, uint priority) {
        realtimeCalls.append({thread, priority});
        if (silent)
            setDelayedReply(true);
        else if (refuseRealtime)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Operation not permitted"));
    }
    void MakeThreadHighPriority(qulonglong thread, int nice) { niceCalls.append({thread, nice}); }
};

// A private message bus for the test's lifetime. Its socket lies in a
// temporary folder of the test's own, and the daemon ends with the test,
// whatever ends it.
struct PrivateBus {
    QTemporaryDir dir; // outlives the daemon
    QProcess daemon;
    QString address;
    PrivateBus() {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (exe.isEmpty() || !dir.isValid())
            return;
        daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        daemon.start(exe, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                           "--address=unix:path=" + dir.filePath("bus")});
        if (!daemon.waitForStarted(5000))
            return;
        while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {
        }
        address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) {
            daemon.kill();
            daemon.waitForFinished(5000);
        }
    }
};

// Runs `f` on a thread of its own, as a keyer thread asks for itself,
// while the main thread's loop serves the stand-in service.
bool onThread(const std::function<void()> &f) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        f();
        done = true;
    });
    const bool ok = QTest::qWaitFor([&] { return done.load(); }, 20000);
    t.join();
    return ok;
}

} // namespace

class TestRealtimeKit : public QObject {
    Q_OBJECT
    PrivateBus bus_;
    StandInKit kit_;
    QDBusConnection service_{QString()};

private slots:
    void initTestCase() {
        if (bus_.address.isEmpty())
            QSKIP("dbus-daemon is not installed (scripts/setup-deps.sh installs it)");
        service_ = QDBusConnection::connectToBus(bus_.address, QStringLiteral("stand-in"));
        QVERIFY(service_.isConnected());
        QVERIFY(service_.registerObject(RealtimeKit::kPath, &kit_,
                                        QDBusConnection::ExportAllSlots |
                                            QDBusConnection::ExportAllProperties));
    }
    void init() {
        QVERIFY(service_.registerService(RealtimeKit::kService));
        kit_.realtimeCalls.clear();
        kit_.niceCalls.clear();
        kit_.refuseRealtime = false;
        kit_.silent = false;
        kit_.maxPriority = 20;
    }

    void userGetsPriorityFromTheService_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("maxPriority");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("askedPriority"); // 0: no real-time request
        QTest::addColumn<int>("askedNice");     // 0: no nice request
        QTest::addColumn<QString>("got");
        QTest::addColumn<bool>("fellShort");
        QTest::newRow("Найвищий") << 4 << 20 << false << 1 << 0
                                  << "реального часу (SCHED_RR 1, RealtimeKit)" << false;
        QTest::newRow("Реального часу")
            << 5 << 20 << false << 10 << 0 << "реального часу (SCHED_RR 10, RealtimeKit)" << false;
        QTest::newRow("within the service's limit")
            << 5 << 5 << false << 5 << 0 << "реального часу (SCHED_RR 5, RealtimeKit)" << false;
        QTest::newRow("real time refused: nice instead")
            << 4 << 20 << true << 1 << -5 << "nice -5 (SCHED_OTHER, RealtimeKit)" << true;
        QTest::newRow("Високий: no raise needed")
            << 2 << 20 << false << 0 << 0 << "nice 2 (SCHED_OTHER)" << false;
    }
    void userGetsPriorityFromTheService() {
        QFETCH(int, index);
        QFETCH(int, maxPriority);
        QFETCH(bool, refuse);
        QFETCH(int, askedPriority);
        QFETCH(int, askedNice);
        QFETCH(QString, got);
        QFETCH(bool, fellShort);
        kit_.maxPriority = maxPriority;
        kit_.refuseRealtime = refuse;
        RealtimeKit broker(bus_.address);
        UserScheduler scheduler(&broker);
        SchedulingReport r;
        qint64 tid = 0;
        QVERIFY(onThread([&] {
            tid = currentThreadId();
            r = scheduler.apply(index);
        }));
        QCOMPARE(r.describe(), got);
        QCOMPARE(r.fellShort, fellShort);
        if (askedPriority) {
            QCOMPARE(kit_.realtimeCalls.size(), 1);
            QCOMPARE(kit_.realtimeCalls[0].first, qulonglong(tid)); // the kernel thread id
            QCOMPARE(kit_.realtimeCalls[0].second, uint(askedPriority));
            // The service serves only a process that limits its real-time CPU time.
            rlimit lim{};
            QCOMPARE(getrlimit(RLIMIT_RTTIME, &lim), 0);
            QVERIFY(lim.rlim_max != RLIM_INFINITY && lim.rlim_max <= rlim_t(kit_.rttime));
            QVERIFY(lim.rlim_cur <= lim.rlim_max);
        } else {
            QVERIFY(kit_.realtimeCalls.isEmpty());
        }
        if (askedNice) {
            QCOMPARE(kit_.niceCalls.size(), 1);
            QCOMPARE(kit_.niceCalls[0].first, qulonglong(tid));
            QCOMPARE(kit_.niceCalls[0].second, askedNice);
        } else {
            QVERIFY(kit_.niceCalls.isEmpty());
        }
    }

    void serviceOffersNoRealTime() {
        // The service is there but offers no real-time priority: the
        // notice says so in the operator's words.
        kit_.maxPriority = 0;
        RealtimeKit broker(bus_.address);
        UserScheduler scheduler(&broker);
        SchedulingReport r;
        QVERIFY(onThread([&] { r = scheduler.apply(4); }));
        QVERIFY(kit_.realtimeCalls.isEmpty());
        QVERIFY(r.fellShort);
        QCOMPARE(r.reason, QStringLiteral("RealtimeKit: служба не дає пріоритету реального часу"));
        QVERIFY2(r.notice().endsWith("\n" + r.reason), qPrintable(r.notice()));
    }

    void withoutTheServiceOneNotice() {
        // The service is not there: keying goes on at normal priority, and
        // the keyer says so once, however many keyers start.
        QVERIFY(service_.unregisterService(RealtimeKit::kService));
        RealtimeKit broker(bus_.address);
        UserScheduler scheduler(&broker);
        SchedulingReport r;
        QVERIFY(onThread([&] { r = scheduler.apply(4); }));
        QCOMPARE(r.kind, SchedulingReport::Kind::Nice);
        QVERIFY(r.fellShort);
        QVERIFY2(r.reason.contains("RealtimeKit"), qPrintable(r.reason));
        QVERIFY(!r.byRealtimeKit);

        FakeClock clock;
        RecordingLines lines([&] { return clock.now(); });
        CwTiming timing;
        Keyer keyer(lines, timing, clock);
        keyer.setScheduler(&scheduler);
        keyer.setPttLeadMs(0);
        keyer.setThreadPriority(kDefaultKeyerPriority);
        QSignalSpy notices(&keyer, &Keyer::schedulingNotice);
        QSignalSpy changes(&keyer, &Keyer::schedulingChanged);
        QSignalSpy finished(&keyer, &Keyer::keyerFinished);
        keyer.probeScheduling();
        QTRY_COMPARE(notices.count(), 1);
        keyer.sendMacro("E");
        QTRY_COMPARE(finished.count(), 1);
        keyer.sendMacro("T");
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(notices.count(), 1);
        QVERIFY(notices.at(0).at(0).toString().contains("Найвищий"));
        QCOMPARE(changes.count(), 1); // the same scheduling each time
        SchedulingReport last;
        QVERIFY(keyer.scheduling(&last));
        QCOMPARE(last.describe(), changes.at(0).at(0).toString());
        QCOMPARE(lines.edges().size(), size_t(8)); // both keyed all the same
    }

    // A request the service takes and never answers is given up as soon
    // as the caller's test says so (the sidetone's stream is being
    // closed), not after the call's time-out.
    void aSilentServiceIsGivenUp() {
        kit_.silent = true;
        std::atomic<bool> giveUp{false};
        RealtimeKit broker([&] { return giveUp.load(); }, bus_.address);
        std::atomic<bool> done{false};
        bool ok = true;
        QString error;
        std::thread caller([&] {
            ok = broker.makeThreadRealtime(currentThreadId(), 1, &error);
            done = true;
        });
        const auto join = qScopeGuard([&] { caller.join(); });
        QTRY_COMPARE(kit_.realtimeCalls.size(), 1);
        QTest::qWait(100);
        QVERIFY(!done);
        QElapsedTimer t;
        t.start();
        giveUp = true;
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        QVERIFY2(t.elapsed() < RealtimeKit::kCallTimeoutMs / 4,
                 qPrintable(QString::number(t.elapsed())));
        QVERIFY(!ok);
        QCOMPARE(error, QStringLiteral("запит перервано"));
    }

    void noBusAtAll() {
        RealtimeKit broker(QStringLiteral("unix:path=/nonexistent/bus"));
        UserScheduler scheduler(&broker);
        SchedulingReport r;
        QVERIFY(onThread([&] { r = scheduler.apply(5); }));
        QCOMPARE(r.kind, SchedulingReport::Kind::Nice);
        QVERIFY(r.fellShort);
        QVERIFY(!r.notice().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRealtimeKit)
#include "test_realtimekit.moc"
