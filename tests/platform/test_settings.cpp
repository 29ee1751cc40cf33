/*
 * Tests SettingsRegistry against INI files on disk: keys created empty, strings that must survive
 * the INI format, and typed reads that fall back to their default. It also covers how values are
 * written, what sync reports, and which values count as unsaved. Each test takes its own file from
 * freshPath. Values are read back through a copied file, so the new registry reads from disk
 * rather than from QSettings' in-process cache. The full-disk tests bracket their failing writes
 * between fulldisk::fill and fulldisk::clear, then check that the next successful sync writes out
 * the pending values.
 */
#include "platform/settings.h"

#include "fulldisk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using platform::SettingsRegistry;
using Key = SettingsRegistry::Key;

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Counter behind freshPath; each call gives s1.conf, s2.conf and so on, never repeating a name
    // within the run.
    int n_ = 0;
    // A fresh file per test: QSettings keeps a per-file cache in the process.
    QString freshPath() { return dir_.filePath(QStringLiteral("s%1.conf").arg(++n_)); }

private slots:
    void openKeyCreatesAnEmptyKeyThatSurvives();
    void stringsRoundTripThroughTheFile_data();
    void stringsRoundTripThroughTheFile();
    void typedReadsFallBackToTheDefault_data();
    void typedReadsFallBackToTheDefault();
    void writtenTypesReadBack();
    void syncCreatesTheFolderAndReportsAFailure();
    void unreadableFileGivesDefaultsAndIsRewritten();
    void eachWriteTellsItsOwnResult();
    void aRefusedStoreLeavesTheOldValue_data();
    void aRefusedStoreLeavesTheOldValue();
    void unsavedValuesAreWhatTheFileLacks();
};

void TestSettings::openKeyCreatesAnEmptyKeyThatSurvives() {
    const QString path = freshPath();
    {
        SettingsRegistry reg(path);
        // A new, not yet existing file has no keys.
        QVERIFY(!reg.keyExists(Key::Main));
        reg.openKey(Key::Ports);
        QCOMPARE(reg.currentKey(), Key::Ports);
        QVERIFY(reg.keyExists(Key::Ports));
        QVERIFY(!reg.keyExists(Key::Main));
        QVERIFY(reg.sync());
    }
    // Read back from a copy, which no in-process cache knows.
    const QString copy = path + QStringLiteral(".copy");
    QVERIFY(QFile::copy(path, copy));
    SettingsRegistry reg(copy);
    QVERIFY(reg.keyExists(Key::Ports));
    QVERIFY(!reg.keyExists(Key::Macros));
    // The marker that keeps the empty key is invisible to every reader.
    QVERIFY(!reg.valueExists(Key::Ports, QStringLiteral("~key")));
    QCOMPARE(reg.readString(Key::Ports, QStringLiteral("~key"), QStringLiteral("d")),
             QStringLiteral("d"));
    // tryReadInteger gives no value rather than a default.
    QCOMPARE(reg.tryReadInteger(Key::Ports, QStringLiteral("~key")), std::nullopt);
}

void TestSettings::stringsRoundTripThroughTheFile_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("cyrillic") << QStringLiteral("Новий локатор!");
    // Each row carries something QSettings' INI form treats specially: separators, quotes and
    // backslashes, a leading @, a comma list, leading and trailing blanks, and control characters.
    // Each must read back exactly.
    QTest::newRow("ini specials") << QStringLiteral("a/b=c;d,e#f[g]");
    QTest::newRow("blanks around") << QStringLiteral("  CQ CQ DE N0CALL  ");
    QTest::newRow("quotes and backslash") << QStringLiteral("\"x\" \\ y");
    QTest::newRow("at sign first") << QStringLiteral("@Variant(x)");
    QTest::newRow("comma list") << QStringLiteral("1, 2,3");
    QTest::newRow("line break and tab") << QStringLiteral("a\nb\tc");
    // An empty but non-null string, which must read back as empty, not as the default.
    QTest::newRow("empty") << QString(QLatin1String(""));
}

void TestSettings::stringsRoundTripThroughTheFile() {
    QFETCH(QString, text);
    const QString path = freshPath();
    {
        SettingsRegistry reg(path);
        reg.openKey(Key::Macros);
        reg.writeString(Key::Macros, QStringLiteral("Text"), text);
        QVERIFY(reg.sync());
    }
    const QString copy = path + QStringLiteral(".copy");
    QVERIFY(QFile::copy(path, copy));
    SettingsRegistry reg(copy);
    QVERIFY(reg.valueExists(Key::Macros, QStringLiteral("Text")));
    // The default "default" differs from every row, so falling back to it would fail the
    // comparison.
    QCOMPARE(reg.readString(Key::Macros, QStringLiteral("Text"), QStringLiteral("default")), text);
}

