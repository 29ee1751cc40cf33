/*
 * Checks FormTimer through Qt Test. A zero or negative interval keeps it idle. A positive interval
 * starts a repeating timeout. Setting the same interval again leaves the countdown running.
 * Enabled and interval are kept apart, and the timer runs only when both allow it. A handler can
 * stop its own timer. An exception from a handler given with setHandler is shown as an error box,
 * and the timer keeps firing.
 */
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"

#include <QWidget>
#include <QtTest>
#include <stdexcept>

using platform::FormTimer;
using platform::MessageBoxes;

class TestFormTimer : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test: in test mode, boxes are recorded in MessageBoxes::shown() and
    // answered at once, so no test blocks on a dialog.
    void init() { MessageBoxes::setTestMode(true); }
    // Test mode is set by a static call, so it would carry into later tests unless it is turned
    // off here.
    void cleanup() { MessageBoxes::setTestMode(false); }
    void zeroIntervalIsIdle();
    void nonZeroIntervalStartsAndRepeats();
    void sameIntervalDoesNotRestart();
    void enabledAndIntervalAreTwoStates();
    void handlerCanMakeItOneShot();
    void errorInTheHandlerIsShownAndTheTimerGoesOn();
};

void TestFormTimer::zeroIntervalIsIdle() {
    FormTimer t;
    int fired = 0;
    connect(&t, &FormTimer::timeout, [&] { ++fired; });
    // A new timer starts enabled with interval 0, so being enabled alone must not make it run.
    QVERIFY(t.enabled());
    QCOMPARE(t.interval(), 0);
    t.setInterval(0);
    // A QTimer at 0 would fire on every pass of the event loop.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Twenty passes of the event loop would let a zero-delay timer fire many times; a count of 0
    // shows it was never started.
    QCOMPARE(fired, 0);
    QVERIFY(!t.isActive());
    // A negative interval reads back as 0 and starts nothing, as 0 does.
    t.setInterval(-5);
    QCOMPARE(t.interval(), 0);
    QVERIFY(!t.isActive());
}

void TestFormTimer::nonZeroIntervalStartsAndRepeats() {
    FormTimer t;
    QSignalSpy spy(&t, &FormTimer::timeout);
    t.setInterval(10);
    QVERIFY(t.isActive());
    // QTRY_VERIFY keeps the event loop running while it polls; at 10 ms, three timeouts take about
    // 30 ms.
    QTRY_VERIFY(spy.size() >= 3);
    t.setInterval(0);
    QVERIFY(!t.isActive());
}

void TestFormTimer::sameIntervalDoesNotRestart() {
    FormTimer t;
    t.setInterval(60000);
    const int start = t.remainingTime();
    // Waits until more than 20 ms have passed, so that a restart would show as the remaining time
    // jumping back up.
    QTRY_VERIFY(t.remainingTime() < start - 20);
    const int before = t.remainingTime();
    t.setInterval(60000);
    // Setting the same interval again leaves the countdown as it was, so the remaining time can
    // only have shrunk.
    QVERIFY(t.remainingTime() <= before);
    // A different interval counts again from now.
    t.setInterval(120000);
    // The old countdown had under 60000 ms left, so a value above 60000 means counting started
    // again.
    QVERIFY(t.remainingTime() > 60000);
}

void TestFormTimer::enabledAndIntervalAreTwoStates() {
    FormTimer t;
    QSignalSpy spy(&t, &FormTimer::timeout);
    // Disabled first and then given an interval: the interval is stored, but the timer is not
    // started.
    t.setEnabled(false);
    t.setInterval(10);
    QVERIFY(!t.enabled());
    QVERIFY(!t.isActive());
    t.setEnabled(true);
    QVERIFY(t.isActive());
    QTRY_VERIFY(spy.size() >= 1);
    // Disabling keeps the interval at 10 and changes only whether the timer runs.
    t.setEnabled(false);
    QCOMPARE(t.interval(), 10);
    QVERIFY(!t.isActive());
}

void TestFormTimer::handlerCanMakeItOneShot() {
    // The points timer's way: armed with 100 ms, its handler sets 0.
    FormTimer t;
    int fired = 0;
    connect(&t, &FormTimer::timeout, [&] {
        ++fired;
        // Setting 0 inside the timeout handler stops any further timeouts.
        t.setInterval(0);
    });
    t.setInterval(5);
    QTRY_COMPARE(fired, 1);
    QVERIFY(!t.isActive());
    // 30 ms spans six 5 ms periods, so fired staying at 1 shows that no more came.
    QTest::qWait(30);
    QCOMPARE(fired, 1);
}

void TestFormTimer::errorInTheHandlerIsShownAndTheTimerGoesOn() {
    QWidget form;
    // Parented to the form, which deletes it when the test ends.
    auto *t = new FormTimer(&form);
    int fired = 0;
    // A handler set this way runs under the timer's error handling; a plain connect to timeout
    // would not be covered by it.
    t->setHandler([&] {
        ++fired;
        throw std::runtime_error("'' is not a valid integer value");
    });
    t->setInterval(5);
    // At least two firings, and at least two boxes, show that the first exception did not stop the
    // timer.
    QTRY_VERIFY(fired >= 2);
    QVERIFY(MessageBoxes::shown().size() >= 2);
    QCOMPARE(MessageBoxes::shown().first().text, QStringLiteral("'' is not a valid integer value"));
    // The caption is the application's fixed one; only the text comes from the exception.
    QCOMPARE(MessageBoxes::shown().first().caption, QStringLiteral("Quillborovance"));
}

QTEST_MAIN(TestFormTimer)
#include "test_formtimer.moc"
