// Every way the ports dialog changes the keying lines, while idle and while
// sending, over stand-in ports that log every write: no line is ever keyed
// without its PTT on (for the lead time), and every line given up ends key
// up and PTT down. Also a serial device that hangs up while keying, and
// ports whose writes fail while a line is keyed and then work again.

#include "keyer/grantall.h"
#include "keyer/keyer.h"
#include "keyer/keyerclock.h"
#include "keyer/stationlines.h"
#include "keyer/ui/tfports.h"
#include "platform/pty.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <time.h>

using namespace keyer;
using platform::INIT;
using platform::LPT_CONTROL_REG;
using platform::LPT_DATA_REG;
using platform::SELECTIN;
using platform::STROBE;
using Key = platform::SettingsRegistry::Key;

namespace {

constexpr int kLeadMs = 60;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a port's lines did, in the order the writes happened.
struct LineLog {
    struct Event {
        QString port;
        bool ptt;
        bool cw;
        qint64 ns;
    };
    std::mutex m;
    std::vector<Event> events;
    std::map<QString, Event> last;

    void add(const QString &port, bool ptt, bool cw) {
        std::lock_guard lock(m);
        Event e{port, ptt, cw, nowNs()};
        events.push_back(e);
        last[port] = e;
    }
    int size() {
        std::lock_guard lock(m);
        return int(events.size());
    }
    // Whether a write from event `from` on switched a line of the port on.
    bool switchedOnFrom(const QString &port, int from) {
        std::lock_guard lock(m);
        std::optional<Event> before;
        for (int i = 0; i < int(events.size()); ++i) {
            const Event &e = events[std::size_t(i)];
            if (e.port != port)
                continue;
            if (i >= from && before && ((e.ptt && !before->ptt) || (e.cw && !before->cw)))
                return true;
            before = e;
        }
        return false;
    }
    void clear() {
        std::lock_guard lock(m);
        events.clear();
        last.clear();
    }
    bool atRest(const QString &port) {
        std::lock_guard lock(m);
        const auto it = last.find(port);
        return it == last.end() || (!it->second.ptt && !it->second.cw);
    }
    int keyDowns(const QString &port) {
        std::lock_guard lock(m);
        int n = 0;
        std::optional<bool> cw; // unknown before the port's first write
        for (const Event &e : events)
            if (e.port == port) {
                n += cw && e.cw && !*cw;
                cw = e.cw;
            }
        return n;
    }
    // The writes to `port` made from `start` to `end` (ns).
    int writesBetween(const QString &port, qint64 start, qint64 end) {
        std::lock_guard lock(m);
        return int(std::count_if(events.begin(), events.end(), [&](const Event &e) {
            return e.port == port && e.ns >= start && e.ns <= end;
        }));
    }
    // The span of the port's first transmission from event `from` on: its
    // PTT on to its PTT off (ns); {0, 0} when there was none.
    std::pair<qint64, qint64> transmission(const QString &port, int from) {
        std::lock_guard lock(m);
        qint64 start = 0;
        for (int i = from; i < int(events.size()); ++i) {
            const Event &e = events[std::size_t(i)];
            if (e.port != port)
                continue;
            if (e.ptt && !start)
                start = e.ns;
            else if (!e.ptt && start)
                return {start, e.ns};
        }
        return {0, 0};
    }
    // The first write that keyed a line without PTT, or without the lead.
    QString firstFault() {
        std::lock_guard lock(m);
        std::map<QString, qint64> pttSince;
        std::map<QString, bool> cwOn;
        for (const Event &e : events) {
            if (!cwOn.count(e.port)) {
                // The port's first write: what it held before was not keyed
                // by this program.
                cwOn[e.port] = e.cw;
                if (e.ptt)
                    pttSince[e.port] = e.ns;
            }
            if (e.ptt && !pttSince.count(e.port))
                pttSince[e.port] = e.ns;
            if (!e.ptt)
                pttSince.erase(e.port);
            if (e.cw && !e.ptt)
                return e.port + QStringLiteral(": CW keyed with PTT off");
            const bool down = e.cw && !cwOn[e.port];
            cwOn[e.port] = e.cw;
            // Half the lead: PTT is logged just after the keyer took its
            // time, and a busy machine may hold the thread in between.
            if (down && e.ns - pttSince[e.port] < kLeadMs / 2 * 1000000LL)
                return e.port + QStringLiteral(": CW keyed %1 ms after PTT")
                                    .arg((e.ns - pttSince[e.port]) / 1000000);
        }
        return {};
    }
};

// DTR and RTS as PTT and CW, by the roles in force when they are switched.
void logSerialLines(LineLog &log, const StationLines &lines, bool dtr, bool rts,
                    const QString &name = QStringLiteral("COM")) {
    const KeyingSettings s = lines.settings();
    auto role = [&](const QString &r) {
        return (s.dtrRole == r && dtr) || (s.rtsRole == r && rts);
    };
    log.add(name, role("PTT"), role("CW"));
}

// DTR and RTS, each read by the roles in force when it is switched.
class LoggedSerial final : public platform::SerialLines {
public:
    explicit LoggedSerial(LineLog *log) : log_(log) {}
    // A port opens with both lines off, as the real one is opened.
    bool open(QString *) override {
        if (!opened) {
            dtr = rts = false;
            log_->add(QStringLiteral("COM"), false, false);
        }
        return opened = true;
    }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool setDtr(bool on, QString *) override { return set(dtr, on); }
    bool setRts(bool on, QString *) override { return set(rts, on); }
    bool set(bool &line, bool on) {
        line = on;
        logSerialLines(*log_, *lines, dtr, rts);
        return true;
    }
    StationLines *lines = nullptr;
    bool opened = false;
    bool dtr = false;
    bool rts = false;
    LineLog *log_;
};

// A port that fails once some of its lines are keyed, until the test lets
// it work again: meanwhile every change of those lines fails, as a port
// whose writes fail in the middle of a transmission.
struct Failure {
    std::atomic<bool> armed{false};
    std::atomic<bool> failing{false};
    std::atomic<int> refused{0};
    std::mutex m;
    std::vector<qint64> refusedAt; // ns
    // A change that touches the watched lines fails while failing.
    bool refuses(bool touchesWatched) {
        if (!failing || !touchesWatched)
            return false;
        ++refused;
        std::lock_guard lock(m);
        refusedAt.push_back(nowNs());
        return true;
    }
    int refusedBetween(qint64 start, qint64 end) {
        std::lock_guard lock(m);
        return int(std::count_if(refusedAt.begin(), refusedAt.end(),
                                 [&](qint64 t) { return t >= start && t <= end; }));
    }
    // After a change that went through: watched lines keyed start the failure.
    void changed(bool watchedKeyed) {
        if (armed && watchedKeyed)
            failing = true;
    }
    void lift() {
        armed = false;
        failing = false;
    }
};

// A parallel port's registers; every write logs the keying pins' levels.
struct LoggedPort {
    LoggedPort(const QString &devicePath, LineLog *lineLog) : path(devicePath), log(lineLog) {}
    QString path;
    LineLog *log;
    quint8 regs[3] = {0xFF, 0, 0x05}; // keyed, as another program may leave it
    // The bits whose changes fail while failing (a test may narrow them
    // while the keyer's threads write).
    std::atomic<quint8> failMask[3] = {0, 0, 0};
    // The bits whose keying starts the failure; failMask where none is given.
    std::optional<std::array<quint8, 3>> trigger;
    Failure failure;
    std::atomic<bool> closed{false}; // the program let the device go
};

// The register values of the keying pins at rest (pin 17 is inverted).
constexpr quint8 kIdleRegs[3] = {0x00, 0x00, SELECTIN};

class LoggedIo final : public platform::LptIo {
public:
    explicit LoggedIo(LoggedPort *p) : p_(p) {}
    ~LoggedIo() override { p_->closed = true; }
    bool read(quint8 reg, quint8 *v) override { return *v = p_->regs[reg], true; }
    bool write(quint8 reg, quint8 v) override {
        const quint8 mask = p_->failMask[reg];
        if (p_->failure.refuses((v ^ p_->regs[reg]) & mask))
            return false;
        p_->regs[reg] = v;
        const quint8 d = p_->regs[LPT_DATA_REG];
        const quint8 c = p_->regs[LPT_CONTROL_REG];
        const bool ptt = (d & 0xF0) || (c & INIT);
        const bool cw = (d & 0x0F) || (c & STROBE) || !(c & SELECTIN);
        p_->log->add(p_->path, ptt, cw);
        p_->failure.changed((v ^ kIdleRegs[reg]) & (p_->trigger ? (*p_->trigger)[reg] : mask));
        return true;
    }
    int lastError() const override { return EIO; }
    LoggedPort *p_;
};

// The modem lines of a serial device behind the real SerialLine, logged by
// the roles in force; the lines of failBits fail as a USB adapter's do
// (with errno) while its Failure says so.
struct LoggedModem {
    QString name = QStringLiteral("COM");
    LineLog *log = nullptr;
    StationLines *lines = nullptr;
    std::atomic<bool> dtr{false};
    std::atomic<bool> rts{false};
    std::atomic<int> failBits{0};
    std::atomic<int> triggerBits{-1}; // the lines whose keying starts the failure; -1: failBits
    int failErrno = EIO;
    Failure failure;

