#include "keyer/ui/tfports.h"

#include "keyer/fakeclock.h"
#include "keyer/grantall.h"
#include "keyer/keyer.h"
#include "keyer/station.h"
#include "keyer/userscheduler.h"
#include "platform/pty.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"
#include "platform/ui/screen.h"
#include "platform/ui/storedplaces.h"
#include "platform/ui/windowmanager.h"
#include "platform/ui/windowplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace keyer;
using Key = platform::SettingsRegistry::Key;

namespace {

class FakeSerial final : public platform::SerialLines {
public:
    bool open(QString *e) override {
        if (!present) {
            *e = "absent";
            return false;
        }
        if (opened)
            return true; // as the serial back-end: open already, nothing more
        ++opens;
        return opened = true;
    }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool setDtr(bool on, QString *) override { return dtrOn += on, true; }
    bool setRts(bool on, QString *) override { return rtsOn += on, true; }
    bool present = true;
    std::atomic<int> dtrOn{0}; // times switched on (by the keyer threads too)
    std::atomic<int> rtsOn{0};
    bool opened = false;
    int opens = 0;
};

struct FakePort {
    quint8 regs[3] = {0xFF, 0, platform::INIT};
};

class FakeIo final : public platform::LptIo {
public:
    explicit FakeIo(FakePort *p) : p_(p) {}
    bool read(quint8 reg, quint8 *v) override { return *v = p_->regs[reg], true; }
    bool write(quint8 reg, quint8 v) override { return p_->regs[reg] = v, true; }
    FakePort *p_;
};

platform::LptOpener opener(FakePort *port, int errorCode) {
    return [port, errorCode](const QString &) {
        platform::LptOpenResult r;
        if (errorCode)
            r.errorCode = errorCode;
        else
            r.io = std::make_unique<FakeIo>(port);
        return r;
    };
}

// Another program's hold on a parallel port: its claim fails at once, or
// waits until the hold ends and so times out.
struct Hold {
    bool timesOut = false;
    std::atomic<int> claims{0};
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
    void end() {
        {
            std::lock_guard lock(m);
            over = true;
        }
        cv.notify_all();
    }
};

// One station of fakes around the dialog, with its settings in a
// temporary INI file.
struct Bench {
    Bench() { keyer.setScheduler(&scheduler); }
    ~Bench() { hold->end(); }
    QTemporaryDir dir;
    platform::SettingsRegistry settings{dir.filePath("q.conf")};
    FakeSerial serial;
    FakePort port;
    FakePort port1;     // /dev/parport1
    QSet<QString> held; // the devices another program holds
    std::shared_ptr<Hold> hold = std::make_shared<Hold>();
    StationLines lines{serial, [this](const QString &path) {
                           return std::make_shared<platform::TLptPortConnection>(
                               QStringList{path}, [this](const QString &p) { return open(p, 0); });
                       }};
    FakeClock clock;
    CwTiming timing;
    GrantAll scheduler;
    Keyer keyer{lines, timing, clock};
    QList<LptPortInfo> found{{"$378", "/dev/parport0"}};
    int lptError = 0; // errno of a port that exists but does not open
    bool lptAbsent = false;

    PortsEnvironment env() {
        PortsEnvironment e;
        e.settings = &settings;
        e.lines = &lines;
        e.serial = &serial;
        e.keyer = &keyer;
        e.openLptPort = [this] {
            const QStringList candidates = lptAbsent ? QStringList{} : QStringList{"/dev/parport0"};
            return std::make_unique<platform::TLptPortConnection>(
                candidates, [this](const QString &p) { return open(p, lptError); });
        };
        e.findLptPorts = [this] { return found; };
        return e;
    }
    int value(const char *name) { return settings.readInteger(Key::Ports, name, -999); }

