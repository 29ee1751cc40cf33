// The whole program on two fake parallel ports: a port is open and claimed
// only while it is used. With "LPT" off none is held once the window is up
// (the start's idle setting claims the chosen port and lets it go); the LPT
// monitor holds the chosen port only while it is shown; another address or
// "LPT" off releases the old port (key up, then PTT down) and closes it, at
// once or, where its writes fail, once its retried release holds.

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "app/ui/programentry.h"
#include "app/ui/tfmain.h"
#include "keyer/keyer.h"
#include "keyer/station.h"
#include "keyer/ui/tflpt.h"
#include "keyer/ui/tfports.h"
#include "platform/lpt.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"

#include "mainwindow_shown.h"
#include "stationsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using platform::INIT;
using platform::LPT_CONTROL_REG;
using platform::LPT_DATA_REG;
using platform::SELECTIN;
using platform::STROBE;
using Key = platform::SettingsRegistry::Key;

namespace {

// One parallel port: its registers, whether the program has it open and
// claimed, and the keying lines after every write.
struct FakeDevice {
    explicit FakeDevice(QString devicePath) : path(std::move(devicePath)) {}
    const QString path;
    std::mutex m;
    quint8 regs[3] = {0xFF, 0, quint8(INIT | STROBE)}; // keyed, as another program may leave it
    std::atomic<int> open{0};                          // descriptors held now
    std::atomic<int> claims{0};                        // claims ever made
    std::atomic<bool> failing{false};                  // every write fails
    std::atomic<int> refused{0};                       // writes failed
    struct Lines {
        bool ptt, cw;
    };
    std::vector<Lines> lines; // after each write

    quint8 reg(quint8 r) {
        std::lock_guard lock(m);
        return regs[r];
    }
    std::vector<Lines> written() {
        std::lock_guard lock(m);
        return lines;
    }
};

class FakeIo final : public platform::LptIo {
public:
    explicit FakeIo(std::shared_ptr<FakeDevice> d) : d_(std::move(d)) {
        ++d_->open;
        ++d_->claims;
    }
    ~FakeIo() override { --d_->open; }
    bool read(quint8 reg, quint8 *v) override {
        std::lock_guard lock(d_->m);
        return *v = d_->regs[reg], true;
    }
    bool write(quint8 reg, quint8 v) override {
        if (d_->failing)
            return ++d_->refused, false;
        std::lock_guard lock(d_->m);
        d_->regs[reg] = v;
        const quint8 data = d_->regs[LPT_DATA_REG], control = d_->regs[LPT_CONTROL_REG];
        d_->lines.push_back({(data & 0xF0) || (control & INIT),
                             (data & 0x0F) || (control & STROBE) || !(control & SELECTIN)});
        return true;
    }

private:
    std::shared_ptr<FakeDevice> d_;
};

// The keying lines of a port ended at rest, and no write on the way
// lowered PTT with the key still down.
bool releasedInOrder(FakeDevice &d) {
    const auto lines = d.written();
    for (const auto &l : lines)
        if (l.cw && !l.ptt)
            return false;
    return !lines.empty() && !lines.back().ptt && !lines.back().cw;
}

int g_run = 0; // each program run has its own device paths

class Program {
public:
    QTemporaryDir tmp;
    std::shared_ptr<FakeDevice> port0, port1;

    Program() {
        ++g_run;
        port0 = std::make_shared<FakeDevice>(QStringLiteral("/fake/run%1/parport0").arg(g_run));
        port1 = std::make_shared<FakeDevice>(QStringLiteral("/fake/run%1/parport1").arg(g_run));
        QDir().mkpath(dir());
    }
    ~Program() { stop(); }

    QString dir() const { return tmp.path() + QStringLiteral("/contest"); }
    QString ini() const { return tmp.path() + QStringLiteral("/settings.conf"); }

