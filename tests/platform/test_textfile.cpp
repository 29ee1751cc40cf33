/*
 * Checks the platform text-file layer: conversion between QString and Windows-1251 bytes, CRLF
 * line encoding, and line decoding that accepts any line end. It also checks file writes that
 * replace a file through a hidden temporary sibling. The file tests write first, then inspect the
 * folder with POSIX calls (symlink, readlink, stat, umask). This shows that failures leave nothing
 * behind, that a link keeps its text while its final target gets the data, and that modes follow
 * the existing file or else the umask. A write-step hook is set before writeLines and cleared
 * after it, so a test can list the folder mid-write; each test makes its own QTemporaryDir.
 */
#include "platform/textfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

// Qt Test case: each private slot runs as a test, and a slot ending in _data runs first to fill
// the rows that its namesake fetches.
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
    void ownTemporaryNames_data();
    void ownTemporaryNames();
    void rewriteOfALinkWritesItsTarget_data();
    void rewriteOfALinkWritesItsTarget();
    void rewriteKeepsWhatTheFileIs_data();
    void rewriteKeepsWhatTheFileIs();
};

namespace {

// Converts a path to the local 8-bit file-name encoding that the POSIX calls below expect.
QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

// Creates link holding target verbatim, so a relative target stays relative and the system
// resolves it against the link's folder; true only if symlink() returned 0.
bool makeLink(const QString &target, const QString &link) {
    return ::symlink(native(target).constData(), native(link).constData()) == 0;
}

// Reads a link's stored text without following it; an empty QString means readlink failed, for
// instance because the path is not a link, and text longer than the buffer is cut to 4096 bytes.
QString linkText(const QString &link) {
    char buf[4096];
    const ssize_t n = ::readlink(native(link).constData(), buf, sizeof buf);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, n));
}