    platform::LptOpenResult open(const QString &path, int error) {
        if (held.contains(path)) {
            if (!hold->timesOut) {
                platform::LptOpenResult r;
                r.errorCode = EBUSY;
                return r;
            }
            // The claim of a device that opens, but that another program holds.
            const QString node = dir.filePath("held");
            QFile(node).open(QIODevice::WriteOnly);
            return platform::openAndClaim(
                node,
                [h = hold](int) {
                    ++h->claims;
                    std::unique_lock lock(h->m);
                    h->cv.wait(lock, [&] { return h->over; });
                    return 0;
                },
                50);
        }
        return opener(path == "/dev/parport1" ? &port1 : &port, error)(path);
    }
};

// Types `text` over what a role box shows, as the operator does.
void typeRole(QComboBox *box, const QString &text) {
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(box->lineEdit(), text);
    QCOMPARE(box->currentText(), text);
}

} // namespace

class TestTFPorts : public QObject {
    Q_OBJECT
public:
    static void initMain() { useTestScreen(); }

private slots:
    void init() {
        platform::MessageBoxes::setTestMode(true);
        platform::MessageBoxes::clearShown();
    }

    void firstRun() {
        Bench b;
        auto *d = new TFPorts(b.env());
        QCOMPARE(d->windowTitle(), QStringLiteral(" Налаштування COM/LPT"));
        QCOMPARE(b.value("Left"), 200);
        QCOMPARE(b.value("Top"), 120);
        QCOMPARE(b.value("COM"), 0);
        QCOMPARE(b.value("LPT"), 0);
        QCOMPARE(b.value("PTTDelay"), 300);
        QCOMPARE(b.value("CWPriority"), 4);
        QCOMPARE(b.value("OSPriority"), 0);
        QVERIFY(!b.settings.valueExists(Key::Ports, "DTR"));
        QCOMPARE(d->ComboBox4->currentText(), QStringLiteral("PTT"));
        QCOMPARE(d->ComboBox5->currentText(), QStringLiteral("CW"));
        QCOMPARE(d->ComboBox6->currentText(), QStringLiteral("Найвищий"));
        QCOMPARE(b.keyer.pttLeadMs(), 300);
        delete d; // the end of the program
        QCOMPARE(b.value("DTR"), 1);
        QCOMPARE(b.value("RTS"), 1);
        QCOMPARE(b.value("Left"), 200);
    }

    void storedValuesTakeEffect() {
        Bench b;
        b.settings.openKey(Key::Ports);
        const std::pair<const char *, int> stored[] = {
            {"Left", 10}, {"Top", 20},       {"COM", 1},        {"DTR", 0},       {"RTS", -1},
            {"LPT", 1},   {"PTTDelay", 150}, {"CWPriority", 2}, {"OSPriority", 0}};
        for (const auto &[name, v] : stored)
            b.settings.writeInteger(Key::Ports, name, v);
        TFPorts d(b.env());
        QVERIFY(b.serial.opened);
        QCOMPARE(b.serial.opens, 1); // opened once, the second click finds it open
        QCOMPARE(d.pos(), QPoint(10, 20));
        QCOMPARE(d.ComboBox5->currentText(), QString()); // follows neither
        KeyingSettings expected;
        expected.com = true;
        expected.lpt = true;
        expected.lptAddress = "$378";
        expected.dtrRole = "CW";
        expected.rtsRole = "";
        QCOMPARE(b.lines.settings(), expected);
        QCOMPARE(b.keyer.pttLeadMs(), 150);
        // The keying pins were brought to idle on the chosen port.
        QCOMPARE(b.port.regs[platform::LPT_DATA_REG], quint8(0x00));
        QCOMPARE(b.port.regs[platform::LPT_CONTROL_REG], quint8(platform::SELECTIN));
    }

