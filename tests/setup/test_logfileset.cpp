/*
 * Tests the setup module's log file set: how a typed call becomes a file-name form, where each
 * band's files live, and the three make passes (sum log, band files, EDI files) in their two
 * modes. Results are checked against golden files inside a fresh QTemporaryDir per slot, so no
 * case sees another's files. In create-if-missing mode an existing file, even an empty one, is
 * left as it is. A write-anew pass rewrites its files, or changes none of them if one cannot be
 * written. Later cases cover swapping the placeholder own-station line for a committed call and
 * locator, and check that a text log rebuilt whole from its header equals one grown by saving QSOs
 * one at a time.
 */
#include "common/bands.h"
#include "common/qtext.h"
#include "logging/golden.h"
#include "logging/textlogs.h"
#include "setup/logfileset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using setup::FileSetMode;
using setup::OwnStation;

namespace {

// Golden root comes from the QUILL_TEST_DATA compile definition, joined by string-literal
// concatenation.
const QString kGolden = QStringLiteral(QUILL_TEST_DATA "/setup");
// Placeholder station used by start-up: the call as typed, its file-name form (used in bandPaths)
// and the locator, in that order as the later uses show.
const OwnStation kFirstRun{"URCALL", "URCALL", "URGRID"};
// Fixed date handed to makeEdiFiles, so the EDI output stays comparable with the golden files.
const QDate kNewYearsEve(2024, 12, 31);

// The three create-if-missing passes of start-up and the own-locator commit.
bool makeFileSet(const QString &dir, const setup::OwnStation &station, QString *error) {
    // The && chain stops at the first failing pass, leaving that pass's message in *error and
    // skipping the later passes.
    return setup::makeSumLog(dir, station, FileSetMode::CreateIfMissing, error, {}) &&
           setup::makeBandFiles(dir, station, FileSetMode::CreateIfMissing, error, {}) &&
           setup::makeEdiFiles(dir, station, {}, kNewYearsEve, FileSetMode::CreateIfMissing, error,
                               {});
}

QByteArray bytes(const QString &path) {
    return golden::readAll(path);
}

// QVERIFY inside a void helper only returns from the helper, so a failed open is recorded but the
// calling test goes on.
void writeBytes(const QString &path, const QByteArray &data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Turns a band value such as "432" into its index in quill::kBands, the index bandPaths and the
// templates take.
int bandIndex(const char *value) {
    return quill::bandIndexByValue(value);
}

} // namespace

class TestLogFileSet : public QObject {
    Q_OBJECT
private slots:
    void callName_data();
    void callName();
    void paths();
    void firstRunFilesMatchGolden();
    void firstRunMakesTheWholeSet();
    void createIfMissingKeepsExistingFiles();
    void writeAnewRewritesEverything();
    void writeAnewPassIsAllOrNothing();
    void ediPointsArePerBand();
    void refusesAnUnusableCallName();
    void placeholderLine_data();
    void placeholderLine();
    void placeholderReplacement();
    void placeholderKeptWhileOwnCallIsPlaceholder();
    void textLogWrittenWholeIsTheSavesFile_data();
    void textLogWrittenWholeIsTheSavesFile();
};

// Each accepted call maps every '/' to '_' and nothing else, e.g. "EA/UT5ZZ/P" to "EA_UT5ZZ_P".
// Lower case, dots, backslashes, blanks, non-Latin letters and a typed '_' are refused, so in
// these rows an underscore in a name always comes from a slash.
void TestLogFileSet::callName_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "UT5ZZ" << true << "UT5ZZ";
    QTest::newRow("portable") << "UT5ZZ/P" << true << "UT5ZZ_P";
    QTest::newRow("leading slash") << "/UT5ZZ" << true << "_UT5ZZ";
    QTest::newRow("adjacent slashes") << "UR//5" << true << "UR__5";
    QTest::newRow("two slashes apart") << "EA/UT5ZZ/P" << true << "EA_UT5ZZ_P";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("lower case") << "ut5zz" << false << "";
    QTest::newRow("dot") << ".." << false << "";
    QTest::newRow("backslash") << "UT\\5" << false << "";
    QTest::newRow("blank") << "UT 5" << false << "";
    QTest::newRow("cyrillic") << QString::fromUtf8("УТ5") << false << "";
    QTest::newRow("underscore typed") << "UT_5" << false << "";
}

