#include "platform/serialline.h"

#include "platform/pty.h"

#include <QSysInfo>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace platform;

namespace {

// The settings calls of one descriptor fail while it is set here: Qt
// SerialPort sets a port up through tcsetattr, which this program's own
// definition below takes first.
std::atomic<int> g_settingsFailFd{-1};

} // namespace

extern "C" int tcsetattr(int fd, int action, const struct termios *t) {
    using Real = int (*)(int, int, const struct termios *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
    if (fd == g_settingsFailFd) {
        errno = EIO;
        return -1;
    }
    return real(fd, action, t);
}

namespace {

struct Call {
    unsigned long request;
    int bits;
};

// Ends the test run when a call under watch does not return in time (a
// thread waiting on a lock it holds itself never would).
class Watchdog {
public:
    explicit Watchdog(const char *what) : what_(what) {
        thread_ = std::thread([this] {
            std::unique_lock lock(m_);
            if (!cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
                std::fprintf(stderr, "%s did not return\n", what_);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    const char *what_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

void useDevice(SerialLine &line, const QString &device) {
    SerialSetup setup;
    setup.portName = device;
    line.setSetup(setup);
}

// A process id that no process has any more.
qint64 goneProcess() {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Qt SerialPort's name of a device ("pts/3" for /dev/pts/3).
QString qtPortName(const QString &device) {
    QSerialPort port;
    port.setPortName(device);
    return port.portName();
}

// A lock file written by the test, removed however the test ends.
struct LockFile {
    QString path;
    LockFile(const QString &p, const QByteArray &content) : path(p) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
    ~LockFile() { QFile::remove(path); }
    QByteArray content() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QByteArray plainLock(qint64 pid) {
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}

QByteArray qtLock(qint64 pid, const QByteArray &program, const QByteArray &host) {
    return QByteArray::number(pid) + '\n' + program + '\n' + host + '\n';
}

// Modem lines that will not go off while `fail` is set (the device is still
// there: EIO); `fd` is the descriptor of the last call.
SerialLine::ModemIoctl stuckLines(std::atomic<bool> &fail, std::atomic<int> &fd) {
    return [&fail, &fd](int portFd, unsigned long request, int *bits) {
        fd = portFd;
        if (fail && request == TIOCMBIC) {
            errno = EIO;
            return -1;
        }
        if (request == TIOCMGET)
            *bits = 0;
        return 0;
    };
}

// A pseudo-terminal and a stable alias of it, as /dev/serial/by-id/ gives
// USB adapters: a link in a folder of the test's own.
struct AliasedPty {
    Pty pty;
    QTemporaryDir dir;
    QString alias = dir.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A1B2C3-if00"));
    AliasedPty() { QFile::link(pty.slave, alias); }
};

} // namespace

class TestSerialLine : public QObject {
    Q_OBJECT
private slots:
    void linesThroughModemIoctls() {
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        QList<Call> calls;
        SerialLine line([&](int, unsigned long request, int *bits) {
            calls.append({request, *bits});
            return 0;
        });
        SerialSetup setup;
        setup.portName = pty.slave;
        line.setSetup(setup);
        QString error;
        QVERIFY(!line.isOpen());
        QVERIFY(!line.setDtr(true, &error)); // not open
        QCOMPARE(error, QStringLiteral("послідовний порт не відкрито"));
        QVERIFY(line.open(&error));
        QVERIFY(line.isOpen());
        // Opening reads the modem lines and sets them back with both
        // outputs off.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].request, (unsigned long)TIOCMGET);
        QCOMPARE(calls[1].request, (unsigned long)TIOCMSET);
        QCOMPARE(calls[1].bits & (TIOCM_DTR | TIOCM_RTS), 0);
        QVERIFY(line.open(&error)); // open already: nothing more
        QCOMPARE(calls.size(), 2);

        QVERIFY(line.setDtr(true, &error));
        QVERIFY(line.setRts(true, &error));
        QVERIFY(line.setRts(false, &error));
        QCOMPARE(calls.size(), 5);
        QCOMPARE(calls[2].request, (unsigned long)TIOCMBIS);
        QCOMPARE(calls[2].bits, TIOCM_DTR);
        QCOMPARE(calls[3].bits, TIOCM_RTS);
        QCOMPARE(calls[4].request, (unsigned long)TIOCMBIC);

        line.close(); // DTR (still on) and RTS are brought off before the port closes
        QVERIFY(!line.isOpen());
        QCOMPARE(calls.size(), 6);
        QCOMPARE(calls[5].request, (unsigned long)TIOCMBIC);
        QCOMPARE(calls[5].bits, TIOCM_DTR | TIOCM_RTS);
        QVERIFY(!line.setRts(true, &error));
        QCOMPARE(calls.size(), 6);
    }

    void failuresAreReported() {
        // A pseudo-terminal has no modem lines: it is refused at open, with
        // the reason, instead of failing at the first key.
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        SerialLine line;
        SerialSetup setup;
        setup.portName = pty.slave;
        line.setSetup(setup);
        QString error;
        QVERIFY(!line.open(&error));
        QVERIFY(!line.isOpen());
        QVERIFY2(error.startsWith(pty.slave) && error.contains("DTR"), qPrintable(error));
        QVERIFY(!line.setDtr(true, &error));

        // A device whose modem lines fail only on the way back.
        SerialLine setFails([](int, unsigned long request, int *) {
            errno = EIO;
            return request == TIOCMSET ? -1 : 0;
        });
        setFails.setSetup(setup);
        QVERIFY(!setFails.open(&error));
        QVERIFY(!setFails.isOpen());

        SerialLine missing;
        setup.portName = QStringLiteral("/nonexistent/ttyS9");
        missing.setSetup(setup);
        QVERIFY(!missing.open(&error));
        QVERIFY(error.contains("ttyS9"));
        QVERIFY(!missing.isOpen());
    }

    void lineChangeThatFails_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<bool>("givenUp");
        // USB adapters report a control transfer that failed once as EIO.
        QTest::newRow("EIO, device still there") << EIO << false << false;
        QTest::newRow("EPROTO") << EPROTO << false << false;
        QTest::newRow("EIO, adapter pulled") << EIO << true << true;
        QTest::newRow("ENODEV") << ENODEV << false << true;
    }
    void lineChangeThatFails() {
        // A line change fails once, then the device works again: a device
        // still there stays open and takes the release that follows; one
        // that is gone is given up, once, and its closing lets both lines
        // go on the descriptor it still holds.
        QFETCH(int, code);
        QFETCH(bool, hangUp);
        QFETCH(bool, givenUp);
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        QList<Call> calls;
        bool failing = false;
        SerialLine line([&](int, unsigned long request, int *bits) {
            calls.append({request, *bits});
            if (failing && (request == TIOCMBIS || request == TIOCMBIC)) {
                errno = code;
                return -1;
            }
            return 0;
        });
        SerialSetup setup;
        setup.portName = pty.slave;
        line.setSetup(setup);
        QStringList lost;
        line.setLostHandler([&](const QString &device, const QString &) { lost << device; });
        QString error;
        QVERIFY(line.open(&error));
        QVERIFY(line.setDtr(true, &error));
        if (hangUp) {
            ::close(pty.master);
            pty.master = -1;
        }
        failing = true;
        QVERIFY(!line.setDtr(false, &error));
        QVERIFY2(error.startsWith(pty.slave), qPrintable(error));
        failing = false;
        QCOMPARE(line.isOpen(), !givenUp);
        if (givenUp) {
            QTRY_COMPARE(lost, QStringList{pty.slave});
            QCOMPARE(calls.last().request, (unsigned long)TIOCMBIC);
            QCOMPARE(calls.last().bits, TIOCM_DTR | TIOCM_RTS);
        } else {
            QVERIFY(line.setDtr(false, &error));
            QCOMPARE(calls.last().request, (unsigned long)TIOCMBIC);
            QCOMPARE(calls.last().bits, TIOCM_DTR);
            QCoreApplication::processEvents();
            QVERIFY(lost.isEmpty());
            QVERIFY(line.isOpen());
        }
    }

    void keptPortTakenBackWhileItsSetUpFails() {
        // The lines would not go off, so the port closed is kept; taking it
        // back while the device refuses its settings fails with why (no
        // handler of the port's error waits on the line's lock meanwhile),
        // and the port stays kept and tried. Once its settings hold it is
        // taken back.
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        std::atomic<bool> linesFail{false};
        std::atomic<int> portFd{-1};
        SerialLine line(stuckLines(linesFail, portFd));
        useDevice(line, pty.slave);
        QString error;
        QVERIFY(line.open(&error));
        QVERIFY(line.setDtr(true, &error));
        linesFail = true;
        line.close();
        QVERIFY(!line.isOpen());
        QVERIFY(!line.releaseKept(&error)); // kept

        g_settingsFailFd = portFd.load();
        {
            const Watchdog watch("open() of a kept port whose settings fail");
            QVERIFY(!line.open(&error));
        }
        g_settingsFailFd = -1;
        QVERIFY2(error.startsWith(pty.slave) && error.contains(QStringLiteral("налаштувань")),
                 qPrintable(error));
        QVERIFY(!line.isOpen());
        QCoreApplication::processEvents();
        QVERIFY(!line.releaseKept(&error)); // still kept, still tried

        QVERIFY(line.open(&error)); // the same descriptor, taken back
        QVERIFY(line.isOpen());
        QVERIFY(line.releaseKept(&error)); // nothing kept any more
        linesFail = false;
        line.close();
        QVERIFY(!line.isOpen());
    }

    void keptPortTakenBackByItsOtherName_data() {
        QTest::addColumn<bool>("keptByAlias"); // opened by the alias, taken back by the device
        QTest::newRow("kept by the alias, opened as the device") << true;
        QTest::newRow("kept by the device, opened by the alias") << false;
    }
    void keptPortTakenBackByItsOtherName() {
        // A port kept because its lines would not go off is the device's,
        // whatever name it was opened by: opened again by the other name,
        // the kept port is taken back (no second port on the device), and
        // none stays kept.
        QFETCH(bool, keptByAlias);
        const AliasedPty byId;
        const Pty &pty = byId.pty;
        const QString &alias = byId.alias;
        QVERIFY(!pty.slave.isEmpty());
        QVERIFY(QFileInfo(alias).isSymLink());
        std::atomic<bool> linesFail{false};
        std::atomic<int> portFd{-1};
        SerialLine line(stuckLines(linesFail, portFd));
        useDevice(line, keptByAlias ? alias : pty.slave);
        QString error;
        QVERIFY2(line.open(&error), qPrintable(error));
        const int keptFd = portFd;
        QVERIFY(line.setRts(true, &error));
        linesFail = true;
        line.close();
        QVERIFY(!line.releaseKept(&error)); // kept

        useDevice(line, keptByAlias ? pty.slave : alias);
        QVERIFY2(line.open(&error), qPrintable(error));
        QVERIFY(line.releaseKept(&error)); // nothing kept any more
        linesFail = false;
        QVERIFY(line.setRts(false, &error));
        QCOMPARE(portFd.load(), keptFd); // the kept port's own descriptor
        line.close();
        QVERIFY(!line.isOpen());
    }

    void foreignLocks_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("named"); // in the refusal
        const qint64 live = ::getppid();
        const qint64 gone = goneProcess();
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const QString pid = QString::number(live);
        QTest::newRow("plain, live") << plainLock(live) << false << false
                                     << QStringLiteral("іншою програмою (процес ") + pid;
        QTest::newRow("Qt form, live") << qtLock(live, "minicom", host) << false << false
                                       << QStringLiteral("програмою «minicom» (процес ") + pid;
        QTest::newRow("Qt form, another machine")
            << qtLock(gone, "cutecom", "elsewhere.invalid") << false << false
            << QStringLiteral("«cutecom» (процес %1 на машині elsewhere.invalid").arg(gone);
        QTest::newRow("plain, gone") << plainLock(gone) << true << true << QString();
        QTest::newRow("Qt form, gone")
            << qtLock(gone, "minicom", host) << true << true << QString();
        QTest::newRow("this process") << plainLock(::getpid()) << true << false << QString();
        QTest::newRow("no process named")
            << QByteArray("\x01\x02\x03\x04") << true << false << QString();
    }
    void foreignLocks() {
        // A lock of another program is refused while its process lives,
        // whichever form it has, and left in place; one whose process is
        // gone is removed for the port to be locked anew.
        QFETCH(QByteArray, content);
        QFETCH(bool, free);
        QFETCH(bool, removed);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString path = serialLockPath(QStringLiteral("ttyUSB0"), {dir.path()});
        QCOMPARE(path, dir.filePath(QStringLiteral("LCK..ttyUSB0")));
        QString problem;
        QVERIFY(clearStaleSerialLock(path, &problem)); // no lock at all
        const LockFile lock(path, content);
        QCOMPARE(clearStaleSerialLock(path, &problem), free);
        QCOMPARE(QFile::exists(path), !removed);
        if (!removed)
            QCOMPARE(lock.content(), content);
        if (!free) {
            QVERIFY2(problem.contains(named), qPrintable(problem));
            QVERIFY2(problem.contains(path), qPrintable(problem));
        }
    }

    void foreignLockRefusesTheOpen() {
        // Through the port's own lock folder: a live foreign lock in the
        // plain form keeps the port closed, told why; a stale one is taken
        // over, and the port's own lock goes with its close.
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        const QString name = qtPortName(pty.slave);
        const QString path = serialLockPath(name);
        QVERIFY(!path.isEmpty());
        SerialLine line([](int, unsigned long request, int *bits) {
            if (request == TIOCMGET)
                *bits = 0;
            return 0;
        });
        useDevice(line, pty.slave);
        QString error;
        {
            const LockFile foreign(path, plainLock(::getppid()));
            QVERIFY(!line.open(&error));
            QVERIFY(!line.isOpen());
            QVERIFY2(error.startsWith(pty.slave) && error.contains(path), qPrintable(error));
            QCOMPARE(foreign.content(), plainLock(::getppid()));
        }
        {
            const LockFile stale(path, plainLock(goneProcess()));
            QVERIFY2(line.open(&error), qPrintable(error));
            QCOMPARE(serialLockFile(name, ::getpid()), path);
            line.close();
            QVERIFY(!QFile::exists(path));
        }
    }

    void aliasLocksTheDevice_data() {
        // The name the other program locked: the device's, the alias's
        // whole path (as Qt SerialPort names it) or the alias's last part.
        QTest::addColumn<QString>("lockedAs");
        QTest::newRow("locked as the device") << "device";
        QTest::newRow("locked as the alias") << "alias";
        QTest::newRow("locked as the alias's last part") << "last part";
    }
    void aliasLocksTheDevice() {
        // A port chosen by a stable alias (a link, as /dev/serial/by-id/
        // gives USB adapters) is the device the link leads to: another
        // program's live lock refuses it, under the device's name or the
        // alias's, whole or its last part; the lock this program takes is
        // the device's own, so that a program opening the device by its own
        // name sees it. The set-up keeps the alias.
        QFETCH(QString, lockedAs);
        const AliasedPty byId;
        const Pty &pty = byId.pty;
        const QString &alias = byId.alias;
        QVERIFY(!pty.slave.isEmpty());
        QVERIFY(QFileInfo(alias).isSymLink());
        const QString device = serialLockPath(qtPortName(pty.slave));
        const QString aliasLock = serialLockPath(qtPortName(alias));
        const QString lastPartLock = serialLockPath(QFileInfo(alias).fileName());
        QVERIFY(!device.isEmpty() && !aliasLock.isEmpty() && device != aliasLock);
        QVERIFY(!lastPartLock.isEmpty() && lastPartLock != aliasLock);
        SerialLine line([](int, unsigned long request, int *bits) {
            if (request == TIOCMGET)
                *bits = 0;
            return 0;
        });
        useDevice(line, alias);
        QString error;
        {
            const QString path = lockedAs == QLatin1String("device")  ? device
                                 : lockedAs == QLatin1String("alias") ? aliasLock
                                                                      : lastPartLock;
            const LockFile foreign(path, plainLock(::getppid()));
            QVERIFY(!line.open(&error));
            QVERIFY(!line.isOpen());
            QVERIFY2(error.startsWith(alias) && error.contains(path), qPrintable(error));
            QCOMPARE(foreign.content(), plainLock(::getppid()));
        }
        QVERIFY2(line.open(&error), qPrintable(error));
        QCOMPARE(line.setup().portName, alias);
        QCOMPARE(serialLockFile(qtPortName(pty.slave), ::getpid()), device);
        QVERIFY(!QFile::exists(aliasLock));
        QVERIFY(!QFile::exists(lastPartLock));
        // A port given the device's own name finds that lock.
        SerialLine other([](int, unsigned long, int *bits) {
            *bits = 0;
            return 0;
        });
        useDevice(other, pty.slave);
        QVERIFY(!other.open(&error));
        QVERIFY(!other.isOpen());
        line.close();
        QVERIFY(!QFile::exists(device));
    }

    void portNames() {
        QTemporaryDir dev;
        for (const char *n :
             {"ttyUSB1", "ttyS10", "ttyACM0", "ttyS2", "ttyUSB0", "tty1", "ttySX"}) {
            QFile f(dev.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList expected;
        for (const char *n : {"ttyS2", "ttyS10", "ttyUSB0", "ttyUSB1", "ttyACM0"})
            expected << dev.filePath(n);
        QCOMPARE(serialPortNames(dev.path()), expected);
    }
};

QTEST_GUILESS_MAIN(TestSerialLine)
#include "test_serialline.moc"