    int call(unsigned long request, int *bits) {
        if (request == TIOCMGET) {
            *bits = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
            return 0;
        }
        if (request == TIOCMSET) {
            dtr = (*bits & TIOCM_DTR) != 0;
            rts = (*bits & TIOCM_RTS) != 0;
        } else {
            if (failure.refuses(*bits & failBits)) {
                errno = failErrno;
                return -1;
            }
            const bool on = request == TIOCMBIS;
            if (*bits & TIOCM_DTR)
                dtr = on;
            if (*bits & TIOCM_RTS)
                rts = on;
        }
        if (lines)
            logSerialLines(*log, *lines, dtr, rts, name);
        failure.changed(((dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0)) &
                        (triggerBits >= 0 ? triggerBits.load() : failBits.load()));
        return 0;
    }
    platform::SerialLine::ModemIoctl ioctl() {
        return [this](int, unsigned long request, int *bits) { return call(request, bits); };
    }
};

std::shared_ptr<platform::TLptPortConnection> connectTo(LoggedPort *port) {
    return std::make_shared<platform::TLptPortConnection>(
        QStringList{port->path}, [port](const QString &) {
            platform::LptOpenResult r;
            r.io = std::make_unique<LoggedIo>(port);
            return r;
        });
}

struct Bench {
    explicit Bench(platform::SerialLines *serialLines = nullptr)
        : serial(serialLines ? *serialLines : logged) {
        logged.lines = &lines;
        keyer.setScheduler(&scheduler);
        timing.recomputeFromSpeedText(QStringLiteral("400"));
    }
    // A serial line given to the bench logs into it through its modem
    // calls: it is closed while the bench is still whole (a close brings
    // its lines off), so that it outlives nothing it writes to.
    ~Bench() {
        if (&serial != &logged) {
            serial.close();
            QString ignored;
            serial.releaseKept(&ignored);
        }
    }
    QTemporaryDir dir;
    platform::SettingsRegistry settings{dir.filePath("q.conf")};
    LineLog log;
    LoggedSerial logged{&log};
    platform::SerialLines &serial;
    LoggedPort lpt0{"/dev/parport0", &log};
    LoggedPort lpt1{"/dev/parport1", &log};
    StationLines lines{serial, [this](const QString &path) {
                           return connectTo(path == lpt1.path ? &lpt1 : &lpt0);
                       }};
    PreciseClock clock;
    CwTiming timing;
    GrantAll scheduler;
    Keyer keyer{lines, timing, clock};