    // A role typed is stored as the item it names, or as none: the next
    // start's lines follow what this run's lines followed, and a line freed
    // with "-" is never keyed again unasked.
    void typedRolesHoldAfterANewStart_data() {
        QTest::addColumn<QString>("dtrTyped");
        QTest::addColumn<QString>("rtsTyped");
        QTest::addColumn<int>("dtrStored");
        QTest::addColumn<int>("rtsStored");
        QTest::addColumn<bool>("dtrKeyed"); // switched on by a macro after the new start
        QTest::addColumn<bool>("rtsKeyed");
        QTest::newRow("both freed") << "-"
                                    << "-" << -1 << -1 << false << false;
        QTest::newRow("RTS freed") << "PTT"
                                   << "-" << 1 << -1 << true << false;
        QTest::newRow("DTR freed") << "-"
                                   << "CW" << -1 << 1 << false << true;
        QTest::newRow("roles swapped by typing") << "CW"
                                                 << "PTT" << 0 << 0 << true << true;
        QTest::newRow("lower case is no role") << "cw"
                                               << "ptt" << -1 << -1 << false << false;
        QTest::newRow("DTR emptied") << ""
                                     << "CW" << -1 << 1 << false << true;
        QTest::newRow("trailing space is no role") << "PTT "
                                                   << "CW " << -1 << -1 << false << false;
    }
    void typedRolesHoldAfterANewStart() {
        QFETCH(QString, dtrTyped);
        QFETCH(QString, rtsTyped);
        QFETCH(int, dtrStored);
        QFETCH(int, rtsStored);
        QFETCH(bool, dtrKeyed);
        QFETCH(bool, rtsKeyed);
        Bench b;
        {
            TFPorts d(b.env());
            d.CheckBox1->setChecked(true);
            typeRole(d.ComboBox4, dtrTyped);
            typeRole(d.ComboBox5, rtsTyped);
        } // the end of the program stores every value
        QCOMPARE(b.value("DTR"), dtrStored);
        QCOMPARE(b.value("RTS"), rtsStored);

        TFPorts d(b.env()); // the next start
        QCOMPARE(d.ComboBox4->currentText(), dtrStored < 0 ? QString() : dtrTyped);
        QCOMPARE(d.ComboBox5->currentText(), rtsStored < 0 ? QString() : rtsTyped);
        QVERIFY(b.lines.settings().com);
        QSignalSpy finished(&b.keyer, &Keyer::keyerFinished);
        b.keyer.sendMacro("PARIS"); // F1
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(b.serial.dtrOn > 0, dtrKeyed);
        QCOMPARE(b.serial.rtsOn > 0, rtsKeyed);
    }

    // Three runs in which the dialog is opened, under a window manager that
    // puts the client area where the frame was asked to be, maps it lower
    // than asked and puts a frame off the screen back on it by a rule of its
    // own: the place stored is the
    // place given back, frame for frame, where the frame fits on the
    // screen, and else the nearest place where it does.
    void placeComesBackWholeOnScreen_data() { windowPlaces(); }
    void placeComesBackWholeOnScreen() {
        QFETCH(QPoint, stored);
        QFETCH(QPoint, frame);
        Bench b;
        b.settings.openKey(Key::Ports);
        b.settings.writeInteger(Key::Ports, "Left", stored.x());
        b.settings.writeInteger(Key::Ports, "Top", stored.y());
        for (int run = 1; run <= 3; ++run) {
            QSize size;
            {
                TFPorts d(b.env());
                new StandInWindowManager(&d, StandInWindowManager::ClientPlaced |
                                                 StandInWindowManager::PutsBackOnScreen |
                                                 StandInWindowManager::MapsLower);
                d.show();
                QVERIFY(QTest::qWaitForWindowExposed(&d));
                QTRY_VERIFY(platform::placeSettled(&d));
                size = d.size().grownBy(StandInWindowManager::kFrame);
                QCOMPARE(d.windowHandle()->frameGeometry(), QRect(onScreen(frame, size), size));
                d.Button1Click();
            }
            QCOMPARE(QPoint(b.value("Left"), b.value("Top")), onScreen(frame, size));
        }
    }

    void halfWrittenKeyLoadsWithDefaults_data() {
        QTest::addColumn<QString>("pttDelay");
        QTest::addColumn<int>("lead");
        QTest::newRow("letters") << "abc" << 300;
        QTest::newRow("too long") << "9000" << 300;
        QTest::newRow("negative") << "-5" << 300;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("limit") << "5000" << 5000;
    }
    void halfWrittenKeyLoadsWithDefaults() {
        QFETCH(QString, pttDelay);
        QFETCH(int, lead);
        Bench b;
        b.settings.openKey(Key::Ports);
        b.settings.writeString(Key::Ports, "PTTDelay", pttDelay);
        {
            TFPorts d(b.env());
            QCOMPARE(d.pttLeadMs(), lead);
            QCOMPARE(b.keyer.pttLeadMs(), lead);
            QCOMPARE(d.ComboBox6->currentIndex(), 4);
            QCOMPARE(d.ComboBox4->currentText(), QStringLiteral("PTT"));
            QCOMPARE(platform::MessageBoxes::shown().size(), 0);
        }
        QCOMPARE(b.value("PTTDelay"), lead); // a normal end writes sound values back
        QCOMPARE(b.value("CWPriority"), 4);
    }

