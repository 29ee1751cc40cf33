/*
 * Tests the Morse lookup. patterns feeds one character at a time to MorseCode and compares the
 * dots and dashes it returns; an empty result means the character is not keyed. tableIsWellFormed
 * walks kMorseTable once to check that its rows are unique and well formed.
 */
#include "keyer/morse.h"

#include <QtTest>

using namespace keyer;

class TestMorse : public QObject {
    Q_OBJECT
private slots:
    // Both brackets share one pattern, and the grave accent has a pattern while the straight
    // apostrophe has none. Lower-case letters are not folded to capitals, and some Cyrillic
    // capitals (Ъ, Ё, І) have no pattern.
    void patterns_data() {
        QTest::addColumn<QString>("ch");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("A") << "A"
                           << ".-";
        QTest::newRow("Q") << "Q"
                           << "--.-";
        QTest::newRow("0") << "0"
                           << "-----";
        QTest::newRow("9") << "9"
                           << "----.";
        QTest::newRow("(") << "("
                           << "-.--.-";
        QTest::newRow(")") << ")"
                           << "-.--.-";
        QTest::newRow("grave") << "`"
                               << ".----.";
        QTest::newRow("/") << "/"
                           << "-..-.";
        QTest::newRow("?") << "?"
                           << "..--..";
        QTest::newRow("Cyrillic A") << "А"
                                    << ".-";
        QTest::newRow("Ч") << "Ч"
                           << "---.";
        QTest::newRow("Я") << "Я"
                           << ".-.-";
        QTest::newRow("a") << "a"
                           << "";
        QTest::newRow("blank") << " "
                               << "";
        QTest::newRow(">") << ">"
                           << "";
        QTest::newRow("apostrophe") << "'"
                                    << "";
        QTest::newRow("Ъ") << "Ъ"
                           << "";
        QTest::newRow("Ё") << "Ё"
                           << "";
        QTest::newRow("І") << "І"
                           << "";
        QTest::newRow("я") << "я"
                           << "";
    }
    void patterns() {
        QFETCH(QString, ch);
        QFETCH(QString, pattern);
        // Only the first character of each row is looked up, and the returned bytes are compared
        // as Latin-1 text.
        QCOMPARE(
            QString::fromLatin1(MorseCode(ch.at(0)).data(), qsizetype(MorseCode(ch.at(0)).size())),
            pattern);
    }
    void tableIsWellFormed() {
        // 26 letters, 10 digits, 15 signs, 31 Cyrillic capitals; one row each.
        QSet<char16_t> seen;
        for (const MorseRow &r : kMorseTable) {
            // The set rejects a second row for the same character, and the final count proves no
            // row was skipped.
            QVERIFY(!seen.contains(r.ch));
            seen.insert(r.ch);
            QVERIFY(!r.pattern.empty());
            // A pattern may hold only dots and dashes.
            QVERIFY(r.pattern.find_first_not_of(".-") == std::string_view::npos);
        }
        QCOMPARE(seen.size(), 82);
    }
};

QTEST_APPLESS_MAIN(TestMorse)
#include "test_morse.moc"