    void store(bool com, bool lpt) {
        settings.openKey(Key::Ports);
        settings.writeInteger(Key::Ports, "COM", com);
        settings.writeInteger(Key::Ports, "LPT", lpt);
        settings.writeInteger(Key::Ports, "PTTDelay", kLeadMs);
    }
    // A macro in whose keying the port's writes start to fail: it ends
    // with its error, and the keyer is idle again.
    bool failMidMacro(Failure &failure, QSignalSpy &errors) {
        failure.armed = true;
        keyer.sendMacro(QStringLiteral("T"));
        return errors.wait(5000) && QTest::qWaitFor([this] { return keyer.allIdle(); });
    }
    PortsEnvironment env() {
        PortsEnvironment e;
        e.settings = &settings;
        e.lines = &lines;
        e.serial = &serial;
        e.keyer = &keyer;
        e.openLptPort = [this] {
            return std::make_unique<platform::TLptPortConnection>(
                QStringList{lpt0.path}, [this](const QString &) {
                    platform::LptOpenResult r;
                    r.io = std::make_unique<LoggedIo>(&lpt0);
                    return r;
                });
        };
        e.findLptPorts = [] {
            return QList<LptPortInfo>{{"$378", "/dev/parport0"}, {"$278", "/dev/parport1"}};
        };
        return e;
    }
};

// A real SerialLine on a pty whose first device's modem lines are `modem`'s;
// a device opened later (`other`) answers through `others`, which works and
// is not watched unless a test says otherwise.
struct WatchedSerial {
    Pty pty, other;
    LoggedModem modem;
    std::function<int(unsigned long request, int *bits)> others = [](unsigned long request,
                                                                     int *bits) {
        if (request == TIOCMGET)
            *bits = 0;
        return 0;
    };
    std::atomic<int> modemFd{-1};
    platform::SerialLine serial{[this](int fd, unsigned long request, int *bits) {
        int none = -1;
        if (modemFd.compare_exchange_strong(none, fd) || fd == modemFd)
            return modem.call(request, bits);
        return others(request, bits);
    }};
    platform::SerialSetup setup;

    WatchedSerial() {
        setup.portName = pty.slave;
        serial.setSetup(setup);
    }
    bool ready() const { return !pty.slave.isEmpty() && !other.slave.isEmpty(); }
    // Another device for the same port, to be opened next.
    void chooseOther() {
        platform::SerialSetup next = setup;
        next.portName = other.slave;
        serial.setSetup(next);
    }
};

// A modem logged into the bench's log, by the roles of its lines.
void logInto(LoggedModem &modem, Bench &st) {
    modem.log = &st.log;
    modem.lines = &st.lines;
}

const QString kText = QStringLiteral("TEST TEST TEST TEST TEST TEST TEST TEST TEST TEST");

qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

} // namespace

class TestLineChanges : public QObject {
    Q_OBJECT
private slots:
    void init() {
        platform::MessageBoxes::setTestMode(true);
        platform::MessageBoxes::clearShown();
    }