    // The system's parallel ports as the program sees them.
    platform::LptAccess access() const {
        const auto devices = std::vector{port0, port1};
        platform::LptAccess a;
        a.devicePaths = [devices] { return QStringList{devices[0]->path, devices[1]->path}; };
        a.opener = [devices](const QString &path) {
            platform::LptOpenResult r;
            for (const auto &d : devices)
                if (d->path == path)
                    r.io = std::make_unique<FakeIo>(d);
            return r;
        };
        return a;
    }

    // Starts the program as its entry does, with the ports dialog's "LPT"
    // stored, and waits until its main window is up.
    void start(bool lpt) {
        platform::MessageBoxes::setTestMode(true);
        {
            platform::SettingsRegistry reg(ini());
            app::writeFirstRunSettings(reg, apptest::ownStationSettings());
            reg.openKey(Key::Ports);
            reg.writeBool(Key::Ports, QStringLiteral("LPT"), lpt);
            reg.writeInteger(Key::Ports, QStringLiteral("PTTDelay"), 20);
            reg.sync();
        }
        app::MainUnitInit(dir(), std::make_unique<platform::SettingsRegistry>(ini()), access());
        started_ = true;
        QVERIFY(CreateWindows());
        apptest::showMainWindow(FMain.data());
    }

    void stop() {
        if (!started_)
            return;
        started_ = false;
        DestroyWindows();
        app::MainUnitExit();
    }

    keyer::Keyer &keyer() { return keyer::Station::instance()->keyer(); }

    // A macro keyed whole on the lines.
    bool send(const QString &text) {
        QSignalSpy finished(&keyer(), &keyer::Keyer::keyerFinished);
        keyer().sendMacro(text);
        return finished.wait(10000) && QTest::qWaitFor([this] { return keyer().allIdle(); });
    }

private:
    bool started_ = false;
};

} // namespace

class TestLptHeld : public QObject {
    Q_OBJECT
private slots:
    void init() {
        platform::MessageBoxes::setTestMode(true);
        platform::MessageBoxes::clearShown();
    }

    void lptOffHoldsNoPort() {
        // COM keying only: the start brings the chosen port's pins to rest
        // and lets it go; nothing else holds a port, not the ports dialog
        // while it is open, and the monitor only while it is shown.
        Program p;
        p.start(false);
        QCOMPARE(p.port0->reg(LPT_DATA_REG), quint8(0));
        QCOMPARE(p.port0->reg(LPT_CONTROL_REG), quint8(SELECTIN));
        QVERIFY(p.port0->claims > 0);
        QCOMPARE(p.port0->open.load(), 0);
        QCOMPARE(p.port1->open.load(), 0);

        bool dialogShown = false;
        int heldWhileShown = -1;
        QTimer::singleShot(0, FPorts.data(), [&] {
            dialogShown = FPorts->isVisible();
            heldWhileShown = p.port0->open + p.port1->open;
            FPorts->reject();
        });
        FMain->MPortClick();
        QVERIFY(dialogShown);
        QCOMPARE(heldWhileShown, 0);
        QCOMPARE(p.port0->open.load(), 0);

        // The monitor shows the chosen port's pins and its toggles key
        // them; hidden, it lets the port go at rest.
        FMain->MLptClick();
        QVERIFY(FLpt->isVisible());
        QCOMPARE(p.port0->open.load(), 1);
        QCOMPARE(p.port1->open.load(), 0);
        QTRY_COMPARE(FLpt->StatusLabel->text(), QStringLiteral("Порт: ") + p.port0->path);
        auto *pin6 = FLpt->findChild<QToolButton *>(QStringLiteral("SpeedButton6"));
        QVERIFY(pin6 && pin6->isEnabled());
        pin6->click();
        QCOMPARE(p.port0->reg(LPT_DATA_REG), quint8(0x10));
        FLpt->Button1->click();
        QVERIFY(!FLpt->isVisible());
        QCOMPARE(p.port0->open.load(), 0);
        QCOMPARE(p.port0->reg(LPT_DATA_REG), quint8(0));
        QVERIFY(platform::MessageBoxes::shown().isEmpty());

        // Shown while another address is chosen: it follows the address.
        FMain->MLptClick();
        FPorts->ComboBox1->setCurrentIndex(1);
        QCOMPARE(p.port0->open.load(), 0);
        QCOMPARE(p.port1->open.load(), 1);
        QTRY_COMPARE(FLpt->StatusLabel->text(), QStringLiteral("Порт: ") + p.port1->path);
        FLpt->hide();
        QCOMPARE(p.port1->open.load(), 0);

        p.stop();
        QCOMPARE(p.port0->open.load(), 0);
        QCOMPARE(p.port1->open.load(), 0);
    }