void TestLogFileSet::callName() {
    QFETCH(QString, call);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    // The sentinel shows that a refused call leaves the output string unchanged.
    QString out = QStringLiteral("untouched");
    QCOMPARE(setup::callNameFromCall(call, &out), ok);
    QCOMPARE(out, ok ? name : QStringLiteral("untouched"));
    // Round trip: whatever callNameFromCall accepts must also pass isValidCallName.
    if (ok)
        QVERIFY(setup::isValidCallName(out));
}

void TestLogFileSet::paths() {
    // 2.3 GHz: folder "2400", suffix "2g3" — three different numbers for one band.
    const auto p = setup::bandPaths("/s", bandIndex("2300"), "UT5ZZ_P");
    QCOMPARE(p.folder, QStringLiteral("/s/Log/2400"));
    QCOMPARE(p.bandLog, QStringLiteral("/s/Log/2400/2400.log"));
    // The summary name is the call name, the band suffix and ".qra": "UT5ZZ_P" + "2g3" + ".qra".
    // The EDI name uses the suffix as its extension.
    QCOMPARE(p.summary, QStringLiteral("/s/Log/2400/UT5ZZ_P2g3.qra"));
    QCOMPARE(p.edi, QStringLiteral("/s/Log/2400/UT5ZZ_P.2g3"));
    // The sum log sits directly in Log, outside every band folder.
    QCOMPARE(setup::sumLogPath("/s"), QStringLiteral("/s/Log/sum.log"));
}

void TestLogFileSet::firstRunFilesMatchGolden() {
    QTemporaryDir dir;
    const QString s = dir.path();
    QString error;
    // Each pass is checked on its own, so a failure prints that pass's error text.
    QVERIFY2(setup::makeSumLog(s, kFirstRun, FileSetMode::CreateIfMissing, &error, {}),
             qPrintable(error));
    QVERIFY2(setup::makeBandFiles(s, kFirstRun, FileSetMode::CreateIfMissing, &error, {}),
             qPrintable(error));
    QVERIFY2(setup::makeEdiFiles(s, kFirstRun, {}, kNewYearsEve, FileSetMode::CreateIfMissing,
                                 &error, {}),
             qPrintable(error));

    // The exact byte count of sum.log is checked as well as the golden comparison.
    QCOMPARE(bytes(s + "/Log/sum.log").size(), 166);
    const QString g = kGolden + "/first-run/";
    QUILL_COMPARE_GOLDEN(s + "/Log/sum.log", g + "sum.log");
    // A sample of bands is compared: 50, 144 and 1296 MHz, the last with EDI suffix "1g3".
    QUILL_COMPARE_GOLDEN(s + "/Log/50/50.log", g + "50.log");
    QUILL_COMPARE_GOLDEN(s + "/Log/144/144.log", g + "144.log");
    QUILL_COMPARE_GOLDEN(s + "/Log/144/URCALL144.qra", g + "URCALL144.qra");
    QUILL_COMPARE_GOLDEN(s + "/Log/50/URCALL.50", g + "URCALL.50");
    QUILL_COMPARE_GOLDEN(s + "/Log/144/URCALL.144", g + "URCALL.144");
    QUILL_COMPARE_GOLDEN(s + "/Log/1296/URCALL.1g3", g + "URCALL.1g3");
}