    void missingSerialPortUnchecksCom() {
        Bench b;
        b.serial.present = false;
        b.settings.openKey(Key::Ports);
        b.settings.writeBool(Key::Ports, "COM", true);
        {
            TFPorts d(b.env());
            QVERIFY(!d.CheckBox1->isChecked());
            QVERIFY(!b.lines.settings().com);
            // Reported once, with the reason, though creation tries twice.
            QCOMPARE(platform::MessageBoxes::shown().size(), 1);
            QVERIFY(platform::MessageBoxes::shown().first().text.endsWith("absent"));
        }
        QCOMPARE(b.value("COM"), 0);
    }

    void deviceWithoutModemLinesIsRefused() {
        // A pseudo-terminal chosen as the serial port: refused when it is
        // opened, with the reason, and the COM box unticked.
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        Bench b;
        b.settings.openKey(Key::Ports);
        b.settings.writeBool(Key::Ports, "COM", true);
        b.settings.writeString(Key::Ports, "ComPort", pty.slave);
        platform::SerialLine line; // the real modem-line calls
        PortsEnvironment env = b.env();
        env.serial = &line;
        env.serialSetup = &line;
        TFPorts d(env);
        QVERIFY(!d.CheckBox1->isChecked());
        QVERIFY(!line.isOpen());
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
        const QString text = platform::MessageBoxes::shown().first().text;
        QVERIFY2(text.contains(pty.slave) && text.contains("DTR"), qPrintable(text));

        d.CheckBox1->setChecked(true); // the operator tries again
        QVERIFY(!d.CheckBox1->isChecked());
        QVERIFY(!b.lines.settings().com);
        QCOMPARE(platform::MessageBoxes::shown().size(), 2);
    }

    void serialDeviceIsRemembered() {
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        // A pseudo-terminal whose modem-line calls succeed stands in for a
        // serial adapter.
        const auto modemOk = [](int, unsigned long, int *) { return 0; };
        Bench b;
        {
            platform::SerialLine line(modemOk);
            PortsEnvironment env = b.env();
            env.serial = &line;
            env.serialSetup = &line;
            TFPorts d(env);
            QTimer::singleShot(0, &d, [&] {
                auto *setup = d.findChild<SerialSetupDialog *>();
                QVERIFY(setup);
                setup->PortBox->setEditText(pty.slave);
                setup->SpeedBox->setEditText("4800");
                setup->ParityBox->setCurrentIndex(1); // "Парна"
                setup->accept();
            });
            d.SpeedButton1Click();
            QCOMPARE(line.setup().portName, pty.slave);
            d.CheckBox1->setChecked(true);
            QVERIFY(line.isOpen());
            d.Button1Click();
            QCOMPARE(b.settings.readString(Key::Ports, "ComPort"), pty.slave);
        }
        QCOMPARE(b.value("ComBaudRate"), 4800);
        QCOMPARE(b.value("ComParity"), int(QSerialPort::EvenParity));
        QCOMPARE(platform::MessageBoxes::shown().size(), 0);

        // The next start opens the same device with the same settings.
        {
            platform::SerialLine line(modemOk);
            PortsEnvironment env = b.env();
            env.serial = &line;
            env.serialSetup = &line;
            TFPorts d(env);
            QVERIFY(d.CheckBox1->isChecked());
            QVERIFY(line.isOpen());
            QCOMPARE(line.setup().portName, pty.slave);
            QCOMPARE(line.setup().baudRate, 4800);
            QCOMPARE(line.setup().parity, QSerialPort::EvenParity);
            QCOMPARE(platform::MessageBoxes::shown().size(), 0);
        }

        // The device is gone: said once; the start after that is quiet.
        b.settings.writeString(Key::Ports, "ComPort", "/nonexistent/ttyUSB7");
        for (int start = 0; start < 2; ++start) {
            platform::SerialLine line(modemOk);
            PortsEnvironment env = b.env();
            env.serial = &line;
            env.serialSetup = &line;
            TFPorts d(env);
            QVERIFY(!d.CheckBox1->isChecked());
            QCOMPARE(platform::MessageBoxes::shown().size(), 1);
            QVERIFY(platform::MessageBoxes::shown().first().text.contains("ttyUSB7"));
        }
        QCOMPARE(b.value("COM"), 0);
        QCOMPARE(b.settings.readString(Key::Ports, "ComPort"), "/nonexistent/ttyUSB7");
    }