    void everyChangePath_data() {
        QTest::addColumn<bool>("com");
        QTest::addColumn<bool>("lpt");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sending");
        const struct {
            const char *name;
            bool com, lpt;
            const char *change;
        } paths[] = {
            {"COM off", true, false, "com"},
            {"COM on", false, true, "com"},
            {"COM off and on again", true, true, "com com"},
            {"LPT off", false, true, "lpt"},
            {"LPT on", true, false, "lpt"},
            {"another address", true, true, "address"},
            {"DTR and RTS roles swapped", true, false, "dtr rts"},
            {"RTS follows neither", true, true, "rts-none"},
        };
        for (const auto &p : paths)
            for (const bool sending : {false, true})
                QTest::addRow("%s, %s", p.name, sending ? "sending" : "idle")
                    << p.com << p.lpt << QString::fromLatin1(p.change) << sending;
    }
    void everyChangePath() {
        QFETCH(bool, com);
        QFETCH(bool, lpt);
        QFETCH(QString, change);
        QFETCH(bool, sending);
        Bench st;
        st.store(com, lpt);
        TFPorts d(st.env());
        QCOMPARE(st.keyer.pttLeadMs(), kLeadMs);
        // Both parallel ports were claimed and set idle at once.
        QCOMPARE(st.lpt0.regs[LPT_DATA_REG], quint8(0));
        QCOMPARE(st.lpt0.regs[LPT_CONTROL_REG], quint8(SELECTIN));

        const QStringList used = [&] {
            QStringList u;
            if (com)
                u << "COM";
            if (lpt)
                u << st.lpt0.path;
            return u;
        }();
        if (sending) {
            st.keyer.sendMacro(kText);
            for (const QString &port : used)
                QTRY_VERIFY(st.log.keyDowns(port) > 0);
            if (used.isEmpty())
                QTest::qWait(kLeadMs + 50); // under way, keying nothing
            QVERIFY(!st.keyer.macroIdle());
        }

        for (const QString &step : change.split(' ')) {
            if (step == "com")
                d.CheckBox1->click();
            else if (step == "lpt")
                d.CheckBox2->click();
            else if (step == "address")
                d.ComboBox1->setCurrentIndex(1);
            else if (step == "dtr")
                d.ComboBox4->setCurrentIndex(d.ComboBox4->findText("CW"));
            else if (step == "rts")
                d.ComboBox5->setCurrentIndex(d.ComboBox5->findText("PTT"));
            else if (step == "rts-none")
                d.ComboBox5->setEditText("-");
        }
        // The sending stopped as by Esc, and everything is at rest.
        QTRY_VERIFY(st.keyer.allIdle());
        for (const QString &port : {QStringLiteral("COM"), st.lpt0.path, st.lpt1.path})
            QVERIFY2(st.log.atRest(port), qPrintable(port));

        // The changed lines key again, PTT first with its lead time.
        const int before0 =
            st.log.keyDowns(st.lpt1.path) + st.log.keyDowns(st.lpt0.path) + st.log.keyDowns("COM");
        st.keyer.sendMacro(QStringLiteral("EE"));
        QTRY_VERIFY_WITH_TIMEOUT(st.keyer.allIdle(), 10000);
        const KeyingSettings now = st.lines.settings();
        const bool keysSomewhere =
            now.lpt || (now.com && (now.dtrRole == "CW" || now.rtsRole == "CW"));
        const int after0 =
            st.log.keyDowns(st.lpt1.path) + st.log.keyDowns(st.lpt0.path) + st.log.keyDowns("COM");
        QCOMPARE(after0 > before0, keysSomewhere);
        for (const QString &port : {QStringLiteral("COM"), st.lpt0.path, st.lpt1.path})
            QVERIFY2(st.log.atRest(port), qPrintable(port));
        const QString fault = st.log.firstFault();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void portChosenLaterStartsIdleAndOldOneIsLeftIdle() {
        Bench st;
        st.store(false, false);
        st.lpt1.regs[LPT_CONTROL_REG] = 0x0C; // pin 16 (PTT) high
        TFPorts d(st.env());
        QCOMPARE(st.lpt1.regs[LPT_CONTROL_REG], quint8(0x0C)); // not chosen, not opened
        d.ComboBox1->setCurrentIndex(1);
        QCOMPARE(st.lines.lptPort()->devicePath(), st.lpt1.path);
        QCOMPARE(st.lpt1.regs[LPT_DATA_REG], quint8(0));
        QCOMPARE(st.lpt1.regs[LPT_CONTROL_REG], quint8(SELECTIN));
        // Keyed by hand, then given up for the first port: left idle.
        st.lines.lptPort()->WritePort(LPT_CONTROL_REG, INIT | STROBE);
        d.ComboBox1->setCurrentIndex(0);
        QCOMPARE(st.lpt1.regs[LPT_CONTROL_REG], quint8(SELECTIN));
    }

    void serialHangUpWhileKeying() {
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        // The pseudo-terminal has no modem lines: they are logged instead.
        LineLog *log = nullptr;
        bool dtr = false, rts = false;
        platform::SerialLine serial([&](int, unsigned long request, int *bits) {
            if (request == TIOCMGET) {
                *bits = 0;
                return 0;
            }
            const bool on = request == TIOCMBIS;
            if (request == TIOCMSET)
                dtr = rts = false;
            else {
                if (*bits & TIOCM_DTR)
                    dtr = on;
                if (*bits & TIOCM_RTS)
                    rts = on;
            }
            if (log)
                log->add(QStringLiteral("COM"), dtr, rts); // DTR PTT, RTS CW
            return 0;
        });
        platform::SerialSetup setup;
        setup.portName = pty.slave;
        serial.setSetup(setup);
        Bench st(&serial);
        log = &st.log;
        st.store(true, true);
        TFPorts d(st.env());
        QVERIFY(serial.isOpen());
        QVERIFY(d.CheckBox1->isChecked());

        st.keyer.sendMacro(kText);
        QTRY_VERIFY(st.log.keyDowns("COM") > 0);
        ::close(pty.master); // the adapter is pulled
        pty.master = -1;

        QTRY_VERIFY(!d.CheckBox1->isChecked());
        QVERIFY(!serial.isOpen());
        QTRY_VERIFY(st.keyer.allIdle());
        QVERIFY(!st.lines.settings().com);
        QVERIFY2(st.log.atRest(st.lpt0.path), "the parallel port's PTT is down");
        QVERIFY(!dtr && !rts);
        const QString fault = st.log.firstFault();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // One notice, naming the device; and the main thread stays idle.
        const qint64 cpu = threadCpuNs();
        QTest::qWait(1000);
        const qint64 spent = threadCpuNs() - cpu;
        QVERIFY2(spent < 100'000'000, qPrintable(QString::number(spent / 1000000) + " ms"));
        const auto &shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(pty.slave), qPrintable(shown[0].text));
    }