void TestLogFileSet::firstRunMakesTheWholeSet() {
    QTemporaryDir dir;
    const QString s = dir.path();
    QString error;
    QVERIFY2(makeFileSet(s, kFirstRun, &error), qPrintable(error));
    // The passes also create the Data folder beside Log.
    QVERIFY(QFileInfo(s + "/Data").isDir());
    for (int i = 0; i < int(quill::kBands.size()); ++i) {
        const auto p = setup::bandPaths(s, i, "URCALL");
        QVERIFY2(QFileInfo::exists(p.bandLog), qPrintable(p.bandLog));
        QVERIFY2(QFileInfo::exists(p.summary), qPrintable(p.summary));
        QVERIFY2(QFileInfo::exists(p.edi), qPrintable(p.edi));
        // Each band log's line 2 carries the band's label and the placeholder
        // call right behind it, where the own-locator commit looks for it.
        const QStringList lines = QString::fromLatin1(bytes(p.bandLog)).split("\r\n");
        // logLabel is a character view and is turned into a QString by quill::qs.
        const QString label = quill::qs(quill::kBands[i].logLabel);
        // value(1) gives an empty string when the file has fewer than two lines, so a short file
        // fails the comparison without going out of range.
        QCOMPARE(lines.value(1), label + "URCALL    URGRID");
    }
    // 7 folders x 3 files, plus nothing else in Log besides sum.log.
    QCOMPARE(QDir(s + "/Log").entryList(QDir::Files), QStringList{"sum.log"});
}

void TestLogFileSet::createIfMissingKeepsExistingFiles() {
    QTemporaryDir dir;
    const QString s = dir.path();
    QString error;
    QVERIFY2(makeFileSet(s, kFirstRun, &error), qPrintable(error));
    const auto p432 = setup::bandPaths(s, bandIndex("432"), "URCALL");
    // Existing files are altered in three ways (new content, zero bytes, other content) and one
    // file is removed, to see which of them the second run touches.
    writeBytes(s + "/Log/sum.log", "kept\r\n");
    writeBytes(p432.bandLog, "");
    writeBytes(p432.edi, "edi kept");
    QVERIFY(QFile::remove(p432.summary));

    // A different typed call with the same file-name form, so the paths stay the same while the
    // content written would differ.
    const OwnStation other{"UT5ZZ", "URCALL", "KN29AA"};
    QVERIFY2(makeFileSet(s, other, &error), qPrintable(error));

    QCOMPARE(bytes(s + "/Log/sum.log"), QByteArray("kept\r\n"));
    QCOMPARE(bytes(p432.bandLog), QByteArray()); // an empty file counts as existing
    QCOMPARE(bytes(p432.edi), QByteArray("edi kept"));
    // Only the one missing file is made, with the values of this call.
    QVERIFY(bytes(p432.summary).contains(" 432MHz    UT5ZZ    KN29AA\r\n"));
    // A summary that already existed keeps the first run's call.
    QVERIFY(!bytes(setup::bandPaths(s, bandIndex("144"), "URCALL").summary).contains("UT5ZZ"));
}

void TestLogFileSet::writeAnewRewritesEverything() {
    QTemporaryDir dir;
    const QString s = dir.path();
    QString error;
    QVERIFY(setup::makeSumLog(s, kFirstRun, FileSetMode::CreateIfMissing, &error, {}));
    QVERIFY(setup::makeBandFiles(s, kFirstRun, FileSetMode::CreateIfMissing, &error, {}));
    const auto p144 = setup::bandPaths(s, bandIndex("144"), "URCALL");
    writeBytes(p144.bandLog, "old QSOs\r\n");
    writeBytes(s + "/Log/sum.log", "old QSOs\r\n");

    QVERIFY(setup::makeSumLog(s, kFirstRun, FileSetMode::WriteAnew, &error, {}));
    QVERIFY(setup::makeBandFiles(s, kFirstRun, FileSetMode::WriteAnew, &error, {}));
    QVERIFY(
        setup::makeEdiFiles(s, kFirstRun, {}, kNewYearsEve, FileSetMode::WriteAnew, &error, {}));
    // In write-anew mode sum.log matches the new-contest golden, while the band log and EDI file
    // match the first-run ones.
    QUILL_COMPARE_GOLDEN(s + "/Log/sum.log", kGolden + "/new-contest/sum.log");
    QUILL_COMPARE_GOLDEN(p144.bandLog, kGolden + "/first-run/144.log");
    QUILL_COMPARE_GOLDEN(p144.edi, kGolden + "/first-run/URCALL.144");
}

