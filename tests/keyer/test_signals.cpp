// A keyer keying in a child process, ended by SIGTERM, SIGINT, SIGHUP or
// SIGQUIT: every line ends key up and PTT down in the writes the child's
// stand-in ports logged, whether its main thread answers the signal, hangs,
// or a second signal follows.

#include "keyer/keyer.h"
#include "keyer/keyerclock.h"
#include "keyer/stationlines.h"
#include "platform/linerelease.h"
#include "platform/pty.h"
#include "platform/signalwatch.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace keyer;

namespace {

int g_log = -1;
// The last resort finds every line failing (a port that stopped taking
// writes): the lines stay as they were, and the warning is written.
bool g_failAtTheEnd = false;
// Or only the key-up fails at the end (PTT's writes work), on the serial
// port, the parallel one or both: from the signal on, whether the main
// thread answers it or the last resort acts.
bool g_comKeyUpFails = false;
bool g_lptKeyUpFails = false;
std::atomic<bool> g_signalled{false};

bool keyUpFails(bool port) {
    return port && (g_signalled || platform::linerelease::frozen());
}

void logLine(const QByteArray &line) {
    const QByteArray l = line + '\n';
    [[maybe_unused]] const ssize_t n = ::write(g_log, l.constData(), size_t(l.size()));
}

class LoggedIo final : public platform::LptIo {
public:
    bool read(quint8 reg, quint8 *v) override { return *v = regs[reg], true; }
    bool write(quint8 reg, quint8 v) override {
        if (g_failAtTheEnd && platform::linerelease::frozen())
            return false;
        // A write that lifts a keyed CW pin (2 to 5, 1 or 17).
        const quint8 cwBits = reg == 0 ? 0x0F : quint8(platform::STROBE | platform::SELECTIN);
        if (keyUpFails(g_lptKeyUpFails) && ((v ^ regs[reg]) & cwBits) != 0)
            return false;
        regs[reg] = v;
        logLine("L " + QByteArray::number(reg) + ' ' + QByteArray::number(v));
        return true;
    }
    std::atomic<quint8> regs[3] = {0, 0, 0};
};

// The child: the serial port (a pseudo-terminal whose modem-line calls are
// logged) and a stand-in parallel port both key; DTR is PTT, RTS is CW.
int runChild(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_log = ::open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const QByteArray mode = argv[3];
    g_failAtTheEnd = argc > 4 && std::strcmp(argv[4], "fail") == 0;
    const QByteArray writes = argc > 4 ? argv[4] : "";
    g_comKeyUpFails = writes == "keyup" || writes == "keyup-com";
    g_lptKeyUpFails = writes == "keyup" || writes == "keyup-lpt";
    Pty pty;
    platform::SerialLine serial([](int, unsigned long request, int *bits) {
        const char *name = request == TIOCMBIS   ? "BIS"
                           : request == TIOCMBIC ? "BIC"
                           : request == TIOCMSET ? "SET"
                                                 : "GET";
        if ((g_failAtTheEnd && platform::linerelease::frozen()) ||
            (keyUpFails(g_comKeyUpFails) && request == TIOCMBIC && (*bits & TIOCM_RTS))) {
            errno = EIO;
            return -1;
        }
        if (request == TIOCMGET)
            *bits = 0;
        logLine(QByteArray("S ") + name + ' ' + QByteArray::number(*bits));
        return 0;
    });
    platform::SerialSetup setup;
    setup.portName = pty.slave;
    serial.setSetup(setup);
    QString error;
    if (!serial.open(&error))
        return 2;
    logLine("P " + pty.slave.toLocal8Bit()); // the device, whose lock file is looked for
    StationLines lines(serial, [](const QString &path) {
        return std::make_shared<platform::TLptPortConnection>(
            QStringList{path}, [](const QString &) {
                platform::LptOpenResult r;
                r.io = std::make_unique<LoggedIo>();
                return r;
            });
    });
    lines.setLptPorts({{"$378", "/dev/stand-in-parport"}});
    lines.setSettings({true, true, "$378", "PTT", "CW"});
    PreciseClock clock;
    CwTiming timing;
    timing.recomputeFromSpeedText(QStringLiteral("400"));
    auto owned = std::make_unique<Keyer>(lines, timing, clock);
    Keyer &keyer = *owned;
    keyer.setPttLeadMs(20);
    int rc = 0;
    {
        const platform::SignalWatch watch(
            &app,
            [&keyer](int signal) {
                g_signalled = true;
                keyer.releaseLines();
                QCoreApplication::exit(128 + signal);
            },
            &keyer::releaseAsLastResort);
        // Where only the key-up fails, dashes of 1.7 s (the slowest speed a
        // speed mark gives): the last resort, a grace time after the signal
        // that found the key down, finds it down still.
        keyer.sendMacro(g_comKeyUpFails || g_lptKeyUpFails
                            ? QString(20, QLatin1Char('<')) + QString("0").repeated(20)
                            : QString("PARIS ").repeated(200));
        if (mode == "hang")
            QTimer::singleShot(0, [] {
                for (;;)
                    ::pause(); // a window that never answers
            });
        rc = app.exec();
    }
    // The end of an answered signal, as the station ends: the keyer's
    // threads joined, the lines released once more, and a release that did
    // not hold told on the standard error stream.
    owned.reset();
    if (!lines.releaseAll(&error))
        printReleaseWarning(error);
    logLine("END");
    return rc;
}

// The lines as the log leaves them, and the first moment CW was keyed
// without PTT on either port.
struct Replay {
    bool dtr = false, rts = false;
    quint8 data = 0, control = 0;
    bool keyDown = false, end = false;
    QByteArray fault;
    QString port; // the serial port's name, as Qt SerialPort names it ("pts/3")

