// The contest header: its values, the own-station checks, the shared
// station model over a settings file, and the EDI header rewrite against
// golden files of all seven bands.

#include "common/bands.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "setup/contestheader.h"
#include "setup/logfileset.h"
#include "setup/ownstation.h"
#include "setup/stationmodel.h"

#include "setup/filecheck.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Key = platform::SettingsRegistry::Key;
using setup::HeaderValues;
using setuptest::compareGolden;
using setuptest::snapshot;

namespace {

// Folder of the golden EDI files; saveMatchesGolden adds the data row's set name and each band
// file's name to it, so each set has its own subfolder with one file per band.
const QString kGolden = QStringLiteral(QUILL_TEST_DATA "/setup/header/");
const setup::OwnStation kStation{"UR5ABC", "UR5ABC", "KO50HK"};
// A start on the last day of a year makes the end date roll into the next one, so defaults give
// TDateB 20241231 and TDateE 20250101, which exercises the year change.
const QDate kNewYearsEve(2024, 12, 31);

// Builds a full contest folder in a fixed order: sum log, band files, then EDI files. The && chain
// stops at the first step that fails, and that step's text is left in `error` for the caller's
// QVERIFY2.
bool makeSet(const QString &dir, QString *error) {
    using setup::FileSetMode;
    return setup::makeSumLog(dir, kStation, FileSetMode::CreateIfMissing, error, {}) &&
           setup::makeBandFiles(dir, kStation, FileSetMode::CreateIfMissing, error, {}) &&
           setup::makeEdiFiles(dir, kStation, {"0", "77"}, kNewYearsEve,
                               FileSetMode::CreateIfMissing, error, {});
}

// The header a fresh start produces for kStation's call and locator on kNewYearsEve. The model
// test expects StationModel::loadHeader to give exactly these values.
HeaderValues defaults() {
    return setup::defaultHeader("UR5ABC", "KO50HK", kNewYearsEve);
}

} // namespace

class TestContestHeader : public QObject {
    Q_OBJECT
private slots:
    void ownCallCheck_data();
    void ownCallCheck();
    void ownLocatorCheck_data();
    void ownLocatorCheck();
    void defaultsAndHeaderLines();
    void semicolonsOnlyWhereTheFormatJoinsValues();
    void headerRewriteKeepsEverythingElse();
    void headerRewriteOfHandEditedFiles();
    void saveMatchesGolden_data();
    void saveMatchesGolden();
    void saveWithAnUnwritableBandFileChangesNothing();
    void modelLoadsDefaultsOnceAndStoredValuesLater();
    void commitsReachTheHeaderAndCloseKeepsThem();
};

// Each row pairs a typed call with the call already committed. "twelve" has 12 characters
// (EA8/UR5ABC/P) and passes, while "thirteen" has 13 and fails. That puts the limit between them.
void TestContestHeader::ownCallCheck_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << "UR5ABC"
                           << "URCALL" << true;
    QTest::newRow("portable") << "UR5ABC/P"
                              << "URCALL" << true;
    QTest::newRow("twelve") << "EA8/UR5ABC/P"
                            << "URCALL" << true;
    QTest::newRow("thirteen") << "EA8/UR5ABCD/P"
                              << "URCALL" << false;
    QTest::newRow("empty") << ""
                           << "UR5ABC" << false;
    QTest::newRow("blank") << "UR5 ABC"
                           << "UR5ABC" << false;
    QTest::newRow("dot") << "../X"
                         << "UR5ABC" << false;
    QTest::newRow("cyrillic") << QString::fromUtf8("УР5АБВ") << "UR5ABC" << false;
    // The placeholder URCALL passes only while the committed call is still URCALL. Once a real
    // call has been committed, going back to the placeholder is refused.
    QTest::newRow("placeholder kept") << "URCALL"
                                      << "URCALL" << true;
    QTest::newRow("placeholder after a real call") << "URCALL"
                                                   << "UR5ABC" << false;
}

// An empty problem text means the call is accepted, so the row's `ok` is compared against
// isEmpty().
void TestContestHeader::ownCallCheck() {
    QFETCH(QString, call);
    QFETCH(QString, committed);
    QFETCH(bool, ok);
    const QString problem = setup::ownCallProblem(call, committed);
    QCOMPARE(problem.isEmpty(), ok);
}

