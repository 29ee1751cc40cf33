/*
 * Checks navigation::serialEnter, which decides what Enter in the serial box does from the call,
 * the serial and the six locator boxes, and dupes::previousQsoLine, which formats a logged QSO's
 * fields as one line.
 */
#include "entry/dupes.h"
#include "entry/navigation.h"

#include <QtTest>

using namespace quill;
using locator::LocatorBox;

namespace {

// Fills the boxes from a six-character pattern; '.' leaves a box as Boxes holds it by default.
locator::Boxes boxes(const QString &six) {
    // "." stands for an empty box.
    locator::Boxes b;
    for (int i = 0; i < 6; ++i)
        if (six[i] != u'.')
            b[std::size_t(i)] = six.mid(i, 1);
    return b;
}

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    // Enter in the serial box: -1 nothing, 6 save, else the box to focus.
    void serialEnter_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("locator");
        QTest::addColumn<int>("result");
        // While the typed boxes form an unbroken run from the first, Enter focuses the first empty
        // box. With all six typed, a blank counting as typed, it saves.
        QTest::newRow("complete") << "UR5CAB"
                                  << "012"
                                  << "KN18AB" << 6;
        QTest::newRow("blank counts as typed") << "UR5CAB"
                                               << "012"
                                               << "KN18A " << 6;
        QTest::newRow("sixth missing") << "UR5CAB"
                                       << "012"
                                       << "KN18A." << 5;
        QTest::newRow("subsquare missing") << "UR5CAB"
                                           << "012"
                                           << "KN18.." << 4;
        QTest::newRow("square latitude missing") << "UR5CAB"
                                                 << "012"
                                                 << "KN1..." << 3;
        QTest::newRow("field only") << "UR5CAB"
                                    << "012"
                                    << "KN...." << 2;
        QTest::newRow("one letter") << "UR5CAB"
                                    << "012"
                                    << "K....." << 1;
        QTest::newRow("nothing typed") << "UR5CAB"
                                       << "012"
                                       << "......" << 0;
        // A filled box after an empty one gives nothing rather than a focus on the gap.
        QTest::newRow("gap") << "UR5CAB"
                             << "012"
                             << "K.1..." << -1;
        // Only the lower-case marker counts as a dupe; the same letters in upper case are an
        // ordinary serial.
        QTest::newRow("dupe") << "UR5CAB"
                              << "dupe"
                              << "KN18AB" << -1;
        QTest::newRow("DUPE is a serial") << "UR5CAB"
                                          << "DUPE"
                                          << "KN18AB" << 6;
        // An empty call, or an empty serial with empty boxes, stops Enter.
        QTest::newRow("no call") << ""
                                 << "012"
                                 << "KN18AB" << -1;
        QTest::newRow("no serial") << "UR5CAB"
                                   << ""
                                   << "......" << -1;
    }
    void serialEnter() {
        QFETCH(QString, call);
        QFETCH(QString, serial);
        QFETCH(QString, locator);
        QFETCH(int, result);
        const auto r = navigation::serialEnter(call, serial, boxes(locator));
        QCOMPARE(r.nothing(), result < 0);
        QCOMPARE(r.save, result == 6);
        // Only a focus result carries a box, so focus is read just for 0 to 5, and
        // LocatorBox(result) takes the box by its position.
        if (result >= 0 && result < 6)
            QCOMPARE(*r.focus, LocatorBox(result));
    }

    void previousQsoLine() {
        // Thirteen fields. The expected line keeps fields 0 to 3 as they stand, field 6 after
        // "Sent:", field 8 after "Rcvd:" and field 9 last, and leaves out fields 4, 5, 7 and 10 to
        // 12.
        const std::array<QString, 13> f{"13.12.26", "10:05", "144", "CW",  "UR5CAB",
                                        "599",      "012",   "599", "034", "KN18AB",
                                        "512",      "512",   "DUPE"};
        QCOMPARE(dupes::previousQsoLine(f),
                 QStringLiteral("13.12.26  10:05  144  CW  Sent: 012  Rcvd: 034  KN18AB"));
    }
};

QTEST_APPLESS_MAIN(TestNavigation)
#include "test_navigation.moc"
