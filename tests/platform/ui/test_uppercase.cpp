/*
 * Checks upperCaseAsTyped on a QLineEdit: letters typed by the user turn upper case with the caret
 * kept in place, while text set by the program keeps its case.
 */
#include "platform/ui/uppercase.h"

#include <QLineEdit>
#include <QtTest>

class TestUpperCase : public QObject {
    Q_OBJECT
private slots:
    void typedLettersAreUpperCasedWithTheCaretKept() {
        QLineEdit e;
        platform::upperCaseAsTyped(&e);
        // Shown and focused, so that keyClicks reach the edit as typing does.
        e.show();
        e.setFocus();
        QTest::keyClicks(&e, "ur5");
        QCOMPARE(e.text(), QStringLiteral("UR5"));
        // A letter typed inside the text: the caret stays after it.
        e.setCursorPosition(2);
        QTest::keyClicks(&e, "a");
        QCOMPARE(e.text(), QStringLiteral("URA5"));
        QCOMPARE(e.cursorPosition(), 3);
    }

    void textSetByTheProgramIsLeftAsGiven() {
        QLineEdit e;
        platform::upperCaseAsTyped(&e);
        // setText is not typing, so the mixed case stays.
        e.setText(QStringLiteral("Ivan Franko"));
        QCOMPARE(e.text(), QStringLiteral("Ivan Franko"));
    }
};

QTEST_MAIN(TestUpperCase)
#include "test_uppercase.moc"