// The rows bound each position of a six-character locator. Fields run A to R (RR passes, S fails),
// then two digits, then a sub-square from A to X (XX passes, Y fails). Five characters or an empty
// string fail, and URGRID is the placeholder.
void TestContestHeader::ownLocatorCheck_data() {
    QTest::addColumn<QString>("locator");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<bool>("ok");
    QTest::newRow("valid") << "KO50HK"
                           << "URGRID" << true;
    QTest::newRow("corners") << "AA00AA"
                             << "KO50HK" << true;
    QTest::newRow("last field and sub-square") << "RR99XX"
                                               << "KO50HK" << true;
    QTest::newRow("field S") << "SO50HK"
                             << "KO50HK" << false;
    QTest::newRow("sub-square Y") << "KO50HY"
                                  << "KO50HK" << false;
    QTest::newRow("letter for digit") << "KOA0HK"
                                      << "KO50HK" << false;
    QTest::newRow("five") << "KO50H"
                          << "KO50HK" << false;
    QTest::newRow("empty") << ""
                           << "KO50HK" << false;
    QTest::newRow("placeholder kept") << "URGRID"
                                      << "URGRID" << true;
    QTest::newRow("placeholder after a real one") << "URGRID"
                                                  << "KO50HK" << false;
}

void TestContestHeader::ownLocatorCheck() {
    QFETCH(QString, locator);
    QFETCH(QString, committed);
    QFETCH(bool, ok);
    QCOMPARE(setup::ownLocatorProblem(locator, committed).isEmpty(), ok);
}

// Besides the default values, checks the 23 EDI header lines built from them. Pairs the format
// joins with ";" (TDate, MOpe1) keep their separators even when every value is empty. PCall and
// PWWLo never appear as lines built from the header values.
void TestContestHeader::defaultsAndHeaderLines() {
    const HeaderValues v = defaults();
    QCOMPARE(v[setup::kTDateB], QStringLiteral("20241231"));
    QCOMPARE(v[setup::kTDateE], QStringLiteral("20250101")); // the next year
    QCOMPARE(v[setup::kPCall], QStringLiteral("UR5ABC"));
    QCOMPARE(v[setup::kRCall], QStringLiteral("UR5ABC"));
    QCOMPARE(v[setup::kPWWLo], QStringLiteral("KO50HK"));
    const auto lines = setup::ediHeaderLines(v);
    QCOMPARE(lines.size(), 23);
    QStringList keys;
    for (const auto &l : lines)
        keys << l.key + "=" + l.value;
    QCOMPARE(keys.first(), QStringLiteral("TName=Ukrainian Field Day Contest 2008"));
    QCOMPARE(keys[1], QStringLiteral("TDate=20241231;20250101"));
    QVERIFY(keys.contains("MOpe1=CALL1;CALL2;CALL3;"));
    QCOMPARE(keys.last(), QStringLiteral("SAntH=16;62"));
    // Not one generated line may start with PCall= or PWWLo=.
    QVERIFY(keys.filter(QRegularExpression("^(PCall|PWWLo)=")).isEmpty());

    // A default-constructed HeaderValues still yields every line, so an empty field writes "Key="
    // and not a missing line.
    HeaderValues empty;
    QStringList emptyLines;
    for (const auto &l : setup::ediHeaderLines(empty))
        emptyLines << l.key + "=" + l.value;
    QCOMPARE(emptyLines[1], QStringLiteral("TDate=;"));
    QVERIFY(emptyLines.contains("MOpe1=;"));
    QVERIFY(emptyLines.contains("PAdr2="));
}

// Runs over every header field. Only MOpe1, MOpe2 and SAntH accept ";", because in the file it
// separates their joined parts. Any field accepts "=", and none accepts a line break, which would
// split the header line.
void TestContestHeader::semicolonsOnlyWhereTheFormatJoinsValues() {
    for (int i = 0; i < setup::kHeaderFieldCount; ++i) {
        const QString name = QLatin1String(setup::kHeaderFields[i].name);
        const bool joined = name == "MOpe1" || name == "MOpe2" || name == "SAntH";
        QCOMPARE(setup::headerValueAllowed(i, "A;B"), joined);
        QVERIFY(setup::headerValueAllowed(i, "A=B"));
        QVERIFY(!setup::headerValueAllowed(i, "A\nB"));
    }
    HeaderValues v = defaults();
    // -1 stands for "no bad value". Otherwise the result is the index of the first field
    // headerValueAllowed rejects, here 7 once PAdr2 holds a semicolon.
    QCOMPARE(setup::firstBadHeaderValue(v), -1);
    v[7] = "Kyiv;Ukraine"; // PAdr2
    QCOMPARE(setup::firstBadHeaderValue(v), 7);
}