    void parallelPortProbe_data() {
        QTest::addColumn<bool>("absent");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("lptChosen");
        QTest::addColumn<QString>("why");
        // A port that cannot be opened keys nothing: where "LPT" is chosen
        // it goes off with one notice saying why, as for a busy port.
        QTest::newRow("present") << false << 0 << true << "";
        QTest::newRow("no port at all, COM keying")
            << true << 0 << false << "паралельного порту немає";
        QTest::newRow("no permission, COM keying")
            << false << EACCES << false << "немає дозволу на /dev/parport0";
        QTest::newRow("no port at all, LPT keying")
            << true << 0 << true << "паралельного порту немає";
        QTest::newRow("device missing, LPT keying")
            << false << ENOENT << true << "паралельного порту немає";
        QTest::newRow("no permission, LPT keying")
            << false << EACCES << true << "немає дозволу на /dev/parport0";
    }
    void parallelPortProbe() {
        QFETCH(bool, absent);
        QFETCH(int, error);
        QFETCH(bool, lptChosen);
        QFETCH(QString, why);
        Bench b;
        b.lptAbsent = absent;
        b.lptError = error;
        b.settings.openKey(Key::Ports);
        b.settings.writeBool(Key::Ports, "LPT", lptChosen);
        const auto &shown = platform::MessageBoxes::shown();
        const auto saysWhy = [&](int i) {
            const QString &text = shown.at(i).text;
            QVERIFY2(shown.at(i).caption == "LPT" && text.startsWith("Паралельний порт") &&
                         text.contains("недоступний, ключування через LPT вимкнено.\n") &&
                         text.contains(why) && !text.contains("code"),
                     qPrintable(text));
        };
        {
            TFPorts d(b.env());
            QVERIFY(d.CheckBox2->isEnabled());
            if (why.isEmpty()) {
                QVERIFY(d.CheckBox2->isChecked());
                QVERIFY(shown.isEmpty());
                QCOMPARE(d.ComboBox1->count(), 1);
                QCOMPARE(d.ComboBox1->currentText(), QStringLiteral("$378"));
                return;
            }
            QVERIFY(!d.CheckBox2->isChecked());
            QVERIFY(!b.lines.settings().lpt);
            QCOMPARE(shown.size(), lptChosen ? 1 : 0);
            if (lptChosen)
                saysWhy(0);
            // Each later try looks again, goes off again and says why once.
            const int before = int(shown.size());
            for (int attempt = 1; attempt <= 2; ++attempt) {
                d.CheckBox2->setChecked(true);
                QVERIFY(!d.CheckBox2->isChecked());
                QCOMPARE(shown.size(), before + attempt);
                saysWhy(before + attempt - 1);
            }
            // The port is there now: the next try takes it.
            b.lptAbsent = false;
            b.lptError = 0;
            d.CheckBox2->setChecked(true);
            QVERIFY(d.CheckBox2->isChecked());
            QCOMPARE(d.ComboBox1->currentText(), QStringLiteral("$378"));
            QVERIFY(b.lines.lptPort()->Ready());
            QCOMPARE(shown.size(), before + 2);
            d.CheckBox2->setChecked(false);
        }
        QCOMPARE(b.value("LPT"), 0);
    }