    void failingThenWorkingPortEndsIdle_data() {
        QTest::addColumn<bool>("lpt"); // else the serial port
        QTest::addColumn<int>("dataMask");
        QTest::addColumn<int>("controlMask");
        QTest::addColumn<QString>("dtrRole");
        QTest::addColumn<QString>("rtsRole");
        QTest::addColumn<int>("failBits");
        QTest::addColumn<int>("failErrno");
        const int dtr = TIOCM_DTR, rts = TIOCM_RTS;
        QTest::newRow("LPT, CW pins 2 to 5") << true << 0x0F << 0 << ""
                                             << "" << 0 << 0;
        QTest::newRow("LPT, PTT pins 6 to 9") << true << 0xF0 << 0 << ""
                                              << "" << 0 << 0;
        QTest::newRow("LPT, strobe pin 1") << true << 0 << int(STROBE) << ""
                                           << "" << 0 << 0;
        QTest::newRow("LPT, PTT pin 16") << true << 0 << int(INIT) << ""
                                         << "" << 0 << 0;
        QTest::newRow("LPT, CW pin 17") << true << 0 << int(SELECTIN) << ""
                                        << "" << 0 << 0;
        QTest::newRow("LPT, the whole port") << true << 0xFF << int(STROBE | INIT | SELECTIN) << ""
                                             << "" << 0 << 0;
        // EIO without a hang-up: a USB adapter's control transfer that failed.
        QTest::newRow("COM, DTR as PTT") << false << 0 << 0 << "PTT"
                                         << "CW" << dtr << EIO;
        QTest::newRow("COM, RTS as CW") << false << 0 << 0 << "PTT"
                                        << "CW" << rts << EPROTO;
        QTest::newRow("COM, DTR as CW") << false << 0 << 0 << "CW"
                                        << "PTT" << dtr << EIO;
        QTest::newRow("COM, RTS as PTT") << false << 0 << 0 << "CW"
                                         << "PTT" << rts << ETIMEDOUT;
        QTest::newRow("COM, the whole port") << false << 0 << 0 << "PTT"
                                             << "CW" << (dtr | rts) << EIO;
    }
    void failingThenWorkingPortEndsIdle() {
        // A port whose writes fail while a line is keyed, through the key-up
        // and PTT off, and then work again: the transmitter is told it may
        // still be keyed, the release is tried again meanwhile, and once the
        // port works the lines end at rest, without a key on the way.
        QFETCH(bool, lpt);
        QFETCH(int, dataMask);
        QFETCH(int, controlMask);
        QFETCH(QString, dtrRole);
        QFETCH(QString, rtsRole);
        QFETCH(int, failBits);
        QFETCH(int, failErrno);
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        LoggedModem modem;
        platform::SerialLine serial(modem.ioctl());
        platform::SerialSetup setup;
        setup.portName = pty.slave;
        serial.setSetup(setup);
        Bench st(&serial);
        LineLog *log = &st.log;
        modem.log = log;
        modem.lines = &st.lines;
        modem.failBits = failBits;
        modem.failErrno = failErrno;
        st.store(!lpt, lpt);
        TFPorts d(st.env());
        if (!lpt) {
            d.ComboBox4->setCurrentIndex(d.ComboBox4->findText(dtrRole));
            d.ComboBox5->setCurrentIndex(d.ComboBox5->findText(rtsRole));
            QVERIFY(serial.isOpen());
        }
        QCOMPARE(st.lines.settings().lpt, lpt);
        LoggedPort &port = st.lpt0;
        port.failMask[LPT_DATA_REG] = quint8(dataMask);
        port.failMask[LPT_CONTROL_REG] = quint8(controlMask);
        Failure &failure = lpt ? port.failure : modem.failure;
        const QString name = lpt ? port.path : QStringLiteral("COM");
        QSignalSpy errors(&st.keyer, &Keyer::keyerError);

        QVERIFY(st.failMidMacro(failure, errors));
        QVERIFY(failure.failing);
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(1).toBool(), qPrintable(errors.at(0).at(0).toString()));
        QVERIFY2(!log->atRest(name), "the failed release left a line keyed");
        const int ended = log->size();
        const int keyDowns = log->keyDowns(name);

