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
