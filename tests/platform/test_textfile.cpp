#include "platform/textfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void cyrillicBytes();
    void unmappableCharactersBecomeQuestionMarks();
    void everyLineEndsInCrLf();
    void decodeSplitsOnAnyLineEnd_data();
    void decodeSplitsOnAnyLineEnd();
    void fileRoundTripAndRewrite();
    void failedWritesChangeNothingAndNameTheFile();
    void deviceWrite();
};

void TestTextFile::cyrillicBytes() {
    const QString text = QStringLiteral("Новий локатор!");
    const QByteArray bytes("\xCD\xEE\xE2\xE8\xE9 \xEB\xEE\xEA\xE0\xF2\xEE\xF0!");
    bool ok = false;
    QCOMPARE(toCp1251(text, &ok), bytes);
    QVERIFY(ok);
    QCOMPARE(fromCp1251(bytes), text);
    // Ukrainian letters and the signs of the upper half.
    const QString ua = QStringLiteral("ЄІЇҐєіїґ№€");
    QCOMPARE(toCp1251(ua), QByteArray("\xAA\xB2\xAF\xA5\xBA\xB3\xBF\xB4\xB9\x88"));
    QCOMPARE(fromCp1251(toCp1251(ua)), ua);
}

void TestTextFile::unmappableCharactersBecomeQuestionMarks() {
    bool ok = true;
    // One '?' per character, a character outside the BMP included; a real
    // SUB control character stays what it is.
    QCOMPARE(toCp1251(QStringLiteral("A中\U0001F600\x1AZ"), &ok), QByteArray("A??\x1AZ"));
    QVERIFY(!ok);
    QCOMPARE(toCp1251(QStringLiteral("\x1A"), &ok), QByteArray("\x1A"));
    QVERIFY(ok);
}

void TestTextFile::everyLineEndsInCrLf() {
    QCOMPARE(encodeLines({QStringLiteral("[REG1TEST;1]"), QString(), QStringLiteral("Ще")}),
             QByteArray("[REG1TEST;1]\r\n\r\n\xD9\xE5\r\n"));
    QCOMPARE(encodeLines({}), QByteArray());
    QCOMPARE(encodeLines({QString()}), QByteArray("\r\n"));
}

void TestTextFile::decodeSplitsOnAnyLineEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("lf and cr") << QByteArray("a\nb\rc\n") << QStringList{"a", "b", "c"};
    QTest::newRow("empty lines kept")
        << QByteArray("\r\n\r\nx\r\n\r\n") << QStringList{"", "", "x", ""};
    QTest::newRow("cr before crlf") << QByteArray("a\r\r\n") << QStringList{"a", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("cyrillic") << QByteArray("\xCB\xEE\xE3\r\n")
                              << QStringList{QStringLiteral("Лог")};
}

void TestTextFile::decodeSplitsOnAnyLineEnd() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(decodeLines(bytes), lines);
}

void TestTextFile::fileRoundTripAndRewrite() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sum.log"));
    QString error;
    QVERIFY2(writeLines(path, {QStringLiteral("old line")}, &error), qPrintable(error));
    const QStringList lines{QStringLiteral("Новий локатор!"), QString(), QStringLiteral("KN29")};
    QVERIFY2(writeLines(path, lines, &error), qPrintable(error));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), encodeLines(lines));
    QStringList back;
    QVERIFY2(readLines(path, &back, &error), qPrintable(error));
    QCOMPARE(back, lines);
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("sum.log")});

    QVERIFY(writeBytes(path, QByteArray("raw"), &error));
    QVERIFY(readLines(path, &back, &error));
    QCOMPARE(back, QStringList{QStringLiteral("raw")});
}

void TestTextFile::failedWritesChangeNothingAndNameTheFile() {
    QTemporaryDir dir;
    // A folder standing at the path, holding a file of its own.
    const QString blocked = dir.filePath(QStringLiteral("144.log"));
    QVERIFY(QDir().mkpath(blocked));
    QFile inner(blocked + QStringLiteral("/keep.txt"));
    QVERIFY(inner.open(QIODevice::WriteOnly));
    inner.write("keep");
    inner.close();

    QString error;
    QVERIFY(!writeLines(blocked, {QStringLiteral("x")}, &error));
    QVERIFY2(error.contains(QStringLiteral("144.log")), qPrintable(error));
    QVERIFY(QFileInfo(blocked).isDir());
    QVERIFY(QFile::exists(blocked + QStringLiteral("/keep.txt")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("144.log")});

    const QString missing = dir.filePath(QStringLiteral("no-such-folder/sum.log"));
    error.clear();
    QVERIFY(!writeLines(missing, {QStringLiteral("x")}, &error));
    QVERIFY2(error.contains(QStringLiteral("sum.log")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no-such-folder"))));

    QStringList lines{QStringLiteral("untouched")};
    error.clear();
    QVERIFY(!readLines(missing, &lines, &error));
    QVERIFY2(error.contains(QStringLiteral("sum.log")), qPrintable(error));
    QCOMPARE(lines, QStringList{QStringLiteral("untouched")});
    QVERIFY(!readLines(blocked, &lines, &error));
}

void TestTextFile::deviceWrite() {
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QString error;
    QVERIFY(writeLines(buffer, {QStringLiteral("Ми"), QStringLiteral("b")}, &error));
    QCOMPARE(buffer.data(), QByteArray("\xCC\xE8\r\nb\r\n"));

    QBuffer closed;
    QVERIFY(!writeLines(closed, {QStringLiteral("x")}, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