// Permission bits of the file a path finally names, since stat follows links; the mask 07777 drops
// the file-type bits, and mode_t(-1) on failure can equal no masked mode.
mode_t modeOf(const QString &path) {
    struct stat st;
    return ::stat(native(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Every name in a folder, dot-files and dangling links included, so a leftover hidden temporary or
// a broken link still shows up; QDir lists by name by default.
QStringList everything(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The process's umask for one test row, the old one back afterwards.
class Umask {
public:
    // umask() returns the previous mask, which is kept so the destructor restores it when the
    // scope closes, even when a QVERIFY inside returns early.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    // Not copyable: a copy would restore the old mask a second time.
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t old_;
};

} // namespace

void TestTextFile::cyrillicBytes() {
    const QString text = QStringLiteral("Новий локатор!");
    const QByteArray bytes("\xCD\xEE\xE2\xE8\xE9 \xEB\xEE\xEA\xE0\xF2\xEE\xF0!");
    bool ok = false;
    // ok reports that every character had a mapping, and decoding the same bytes must give the
    // phrase back.
    QCOMPARE(toCp1251(text, &ok), bytes);
    QVERIFY(ok);
    QCOMPARE(fromCp1251(bytes), text);
    // Ukrainian letters and the signs of the upper half.
    const QString ua = QStringLiteral("ЄІЇҐєіїґ№€");
    // Each of the ten characters gives exactly one byte, and decoding brings back the same string.
    QCOMPARE(toCp1251(ua), QByteArray("\xAA\xB2\xAF\xA5\xBA\xB3\xBF\xB4\xB9\x88"));
    QCOMPARE(fromCp1251(toCp1251(ua)), ua);
}

void TestTextFile::unmappableCharactersBecomeQuestionMarks() {
    // Starts true, so the check below proves that toCp1251 set it to false rather than left it
    // alone.
    bool ok = true;
    // One '?' per character, a character outside the BMP included; a real
    // SUB control character stays what it is.
    QCOMPARE(toCp1251(QStringLiteral("A中\U0001F600\x1AZ"), &ok), QByteArray("A??\x1AZ"));
    // Worked count: six UTF-16 units (the emoji is a surrogate pair) give five bytes, because the
    // pair yields one '?'; ok turns false because a character was replaced.
    QVERIFY(!ok);
    // A lone SUB maps cleanly and ok stays true, so only ok, not the bytes, tells a replaced
    // character from a real one.
    QCOMPARE(toCp1251(QStringLiteral("\x1A"), &ok), QByteArray("\x1A"));
    QVERIFY(ok);
}

void TestTextFile::everyLineEndsInCrLf() {
    // Every line gets CRLF, the empty and the last ones included; no lines give no bytes, while
    // one empty line gives a bare CRLF, so the two cases stay distinct.
    QCOMPARE(encodeLines({QStringLiteral("[REG1TEST;1]"), QString(), QStringLiteral("Ще")}),
             QByteArray("[REG1TEST;1]\r\n\r\n\xD9\xE5\r\n"));
    QCOMPARE(encodeLines({}), QByteArray());
    QCOMPARE(encodeLines({QString()}), QByteArray("\r\n"));
}

// Each row is raw bytes and the exact list that decodeLines must return for them.
void TestTextFile::decodeSplitsOnAnyLineEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("lf and cr") << QByteArray("a\nb\rc\n") << QStringList{"a", "b", "c"};
    // A final CRLF ends the last line without adding an empty one: four line ends give four lines,
    // three of them empty.
    QTest::newRow("empty lines kept")
        << QByteArray("\r\n\r\nx\r\n\r\n") << QStringList{"", "", "x", ""};
    // CR followed by CRLF counts as two line ends: the line a, then an empty line.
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
    // The first write creates the file and the second replaces it, so both the new-file path and
    // the rewrite path run; error carries the reason shown on failure.
    QVERIFY2(writeLines(path, {QStringLiteral("old line")}, &error), qPrintable(error));
    const QStringList lines{QStringLiteral("Новий локатор!"), QString(), QStringLiteral("KN29")};
    QVERIFY2(writeLines(path, lines, &error), qPrintable(error));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // On disk the bytes are exactly encodeLines' output, with nothing added around them.
    QCOMPARE(f.readAll(), encodeLines(lines));
    QStringList back;
    QVERIFY2(readLines(path, &back, &error), qPrintable(error));
    QCOMPARE(back, lines);
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("sum.log")});

    // writeBytes stores bytes as given: "raw" with no line end still reads back as one line.
    QVERIFY(writeBytes(path, QByteArray("raw"), &error));
    QVERIFY(readLines(path, &back, &error));
    QCOMPARE(back, QStringList{QStringLiteral("raw")});
}

