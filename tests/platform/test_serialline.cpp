#include "platform/serialline.h"

#include "platform/pty.h"

#include <QtTest>

#include <cerrno>

#include <sys/ioctl.h>

using namespace platform;

namespace {

struct Call {
    unsigned long request;
    int bits;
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
