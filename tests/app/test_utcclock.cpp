/*
 * Checks the contest clock end to end: app::correctedTime moves a UTC time by a whole-hour
 * correction held within -12..12, and app::clockDateText and app::clockTimeText show the result as
 * dd.MM.yy and hh:mm:ss. platform::SystemClock is read under a forced time zone to show it gives
 * UTC wall time, and app::offsetText formats the corrector's hours.
 */
#include "app/mainsettings.h"
#include "app/utcclock.h"
#include "platform/clock.h"

#include <QtTest>

#include <ctime>

class TestUtcClock : public QObject {
    Q_OBJECT
private slots:
    void corrected_data() {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // A fixed date, so each row can show the day, month or year moving.
        const QDate d(2026, 12, 13);
        QTest::newRow("no offset") << QDateTime(d, QTime(23, 59, 59)) << 0 << "13.12.26"
                                   << "23:59:59";
        // 23:30 + 2 h = 01:30, so the date moves to the next day, 14.12.26.
        QTest::newRow("into tomorrow") << QDateTime(d, QTime(23, 30)) << 2 << "14.12.26"
                                       << "01:30:00";
        QTest::newRow("into yesterday") << QDateTime(d, QTime(5, 0)) << -12 << "12.12.26"
                                        << "17:00:00";
        // 23:00 on 31.12.26 + 12 h gives 11:00 on 01.01.27; the year turns over with the day.
        QTest::newRow("new year") << QDateTime(QDate(2026, 12, 31), QTime(23, 0)) << 12
                                  << "01.01.27"
                                  << "11:00:00";
        // 20 is held to 12: 12:00 + 12 h = 00:00 on the 14th.
        QTest::newRow("clamped") << QDateTime(d, QTime(12, 0)) << 20 << "14.12.26"
                                 << "00:00:00";
    }
    void corrected() {
        QFETCH(QDateTime, utc);
        QFETCH(int, offset);
        // Date and time are taken from one corrected value, so a rollover moves both together.
        const QDateTime t = app::correctedTime(utc, offset);
        QTEST(app::clockDateText(t), "date");
        QTEST(app::clockTimeText(t), "time");
    }
    // The contest clock starts from the system's UTC, not its local time: in
    // a zone two hours east, with no correction, it reads UTC; the corrector
    // moves it by whole hours within its range; a first run corrects nothing.
    void systemUtcMovedByTheCorrector() {
        // TZ is saved so it can be put back afterwards; isNull tells an unset variable apart from
        // an empty one.
        const QByteArray tz = qgetenv("TZ");
        // A POSIX zone two hours east of UTC; tzset makes the C library read TZ again before the
        // clock is read.
        qputenv("TZ", "EET-2");
        tzset();
        // The system clock is read between two UTC readings, so its value must fall inside them.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime read = platform::SystemClock().utcNow();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        if (tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", tz);
        tzset();
        // The date and time fields are rebuilt as UTC, so the test compares what the clock shows;
        // a local-time reading would be two hours ahead and fall outside the range.
        const auto wall = [](const QDateTime &t) { return QDateTime(t.date(), t.time(), Qt::UTC); };
        QVERIFY(wall(read) >= wall(before) && wall(read) <= wall(after));
        QCOMPARE(app::correctedTime(read, 0), wall(read));
        QCOMPARE(app::correctedTime(read, 3), wall(read).addSecs(3 * 3600));
        // -13 is held to -12.
        QCOMPARE(app::correctedTime(read, -13), wall(read).addSecs(-12 * 3600));
        // Default settings carry no correction, so a first run shows system UTC as it is.
        QCOMPARE(app::MainSettings().gmtOffset, 0);
    }

    void offsetTexts_data() {
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("text");
        QTest::newRow("-12") << -12 << "-12:00";
        // Single digits are padded to two, with a sign only before negative hours.
        QTest::newRow("-3") << -3 << "-03:00";
        QTest::newRow("0") << 0 << "00:00";
        QTest::newRow("2") << 2 << "02:00";
        QTest::newRow("11") << 11 << "11:00";
    }
    void offsetTexts() {
        QFETCH(int, hours);
        QTEST(app::offsetText(hours), "text");
    }
};

QTEST_GUILESS_MAIN(TestUtcClock)
#include "test_utcclock.moc"