        // Tried again while it fails, changing nothing.
        const int refused = failure.refused;
        QTRY_VERIFY(failure.refused >= refused + 3);
        QVERIFY(!log->atRest(name));

        failure.lift();
        QTRY_VERIFY(log->atRest(name));
        if (lpt) {
            QCOMPARE(port.regs[LPT_DATA_REG], quint8(0));
            QCOMPARE(port.regs[LPT_CONTROL_REG], quint8(SELECTIN));
        } else {
            QVERIFY(!modem.dtr && !modem.rts);
            QVERIFY(serial.isOpen()); // a device still there is not given up
            QVERIFY(d.CheckBox1->isChecked());
        }
        QVERIFY(!log->switchedOnFrom(name, ended));
        QCOMPARE(log->keyDowns(name), keyDowns);
        // Where only the key-up failed, PTT stayed on until it held.
        QString fault = log->firstFault();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // Nothing is tried any more, and the port keys again as ever.
        log->clear();
        st.keyer.sendMacro(QStringLiteral("E"));
        QTRY_VERIFY(st.keyer.allIdle());
        QCOMPARE(log->keyDowns(name), 1);
        QVERIFY(log->atRest(name));
        fault = log->firstFault();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(errors.count(), 1);
    }

    void releaseOwedWhenAPortIsGivenUp_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("LPT switched off") << "lpt";
        QTest::newRow("another LPT address") << "address";
        QTest::newRow("COM switched off") << "com";
        QTest::newRow("COM switched off and on again") << "com com";
        QTest::newRow("another COM device") << "device";
    }
    void releaseOwedWhenAPortIsGivenUp() {
        // The release fails, then the operator gives the port up in the
        // dialog while it still fails: the port is still held, the release
        // stays owed to it, is told, and is tried again, key up first; once
        // its writes work (PTT's first) the port ends idle, and no write on
        // the way leaves the key down with PTT off.
        QFETCH(QString, change);
        const bool lpt = change == "lpt" || change == "address";
        WatchedSerial w;
        QVERIFY(w.ready());
        LoggedModem &modem = w.modem;
        platform::SerialLine &serial = w.serial;
        Bench st(&serial);
        logInto(modem, st);
        // Everything fails from the key-down on (RTS keys CW).
        modem.failBits = TIOCM_DTR | TIOCM_RTS;
        modem.triggerBits = TIOCM_RTS;
        st.store(!lpt, lpt);
        TFPorts d(st.env());
        LoggedPort &port = st.lpt0;
        port.failMask[LPT_DATA_REG] = 0xFF;
        port.failMask[LPT_CONTROL_REG] = quint8(STROBE | INIT | SELECTIN);
        port.trigger = std::array<quint8, 3>{0x0F, 0, 0};
        Failure &failure = lpt ? port.failure : modem.failure;
        const QString name = lpt ? port.path : QStringLiteral("COM");
        QSignalSpy errors(&st.keyer, &Keyer::keyerError);
        QSignalSpy failed(&st.keyer, &Keyer::releaseFailed);
        QSignalSpy held(&st.keyer, &Keyer::releaseHeld);
        QVERIFY(st.failMidMacro(failure, errors));
        QVERIFY(st.log.keyDowns(name) > 0);
        QVERIFY(!st.log.atRest(name));
        const int ended = st.log.size();

        if (change == "lpt") {
            d.CheckBox2->setChecked(false);
            QVERIFY(!st.lines.settings().lpt);
        } else if (change == "address") {
            d.ComboBox1->setCurrentIndex(1);
            QCOMPARE(st.lines.lptPort()->devicePath(), st.lpt1.path);
            QVERIFY(st.lines.keptPorts());
        } else if (change == "com") {
            d.CheckBox1->setChecked(false);
            QVERIFY(!serial.isOpen());
        } else if (change == "com com") {
            d.CheckBox1->setChecked(false);
            d.CheckBox1->setChecked(true); // the same device, still held, is taken back
            QVERIFY(serial.isOpen());
            QVERIFY(d.CheckBox1->isChecked());
        } else {
            w.chooseOther();
            st.keyer.changeLines([&] { serial.close(); });
            QString error;
            QVERIFY2(serial.open(&error), qPrintable(error)); // the other device
        }
        // Told once, as at the end of the keyer, and tried again.
        QVERIFY(failed.wait(5000));
        QVERIFY2(failed.at(0).at(0).toString().startsWith("CW: "),
                 qPrintable(failed.at(0).at(0).toString()));
        const int refused = failure.refused;
        QTRY_VERIFY(failure.refused >= refused + 3);
        QVERIFY(!st.log.atRest(name));

        // PTT's lines work again first: the key is still down, so PTT stays
        // on while the key-up is tried again.
        if (lpt) {
            port.failMask[LPT_DATA_REG] = 0x0F;
            port.failMask[LPT_CONTROL_REG] = quint8(STROBE | SELECTIN);
        } else {
            modem.failBits = TIOCM_RTS;
        }
        const int more = failure.refused;
        QTRY_VERIFY(failure.refused >= more + 3);
        QVERIFY(!st.log.atRest(name));
        failure.lift();
        QTRY_VERIFY(st.log.atRest(name));
        QTRY_COMPARE(held.count(), 1);
        if (lpt) {
            QCOMPARE(port.regs[LPT_DATA_REG], quint8(0));
            QCOMPARE(port.regs[LPT_CONTROL_REG], quint8(SELECTIN));
            QTRY_VERIFY(!st.lines.keptPorts()); // held, then let go
        } else {
            QVERIFY(!modem.dtr && !modem.rts);
        }
        QVERIFY(!st.log.switchedOnFrom(name, ended));
        const QString fault = st.log.firstFault();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(failed.count(), int(change.split(' ').size())); // one for each change
    }

    void keyUpFailsAcrossAChange_data() {
        QTest::addColumn<bool>("lpt"); // the port whose key-up fails; else the serial one
        QTest::addColumn<QString>("change");
        QTest::newRow("LPT, another address") << true << "address";
        QTest::newRow("LPT switched off") << true << "lpt";
        QTest::newRow("LPT, COM switched on beside it") << true << "com";
        QTest::newRow("COM switched off") << false << "com";
        QTest::newRow("COM switched off and on again") << false << "com com";
        QTest::newRow("COM, LPT switched on beside it") << false << "lpt";
        QTest::newRow("COM, another device") << false << "device";
        QTest::newRow("COM, the keying line's role taken away") << false << "rts-none";
        QTest::newRow("COM, the roles swapped") << false << "swap";
    }
    void keyUpFailsAcrossAChange() {
        // Only the key-up fails (PTT's writes work) mid-macro, and the
        // operator changes the ports while it still fails: PTT stays on
        // wherever the key is still down, through the change and after it,
        // and goes down only once the key-up has held.
        QFETCH(bool, lpt);
        QFETCH(QString, change);
        WatchedSerial w;
        QVERIFY(w.ready());
        LoggedModem &modem = w.modem;
        platform::SerialLine &serial = w.serial;
        Bench st(&serial);
        logInto(modem, st);
        // RTS keys CW; pins 1 to 5 and 17 key CW on the parallel port.
        modem.failBits = lpt ? 0 : TIOCM_RTS;
        modem.triggerBits = TIOCM_RTS;
        LoggedPort &port = st.lpt0;
        port.failMask[LPT_DATA_REG] = lpt ? 0x0F : 0;
        port.failMask[LPT_CONTROL_REG] = lpt ? quint8(STROBE | SELECTIN) : 0;
        port.trigger = std::array<quint8, 3>{0x0F, 0, 0};
        st.store(!lpt, lpt);
        TFPorts d(st.env());
        Failure &failure = lpt ? port.failure : modem.failure;
        const QString name = lpt ? port.path : QStringLiteral("COM");
        QSignalSpy errors(&st.keyer, &Keyer::keyerError);
        QVERIFY(st.failMidMacro(failure, errors));
        QVERIFY(st.log.keyDowns(name) > 0);
        QVERIFY(!st.log.atRest(name));
        const int ended = st.log.size();

        if (change == "address") {
            d.ComboBox1->setCurrentIndex(1);
            QCOMPARE(st.lines.lptPort()->devicePath(), st.lpt1.path);
        } else if (change == "device") {
            w.chooseOther();
            st.keyer.changeLines([&] { serial.close(); });
            d.CheckBox1Click(); // the other device opens, as after the serial set-up
            QVERIFY(serial.isOpen());
        } else if (change == "rts-none") {
            d.ComboBox5->setEditText(QStringLiteral("-"));
        } else if (change == "swap") {
            d.ComboBox4->setCurrentText(QStringLiteral("CW"));
            d.ComboBox5->setCurrentText(QStringLiteral("PTT"));
        } else {
            for (const QString &step : change.split(' '))
                (step == "com" ? d.CheckBox1 : d.CheckBox2)->click();
        }
        // Tried again while it fails: the key stays down, and PTT with it.
        const int refused = failure.refused;
        QTRY_VERIFY(failure.refused >= refused + 3);
        QVERIFY(!st.log.atRest(name));
        QString fault = st.log.firstFault();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        failure.lift();
        QTRY_VERIFY(st.log.atRest(name));
        QVERIFY(!st.log.switchedOnFrom(name, ended));
        fault = st.log.firstFault();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(errors.count(), 1);
    }

    void keptPortNeverStopsTheWorkingPort_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("LPT to another address") << "address";
        QTest::newRow("COM to another device") << "device";
        QTest::newRow("COM off, LPT in use") << "com";
    }
    void keptPortNeverStopsTheWorkingPort() {
        // A port's writes fail mid-macro and the operator moves keying to
        // another port while the old one keeps failing: every macro on the
        // new port is keyed whole, without an error, and nothing is written
        // to the kept port while it is sent; the kept port is released
        // between transmissions once it works, and let go.
        QFETCH(QString, change);
        WatchedSerial w;
        QVERIFY(w.ready());
        LoggedModem &modem = w.modem;
        LoggedModem otherModem;
        otherModem.name = QStringLiteral("COM2");
        w.others = [&](unsigned long request, int *bits) { return otherModem.call(request, bits); };
        platform::SerialLine &serial = w.serial;
        Bench st(&serial);
        logInto(modem, st);
        logInto(otherModem, st);
        const bool lptFails = change == "address";
        modem.failBits = TIOCM_DTR | TIOCM_RTS;
        modem.triggerBits = TIOCM_RTS;
        st.lpt0.failMask[LPT_DATA_REG] = lptFails ? 0xFF : 0;
        st.lpt0.failMask[LPT_CONTROL_REG] = lptFails ? quint8(STROBE | INIT | SELECTIN) : 0;
        st.lpt0.trigger = std::array<quint8, 3>{0x0F, 0, 0};
        st.store(!lptFails, change != "device");
        TFPorts d(st.env());
        Failure &failure = lptFails ? st.lpt0.failure : modem.failure;
        const QString kept = lptFails ? st.lpt0.path : QStringLiteral("COM");
        QSignalSpy errors(&st.keyer, &Keyer::keyerError);
        QSignalSpy failed(&st.keyer, &Keyer::releaseFailed);
        QSignalSpy held(&st.keyer, &Keyer::releaseHeld);
        QSignalSpy finished(&st.keyer, &Keyer::keyerFinished);
        QVERIFY(st.failMidMacro(failure, errors));
        QVERIFY(!st.log.atRest(kept));

        QString working;
        if (change == "address") {
            d.ComboBox1->setCurrentIndex(1);
            working = st.lpt1.path;
        } else if (change == "device") {
            w.chooseOther();
            st.keyer.changeLines([&] { serial.close(); });
            d.CheckBox1Click(); // the other device opens, as after the serial set-up
            QVERIFY(serial.isOpen());
            working = otherModem.name;
        } else {
            d.CheckBox1->setChecked(false);
            working = st.lpt0.path;
        }
        QVERIFY(failed.wait(5000)); // told at the change
        const int errorsBefore = int(errors.count());
        const int refused = failure.refused;
        QTRY_VERIFY(failure.refused >= refused + 2); // tried again meanwhile

        // "PARIS": 14 elements, twice.
        for (int n = 0; n < 2; ++n) {
            const int from = st.log.size();
            const int keyDowns = st.log.keyDowns(working);
            const int ended = int(finished.count());
            st.keyer.sendMacro(QStringLiteral("PARIS"));
            QTRY_COMPARE(int(finished.count()), ended + 1);
            QCOMPARE(st.log.keyDowns(working) - keyDowns, 14);
            const auto [start, end] = st.log.transmission(working, from);
            QVERIFY(start > 0);
            QCOMPARE(st.log.writesBetween(kept, start, end), 0);
            QCOMPARE(failure.refusedBetween(start, end), 0);
            QCOMPARE(int(errors.count()), errorsBefore);
            QVERIFY(failure.failing);
        }
        QCOMPARE(held.count(), 0);

        failure.lift();
        QTRY_VERIFY(st.log.atRest(kept));
        QTRY_COMPARE(held.count(), 1);
        if (lptFails)
            QTRY_VERIFY(st.lpt0.closed); // held, then let go
        const QString fault = st.log.firstFault();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(int(errors.count()), errorsBefore);
    }

    void parallelPortLeftIsClosed() {
        // Another address: the port left is released and closed at once;
        // the dialog holds no port of its own.
        Bench st;
        st.store(false, true);
        TFPorts d(st.env());
        QCOMPARE(st.lines.lptPort()->devicePath(), st.lpt0.path);
        QVERIFY(!st.lpt0.closed);
        d.ComboBox1->setCurrentIndex(1);
        QCOMPARE(st.lines.lptPort()->devicePath(), st.lpt1.path);
        QVERIFY(st.lpt0.closed);
        QVERIFY(st.log.atRest(st.lpt0.path));
        QVERIFY(!st.lpt1.closed);
    }

    void failedKeyDownThatIsReleasedWarnsOfNothing() {
        // The CW data pins fail from the start: the key-down reaches the
        // control pins only, the key-up takes them back and PTT goes down.
        // The release held, so the notice has no warning to carry.
        Bench st;
        st.store(false, true);
        TFPorts d(st.env());
        st.lpt0.failMask[LPT_DATA_REG] = 0x0F;
        st.lpt0.failure.failing = true;
        QSignalSpy errors(&st.keyer, &Keyer::keyerError);
        st.keyer.sendMacro(QStringLiteral("E"));
        QVERIFY(errors.wait(5000));
        QVERIFY2(errors.at(0).at(0).toString().startsWith(
                     QStringLiteral("CW: помилка запису в паралельний порт /dev/parport0")),
                 qPrintable(errors.at(0).at(0).toString()));
        QCOMPARE(errors.at(0).at(1).toBool(), false);
        QTRY_VERIFY(st.keyer.allIdle());
        QVERIFY(st.log.atRest(st.lpt0.path));
        QCOMPARE(st.lpt0.regs[LPT_DATA_REG], quint8(0));
        QCOMPARE(st.lpt0.regs[LPT_CONTROL_REG], quint8(SELECTIN));
    }
};

QTEST_MAIN(TestLineChanges)
#include "test_linechanges.moc"
