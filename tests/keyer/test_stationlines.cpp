/*
 * Tests StationLines, which turns PTT and CW into DTR/RTS changes on a serial port and pin levels
 * on a parallel port, over in-memory fakes. FakeSerial records each line change as text or fails
 * with a device error, FakePort holds register values and counts writes, and fakeConnect opens a
 * FakeIo on one FakePort while recording which device path was asked for. Each test calls
 * setSettings before keying, then checks the serial log, the registers or the pin levels. One test
 * points stderr at a pipe to catch what a Station writes while it is destroyed.
 */
#include "keyer/stationlines.h"

#include "keyer/fakeclock.h"
#include "keyer/station.h"

#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace keyer;
using platform::LPT_CONTROL_REG;
using platform::LPT_DATA_REG;

namespace {

// Records every DTR/RTS change as "DTR on" or "RTS off"; while fail is set, each change returns
// false with a device error and records nothing.
class FakeSerial final : public platform::SerialLines {
public:
    bool open(QString *) override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool setDtr(bool on, QString *e) override { return set("DTR", on, e); }
    bool setRts(bool on, QString *e) override { return set("RTS", on, e); }
    bool set(const char *line, bool on, QString *e) {
        if (fail) {
            *e = QStringLiteral("/dev/ttyUSB0: Input/output error");
            return false;
        }
        log << QStringLiteral("%1 %2").arg(line, on ? "on" : "off");
        return true;
    }
    // Starts true, so StationLines sees an open port without calling open; setting it false makes
    // a port that is not keyed at all.
    bool opened = true;
    bool fail = false;
    QStringList log;
};

// The registers are indexed by the register number FakeIo is given; writes counts only writes that
// succeeded.
struct FakePort {
    quint8 regs[3] = {0, 0, 0};
    int writes = 0;
    int failReg = -1;  // writes to this register fail
    int failErrno = 0; // with this errno (0: the system gave none)
};

class FakeIo final : public platform::LptIo {
public:
    explicit FakeIo(FakePort *p) : p_(p) {}
    bool read(quint8 reg, quint8 *v) override { return *v = p_->regs[reg], true; }
    // A refused write leaves both the register and the count unchanged, and lastError then reports
    // failErrno.
    bool write(quint8 reg, quint8 v) override {
        if (reg == p_->failReg)
            return false;
        p_->regs[reg] = v;
        ++p_->writes;
        return true;
    }
    int lastError() const override { return p_->failErrno; }
    FakePort *p_;
};

// Each connect appends the requested path to opened; the opener ignores the path and always
// returns a FakeIo on the same FakePort.
StationLines::LptConnect fakeConnect(FakePort *port, QStringList *opened) {
    return [port, opened](const QString &path) {
        opened->append(path);
        return std::make_shared<platform::TLptPortConnection>(
            QStringList{path}, [port](const QString &) {
                platform::LptOpenResult r;
                r.io = std::make_unique<FakeIo>(port);
                return r;
            });
    };
}

// Only COM is switched on, so LPT keeps its default.
KeyingSettings com(const QString &dtr, const QString &rts) {
    KeyingSettings s;
    s.com = true;
    s.dtrRole = dtr;
    s.rtsRole = rts;
    return s;
}

} // namespace

class TestStationLines : public QObject {
    Q_OBJECT
private slots:
    // Each row lists the changes for PTT on, CW down, CW up, PTT off. When both lines share a
    // role, each change switches RTS first and then DTR; with "both CW", for example, PTT switches
    // nothing.
    void serialRoles_data() {
        QTest::addColumn<KeyingSettings>("settings");
        QTest::addColumn<QStringList>("log");
        const QStringList none;
        QTest::newRow("DTR PTT, RTS CW")
            << com("PTT", "CW") << QStringList{"DTR on", "RTS on", "RTS off", "DTR off"};
        QTest::newRow("both CW") << com("CW", "CW")
                                 << QStringList{"RTS on", "DTR on", "RTS off", "DTR off"};
        QTest::newRow("both PTT") << com("PTT", "PTT")
                                  << QStringList{"RTS on", "DTR on", "RTS off", "DTR off"};
        // Role names must match exactly, so "ptt" and "Cw" switch no line.
        QTest::newRow("case matters") << com("ptt", "Cw") << none;
        QTest::newRow("no selection") << com("", "") << none;
        KeyingSettings off = com("PTT", "CW");
        off.com = false;
        QTest::newRow("COM off") << off << none;
    }
    void serialRoles() {
        // PTT on, CW down, CW up, PTT off: which of DTR and RTS follow.
        QFETCH(KeyingSettings, settings);
        QFETCH(QStringList, log);
        FakeSerial serial;
        StationLines lines(serial);
        lines.setSettings(settings);
        QString e;
        QVERIFY(lines.setPtt(true, &e));
        QVERIFY(lines.setCw(true, &e));
        QVERIFY(lines.setCw(false, &e));
        QVERIFY(lines.setPtt(false, &e));
        QCOMPARE(serial.log, log);
    }