void TestSettings::typedReadsFallBackToTheDefault_data() {
    // What an operator's hand edit may leave in the file.
    QTest::addColumn<QByteArray>("stored"); // the INI line's value, empty = no line
    QTest::addColumn<int>("integer");       // readInteger with default -99
    QTest::addColumn<int>("boolean");       // readBool with default true: 0/1
    QTest::newRow("missing") << QByteArray() << -99 << 1;
    QTest::newRow("zero") << QByteArray("0") << 0 << 0;
    QTest::newRow("one") << QByteArray("1") << 1 << 1;
    QTest::newRow("other integer is true") << QByteArray("5") << 5 << 1;
    QTest::newRow("negative") << QByteArray("-12") << -12 << 1;
    // The word false is not an integer, so readInteger falls back to -99, yet readBool reads it as
    // false.
    QTest::newRow("word false") << QByteArray("false") << -99 << 0;
    QTest::newRow("text") << QByteArray("abc") << -99 << 1;
    // Quoted empty text is neither a number nor false: both reads give their defaults.
    QTest::newRow("empty text") << QByteArray("\"\"") << -99 << 1;
    QTest::newRow("fraction") << QByteArray("1.5") << -99 << 1;
    // Beyond the int range, so the integer reads fall back to -99.
    QTest::newRow("too big") << QByteArray("99999999999") << -99 << 1;
}

void TestSettings::typedReadsFallBackToTheDefault() {
    QFETCH(QByteArray, stored);
    QFETCH(int, integer);
    QFETCH(int, boolean);
    const QString path = freshPath();
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Other=1 keeps the [Main] group present even when no Value line is written, so "missing"
    // tests an absent value, not an absent key.
    f.write("[Main]\nOther=1\n");
    if (!stored.isEmpty())
        f.write("Value=" + stored + "\n");
    f.close();

    SettingsRegistry reg(path);
    QCOMPARE(reg.readInteger(Key::Main, QStringLiteral("Value"), -99), integer);
    // Where readInteger falls back, tryReadInteger gives no value; value_or(-99) maps that onto
    // the same column.
    QCOMPARE(reg.tryReadInteger(Key::Main, QStringLiteral("Value")).value_or(-99), integer);
    QCOMPARE(reg.readBool(Key::Main, QStringLiteral("Value"), true), boolean == 1);
}

void TestSettings::writtenTypesReadBack() {
    const QString path = freshPath();
    {
        SettingsRegistry reg(path);
        reg.openKey(Key::Main);
        reg.writeInteger(Key::Main, QStringLiteral("Left"), -200);
        reg.writeBool(Key::Main, QStringLiteral("EDI"), true);
        reg.writeBool(Key::Main, QStringLiteral("LOCHK"), false);
        reg.writeString(Key::Main, QStringLiteral("GMToffset"), QStringLiteral("2"));
        QVERIFY(reg.sync());
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    // Booleans are stored as the registry stored them: 0 and 1.
    QVERIFY2(file.contains("EDI=1\n") && file.contains("LOCHK=0\n"), file.constData());

    const QString copy = path + QStringLiteral(".copy");
    QVERIFY(QFile::copy(path, copy));
    SettingsRegistry reg(copy);
    QCOMPARE(reg.readInteger(Key::Main, QStringLiteral("Left"), 0), -200);
    QCOMPARE(reg.readBool(Key::Main, QStringLiteral("EDI"), false), true);
    QCOMPARE(reg.readBool(Key::Main, QStringLiteral("LOCHK"), true), false);
    // A value written as the text "2" reads back as the integer 2.
    QCOMPARE(reg.readInteger(Key::Main, QStringLiteral("GMToffset"), 0), 2);
    // The same value read as text gives its text.
    QCOMPARE(reg.readString(Key::Main, QStringLiteral("Left")), QStringLiteral("-200"));
    // Nothing was written under Key::Contest, so the same name is absent there.
    QVERIFY(!reg.valueExists(Key::Contest, QStringLiteral("Left")));
}

void TestSettings::syncCreatesTheFolderAndReportsAFailure() {
    {
        // The folders new/folder do not exist yet; sync must create them along with the file.
        SettingsRegistry reg(dir_.filePath(QStringLiteral("new/folder/q.conf")));
        reg.writeInteger(Key::Main, QStringLiteral("Top"), 120);
        QString error;
        QVERIFY2(reg.sync(&error), qPrintable(error));
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("new/folder/q.conf"))));
    }
    // A folder standing at the file's path: nothing can be written.
    const QString blocked = dir_.filePath(QStringLiteral("blocked.conf"));
    // A directory occupies the file's path, so sync must fail, name the file in its error and
    // leave the directory as it was.
    QVERIFY(QDir().mkpath(blocked));
    SettingsRegistry reg(blocked);
    reg.writeInteger(Key::Main, QStringLiteral("Top"), 120);
    QString error;
    QVERIFY(!reg.sync(&error));
    QVERIFY2(error.contains(QStringLiteral("blocked.conf")), qPrintable(error));
    QVERIFY(QFileInfo(blocked).isDir());
}