    void heldParallelPortIsUnticked_data() {
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("claim fails") << false;
        QTest::newRow("claim times out") << true;
    }
    void heldParallelPortIsUnticked() {
        // Another program holds the port when the dialog starts: "LPT" goes
        // off with one notice naming the port; each later try that finds
        // it still held says so again; once it is free, a try takes it.
        QFETCH(bool, timesOut);
        Bench b;
        b.hold->timesOut = timesOut;
        b.held = {"/dev/parport0"};
        b.settings.openKey(Key::Ports);
        b.settings.writeBool(Key::Ports, "LPT", true);
        const auto &shown = platform::MessageBoxes::shown();
        {
            TFPorts d(b.env());
            QVERIFY(!d.CheckBox2->isChecked());
            QVERIFY(!b.lines.settings().lpt);
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().caption, QStringLiteral("LPT"));
            QVERIFY2(shown.first().text.contains("LPT вимкнено") &&
                         shown.first().text.contains("/dev/parport0 зайнятий іншою програмою"),
                     qPrintable(shown.first().text));

            d.CheckBox2->setChecked(true); // still held
            QVERIFY(!d.CheckBox2->isChecked());
            QCOMPARE(shown.size(), 2);
            // The try waited on the claim already waiting: no second one.
            QCOMPARE(b.hold->claims.load(), timesOut ? 1 : 0);

            b.held.clear(); // the other program lets go
            d.CheckBox2->setChecked(true);
            QVERIFY(d.CheckBox2->isChecked());
            QVERIFY(b.lines.settings().lpt);
            QCOMPARE(d.ComboBox1->currentText(), QStringLiteral("$378"));
            QVERIFY(b.lines.lptPort()->Ready());
            QCOMPARE(shown.size(), 2);
            d.CheckBox2->setChecked(false);
        }
        QCOMPARE(b.value("LPT"), 0);

