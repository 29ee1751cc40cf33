/*
 * Checks the band and mode lookup helpers and the kBands table they search. Known band values map
 * to their index in the table and unknown values or names give -1. Every log label ends in four
 * blanks, and the start index points at the 144 entry.
 */
#include "common/bands.h"
#include <QtTest>

using namespace quill;

class TestBands : public QObject {
    Q_OBJECT
private slots:
    // Value strings and their positions in kBands. "2400" is not a value in the table, so its
    // lookup gives -1.
    void lookups_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("50") << "50" << 0;
        QTest::newRow("144") << "144" << 1;
        QTest::newRow("2300") << "2300" << 4;
        QTest::newRow("10000") << "10000" << 6;
        QTest::newRow("unknown") << "2400" << -1;
    }
    void lookups() {
        QFETCH(QString, value);
        QFETCH(int, index);
        QCOMPARE(bandIndexByValue(value.toStdString()), index);
    }
    void tableInvariants() {
        // Every label of line 2 ends in four blanks; the own call starts right behind it.
        for (const auto &b : kBands)
            QVERIFY(b.logLabel.ends_with("    "));
        // kStartBandIndex must point at the "144" entry.
        QCOMPARE(kBands[kStartBandIndex].value, std::string_view("144"));
        // Mode names are looked up the same way: "CW" is at index 0 and an unknown name gives -1.
        QCOMPARE(modeIndexByName("CW"), 0);
        QCOMPARE(modeIndexByName("XX"), -1);
    }
};

QTEST_APPLESS_MAIN(TestBands)
#include "test_bands.moc"