// Starts from the EDI template of the start band and adds two QSO records after the records
// header. It then checks that rewriting the header leaves record lines, section lines and the
// listed keys byte for byte as they were.
void TestContestHeader::headerRewriteKeepsEverythingElse() {
    QStringList file =
        setup::ediHeaderTemplate(quill::kStartBandIndex, kStation, "321", kNewYearsEve);
    // Two QSO records with their count, as the after-post update leaves them.
    const int records = int(file.indexOf("[QSORecords;]"));
    file[records] = "[QSORecords;2]";
    file.insert(records + 1, "241231;1000;UT7XY;2;599;001;599;005;;KN29AA;321;;N;;");
    file.insert(records + 2, "241231;1001;SP9ABC;2;599;002;599;006;;JO90AA;500;;N;;");
    HeaderValues v = defaults();
    v[7] = QString(); // PAdr2 emptied
    const QStringList out = setup::withEdiHeader(file, v);
    // The template already has every key, so the rewrite replaces lines in place and adds none.
    QCOMPARE(out.size(), file.size());
    // Only lines with "=" whose key is outside the list may change. The listed keys (PCall, PWWLo,
    // PBand and the C* counts) must come through as the file had them, like every line without
    // "=".
    for (int i = 0; i < file.size(); ++i) {
        const QString key = file[i].section('=', 0, 0);
        const bool header =
            file[i].contains('=') &&
            !QStringList{"PCall", "PWWLo", "PBand", "CQSOs", "CQSOP", "CWWLs", "CWWLB",
                         "CExcs", "CExcB", "CDXCs", "CDXCB", "CToSc", "CODXC"}
                 .contains(key);
        if (!header)
            QCOMPARE(out[i], file[i]);
    }
    QVERIFY(out.contains("PAdr2="));
    QVERIFY(out.contains("PSect=SO"));
    QVERIFY(out.contains("MOpe2=CALL4;CALL5;CALL6;"));
    // Rewriting an already rewritten file with the same values must return it unchanged.
    QCOMPARE(setup::withEdiHeader(out, v), out); // a second save changes nothing
}

void TestContestHeader::headerRewriteOfHandEditedFiles() {
    const HeaderValues v = defaults();
    // Keys in other letter case are found and take the list's case; a
    // missing key goes in just before "[Remarks]"; "=" in a value is kept.
    const QStringList file{"[REG1TEST;1]",
                           "tname=old",
                           "PCall=UR5ABC",
                           "PSECT=x=y",
                           "[Remarks]",
                           "SPowe=in remarks",
                           "[QSORecords;1]",
                           "241231;1000;UT7XY;2;599;001;599;005;;KN29AA;1;;N;;",
                           "[END;Quillborovance V1.13]"};
    const QStringList out = setup::withEdiHeader(file, v);
    QCOMPARE(out[1], QStringLiteral("TName=Ukrainian Field Day Contest 2008"));
    QCOMPARE(out[3], QStringLiteral("PSect=SO"));
    const qsizetype remarks = out.indexOf("[Remarks]");
    // Of the 23 header keys the file has only tname and PSECT, since SPowe sits below "[Remarks]"
    // and does not count. The other 21 are inserted at index 4, where "[Remarks]" stood, which
    // pushes it to 4 + 21 = 25. PCall keeps its line at index 2.
    QCOMPARE(remarks, qsizetype(4 + 21)); // the 21 keys the file lacked, in order
    QCOMPARE(out[4], QStringLiteral("TDate=20241231;20250101"));
    QCOMPARE(out[remarks - 1], QStringLiteral("SAntH=16;62"));
    QCOMPARE(out.mid(remarks), file.mid(4));

    // A file without "[Remarks]" gets it before its records.
    const QStringList bare{"[REG1TEST;1]", "[QSORecords;0]", "[END;Quillborovance V1.13]"};
    const QStringList fixed = setup::withEdiHeader(bare, v);
    // Three lines in, 23 header lines and a new "[Remarks]" added, so 27 out. "[Remarks]" lands
    // third from the end, before "[QSORecords;0]" and the END line.
    QCOMPARE(fixed.size(), 3 + 23 + 1);
    QCOMPARE(fixed[fixed.size() - 3], QStringLiteral("[Remarks]"));
    QCOMPARE(fixed.last(), bare.last());
}

