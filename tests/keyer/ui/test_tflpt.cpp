/*
 * Tests the LPT status window TFLpt against a port kept in memory. FakeIo reads and writes a
 * FakePort's registers and logs each write, fakeConnection wraps it in a TLptPortConnection, and
 * Bench gives the window its environment: the connection in use, the address labels and the reason
 * a port is unusable. Each test builds a Bench, constructs the window from b.env(), changes
 * registers or clicks buttons, then either calls Timer1Timer directly or waits for the 100 ms
 * poll. It then compares the check boxes and toggle buttons with the expected pin levels. init
 * resets the recorded message boxes and the LPT notice, so each test counts notices from zero.
 */
#include "keyer/ui/tflpt.h"

#include "keyer/ui/lptnotice.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace platform;

namespace {

// The port's registers in memory, and every write it received.
struct FakePort {
    // Indexed by register number 0 to 2. Only the data and control registers can be written
    // through FakeIo, so the status register changes only when a test sets it, as an outside input
    // would.
    quint8 regs[3] = {0, 0, 0};
    QList<QPair<int, int>> writes; // (register, value)
};

class FakeIo final : public LptIo {
public:
    explicit FakeIo(FakePort *p) : p_(p) {}
    // The comma expression stores the register into *v and yields true. When reg is above 2, the
    // && short-circuits, leaving *v untouched and returning false.
    bool read(quint8 reg, quint8 *v) override { return reg <= 2 && (*v = p_->regs[reg], true); }
    bool write(quint8 reg, quint8 v) override {
        // Writes to the status register fail and leave both regs and the write log unchanged.
        if (reg != LPT_DATA_REG && reg != LPT_CONTROL_REG)
            return false;
        p_->regs[reg] = v;
        p_->writes.append({reg, v});
        return true;
    }
    FakePort *p_;
};

// The connection's only candidate is path, and its opener ignores the path it is given and always
// returns a FakeIo on port.
std::shared_ptr<TLptPortConnection> fakeConnection(FakePort *port, const QString &path) {
    return std::make_shared<TLptPortConnection>(QStringList{path}, [port](const QString &) {
        LptOpenResult r;
        r.io = std::make_unique<FakeIo>(port);
        return r;
    });
}

// Pin -> check box and toggle button, as the window names them.
struct PinName {
    int pin;
    int box;
    int toggle; // 0: none
    quint8 reg;
    quint8 mask;
};
// The first twelve entries are the writable data and control pins; eachToggleWritesItsBit indexes
// them 0 to 11. The last five are status inputs with no toggle. Button numbers do not follow pin
// order: pin 9's toggle is SpeedButton2.
const PinName kPins[] = {
    {2, 1, 1, LPT_DATA_REG, 0x01},        {3, 2, 3, LPT_DATA_REG, 0x02},
    {4, 3, 4, LPT_DATA_REG, 0x04},        {5, 4, 5, LPT_DATA_REG, 0x08},
    {6, 5, 6, LPT_DATA_REG, 0x10},        {7, 6, 7, LPT_DATA_REG, 0x20},
    {8, 7, 8, LPT_DATA_REG, 0x40},        {9, 8, 2, LPT_DATA_REG, 0x80},
    {1, 9, 9, LPT_CONTROL_REG, STROBE},   {14, 10, 10, LPT_CONTROL_REG, AUTOFEED},
    {16, 11, 11, LPT_CONTROL_REG, INIT},  {17, 12, 12, LPT_CONTROL_REG, SELECTIN},
    {10, 13, 0, LPT_STATE_REG, ACK},      {11, 14, 0, LPT_STATE_REG, BUSY},
    {12, 15, 0, LPT_STATE_REG, PAPEREND}, {13, 16, 0, LPT_STATE_REG, SELECT},
    {15, 17, 0, LPT_STATE_REG, ERROR1},
};

// findChild returns null for a missing name; layout checks every box with QVERIFY before the other
// tests dereference it.
QCheckBox *box(TFLpt &w, int n) {
    return w.findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(n));
}
QToolButton *toggle(TFLpt &w, int n) {
    return w.findChild<QToolButton *>(QStringLiteral("SpeedButton%1").arg(n));
}

// The pins the window shows high, in pin order; the toggles must agree.
QList<int> shownHigh(TFLpt &w) {
    QList<int> high;
    for (const PinName &p : kPins) {
        const bool level = box(w, p.box)->isChecked();
        if (p.toggle)
            [&] { QCOMPARE(toggle(w, p.toggle)->isChecked(), level); }();
        if (level)
            high << p.pin;
    }
    // kPins is ordered by register, not by pin, so the list is sorted to match the ascending
    // expected lists.
    std::sort(high.begin(), high.end());
    return high;
}