    explicit Replay(const QByteArray &log) {
        for (const QByteArray &line : log.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (line == "END")
                end = true;
            if (f.size() == 2 && f[0] == "P")
                port = QString::fromLocal8Bit(f[1]).mid(int(qstrlen("/dev/")));
            if (f.size() != 3)
                continue;
            const int v = f[2].toInt();
            if (f[0] == "S") {
                const bool on = f[1] == "BIS";
                if (f[1] == "SET")
                    dtr = rts = false; // the open brings both off
                else if (f[1] != "GET") {
                    dtr = (v & TIOCM_DTR) ? on : dtr;
                    rts = (v & TIOCM_RTS) ? on : rts;
                }
                keyDown = keyDown || rts;
                if (rts && !dtr && fault.isEmpty())
                    fault = "RTS keyed with DTR off: " + line;
            } else if (f[0] == "L") {
                (f[1] == "0" ? data : control) = quint8(v);
                const bool cw = (data & 0x0F) || (control & platform::STROBE) ||
                                !(control & platform::SELECTIN);
                const bool ptt = (data & 0xF0) || (control & platform::INIT);
                if (cw && !ptt && fault.isEmpty())
                    fault = "LPT keyed without PTT: " + line;
            }
        }
    }
    // CW keyed on both ports as the log leaves them.
    bool keyedNow() const {
        return rts && (data & 0x0F) && (control & platform::STROBE) &&
               !(control & platform::SELECTIN);
    }
    bool released() const {
        return !dtr && !rts && data == 0 &&
               (control & (platform::STROBE | platform::INIT | platform::SELECTIN)) ==
                   platform::SELECTIN;
    }
};

} // namespace

class TestSignals : public QObject {
    Q_OBJECT
private slots:
    void everySignalReleasesTheLines_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("mode");
        // The last resort's writes: "keep" (they work), "fail" (all fail) or
        // "keyup" (only those lifting the key fail; "keyup-com" or
        // "keyup-lpt": on that port only).
        QTest::addColumn<QString>("writes");
        const std::pair<const char *, int> signals_[] = {
            {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
        for (const auto &[name, sig] : signals_)
            for (const char *mode : {"answer", "hang", "twice"})
                QTest::addRow("%s, %s", name, mode) << sig << QString::fromLatin1(mode) << "keep";
        QTest::newRow("SIGTERM, hang, the lines fail") << SIGTERM << "hang"
                                                       << "fail";
        QTest::newRow("SIGTERM, hang, the key-up fails") << SIGTERM << "hang"
                                                         << "keyup";
        // Answered: the release on the main thread, and the station's last
        // one, find the key-up failing.
        QTest::newRow("SIGTERM, answer, the key-up fails") << SIGTERM << "answer"
                                                           << "keyup";
        QTest::newRow("SIGTERM, answer, the serial key-up fails") << SIGTERM << "answer"
                                                                  << "keyup-com";
        QTest::newRow("SIGTERM, answer, the parallel key-up fails") << SIGTERM << "answer"
                                                                    << "keyup-lpt";
    }
    void everySignalReleasesTheLines() {
        QFETCH(int, signal);
        QFETCH(QString, mode);
        QFETCH(QString, writes);
        QTemporaryDir dir;
        const QString logPath = dir.filePath("lines.log");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        // In "twice" the main thread hangs too: the second signal, not the
        // grace time, releases the lines.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", logPath, mode == "answer" ? "answer" : "hang", writes});
        QVERIFY(child.waitForStarted());
        auto log = [&] {
            QFile f(logPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(Replay(log()).keyDown, 10000);
        if (writes.startsWith("keyup"))
            QTRY_VERIFY_WITH_TIMEOUT(Replay(log()).keyedNow(), 10000);
        // Qt SerialPort's lock file for the child's port: there while it
        // runs, gone however it ends.
        const QString port = Replay(log()).port;
        const qint64 pid = child.processId();
        QVERIFY2(!platform::serialLockFile(port, pid).isEmpty(), qPrintable(port));
        QElapsedTimer sent;
        sent.start();
        ::kill(pid_t(child.processId()), signal);
        if (mode == "twice")
            ::kill(pid_t(child.processId()), signal);
        QVERIFY(child.waitForFinished(10000));
        const qint64 took = sent.elapsed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 128 + signal);
        const Replay r(log());
        QVERIFY2(r.fault.isEmpty(), r.fault.constData());
        // No window is left to tell of a release that did not hold; where
        // only the key-up failed, the key stays down with PTT on.
        const QString stderrText = QString::fromUtf8(child.readAllStandardError());
        const bool failing = writes != "keep";
        QCOMPARE(stderrText.contains(QString::fromUtf8(kReleaseWarning)), failing);
        QVERIFY2(r.released() != failing, log().right(400).constData());
        QCOMPARE(platform::serialLockFile(port, pid), QString());
        // Answered: the normal shutdown ran; hung: the watch ended it after
        // the grace time, not before.
        QCOMPARE(r.end, mode == "answer");
        if (mode == "hang")
            QVERIFY2(took >= platform::SignalWatch::kDefaultGraceMs - 50,
                     qPrintable(QString::number(took)));
    }
};

int main(int argc, char **argv) {
    if (argc > 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_signals.moc"