void TestLogFileSet::writeAnewPassIsAllOrNothing() {
    QTemporaryDir dir;
    const QString s = dir.path();
    QString error;
    // Nothing exists: the pass makes its folders.
    QVERIFY2(setup::makeSumLog(s, kFirstRun, FileSetMode::WriteAnew, &error, {}),
             qPrintable(error));
    QUILL_COMPARE_GOLDEN(s + "/Log/sum.log", kGolden + "/new-contest/sum.log");

    // A folder standing where the 1.3 GHz band log belongs: the pass names it
    // and no band file changes, the ones before it included.
    QVERIFY(setup::makeBandFiles(s, kFirstRun, FileSetMode::CreateIfMissing, &error, {}));
    const auto p432 = setup::bandPaths(s, bandIndex("432"), "URCALL");
    // Marks the 432 MHz band log so any rewrite of it can be detected.
    writeBytes(p432.bandLog, "old QSOs\r\n");
    const QString blocked = setup::bandPaths(s, bandIndex("1296"), "URCALL").bandLog;
    // The 1296 MHz band log file is replaced by a directory of the same path, which makes writing
    // it fail.
    QVERIFY(QFile::remove(blocked));
    QVERIFY(QDir().mkpath(blocked));
    // Cleared first, so the text checked next can only come from the failing call.
    error.clear();
    QVERIFY(!setup::makeBandFiles(s, kFirstRun, FileSetMode::WriteAnew, &error, {}));
    QVERIFY2(error.contains("1296.log"), qPrintable(error));
    QCOMPARE(bytes(p432.bandLog), QByteArray("old QSOs\r\n"));
    QVERIFY(QFileInfo(blocked).isDir());
}

void TestLogFileSet::ediPointsArePerBand() {
    QTemporaryDir dir;
    const QString s = dir.path();
    QString error;
    QVERIFY(setup::makeSumLog(s, kFirstRun, FileSetMode::CreateIfMissing, &error, {}));
    QVERIFY(setup::makeBandFiles(s, kFirstRun, FileSetMode::CreateIfMissing, &error, {}));
    // 432 MHz has 1240 points, 144 MHz 77; bands beyond the list get "0".
    const QStringList points{"", "77", "1240"};
    QVERIFY(setup::makeEdiFiles(s, kFirstRun, points, kNewYearsEve, FileSetMode::CreateIfMissing,
                                &error, {}));
    const struct {
        const char *band;
        const char *line;
    } cases[] = {{"50", "\r\nCToSc=0\r\n"},
                 {"144", "\r\nCToSc=77\r\n"},
                 {"432", "\r\nCToSc=1240\r\n"},
                 {"10000", "\r\nCToSc=0\r\n"}};
    // The line breaks on both sides make each match a whole line, so for example "CToSc=770" would
    // not pass for 144 MHz.
    for (const auto &c : cases)
        QVERIFY2(bytes(setup::bandPaths(s, bandIndex(c.band), "URCALL").edi).contains(c.line),
                 c.band);
}

void TestLogFileSet::refusesAnUnusableCallName() {
    QTemporaryDir dir;
    const QString s = dir.path();
    QString error;
    QVERIFY(setup::makeSumLog(s, kFirstRun, FileSetMode::CreateIfMissing, &error, {}));
    // Three unusable file-name forms: empty, one leaving the folder, and one with a slash still in
    // it.
    for (const QString &name : {QString(), QStringLiteral("../X"), QStringLiteral("UT5ZZ/P")}) {
        const OwnStation bad{"X", name, "KN29AA"};
        error.clear();
        QVERIFY(!setup::makeBandFiles(s, bad, FileSetMode::CreateIfMissing, &error, {}));
        QVERIFY(!error.isEmpty());
        // The EDI pass refuses the same names.
        QVERIFY(!setup::makeEdiFiles(s, bad, {}, kNewYearsEve, FileSetMode::CreateIfMissing, &error,
                                     {}));
    }
    // AllEntries includes folders, so this also shows that neither refused pass created a band
    // folder.
    QCOMPARE(QDir(s + "/Log").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"sum.log"});
}