// A folder standing where the file should be must make the write fail without touching the folder
// or its contents, and the error must name the file.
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
    // Only the folder remains, so the failed write left no temporary sibling.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("144.log")});

    // The parent folder is missing: the write fails and does not create it.
    const QString missing = dir.filePath(QStringLiteral("no-such-folder/sum.log"));
    error.clear();
    QVERIFY(!writeLines(missing, {QStringLiteral("x")}, &error));
    QVERIFY2(error.contains(QStringLiteral("sum.log")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no-such-folder"))));

    QStringList lines{QStringLiteral("untouched")};
    error.clear();
    // On failure readLines leaves the output list exactly as it was.
    QVERIFY(!readLines(missing, &lines, &error));
    QVERIFY2(error.contains(QStringLiteral("sum.log")), qPrintable(error));
    QCOMPARE(lines, QStringList{QStringLiteral("untouched")});
    // A folder cannot be read as lines either.
    QVERIFY(!readLines(blocked, &lines, &error));

    // A link into a folder that is not there, and two links naming each
    // other: nothing is made, the links stay as they were.
    const QString nowhere = dir.filePath(QStringLiteral("sum.log"));
    QVERIFY(makeLink(dir.filePath(QStringLiteral("gone/sum.log")), nowhere));
    const QString loopA = dir.filePath(QStringLiteral("a.log"));
    const QString loopB = dir.filePath(QStringLiteral("b.log"));
    QVERIFY(makeLink(loopB, loopA));
    QVERIFY(makeLink(loopA, loopB));
    // loopA names loopB and loopB names loopA, so following them never ends; both the dangling
    // link and the loop must fail with the link's own name in the message.
    for (const QString &link : {nowhere, loopA}) {
        error.clear();
        QVERIFY(!writeLines(link, {QStringLiteral("x")}, &error));
        QVERIFY2(error.contains(QFileInfo(link).fileName()), qPrintable(error));
    }
    QCOMPARE(linkText(nowhere), dir.filePath(QStringLiteral("gone/sum.log")));
    QCOMPARE(linkText(loopA), loopB);
    QCOMPARE(linkText(loopB), loopA);
    // The folder and three links are all that exist; no target and no temporary were created.
    QCOMPARE(everything(dir.path()),
             (QStringList{QStringLiteral("144.log"), QStringLiteral("a.log"),
                          QStringLiteral("b.log"), QStringLiteral("sum.log")}));
}

void TestTextFile::deviceWrite() {
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QString error;
    // On an open device the encoded lines are written straight to it, with CRLF after each line.
    QVERIFY(writeLines(buffer, {QStringLiteral("Ми"), QStringLiteral("b")}, &error));
    QCOMPARE(buffer.data(), QByteArray("\xCC\xE8\r\nb\r\n"));

    QBuffer closed;
    // A QBuffer that was never opened makes the write fail with a non-empty message.
    QVERIFY(!writeLines(closed, {QStringLiteral("x")}, &error));
    QVERIFY(!error.isEmpty());
}

// Each row is a file name and whether isOwnTemporary claims it: a dot, a file name, the marker,
// six letters or digits, an optional .old, and nothing after.
void TestTextFile::ownTemporaryNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("own");
    // A rewrite's temporary file and a prepared set's old file.
    QTest::newRow("rewrite") << ".sum.log.quillborovance-tmp.abcdef" << true;
    QTest::newRow("digits and capitals") << ".144.log.quillborovance-tmp.A1b2C3" << true;
    QTest::newRow("old file kept") << ".sum.log.quillborovance-tmp.abcdef.old" << true;
    // The file-name part may itself contain dots.
    QTest::newRow("name with dots") << ".UR5ABC.1g3.quillborovance-tmp.Zz09Yy" << true;
    // Anything after the six characters but ".old" is someone else's.
    QTest::newRow("seventh character") << ".sum.log.quillborovance-tmp.abcdef1" << false;
    QTest::newRow("backup after") << ".sum.log.quillborovance-tmp.abcdef.bak" << false;
    QTest::newRow("after old") << ".sum.log.quillborovance-tmp.abcdef.old.x" << false;
    QTest::newRow("old without its dot") << ".sum.log.quillborovance-tmp.abcdefold" << false;
    // A trailing line feed must not slip past the end of the match.
    QTest::newRow("line feed after") << ".sum.log.quillborovance-tmp.abcdef\n" << false;
    QTest::newRow("line feed after old") << ".sum.log.quillborovance-tmp.abcdef.old\n" << false;
    // And before the mark, or a suffix of another form.
    QTest::newRow("five characters") << ".sum.log.quillborovance-tmp.abcde" << false;
    QTest::newRow("fixed word") << ".contest.db.quillborovance-tmp.restore" << false;
    QTest::newRow("sign in the suffix") << ".sum.log.quillborovance-tmp.abc-ef" << false;
    QTest::newRow("not hidden") << "sum.log.quillborovance-tmp.abcdef" << false;
    QTest::newRow("something before") << "x.sum.log.quillborovance-tmp.abcdef" << false;
    // An empty file name between the leading dot and the marker is refused.
    QTest::newRow("no file name") << "..quillborovance-tmp.abcdef" << false;
    QTest::newRow("operator's backup") << ".sum.log.abcdef" << false;
}