    void releaseThatFailsAtTheEndIsWritten() {
        // As the program ends no window is left to tell that the last
        // release failed: the standard error stream is told, with why and
        // the warning that the transmitter may still be keyed.
        CwTiming timing;
        auto owned = std::make_unique<FakeSerial>();
        FakeSerial *serial = owned.get();
        // Fd 2 is saved with dup so it can be restored after the redirect.
        int pipeFds[2];
        QVERIFY(::pipe(pipeFds) == 0);
        const int saved = ::dup(STDERR_FILENO);
        {
            // Station's destructor runs as this scope ends, while stderr points at the pipe, so
            // anything it writes goes into the pipe.
            Station station(timing, nullptr, std::move(owned), std::make_unique<FakeClock>());
            station.lines().setSettings(com("PTT", "CW"));
            // fail is set only after setSettings, so the settings are applied and only the final
            // release fails.
            serial->fail = true;
            // Flushing before dup2 keeps output already buffered from ending up in the pipe.
            std::fflush(stderr);
            ::dup2(pipeFds[1], STDERR_FILENO);
        }
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(pipeFds[1]);
        QByteArray written;
        char buf[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
            written.append(buf, n);
        ::close(pipeFds[0]);
        // The line name comes first, then the device error, then the release warning on its own
        // line; contains allows for other output before it.
        const QString expected = QStringLiteral("CW: /dev/ttyUSB0: Input/output error\n") +
                                 QString::fromUtf8(kReleaseWarning) + QLatin1Char('\n');
        QVERIFY2(QString::fromUtf8(written).contains(expected), written.constData());
    }

    void serialFailureIsReported() {
        FakeSerial serial;
        StationLines lines(serial);
        lines.setSettings(com("PTT", "CW"));
        serial.fail = true;
        QString e;
        QVERIFY(!lines.setCw(true, &e));
        QVERIFY(e.contains("ttyUSB0"));
        serial.opened = false; // a port that is not open is not keyed
        // With the port closed, setCw succeeds even though the serial lines still fail.
        QVERIFY(lines.setCw(true, &e));
    }

    void parallelPins() {
        FakeSerial serial;
        FakePort port;
        port.regs[LPT_CONTROL_REG] = 0x30 | platform::AUTOFEED; // bits no line uses
        QStringList opened;
        // Each parallel-port device this StationLines opens is recorded in opened.
        StationLines lines(serial, fakeConnect(&port, &opened));
        // A port can be named by a label such as "$378" or by its own path.
        lines.setLptPorts({{"$378", "/dev/parport0"}, {"/dev/parport1", "/dev/parport1"}});
        KeyingSettings s;
        s.lpt = true;
        s.lptAddress = "$378";
        lines.setSettings(s);
        // Only the device of the chosen address is opened.
        QCOMPARE(opened, QStringList{"/dev/parport0"});
        QString e;

        // Key down writes 0x0F to data (pins 2 to 5) and adds STROBE to control with SELECTIN
        // clear; the pins then read pin 1 low and pin 17 high.
        QVERIFY(lines.setCw(true, &e));
        auto &p = *lines.lptPort();
        QCOMPARE(LptPinLevel(p, 1), false); // strobe low while the key is down
        for (int pin : {2, 3, 4, 5, 17})
            QVERIFY(LptPinLevel(p, pin));
        for (int pin : {6, 7, 8, 9, 16})
            QVERIFY(!LptPinLevel(p, pin));
        QCOMPARE(port.regs[LPT_DATA_REG], quint8(0x0F));
        QCOMPARE(port.regs[LPT_CONTROL_REG], quint8(0x30 | platform::AUTOFEED | platform::STROBE));

        // PTT adds 0xF0 (pins 6 to 9) to the data register: 0x0F | 0xF0 = 0xFF, and pin 16 goes
        // high.
        QVERIFY(lines.setPtt(true, &e));
        QCOMPARE(port.regs[LPT_DATA_REG], quint8(0xFF));
        QVERIFY(LptPinLevel(p, 16));
        // Key up clears the CW nibble, leaving 0xF0, and returns pins 1 and 17 to rest.
        QVERIFY(lines.setCw(false, &e));
        QCOMPARE(port.regs[LPT_DATA_REG], quint8(0xF0));
        QVERIFY(LptPinLevel(p, 1));
        QVERIFY(!LptPinLevel(p, 17));
        const int writes = port.writes;
        QVERIFY(lines.setPtt(true, &e)); // already on: nothing written
        QCOMPARE(port.writes, writes);
        QVERIFY(lines.setPtt(false, &e));
        QCOMPARE(port.regs[LPT_DATA_REG], quint8(0x00));
        // Pin 14 and control bits 4 and 5 kept their values throughout.
        QCOMPARE(port.regs[LPT_CONTROL_REG] & (0x30 | platform::AUTOFEED),
                 0x30 | platform::AUTOFEED);

        // "LPT" off: the port is left alone.
        s.lpt = false;
        // With LPT off, setPtt still succeeds but the data register stays 0x00.
        lines.setSettings(s);
        QVERIFY(lines.setPtt(true, &e));
        QCOMPARE(port.regs[LPT_DATA_REG], quint8(0x00));
    }

    // The expected text is "line: message device", and ": reason" is appended only when the port
    // reports a nonzero errno.
    void parallelFailureInTheOperatorsWords_data() {
        QTest::addColumn<bool>("ptt"); // else CW
        QTest::addColumn<int>("failReg");
        QTest::addColumn<int>("failErrno");
        QTest::addColumn<QString>("text");
        // strerror gives the reason in the current locale, as the code under test presumably
        // reports it.
        const QString eio = QString::fromLocal8Bit(std::strerror(EIO));
        const QString enodev = QString::fromLocal8Bit(std::strerror(ENODEV));
        QTest::newRow("PTT, data register, EIO")
            << true << int(LPT_DATA_REG) << EIO
            << "PTT: помилка запису в паралельний порт /dev/parport0: " + eio;
        QTest::newRow("PTT, control register, no reason")
            << true << int(LPT_CONTROL_REG) << 0
            << "PTT: помилка запису в паралельний порт /dev/parport0";
        QTest::newRow("CW, strobe, ENODEV")
            << false << int(LPT_CONTROL_REG) << ENODEV
            << "CW: помилка запису в паралельний порт /dev/parport0: " + enodev;
        QTest::newRow("CW, data register, EIO")
            << false << int(LPT_DATA_REG) << EIO
            << "CW: помилка запису в паралельний порт /dev/parport0: " + eio;
    }
    void parallelFailureInTheOperatorsWords() {
        // A port that stops taking writes (an adapter pulled): the keyer's
        // notice names the line and the port, with the system's reason.
        QFETCH(bool, ptt);
        QFETCH(int, failReg);
        QFETCH(int, failErrno);
        QFETCH(QString, text);
        FakeSerial serial;
        FakePort port;
        QStringList opened;
        StationLines lines(serial, fakeConnect(&port, &opened));
        lines.setLptPorts({{"$378", "/dev/parport0"}});
        KeyingSettings s;
        s.lpt = true;
        s.lptAddress = "$378";
        lines.setSettings(s);
        port.failReg = failReg;
        port.failErrno = failErrno;
        QString e;
        // The row picks which call must fail.
        QVERIFY(!(ptt ? lines.setPtt(true, &e) : lines.setCw(true, &e)));
        QCOMPARE(e, text);
        // Clearing the fault lets any writes after the check succeed.
        port.failReg = -1;
    }

    void idleAtStart() {
        // Pins left keyed by another program go to rest: key up (pin 1 high,
        // the CW pins low), then the PTT pins low.
        FakeSerial serial;
        FakePort port;
        port.regs[LPT_DATA_REG] = 0xFF;
        port.regs[LPT_CONTROL_REG] = platform::INIT | platform::STROBE; // 16 high, 17 high, 1 low
        QStringList opened;
        StationLines lines(serial, fakeConnect(&port, &opened));
        lines.setLptPorts({{"$378", "/dev/parport0"}});
        KeyingSettings s;
        s.lptAddress = "$378"; // "LPT" off: idle all the same
        lines.setSettings(s);
        // At rest the data register is 0 and control holds only SELECTIN, so STROBE and INIT are
        // cleared.
        QVERIFY(lines.setLptIdle());
        QCOMPARE(port.regs[LPT_DATA_REG], quint8(0x00));
        QCOMPARE(port.regs[LPT_CONTROL_REG], quint8(platform::SELECTIN));
    }

    void portChoice_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("device");
        QTest::newRow("label") << "$378"
                               << "/dev/parport0";
        QTest::newRow("path") << "/dev/parport1"
                              << "/dev/parport1";
        QTest::newRow("not found") << "$278"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("case") << "$3bc"
                              << "";
    }
    // An address matches a label or a path exactly and with case; an unmatched or empty address
    // gives an empty device.
    void portChoice() {
        QFETCH(QString, address);
        QFETCH(QString, device);
        const QList<LptPortInfo> found{{"$378", "/dev/parport0"},
                                       {"/dev/parport1", "/dev/parport1"},
                                       {"$3BC", "/dev/parport2"}};
        QCOMPARE(LptPortSlot(address, found), device);
    }

    void pinsOfAPortThatIsNotReady() {
        // A connection with no device paths whose opener returns no io.
        platform::TLptPortConnection none(
            QStringList{}, [](const QString &) { return platform::LptOpenResult{}; });
        QString high;
        for (int pin = 1; pin <= 17; ++pin)
            if (LptPinLevel(none, pin))
                high += QString::number(pin) + " ";
        // The levels read as if every register were zero, so only the inverted pins 1, 11, 14 and
        // 17 read high.
        QCOMPARE(high, QStringLiteral("1 11 14 17 "));
        // Driving a pin on a port that is not ready fails.
        QVERIFY(!DriveLptPin(none, 2, true));
    }
};

// No QApplication is created, since these tests use no widgets or event loop.
QTEST_APPLESS_MAIN(TestStationLines)
#include "test_stationlines.moc"
