/*
 * Tests the clock seam: a FakeClock reports only the time it holds, which changes just through
 * advance, in milliseconds, or set, while defaultClock() is a SystemClock whose reading is the
 * PC's UTC time.
 */
#include "platform/clock.h"

#include <QtTest>

using namespace platform;

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void fakeClockStandsStillUntilMoved();
    void defaultClockIsThePcClock();
};

void TestClock::fakeClockStandsStillUntilMoved() {
    FakeClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    const Clock &seam = clock;
    QCOMPARE(seam.utcNow(), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    // The PC's clock moves on; the fake one does not follow it.
    const QDateTime pc = QDateTime::currentDateTimeUtc();
    QTRY_VERIFY(QDateTime::currentDateTimeUtc() > pc);
    QCOMPARE(seam.utcNow(), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    clock.advance(1500); // across midnight and the year's end
    // 1500 ms after 23:59:59.000 is 00:00:00.500 of the next day and year.
    QCOMPARE(seam.utcNow(), QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 500)));
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(23, 30)));
    QCOMPARE(seam.utcNow(), QDateTime(QDate(2026, 12, 13), QTime(23, 30)));
    // Even a FakeClock built without a time gives a valid one.
    QVERIFY(FakeClock().utcNow().isValid());
}

void TestClock::defaultClockIsThePcClock() {
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime now = defaultClock().utcNow();
    // Bracketing by two PC readings shows the default clock reads the current time.
    QVERIFY(now >= before && now <= QDateTime::currentDateTimeUtc());
    QCOMPARE(now.timeSpec(), Qt::UTC);
    QVERIFY(dynamic_cast<SystemClock *>(&defaultClock()));
}

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