void TestTextFile::ownTemporaryNames() {
    QFETCH(QString, name);
    QFETCH(bool, own);
    QCOMPARE(isOwnTemporary(name), own);
}

void TestTextFile::rewriteOfALinkWritesItsTarget_data() {
    // Log/sum.log is the link (through more links in a chain); the file it
    // finally names lies in elsewhere/, outside the folder of the link.
    QTest::addColumn<QStringList>("chain"); // what Log/sum.log and each next link name
    QTest::addColumn<QString>("target");    // the file that gets the text, under elsewhere/
    QTest::addColumn<bool>("exists");
    // '@' stands for the test folder and is replaced in the loop below; a relative entry resolves
    // against the folder of the link that holds it.
    QTest::newRow("link") << QStringList{"@/elsewhere/real.log"} << "real.log" << true;
    QTest::newRow("relative link") << QStringList{"../elsewhere/real.log"} << "real.log" << true;
    QTest::newRow("chain of two") << QStringList{"@/elsewhere/mid.log", "real.log"} << "real.log"
                                  << true;
    QTest::newRow("chain of three")
        << QStringList{"../elsewhere/mid.log", "@/elsewhere/mid2.log", "real.log"} << "real.log"
        << true;
    // synced is a link to elsewhere, so the target is reached through a linked folder yet still
    // lies under elsewhere.
    QTest::newRow("through a linked folder")
        << QStringList{"../synced/real.log"} << "real.log" << true;
    // The chain ends at a name that does not exist yet: the write creates it there, and real.log
    // keeps its old text.
    QTest::newRow("dangling") << QStringList{"../elsewhere/new.log"} << "new.log" << false;
    QTest::newRow("chain ending dangling")
        << QStringList{"@/elsewhere/mid.log", "new.log"} << "new.log" << false;
}

void TestTextFile::rewriteOfALinkWritesItsTarget() {
    QFETCH(QStringList, chain);
    QFETCH(QString, target);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Log"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(log));
    QVERIFY(QDir().mkpath(elsewhere));
    // synced/ names elsewhere/, for the "through a linked folder" row.
    QVERIFY(makeLink(elsewhere, dir.filePath(QStringLiteral("synced"))));
    const QString real = elsewhere + QStringLiteral("/real.log");
    QString error;
    QVERIFY(writeLines(real, {QStringLiteral("old text")}, &error));
    // Mode 0640 is set before the rewrite and checked after it, to show that the target's mode is
    // kept.
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // Each link of the chain: Log/sum.log first, then the one it names.
    QString link = log + QStringLiteral("/sum.log");
    // Each entry becomes a link at the current name, and the next link is made where that entry
    // points, resolved from that link's folder. For "chain of two": Log/sum.log names
    // <root>/elsewhere/mid.log, and then elsewhere/mid.log names real.log.
    for (QString to : chain) {
        to.replace(QLatin1Char('@'), dir.path());
        QVERIFY(makeLink(to, link));
        link = QFileInfo(link).dir().filePath(to);
    }
    const QString sum = log + QStringLiteral("/sum.log");
    const QString sumLink = linkText(sum);
    const QStringList before = everything(elsewhere);

    // The temporary file lies beside the target, named for it.
    QStringList duringWrite;
    // Each call of the hook replaces the listing, so the checks below see the folder as it was at
    // the last step of the write.
    setWriteStepHook([&](const char *) { duringWrite = everything(elsewhere); });
    const QStringList lines{QStringLiteral("Новий текст"), QStringLiteral("KN29")};
    const bool written = writeLines(sum, lines, &error);
    // Cleared at once, because the hook captures locals by reference and must not run after they
    // are gone.
    setWriteStepHook({});
    QVERIFY2(written, qPrintable(error));
    const QStringList temps = QStringList(duringWrite).filter(QStringLiteral("quillborovance-tmp"));
    QCOMPARE(temps.size(), 1);
    QVERIFY2(temps.first().startsWith(QStringLiteral(".") + target +
                                      QStringLiteral(".quillborovance-tmp.")),
             qPrintable(temps.first()));
    QVERIFY(isOwnTemporary(temps.first()));

    // The link is still the same link; its target has the new text.
    QVERIFY(QFileInfo(sum).isSymLink());
    // The link's own text is unchanged, so it was not replaced by a regular file.
    QCOMPARE(linkText(sum), sumLink);
    QFile f(elsewhere + QLatin1Char('/') + target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), encodeLines(lines));
    // Only an existing target has a mode to keep; a new target's mode depends on the umask.
    if (exists)
        QCOMPARE(modeOf(f.fileName()), mode_t(0640));
    // No temporary file stays anywhere, nothing but the target is new.
    QCOMPARE(everything(log), QStringList{QStringLiteral("sum.log")});
    // The expected listing of elsewhere/ is the same names as before, plus the new target when the
    // row created one, sorted to compare with everything().
    QStringList after = before;
    if (!exists)
        after.append(target);
    after.sort();
    QCOMPARE(everything(elsewhere), after);
    if (!exists) {
        QFile old(real);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), encodeLines({QStringLiteral("old text")}));
    }
}