// A placeholder line is matched only at index 1 and only as exactly label + "URCALL    URGRID".
// One extra space, a real call, or a list without a second line all give false.
void TestLogFileSet::placeholderLine_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("replaced");
    // The sum.log label is a single space.
    QTest::newRow("sum.log") << QStringList{"", " URCALL    URGRID", " "} << " " << true;
    QTest::newRow("144 label") << QStringList{"", " 144MHz    URCALL    URGRID"} << " 144MHz    "
                               << true;
    QTest::newRow("10 GHz short label")
        << QStringList{"", " 10GHz    URCALL    URGRID"} << " 10GHz    " << true;
    QTest::newRow("shifted by one")
        << QStringList{"", " 144MHz     URCALL    URGRID"} << " 144MHz    " << false;
    QTest::newRow("real call") << QStringList{"", " UT5ZZ    KN29AA"} << " " << false;
    QTest::newRow("one line only") << QStringList{""} << " " << false;
}

void TestLogFileSet::placeholderLine() {
    QFETCH(QStringList, lines);
    QFETCH(QString, label);
    QFETCH(bool, replaced);
    // The copy shows that no other line changes, and that nothing changes when there is no match.
    const QStringList before = lines;
    const OwnStation station{"UT5ZZ/P", "UT5ZZ_P", "KN29AA"};
    QCOMPARE(setup::replacePlaceholderLine(&lines, label, station), replaced);
    QStringList expected = before;
    if (replaced)
        expected[1] = label + "UT5ZZ/P    KN29AA";
    QCOMPARE(lines, expected);
}

void TestLogFileSet::placeholderReplacement() {
    QTemporaryDir dir;
    const QString s = dir.path();
    QString error;
    QVERIFY2(makeFileSet(s, kFirstRun, &error), qPrintable(error));

    // The first own-locator commit with a real call.
    const OwnStation real{"UT5ZZ/P", "UT5ZZ_P", "KN29AA"};
    // The second pass with the real station makes files under its own file-name form "UT5ZZ_P",
    // next to the URCALL ones.
    QVERIFY2(makeFileSet(s, real, &error), qPrintable(error));
    QVERIFY2(setup::replacePlaceholder(s, real, &error), qPrintable(error));

    // sum.log now opens with an empty line, the own-station line and a one-space spacer line.
    QVERIFY(bytes(s + "/Log/sum.log").startsWith("\r\n UT5ZZ/P    KN29AA\r\n \r\n"));
    for (int i = 0; i < int(quill::kBands.size()); ++i) {
        const auto own = setup::bandPaths(s, i, "UT5ZZ_P");
        const auto placeholder = setup::bandPaths(s, i, "URCALL");
        // Label bytes are built from the view's data pointer and size.
        const QByteArray label = QByteArray(quill::kBands[i].logLabel.data(),
                                            qsizetype(quill::kBands[i].logLabel.size()));
        QVERIFY(bytes(own.bandLog).startsWith("\r\n" + label + "UT5ZZ/P    KN29AA\r\n"));
        QVERIFY(bytes(own.edi).contains("\r\nPCall=UT5ZZ/P\r\n"));
        QVERIFY(QFileInfo::exists(own.summary));
        // After the commit, the placeholder's summary and EDI files are gone. The band log, whose
        // name has no call in it, is edited in place.
        QVERIFY(!QFileInfo::exists(placeholder.summary));
        QVERIFY(!QFileInfo::exists(placeholder.edi));
    }

    // A second commit with another locator changes nothing: no placeholder left.
    const QByteArray before = bytes(s + "/Log/144/144.log");
    const OwnStation moved{"UT5ZZ/P", "UT5ZZ_P", "KN28AA"};
    QVERIFY(setup::replacePlaceholder(s, moved, &error));
    QCOMPARE(bytes(s + "/Log/144/144.log"), before);
}