// `changed` picks the set: -1 keeps the defaults, -2 starts from an empty HeaderValues, and 0 or
// more puts `value` into that field index.
void TestContestHeader::saveMatchesGolden_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("value");
    QTest::newRow("defaults") << "defaults" << -1 << "";
    QTest::newRow("empty boxes") << "empty" << -2 << "";
    QTest::newRow("changed value") << "changed" << 6 << "Kyiv, Khreshchatyk 1"; // PAdr1
}

void TestContestHeader::saveMatchesGolden() {
    QFETCH(QString, set);
    QFETCH(int, changed);
    QFETCH(QString, value);
    QTemporaryDir tmp;
    QString error;
    QVERIFY2(makeSet(tmp.path(), &error), qPrintable(error));
    // -2 is the only case that skips defaults(). After this, a non-negative `changed` overwrites
    // one field.
    HeaderValues v = changed == -2 ? HeaderValues{} : defaults();
    if (changed >= 0)
        v[changed] = value;
    QVERIFY2(setup::rewriteEdiHeaders(tmp.path(), "UR5ABC", v, &error), qPrintable(error));
    const auto once = snapshot(tmp.path());
    // Every band's EDI file must equal the golden file of the same name in the set's folder. With
    // QUILL_UPDATE_GOLDEN set, compareGolden first copies the written file over the golden one.
    for (int i = 0; i < int(quill::kBands.size()); ++i) {
        const QString path = setup::bandPaths(tmp.path(), i, "UR5ABC").edi;
        const QString diff = compareGolden(path, kGolden + set + "/" + QFileInfo(path).fileName());
        QVERIFY2(diff.isEmpty(), qPrintable(path + ": " + diff));
    }
    // Saving the same values again gives the same bytes.
    QVERIFY(setup::rewriteEdiHeaders(tmp.path(), "UR5ABC", v, &error));
    // snapshot covers every file under the folder, so this also shows that the second save created
    // and removed no file.
    QCOMPARE(snapshot(tmp.path()), once);
}

// The 432 band's EDI file is replaced by a folder of the same path, so that one write fails. The
// other bands are still writable, and the unchanged snapshot shows none of them was written
// either.
void TestContestHeader::saveWithAnUnwritableBandFileChangesNothing() {
    QTemporaryDir tmp;
    const QString s = tmp.path();
    QString error;
    QVERIFY2(makeSet(s, &error), qPrintable(error));
    const QString blocked = setup::bandPaths(s, quill::bandIndexByValue("432"), "UR5ABC").edi;
    QVERIFY(QFile::remove(blocked));
    QVERIFY(QDir().mkpath(blocked)); // tests run as root: a folder stops the write
    const auto before = snapshot(s);
    QVERIFY(!setup::rewriteEdiHeaders(s, "UR5ABC", defaults(), &error));
    // The error names the failing path in native separators, as QDir::toNativeSeparators gives it.
    QVERIFY2(error.contains(QDir::toNativeSeparators(blocked)), qPrintable(error));
    QCOMPARE(snapshot(s), before);

    // A missing file is named the same way; an unusable call names no file.
    QVERIFY(QDir(blocked).removeRecursively());
    QVERIFY(!setup::rewriteEdiHeaders(s, "UR5ABC", defaults(), &error));
    QVERIFY2(error.contains("UR5ABC.432"), qPrintable(error));
    // An empty call makes the rewrite fail, and the folder still holds the same bytes.
    QVERIFY(!setup::rewriteEdiHeaders(s, "", defaults(), &error));
    QCOMPARE(snapshot(s), before);
}