void TestTextFile::rewriteKeepsWhatTheFileIs_data() {
    // Columns: the umask in force during the write, the file's mode before it, and the mode
    // expected after.
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("oldMode"); // -1: a new file
    QTest::addColumn<int>("mode");
    // A new file as one made the ordinary way: 0666 less the umask.
    QTest::newRow("new, umask 077") << 0077 << -1 << 0600;
    QTest::newRow("new, umask 022") << 0022 << -1 << 0644;
    QTest::newRow("new, umask 002") << 0002 << -1 << 0664;
    // Worked: 0666 & ~0027 = 0640.
    QTest::newRow("new, umask 027") << 0027 << -1 << 0640;
    // An existing file keeps its own, whatever the umask.
    QTest::newRow("0640, umask 022") << 0022 << 0640 << 0640;
    QTest::newRow("0640, umask 077") << 0077 << 0640 << 0640;
    QTest::newRow("0666, umask 022") << 0022 << 0666 << 0666;
    QTest::newRow("0600, umask 000") << 0000 << 0600 << 0600;
}

void TestTextFile::rewriteKeepsWhatTheFileIs() {
    QFETCH(int, umask);
    QFETCH(int, oldMode);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sum.log"));
    QString error;
    // chmod after the first write, so the old mode is exactly oldMode whatever the umask made it.
    if (oldMode >= 0) {
        QVERIFY(writeLines(path, {QStringLiteral("old")}, &error));
        QCOMPARE(::chmod(native(path).constData(), mode_t(oldMode)), 0);
    }
    {
        // The umask is in force only around the rewrite, so a kept mode cannot have come from it.
        const Umask mask{mode_t(umask)};
        QVERIFY2(writeLines(path, {QStringLiteral("new")}, &error), qPrintable(error));
    }
    QCOMPARE(modeOf(path), mode_t(mode));
    // The first half of a rewrite, as a set of files prepares it, alike.
    const QString other = dir.filePath(QStringLiteral("144.log"));
    if (oldMode >= 0) {
        QVERIFY(writeLines(other, {QStringLiteral("old")}, &error));
        QCOMPARE(::chmod(native(other).constData(), mode_t(oldMode)), 0);
    }
    QString temp, why;
    {
        const Umask mask{mode_t(umask)};
        // writeTemporary makes only the temporary file, returns its path in temp and any failure
        // in why; that file must already have the final mode.
        QVERIFY2(writeTemporary(other, "new\r\n", &temp, &why), qPrintable(why));
    }
    QCOMPARE(modeOf(temp), mode_t(mode));
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
