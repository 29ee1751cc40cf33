// What the call box keeps of a text: "|" in the texts marks the cursor.
#include "entry/callbox.h"

#include <QtTest>

using namespace quill;

namespace {

// Removes the '|' and returns the text with the cursor position it marked, e.g. "ur5|cab" gives
// {"ur5cab", 3}. Every row carries exactly one '|'.
std::pair<QString, int> split(const QString &marked) {
    QString text = marked;
    const int at = int(text.indexOf(u'|'));
    text.remove(at, 1);
    return {text, at};
}

} // namespace

class TestCallBox : public QObject {
    Q_OBJECT
private slots:
    // keep upper-cases Latin letters, keeps digits and '/', and drops everything else, moving the
    // cursor left by whatever went before it: " ur5-c ab |" (cursor 10) becomes "UR5CAB|" (cursor
    // 6). At most twelve characters are kept. Excess is taken from the text just before the cursor
    // ("OE/X|DL1ABC/MM" drops the X), and when nothing precedes the cursor, the tail is cut.
    void keep_data() {
        QTest::addColumn<QString>("edited"); // the box's text after the edit
        QTest::addColumn<QString>("kept");
        QTest::newRow("a call as typed") << "ur5cab|"
                                         << "UR5CAB|";
        QTest::newRow("portable") << "dl1abc/p|"
                                  << "DL1ABC/P|";
        QTest::newRow("blank and hyphen dropped") << " ur5-c ab |"
                                                  << "UR5CAB|";
        QTest::newRow("Cyrillic dropped") << QString::fromUtf8("ур5|саb") << "5|B";
        QTest::newRow("accented letters dropped") << QString::fromUtf8("DLé1|") << "DL1|";
        QTest::newRow("twelve fit") << "OE/DL1ABC/MM|"
                                    << "OE/DL1ABC/MM|";
        QTest::newRow("thirteenth typed at the end") << "OE/DL1ABC/MMX|"
                                                     << "OE/DL1ABC/MM|";
        QTest::newRow("thirteenth typed inside") << "OE/X|DL1ABC/MM"
                                                 << "OE/|DL1ABC/MM";
        QTest::newRow("long paste cut to what fits") << "DL1ABCDEFGHIJKLMNOP|"
                                                     << "DL1ABCDEFGHI|";
        QTest::newRow("pasted before the text") << "g4abc1234567|X"
                                                << "G4ABC123456|X";
        QTest::newRow("300 characters") << QString(300, u'a') + u'|' << QString(12, u'A') + u'|';
        QTest::newRow("cursor before the excess")
            << "|" + QString(20, u'Z') << "|" + QString(12, u'Z');
        QTest::newRow("empty") << "|"
                               << "|";
        QTest::newRow("nothing kept") << QString::fromUtf8("№ —|") << "|";
    }
    // Both the kept text and the adjusted cursor must match.
    void keep() {
        QFETCH(QString, edited);
        QFETCH(QString, kept);
        const auto [text, cursor] = split(edited);
        const auto [want, wantCursor] = split(kept);
        const auto k = callbox::keep(text, cursor);
        QCOMPARE(k.text, want);
        QCOMPARE(k.cursor, wantCursor);
    }
};

QTEST_GUILESS_MAIN(TestCallBox)
#include "test_callbox.moc"