struct Bench {
    FakePort port;
    std::shared_ptr<TLptPortConnection> conn;
    bool noPort = false;
    int reasonAsked = 0;
    // Writing data 0 and control 0, then clearing the log, starts every test from known levels
    // with an empty write history.
    explicit Bench(const QString &path) : conn(fakeConnection(&port, path)) { start(0, 0); }
    // The port was brought to idle when claimed; a test's own levels follow.
    void start(quint8 data, quint8 control) {
        conn->WritePort(LPT_DATA_REG, data);
        conn->WritePort(LPT_CONTROL_REG, control);
        port.writes.clear();
    }
    LptMonitorEnvironment env() {
        LptMonitorEnvironment e;
        // A null connection is how noPortStart makes the port unusable. The lambdas capture this,
        // so the Bench must outlive the window, as it does in each test.
        e.portInUse = [this] { return noPort ? nullptr : conn; };
        e.portLabels = [] { return QStringList{"$378"}; };
        e.whyUnusable = [this] {
            ++reasonAsked;
            return QStringLiteral(
                "немає дозволу на /dev/parport0: користувач має бути в групі «lp»");
        };
        return e;
    }
};

} // namespace

class TestTFLpt : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // In test mode message boxes are recorded in MessageBoxes::shown instead of shown on
        // screen.
        MessageBoxes::setTestMode(true);
        MessageBoxes::clearShown();
        keyerui::resetLptNotice();
    }

    void layout() {
        Bench b("/fake/layout");
        TFLpt w(b.env());
        QCOMPARE(w.windowTitle(), QStringLiteral(" Стан LPT"));
        QCOMPARE(w.ComboBox1->count(), 1);
        QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("$378"));
        for (const PinName &p : kPins) {
            QVERIFY(box(w, p.box));
            QCOMPARE(box(w, p.box)->text(), QString::number(p.pin));
            if (p.toggle)
                QCOMPARE(toggle(w, p.toggle)->text(), QString::number(p.pin));
        }
        // One toggle for each of the twelve writable pins and no more.
        QCOMPARE(w.findChildren<QToolButton *>().size(), 12);
    }

    void levelsAfterWrites_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("high");
        // With every bit 0 the inverted pins 1, 11, 14 and 17 are high.
        QTest::newRow("all bits 0") << int(LPT_DATA_REG) << 0x00 << QList<int>{1, 11, 14, 17};
        QTest::newRow("data 0xFF")
            << int(LPT_DATA_REG) << 0xFF << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 17};
        QTest::newRow("data bit 0") << int(LPT_DATA_REG) << 0x01 << QList<int>{1, 2, 11, 14, 17};
        QTest::newRow("data bit 7") << int(LPT_DATA_REG) << 0x80 << QList<int>{1, 9, 11, 14, 17};
        // Control 0x01 sets the STROBE bit, which inverted pin 1 shows as low, so 1 drops out of
        // the all-zero list.
        QTest::newRow("STROBE set: pin 1 low")
            << int(LPT_CONTROL_REG) << 0x01 << QList<int>{11, 14, 17};
        QTest::newRow("AUTOFEED set: pin 14 low")
            << int(LPT_CONTROL_REG) << 0x02 << QList<int>{1, 11, 17};
        // INIT is not inverted: setting its bit raises pin 16 and leaves the other idle levels as
        // they are.
        QTest::newRow("INIT set: pin 16 high")
            << int(LPT_CONTROL_REG) << 0x04 << QList<int>{1, 11, 14, 16, 17};
        QTest::newRow("SELECTIN set: pin 17 low")
            << int(LPT_CONTROL_REG) << 0x08 << QList<int>{1, 11, 14};
        // 0xF8 sets all five status bits; BUSY is inverted, so pin 11 goes low while pins 10, 12,
        // 13 and 15 go high.
        QTest::newRow("status inputs high, BUSY set: pin 11 low")
            << int(LPT_STATE_REG) << 0xF8 << QList<int>{1, 10, 12, 13, 14, 15, 17};
        QTest::newRow("status ACK") << int(LPT_STATE_REG) << 0x40 << QList<int>{1, 10, 11, 14, 17};
        QTest::newRow("status ERROR")
            << int(LPT_STATE_REG) << 0x08 << QList<int>{1, 11, 14, 15, 17};
    }
    void levelsAfterWrites() {
        QFETCH(int, reg);
        QFETCH(int, value);
        QFETCH(QList<int>, high);
        // Each row uses its own path, built from the register and value.
        Bench b(QStringLiteral("/fake/levels%1-%2").arg(reg).arg(value));
        TFLpt w(b.env());
        // FakeIo refuses status writes, so the input is set in the fake port's memory.
        if (reg == LPT_STATE_REG)
            b.port.regs[reg] = quint8(value); // an input the outside world drives
        else
            QVERIFY(b.conn->WritePort(quint8(reg), quint8(value)));
        // Runs one poll at once instead of waiting for the timer.
        w.Timer1Timer();
        QCOMPARE(shownHigh(w), high);
    }

    void eachToggleWritesItsBit_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 12; ++i)
            QTest::newRow(qPrintable(QStringLiteral("pin %1").arg(kPins[i].pin))) << i;
    }
    void eachToggleWritesItsBit() {
        QFETCH(int, index);
        const PinName &p = kPins[index];
        Bench b(QStringLiteral("/fake/toggle%1").arg(index));
        // Worked example: pin 2 has mask 0x01, so one click must write exactly 0x5A ^ 0x01 = 0x5B
        // to the data register and nothing else.
        b.start(0x5A, 0x30); // other bits keep their values
        TFLpt w(b.env());
        const bool before = box(w, p.box)->isChecked();
        QVERIFY(toggle(w, p.toggle)->isEnabled());
        toggle(w, p.toggle)->click();
        const quint8 start = p.reg == LPT_DATA_REG ? 0x5A : 0x30;
        QCOMPARE(b.port.writes, (QList<QPair<int, int>>{{p.reg, start ^ p.mask}}));
        // The pin's level changed, also on an inverted pin, and the button
        // shows the real level.
        QCOMPARE(box(w, p.box)->isChecked(), !before);
        QCOMPARE(toggle(w, p.toggle)->isChecked(), !before);
        toggle(w, p.toggle)->click();
        // A second click flips the same bit back, restoring the starting value.
        QCOMPARE(b.port.regs[p.reg], start);
        QCOMPARE(box(w, p.box)->isChecked(), before);
    }

    void pollsEvery100msAndReadsChangeNoPin() {
        Bench b("/fake/poll");
        TFLpt w(b.env());
        QCOMPARE(w.Timer1->interval(), 100);
        QVERIFY(w.Timer1->isActive()); // shown or hidden
        QVERIFY(!box(w, 13)->isChecked());
        b.port.regs[LPT_STATE_REG] = ACK;
        // QTRY_VERIFY keeps processing events, so the running timer's poll reads the new ACK
        // level.
        QTRY_VERIFY(box(w, 13)->isChecked());
        QVERIFY(b.conn->WritePort(LPT_CONTROL_REG, INIT)); // the keyer raises PTT pin 16
        b.port.writes.clear();
        QTRY_VERIFY(box(w, 11)->isChecked());
        QVERIFY(toggle(w, 11)->isChecked());
        // Clicking a check box changes nothing on the port; the poll sets it back.
        box(w, 1)->click();
        QTRY_VERIFY(!box(w, 1)->isChecked());
        QVERIFY(b.port.writes.isEmpty());
    }

    void noPortStart() {
        Bench b("/fake/none");
        b.noPort = true;
        TFLpt w(b.env());
        // Nothing is said at start: only when the window is opened.
        QVERIFY(MessageBoxes::shown().isEmpty());
        // With no port in use, no toggle can be clicked.
        for (int n = 1; n <= 12; ++n)
            QVERIFY(!toggle(w, n)->isEnabled());
        w.show();
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::shown().first().text,
                 QStringLiteral("Паралельний порт недоступний: немає дозволу на /dev/parport0: "
                                "користувач має бути в групі «lp»"));
        QVERIFY(w.StatusLabel->text().contains("«lp»"));
        // The reason is seen whole: the window grew to its wrapped height.
        QVERIFY(w.height() >= w.layout()->totalHeightForWidth(w.width()));
        w.Button1->click();
        QVERIFY(!w.isVisible());
        // The notice is reset only in init, so showing the window again adds no message.
        w.show(); // once per run
        QCOMPARE(MessageBoxes::shown().size(), 1);
        toggle(w, 1)->click(); // disabled: nothing happens
        QVERIFY(b.port.writes.isEmpty());

        // The port becomes usable (chosen in the ports dialog): toggles work.
        b.noPort = false;
        // The next poll finds a connection and enables the toggles.
        w.Timer1Timer();
        QVERIFY(toggle(w, 1)->isEnabled());
        QVERIFY(w.StatusLabel->text().contains("/fake/none"));
    }

    void namesThePortItReads() {
        // Another address chosen in the ports dialog: the window names the
        // port it now reads and toggles, and reads and toggles only that one.
        FakePort first, second;
        std::shared_ptr<TLptPortConnection> inUse = fakeConnection(&first, "/fake/named0");
        const auto other = fakeConnection(&second, "/fake/named1");
        LptMonitorEnvironment e;
        // inUse is captured by reference, so reassigning it later changes the connection the
        // window gets at its next poll.
        e.portInUse = [&] { return inUse; };
        e.portLabels = [] { return QStringList{"/fake/named0", "/fake/named1"}; };
        TFLpt w(e);
        QCOMPARE(w.StatusLabel->text(), QStringLiteral("Порт: /fake/named0"));
        QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("/fake/named0"));
        inUse = other;
        QTRY_COMPARE(w.StatusLabel->text(), QStringLiteral("Порт: /fake/named1"));
        QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("/fake/named1"));
        // The toggle must reach only the port now in use; the first port's data byte stays as it
        // was.
        const quint8 firstData = first.regs[LPT_DATA_REG];
        toggle(w, 1)->click(); // pin 2
        QCOMPARE(second.regs[LPT_DATA_REG] & 0x01, 0x01);
        QCOMPARE(first.regs[LPT_DATA_REG], firstData);
    }
};

QTEST_MAIN(TestTFLpt)
#include "test_tflpt.moc"
