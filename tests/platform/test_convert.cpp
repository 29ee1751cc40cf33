/*
 * Table-driven Qt tests for strToInt and strToFloat. Each *_data slot lists an input, whether it
 * must convert, and the value expected. The matching slot fetches one row at a time. A valid row
 * must give exactly the listed value. An invalid row must throw ConversionError, whose message
 * quotes the input text. Integers take leading blanks and a sign, but refuse trailing blanks, hex,
 * fractions, overflow and non-ASCII digits. Floats take blanks on both sides and exponents, and
 * read only the caller's decimal separator; inf, nan and overflow are refused.
 */
#include "platform/convert.h"

#include <QtTest>

using namespace platform;

class TestConvert : public QObject {
    Q_OBJECT
private slots:
    void integers_data();
    void integers();
    void floats_data();
    void floats();
};

void TestConvert::integers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "150" << true << 150;
    QTest::newRow("plus sign") << "+5" << true << 5;
    QTest::newRow("minus sign") << "-12" << true << -12;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("leading blanks") << "  3" << true << 3;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // The literal 2147483648 does not fit an int, so the smallest int is formed from a long long
    // and narrowed. The overflow row, one above the largest, must be refused.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("trailing blank") << "3 " << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << " " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("blank after sign") << "- 3" << false << 0;
    QTest::newRow("letters") << "99a" << false << 0;
    QTest::newRow("fraction") << "1.0" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("overflow") << "2147483648" << false << 0;
    // These are Unicode decimal digits of another script, and the conversion is expected to refuse
    // them.
    QTest::newRow("arabic-indic digits") << QStringLiteral("١٢") << false << 0;
}

void TestConvert::integers() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // Valid rows compare the result only; the error message is checked only on the failing path.
    if (valid) {
        QCOMPARE(strToInt(text), value);
        return;
    }
    try {
        strToInt(text);
        // Reached only when strToInt returned normally; QFAIL ends the test function here.
        QFAIL("no error");
    } catch (const ConversionError &e) {
        // The expected message embeds the input exactly as given through %1, blanks included.
        QCOMPARE(e.message(), QStringLiteral("'%1' не є цілим числом").arg(text));
    }
}

void TestConvert::floats_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("pause") << "10.0"
                           << "." << true << 10.0;
    QTest::newRow("blanks around") << " 2.5 "
                                   << "." << true << 2.5;
    QTest::newRow("integer") << "-7"
                             << "." << true << -7.0;
    QTest::newRow("no digits before") << ".5"
                                      << "." << true << 0.5;
    QTest::newRow("no digits after") << "5."
                                     << "." << true << 5.0;
    QTest::newRow("exponent") << "1.5e3"
                              << "." << true << 1500.0;
    // The separator argument is the only decimal mark read. With ',' a dot fails, and with '.' a
    // comma fails, so neither is taken as grouping.
    QTest::newRow("comma separator") << "123,45"
                                     << "," << true << 123.45;
    QTest::newRow("dot with comma separator") << "123.45"
                                              << "," << false << 0.0;
    QTest::newRow("comma with dot separator") << "1,5"
                                              << "." << false << 0.0;
    QTest::newRow("empty") << ""
                           << "." << false << 0.0;
    QTest::newRow("dot only") << "."
                              << "." << false << 0.0;
    QTest::newRow("letters") << "abc"
                             << "." << false << 0.0;
    QTest::newRow("inf") << "inf"
                         << "." << false << 0.0;
    QTest::newRow("nan") << "nan"
                         << "." << false << 0.0;
    QTest::newRow("overflow") << "1e999"
                              << "." << false << 0.0;
}

void TestConvert::floats() {
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, valid);
    QFETCH(double, value);
    if (valid) {
        // Only the first character of the separator column is passed; each row supplies exactly
        // one.
        QCOMPARE(strToFloat(text, separator.at(0)), value);
        return;
    }
    try {
        strToFloat(text, separator.at(0));
        QFAIL("no error");
    } catch (const ConversionError &e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' не є дійсним числом").arg(text));
    }
}

QTEST_GUILESS_MAIN(TestConvert)
#include "test_convert.moc"