    void portGivenUpIsReleasedAndClosed_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("monitorShown");
        for (const char *change : {"address", "lpt off"})
            for (const bool failing : {false, true})
                for (const bool shown : {false, true})
                    QTest::addRow("%s%s%s", change, failing ? ", its writes failing" : "",
                                  shown ? ", monitor shown" : "")
                        << QString::fromLatin1(change) << failing << shown;
    }
    void portGivenUpIsReleasedAndClosed() {
        // "LPT" keys on the first port, held while in use; the operator
        // gives it up while a macro keys it: key up, then PTT down, and it
        // is closed at once, or, while its writes fail, kept and retried
        // until its release holds, then closed.
        QFETCH(QString, change);
        QFETCH(bool, failing);
        QFETCH(bool, monitorShown);
        Program p;
        p.start(true);
        QVERIFY(FPorts->CheckBox2->isChecked());
        QCOMPARE(p.port0->open.load(), 1);
        QCOMPARE(p.port1->open.load(), 0);
        if (monitorShown)
            FMain->MLptClick();
        QVERIFY(p.send(QStringLiteral("E")));
        QCOMPARE(p.port0->open.load(), 1);

        p.keyer().sendMacro(QStringLiteral("TTTTTTTTTT"));
        QTRY_VERIFY(!p.port0->written().empty() && p.port0->written().back().cw);
        if (failing)
            p.port0->failing = true;
        if (change == "address")
            FPorts->ComboBox1->setCurrentIndex(1);
        else
            FPorts->CheckBox2->setChecked(false);
        QTRY_VERIFY(p.keyer().allIdle());

        // With the monitor shown and "LPT" off, the chosen port stays held
        // for the monitor, at rest.
        const bool stillShown = monitorShown && change == "lpt off";
        if (failing) {
            QCOMPARE(p.port0->open.load(), 1); // kept for its release
            const int refused = p.port0->refused;
            QTRY_VERIFY(p.port0->refused >= refused + 3); // retried meanwhile, in vain
            QCOMPARE(p.port0->open.load(), 1);
            p.port0->failing = false;
        }
        QTRY_VERIFY(releasedInOrder(*p.port0));
        QTRY_COMPARE(p.port0->open.load(), stillShown ? 1 : 0);
        QCOMPARE(p.port0->reg(LPT_DATA_REG), quint8(0));
        QCOMPARE(p.port0->reg(LPT_CONTROL_REG), quint8(SELECTIN));

        if (change == "address") {
            // The new port is held and keys.
            QCOMPARE(p.port1->open.load(), 1);
            const auto before = p.port1->written().size();
            QVERIFY(p.send(QStringLiteral("E")));
            QVERIFY(p.port1->written().size() > before);
            QVERIFY(releasedInOrder(*p.port1));
        } else {
            QCOMPARE(p.port1->open.load(), 0);
        }
        if (monitorShown) {
            FLpt->hide();
            QCOMPARE(p.port0->open.load(), 0);
        }
        p.stop();
        QCOMPARE(p.port0->open.load(), 0);
        QCOMPARE(p.port1->open.load(), 0);
    }
};

QTEST_MAIN(TestLptHeld)
#include "test_lptheld.moc"