// While the own call is still the placeholder, the commit only fills in the locator. The URCALL
// summary and EDI files are the station's own files, so they stay.
void TestLogFileSet::placeholderKeptWhileOwnCallIsPlaceholder() {
    QTemporaryDir dir;
    const QString s = dir.path();
    QString error;
    QVERIFY2(makeFileSet(s, kFirstRun, &error), qPrintable(error));
    const OwnStation located{"URCALL", "URCALL", "KN29AA"};
    QVERIFY(setup::replacePlaceholder(s, located, &error));
    const auto p = setup::bandPaths(s, bandIndex("144"), "URCALL");
    QVERIFY(QFileInfo::exists(p.summary));
    QVERIFY(QFileInfo::exists(p.edi));
    QVERIFY(bytes(p.bandLog).startsWith("\r\n 144MHz    URCALL    KN29AA\r\n"));
}

// A text log written whole from the log (its header kept, its own-station
// line given the committed call and locator) is the file that saving the same QSOs
// into the file set's new file leaves, for each form the set makes: sum.log
// of a first run (blank spacers) and of a new contest (empty ones), the band
// logs (their labels ten and eleven characters), with no QSO and with three.
void TestLogFileSet::textLogWrittenWholeIsTheSavesFile_data() {
    QTest::addColumn<int>("band"); // -1: sum.log
    QTest::addColumn<bool>("newContest");
    QTest::addColumn<int>("qsos");
    // Each form is tried with no QSO and with three.
    for (const int qsos : {0, 3}) {
        const QByteArray n = QByteArray::number(qsos);
        QTest::newRow("sum.log, first run, " + n) << -1 << false << qsos;
        QTest::newRow("sum.log, new contest, " + n) << -1 << true << qsos;
        // Band index 0 is 50 MHz and index 1 is 144 MHz.
        QTest::newRow("50.log, " + n) << 0 << false << qsos;
        QTest::newRow("144.log, " + n) << 1 << false << qsos;
    }
}

void TestLogFileSet::textLogWrittenWholeIsTheSavesFile() {
    QFETCH(int, band);
    QFETCH(bool, newContest);
    QFETCH(int, qsos);
    // Picks the template for the row. Write-anew stands for a new contest, create-if-missing for a
    // first run. The lambda captures band and newContest by reference.
    const auto made = [&](const OwnStation &own) {
        return band < 0 ? setup::sumLogTemplate(own, newContest ? FileSetMode::WriteAnew
                                                                : FileSetMode::CreateIfMissing)
                        : setup::bandLogTemplate(band, own);
    };
    const OwnStation before{"UR5ABC", "UR5ABC", "KN98TK"};
    const OwnStation corrected{"UT5ZZ/P", "UT5ZZ_P", "KO50HK"};
    // Fixed summary line, passed only to the band log writers.
    const QString summary = QStringLiteral(" Valid QSOs - 3   WWLs - 2   QSO Points - 9   "
                                           "MaxQRB - 4km: UR5ABC KN39AB");
    // saved starts as the corrected station's template and grows by one QSO per writer call, while
    // lines collects the bare QSO lines.
    QStringList saved = made(corrected), lines;
    for (int i = 0; i < qsos; ++i) {
        lines << QStringLiteral(" QSO line %1").arg(i);
        saved = band < 0 ? logging::sumLogWithQso(saved, lines.last())
                         : logging::bandLogWithQso(saved, lines.last(), summary);
    }
    // The file as the station had it before its call and locator were
    // corrected: its own-station line is the corrected station's.
    const QStringList header = logging::withOwnStation(
        logging::textLogHeader(made(before)),
        band < 0 ? QStringLiteral(" ") : quill::qs(quill::kBands[std::size_t(band)].logLabel),
        corrected.callText, corrected.locator);
    // Rebuilding the whole file from that header and the lines must give exactly what the
    // QSO-by-QSO saves gave.
    QCOMPARE(band < 0 ? logging::sumLogLines(header, lines)
                      : logging::bandLogLines(header, lines, summary),
             saved);
}

QTEST_GUILESS_MAIN(TestLogFileSet)
#include "test_logfileset.moc"