// The first block loads into an empty settings file, so it writes the defaults under Key::Contest.
// Leaving the block destroys the model, and instance() goes back to null. The second model finds
// stored values, and a later start date no longer changes TDateB.
void TestContestHeader::modelLoadsDefaultsOnceAndStoredValuesLater() {
    QTemporaryDir tmp;
    const QString ini = tmp.path() + "/settings.conf";
    {
        platform::SettingsRegistry reg(ini);
        setup::StationModel model(reg, tmp.path(), "UR5ABC", "UR5ABC", "KO50HK");
        QCOMPARE(setup::StationModel::instance(), &model);
        model.loadHeader(kNewYearsEve);
        QCOMPARE(model.header(), defaults());
        QCOMPARE(reg.readString(Key::Contest, "TDateE"), QStringLiteral("20250101"));
        QCOMPARE(reg.readString(Key::Contest, "SAntH"), QStringLiteral("16;62"));
    }
    QCOMPARE(setup::StationModel::instance(), nullptr);
    platform::SettingsRegistry reg(ini);
    reg.writeString(Key::Contest, "PAdr1", "stored");
    reg.writeString(Key::Contest, "SAnte", QString());
    setup::StationModel model(reg, tmp.path(), "UR5ABC", "UR5ABC", "KO50HK");
    model.loadHeader(QDate(2025, 6, 1)); // a later start keeps the stored dates
    QCOMPARE(model.header()[setup::kTDateB], QStringLiteral("20241231"));
    QCOMPARE(model.header()[6], QStringLiteral("stored"));
    // SAnte was stored as an empty string, and index 24 is expected empty after loading, so a
    // stored empty value is kept and not refilled with a default.
    QCOMPARE(model.header()[24], QString());
}

// The model starts with the placeholders URCALL and URGRID. Committing a call and a locator must
// reach the header through headerValueChanged signals and settings writes. Afterwards
// storeChangedHeader writes only the fields that differ from what is stored.
void TestContestHeader::commitsReachTheHeaderAndCloseKeepsThem() {
    QTemporaryDir tmp;
    platform::SettingsRegistry reg(tmp.path() + "/settings.conf");
    setup::StationModel model(reg, tmp.path(), "URCALL", "URCALL", "URGRID");
    model.loadHeader(kNewYearsEve);
    QSignalSpy changed(&model, &setup::StationModel::headerValueChanged);
    HeaderValues boxes = model.header(); // the window's boxes as loaded

    model.commitOwnCall("UR5ABC/P", "UR5ABC_P");
    model.commitOwnLocator("KO50HK");
    // Three signals: the call commit changes PCall and RCall, and the locator commit changes
    // PWWLo.
    QCOMPARE(changed.size(), 3); // PCall, RCall, PWWLo
    QCOMPARE(reg.readString(Key::Main, "Own_Call"), QStringLiteral("UR5ABC/P"));
    QCOMPARE(reg.readString(Key::Main, "OwnCall"), QStringLiteral("UR5ABC_P"));
    QCOMPARE(reg.readString(Key::Main, "OwnLoc6"), QStringLiteral("K"));
    QCOMPARE(reg.readString(Key::Contest, "RCall"), QStringLiteral("UR5ABC/P"));
    QCOMPARE(reg.readString(Key::Contest, "PWWLo"), QStringLiteral("KO50HK"));
    // After writing under both Key::Contest and Key::Main, the registry is expected to be left on
    // Key::Main.
    QCOMPARE(reg.currentKey(), Key::Main);

    // The window's boxes follow the commits; the operator changed one box.
    for (const auto &args : changed)
        boxes[args.at(0).toInt()] = args.at(1).toString();
    boxes[10] = "Ivan"; // RName
    // Returns how many fields it wrote. The committed fields are already stored, so only RName,
    // changed by hand, counts.
    QCOMPARE(model.storeChangedHeader(boxes), 1);
    QCOMPARE(reg.readString(Key::Contest, "RName"), QStringLiteral("Ivan"));
    QCOMPARE(reg.readString(Key::Contest, "PCall"), QStringLiteral("UR5ABC/P"));

    // Nothing changed since: the close writes nothing.
    QCOMPARE(model.storeChangedHeader(boxes), 0);
}

// Runs the test object without a GUI application, since no test here opens a window.
QTEST_GUILESS_MAIN(TestContestHeader)
#include "test_contestheader.moc"