void TestSettings::unreadableFileGivesDefaultsAndIsRewritten() {
    const QString path = freshPath();
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The length is passed explicitly so the leading NUL byte does not end the data.
    f.write(QByteArray("\x00\x01garbage\xff\n[Main\n", 14));
    f.close();
    {
        SettingsRegistry reg(path);
        // The unreadable file yields the default rather than an error.
        QCOMPARE(reg.readInteger(Key::Main, QStringLiteral("Left"), 200), 200);
        reg.openKey(Key::Main);
        reg.writeInteger(Key::Main, QStringLiteral("Left"), 7);
        QString error;
        // Writing over the unreadable file succeeds, and the copy below reads the new value from
        // it.
        QVERIFY2(reg.sync(&error), qPrintable(error));
    }
    const QString copy = path + QStringLiteral(".copy");
    QVERIFY(QFile::copy(path, copy));
    SettingsRegistry reg(copy);
    QCOMPARE(reg.readInteger(Key::Main, QStringLiteral("Left"), 200), 7);
}

// A write on a full disk fails and says so, with the system's words; once
// the disk has room the next write succeeds, taking what the failed one
// could not write along, and every write after it succeeds too.
void TestSettings::eachWriteTellsItsOwnResult() {
    const QString path = freshPath();
    SettingsRegistry reg(path);
    reg.writeString(Key::Main, QStringLiteral("Own_Call"), QStringLiteral("UR5ABC"));
    QVERIFY(reg.sync());

    // From here until fulldisk::clear, sync is expected to fail with the system's ENOSPC text.
    fulldisk::fill(dir_.path() + QLatin1Char('/'));
    reg.writeString(Key::Main, QStringLiteral("OwnLoc1"), QStringLiteral("K"));
    QString error;
    QVERIFY(!reg.sync(&error));
    // The expected tail: the program's message with strerror(ENOSPC) in parentheses; the path
    // itself must also appear, with native separators.
    const QString full = QStringLiteral(": Недостатньо місця на диску (%1).")
                             .arg(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QVERIFY2(error.endsWith(full), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    // Repeated syncs keep failing while the disk stays full.
    QVERIFY(!reg.sync(&error)); // still full
    fulldisk::clear();

    // Both writes after the disk is cleared must succeed with an empty error; the first also
    // carries OwnLoc1 from the failed write.
    for (const char *value : {"O", "5"}) {
        reg.writeString(Key::Main, QStringLiteral("OwnLoc2"), QString::fromLatin1(value));
        error.clear();
        QVERIFY2(reg.sync(&error), qPrintable(error));
        QVERIFY(error.isEmpty());
    }
    // Read back from a copy, which no in-process cache knows.
    const QString copy = path + QStringLiteral(".copy");
    QVERIFY(QFile::copy(path, copy));
    SettingsRegistry back(copy);
    QCOMPARE(back.readString(Key::Main, QStringLiteral("Own_Call")), QStringLiteral("UR5ABC"));
    QCOMPARE(back.readString(Key::Main, QStringLiteral("OwnLoc1")), QStringLiteral("K"));
    QCOMPARE(back.readString(Key::Main, QStringLiteral("OwnLoc2")), QStringLiteral("5"));
}

// A value stored on a full disk is refused with the system's words and reads
// as before (or as absent) again: the next write that reaches the disk
// takes the old value along, never the refused one.
void TestSettings::aRefusedStoreLeavesTheOldValue_data() {
    QTest::addColumn<QString>("before"); // "": no value yet
    QTest::newRow("a value before") << QStringLiteral("1");
    QTest::newRow("no value before") << QString();
}

void TestSettings::aRefusedStoreLeavesTheOldValue() {
    QFETCH(QString, before);
    const QString path = freshPath();
    SettingsRegistry reg(path);
    reg.openKey(Key::Main);
    if (!before.isEmpty())
        reg.writeString(Key::Main, QStringLiteral("EDI"), before);
    QVERIFY(reg.sync());

    fulldisk::fill(dir_.path() + QLatin1Char('/'));
    QString error;
    // store refuses the value with an error while the disk is full.
    QVERIFY(!reg.store(Key::Main, QStringLiteral("EDI"), QStringLiteral("0"), &error));
    fulldisk::clear();
    QVERIFY2(error.contains(QStringLiteral("Недостатньо місця на диску")), qPrintable(error));
    // After the refusal the value is present or absent exactly as before.
    QCOMPARE(reg.valueExists(Key::Main, QStringLiteral("EDI")), !before.isEmpty());
    QCOMPARE(reg.readString(Key::Main, QStringLiteral("EDI")), before);

    // This later successful sync writes the old EDI, or none, never the refused "0".
    reg.writeString(Key::Main, QStringLiteral("Own_Call"), QStringLiteral("UR5ABC"));
    QVERIFY(reg.sync());
    const QString copy = path + QStringLiteral(".copy");
    QVERIFY(QFile::copy(path, copy));
    SettingsRegistry back(copy);
    QCOMPARE(back.valueExists(Key::Main, QStringLiteral("EDI")), !before.isEmpty());
    QCOMPARE(back.readString(Key::Main, QStringLiteral("EDI")), before);
    QCOMPARE(back.readString(Key::Main, QStringLiteral("Own_Call")), QStringLiteral("UR5ABC"));

    // Once there is room, the same store succeeds and the value reads as stored.
    QVERIFY(reg.store(Key::Main, QStringLiteral("EDI"), QStringLiteral("0"), &error));
    QCOMPARE(reg.readString(Key::Main, QStringLiteral("EDI")), QStringLiteral("0"));
}

// The values the file does not hold as they read: changed, added or
// removed since the file was read or last written, also after a write that
// failed; a value written over with the same text, another key, or a key
// only opened are none of them.
void TestSettings::unsavedValuesAreWhatTheFileLacks() {
    const QString path = freshPath();
    {
        SettingsRegistry first(path);
        first.writeString(Key::Main, QStringLiteral("Own_Call"), QStringLiteral("UR5ABC"));
        first.writeBool(Key::Main, QStringLiteral("LOCHK"), false);
        first.writeBool(Key::Main, QStringLiteral("EDI"), true);
        QVERIFY(first.sync());
    }
    SettingsRegistry reg(path);
    // Right after reading the file, nothing is unsaved.
    QCOMPARE(reg.unsavedValues(Key::Main), QStringList());
    // The same text written again does not count as unsaved; the changed LOCHK, removed EDI and
    // new Left do.
    reg.writeString(Key::Main, QStringLiteral("Own_Call"), QStringLiteral("UR5ABC"));
    reg.writeBool(Key::Main, QStringLiteral("LOCHK"), true);
    reg.removeValue(Key::Main, QStringLiteral("EDI"));
    reg.writeInteger(Key::Main, QStringLiteral("Left"), 40);
    // Only opening a key makes nothing unsaved in it.
    reg.openKey(Key::Ports);
    // Sorted so that the comparison does not depend on the order unsavedValues gives.
    const auto unsaved = [&reg] {
        QStringList names = reg.unsavedValues(Key::Main);
        names.sort();
        return names;
    };
    const QStringList changed{"EDI", "LOCHK", "Left"};
    QCOMPARE(unsaved(), changed);
    QCOMPARE(reg.unsavedValues(Key::Ports), QStringList());
    QCOMPARE(reg.unsavedValues(Key::Contest), QStringList());

    fulldisk::fill(dir_.path() + QLatin1Char('/'));
    // A failed sync leaves the unsaved list unchanged.
    QVERIFY(!reg.sync());
    QCOMPARE(unsaved(), changed);
    fulldisk::clear();
    // A successful sync clears every unsaved value.
    QVERIFY(reg.sync());
    QCOMPARE(unsaved(), QStringList());
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