        // The address chosen is held: the same, and nothing reaches its port.
        b.found = {{"$378", "/dev/parport0"}, {"$278", "/dev/parport1"}};
        b.settings.writeBool(Key::Ports, "LPT", true);
        TFPorts d(b.env());
        QVERIFY(d.CheckBox2->isChecked());
        b.port1.regs[platform::LPT_DATA_REG] = 0x5A;
        b.held = {"/dev/parport1"};
        d.ComboBox1->setCurrentIndex(1);
        QVERIFY(!d.CheckBox2->isChecked());
        QVERIFY(!b.lines.settings().lpt);
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.last().text.contains("Паралельний порт $278") &&
                     shown.last().text.contains("/dev/parport1 зайнятий іншою програмою"),
                 qPrintable(shown.last().text));
        QString error;
        QVERIFY(b.lines.setPtt(true, &error));
        QCOMPARE(b.port1.regs[platform::LPT_DATA_REG], quint8(0x5A));
        QVERIFY(b.lines.setPtt(false, &error));

        b.held.clear();
        d.CheckBox2->setChecked(true);
        QVERIFY(d.CheckBox2->isChecked());
        QCOMPARE(b.lines.lptPort()->devicePath(), QStringLiteral("/dev/parport1"));
        QCOMPARE(shown.size(), 3);
    }

    void showsTheSchedulingTheKeyerGot() {
        // A user without rights and no RealtimeKit: the dialog says what
        // the keyer got, and the operator is told once, not at every choice.
        UserScheduler scheduler;
        Bench b;
        b.keyer.setScheduler(&scheduler);
        TFPorts d(b.env());
        QTRY_VERIFY(d.SchedulingLabel->text().contains("SCHED_OTHER"));
        QTRY_COMPARE(platform::MessageBoxes::shown().size(), 1);
        const auto notice = platform::MessageBoxes::shown().first();
        QVERIFY(!notice.modal);
        QVERIFY2(notice.text.contains("Найвищий"), qPrintable(notice.text));

        d.ComboBox6->setCurrentIndex(0); // "Низький": nice 10, had without rights
        QTRY_COMPARE(d.SchedulingLabel->text(), QStringLiteral("Отримано: nice 10 (SCHED_OTHER)"));
        d.ComboBox6->setCurrentIndex(5);
        QTRY_VERIFY(!d.SchedulingLabel->text().contains("nice 10"));
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
    }

    void saveStoresFiveValues() {
        Bench b;
        TFPorts d(b.env());
        d.move(300, 400);
        d.ComboBox4->setCurrentIndex(0);
        d.CheckBox1->setChecked(true);
        d.Edit1->setText("250");
        d.ComboBox6->setCurrentIndex(1);
        d.Button1Click();
        QCOMPARE(b.value("COM"), 1);
        QCOMPARE(b.value("PTTDelay"), 250);
        QCOMPARE(b.value("CWPriority"), 1);
        QCOMPARE(b.value("Left"), 200); // position and roles wait for the end
        QVERIFY(!b.settings.valueExists(Key::Ports, "DTR"));
    }

    void controlsAreLiveSettings() {
        Bench b;
        TFPorts d(b.env());
        d.ComboBox4->setEditText("CW");
        QCOMPARE(b.lines.settings().dtrRole, QStringLiteral("CW"));
        d.ComboBox5->setEditText("something");
        QCOMPARE(b.lines.settings().rtsRole, QStringLiteral("something"));
        d.CheckBox2->setChecked(true);
        QVERIFY(b.lines.settings().lpt);

        d.Edit1->setText("120");
        QCOMPARE(b.keyer.pttLeadMs(), 120);
        d.Edit1->setText(""); // not a lead time: the last one stays in force
        QCOMPARE(b.keyer.pttLeadMs(), 120);
        emit d.Edit1->editingFinished();
        QCOMPARE(d.Edit1->text(), QStringLiteral("120"));
    }

    void defaultDialogWorksOnTheStation() {
        // The program makes the dialog without arguments: it finds the
        // station's settings, lines and keyer.
        QTemporaryDir dir;
        platform::SettingsRegistry settings(dir.filePath("q.conf"));
        CwTiming timing;
        auto serial = std::make_unique<FakeSerial>();
        FakeSerial *fake = serial.get();
        settings.openKey(Key::Ports);
        settings.writeBool(Key::Ports, "COM", true);
        settings.writeInteger(Key::Ports, "PTTDelay", 40);
        {
            Station station(timing, &settings, std::move(serial), std::make_unique<FakeClock>());
            QCOMPARE(Station::instance(), &station);
            {
                TFPorts d;
                QVERIFY(fake->opened);
                QCOMPARE(station.keyer().pttLeadMs(), 40);
                QVERIFY(station.lines().settings().com);
            }
            QCOMPARE(settings.readInteger(Key::Ports, "DTR", -9), 1);
        }
        QCOMPARE(Station::instance(), nullptr);
    }

    void serialSetupOffersPortSpeedFraming() {
        platform::SerialSetup s;
        SerialSetupDialog dlg(s, {"/dev/ttyS0", "/dev/ttyUSB0"});
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Установки для COM"));
        QStringList labels;
        for (const QLabel *l : dlg.findChildren<QLabel *>())
            labels << l->text();
        QCOMPARE(labels,
                 QStringList({"Порт", "Швидкість, бод", "Біти даних", "Парність", "Стопові біти"}));
        QCOMPARE(dlg.ParityBox->itemText(0), QStringLiteral("Немає"));
        QCOMPARE(dlg.ParityBox->currentText(), QStringLiteral("Немає"));
        QCOMPARE(dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text(),
                 QStringLiteral("Скасувати"));
        QCOMPARE(dlg.PortBox->currentText(), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(dlg.SpeedBox->currentText(), QStringLiteral("9600"));
        dlg.PortBox->setEditText("/dev/ttyUSB0");
        dlg.SpeedBox->setEditText("115200");
        dlg.ParityBox->setCurrentIndex(1);
        dlg.StopBitsBox->setCurrentIndex(2);
        const platform::SerialSetup r = dlg.setup();
        QCOMPARE(r.portName, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(r.baudRate, 115200);
        QCOMPARE(r.dataBits, QSerialPort::Data8);
        QCOMPARE(r.parity, QSerialPort::EvenParity);
        QCOMPARE(r.stopBits, QSerialPort::TwoStop);
    }
};

QTEST_MAIN(TestTFPorts)
#include "test_tfports.moc"
