// The own-station commit's file set, the placeholder files of the first run
// and the write-anew form, against golden files made under a fixed date
// (31 December, so the contest's second day falls in the next year).

#include "common/bands.h"
#include "common/qso.h"
#include "common/qtext.h"
#include "logging/edi.h"
#include "logging/squares.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"
#include "setup/preparedfiles.h"

#include "setup/filecheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using setup::FileSetMode;
using setup::OwnStation;
using setuptest::compareGolden;
using setuptest::snapshot;

namespace {

const QString kGolden = QStringLiteral(QUILL_TEST_DATA "/setup");
const OwnStation kFirstRun{"URCALL", "URCALL", "URGRID"};
const OwnStation kStation{"UR5ABC", "UR5ABC", "KO50HK"};
const QDate kNewYearsEve(2024, 12, 31);

QByteArray bytes(const QString &path) {
    return golden::readAll(path);
}

#define COMPARE_GOLDEN(actual, goldenPath)                                                         \
    do {                                                                                           \
        const QString diff_ = compareGolden((actual), (goldenPath));                               \
        QVERIFY2(diff_.isEmpty(), qPrintable(QString(goldenPath) + ": " + diff_));                 \
    } while (false)

// Start-up's create-if-missing passes.
bool startUp(const QString &dir, const OwnStation &station, QString *error) {
    return setup::makeSumLog(dir, station, FileSetMode::CreateIfMissing, error, {}) &&
           setup::makeBandFiles(dir, station, FileSetMode::CreateIfMissing, error, {}) &&
           setup::makeEdiFiles(dir, station, {}, kNewYearsEve, FileSetMode::CreateIfMissing, error,
                               {});
}

bool commit(const QString &dir, const OwnStation &station, QString *error,
            QStringList *notices = nullptr, const QList<int> &logged = {}) {
    return setup::commitStationFiles(dir, station, {}, kNewYearsEve, logged, notices, error);
}

int band(const char *value) {
    return quill::bandIndexByValue(value);
}

quill::QsoRecord qso(const QString &call, const QString &nr, const QString &qra) {
    quill::QsoRecord q;
    q.date = QStringLiteral("31.12.24");
    q.time = QStringLiteral("10:00");
    q.band = QStringLiteral("144");
    q.mode = QStringLiteral("CW");
    q.call = call;
    q.rsts = QStringLiteral("599");
    q.nrS = nr;
    q.rstr = QStringLiteral("599");
    q.nrR = QStringLiteral("005");
    q.qra = qra;
    q.qrb = QStringLiteral("321");
    q.pts = QStringLiteral("321");
    return q;
}

// The 144 MHz EDI file as the after-post update leaves it after two QSOs
// logged under the placeholder call.
void logUnderPlaceholder(const QString &dir) {
    const QString path = setup::bandPaths(dir, band("144"), "URCALL").edi;
    QStringList lines;
    QVERIFY(platform::readLines(path, &lines, nullptr));
    const quill::QsoRecords records{qso("UT7XY", "001", "KN29AA"), qso("SP9ABC", "002", "JO90AA")};
    QVERIFY(platform::writeLines(path, logging::ediFileLines(lines, records, "URGRID"), nullptr));
}

int recordCount(const QStringList &lines) {
    for (const QString &l : lines)
        if (l.startsWith("[QSORecords;"))
            return l.mid(12, l.size() - 13).toInt();
    return -1;
}

} // namespace

class TestStationFiles : public QObject {
    Q_OBJECT
private slots:
    void commitsMatchGolden();
    void placeholderWithQsosMovesToTheNewCall();
    void placeholderWithQsosKeptWhenTheNameIsTaken();
    void commitMakesNoFileOfABandWithQsos_data();
    void commitMakesNoFileOfABandWithQsos();
    void skeletonTests();
    void writeAnewAgainstCreateIfMissing();
    void writeAnewTwoPhases();
    void writeAnewWithAnUnwritableBandFileChangesNothing();
    void commitRollsBackWhenAFileCannotBePutInPlace();
};

void TestStationFiles::commitsMatchGolden() {
    QTemporaryDir tmp;
    const QString s = tmp.path();
    QString error;
    QVERIFY2(startUp(s, kFirstRun, &error), qPrintable(error));
    const QString first = kGolden + "/first-run/";
    COMPARE_GOLDEN(s + "/Log/144/URCALL.144", first + "URCALL.144");

    // The first commit of a real station replaces the placeholders.
    QVERIFY2(commit(s, kStation, &error), qPrintable(error));
    const QString g = kGolden + "/commit/";
    for (const char *f :
         {"sum.log", "50/50.log", "144/144.log", "10000/10000.log", "50/UR5ABC.50",
          "144/UR5ABC.144", "50/UR5ABC50.qra", "144/UR5ABC144.qra", "10000/UR5ABC.10g"})
        COMPARE_GOLDEN(s + "/Log/" + f, g + QString(f).section('/', -1));
    for (int i = 0; i < int(quill::kBands.size()); ++i) {
        const auto ph = setup::bandPaths(s, i, "URCALL");
        QVERIFY2(!QFileInfo::exists(ph.summary), qPrintable(ph.summary));
        QVERIFY2(!QFileInfo::exists(ph.edi), qPrintable(ph.edi));
        QVERIFY(QFileInfo::exists(setup::bandPaths(s, i, "UR5ABC").summary));
    }

    // A second commit with another locator creates and rewrites nothing.
    const auto before = snapshot(s);
    QVERIFY2(commit(s, {"UR5ABC", "UR5ABC", "KO50HL"}, &error), qPrintable(error));
    QCOMPARE(snapshot(s), before);

    // A commit with another call: the new call's summaries and EDI files are
    // made, the old call's stay, and the text logs keep their line 2.
    const OwnStation portable{"UR5ABC/P", "UR5ABC_P", "KN29AA"};
    QVERIFY2(commit(s, portable, &error), qPrintable(error));
    auto after = snapshot(s);
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    COMPARE_GOLDEN(s + "/Log/144/UR5ABC_P.144", g + "UR5ABC_P.144");
    COMPARE_GOLDEN(s + "/Log/144/UR5ABC_P144.qra", g + "UR5ABC_P144.qra");
    QCOMPARE(after.size(), before.size() + 14);
}

void TestStationFiles::placeholderWithQsosMovesToTheNewCall() {
    QTemporaryDir tmp;
    const QString s = tmp.path();
    QString error;
    QVERIFY2(startUp(s, kFirstRun, &error), qPrintable(error));
    logUnderPlaceholder(s);
    const auto ph = setup::bandPaths(s, band("144"), "URCALL");
    QStringList old;
    QVERIFY(platform::readLines(ph.edi, &old, nullptr));
    // The summary as the band's posts rewrote it under the placeholder.
    const QStringList rows{" KN29  1   UT7XY", " JO90  1   SP9ABC"};
    QVERIFY(platform::writeLines(
        ph.summary, logging::locatorSummaryLines(band("144"), "URCALL", "URGRID", rows), nullptr));

    QStringList notices;
    QVERIFY2(commit(s, kStation, &error, &notices), qPrintable(error));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QVERIFY(!QFileInfo::exists(ph.edi));
    QStringList moved;
    QVERIFY(platform::readLines(setup::bandPaths(s, band("144"), "UR5ABC").edi, &moved, nullptr));
    // The same file but for the station in its header: records and count kept.
    QCOMPARE(moved.size(), old.size());
    QCOMPARE(recordCount(moved), 2);
    QCOMPARE(moved.filter(QRegularExpression("^\\d{6};")).size(), 2);
    QVERIFY(moved.contains("PCall=UR5ABC"));
    QVERIFY(moved.contains("PWWLo=KO50HK"));
    for (int i = 0; i < old.size(); ++i)
        if (!old[i].startsWith("PCall=") && !old[i].startsWith("PWWLo="))
            QCOMPARE(moved[i], old[i]);
    // The moved summary names the new call (and locator) in line 2 at once.
    QStringList summary;
    QVERIFY(
        platform::readLines(setup::bandPaths(s, band("144"), "UR5ABC").summary, &summary, nullptr));
    QVERIFY(!QFileInfo::exists(ph.summary));
    QCOMPARE(summary.value(1), quill::qs(quill::kBands[std::size_t(band("144"))].summaryLabel) +
                                   QStringLiteral("UR5ABC from KO50HK: Total WWLs - 2"));
    QCOMPARE(summary.mid(5, 2), rows);
    // The other bands held only their skeletons: gone.
    QVERIFY(!QFileInfo::exists(setup::bandPaths(s, band("432"), "URCALL").edi));
}

void TestStationFiles::placeholderWithQsosKeptWhenTheNameIsTaken() {
    QTemporaryDir tmp;
    const QString s = tmp.path();
    QString error;
    QVERIFY2(startUp(s, kFirstRun, &error), qPrintable(error));
    logUnderPlaceholder(s);
    const auto ph = setup::bandPaths(s, band("144"), "URCALL");
    const QByteArray withQsos = bytes(ph.edi);
    // The station's file exists already (made by hand, or by an older run).
    const auto own = setup::bandPaths(s, band("144"), "UR5ABC");
    QVERIFY(platform::writeLines(own.edi, {"[REG1TEST;1]", "[QSORecords;0]"}, nullptr));

    QStringList notices;
    QVERIFY2(commit(s, kStation, &error, &notices), qPrintable(error));
    QCOMPARE(bytes(ph.edi), withQsos);
    QCOMPARE(bytes(own.edi), QByteArray("[REG1TEST;1]\r\n[QSORecords;0]\r\n"));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(QDir::toNativeSeparators(ph.edi)), qPrintable(notices[0]));
    QVERIFY(!QFileInfo::exists(setup::bandPaths(s, band("432"), "URCALL").edi));
}

// A commit while files are missing, 144 MHz holding QSOs: none of that
// band's files is made (nor sum.log), since a template would hold none of
// its QSOs; the log writes them whole. The other bands get their templates.
// The same for the files of a new own call.
void TestStationFiles::commitMakesNoFileOfABandWithQsos_data() {
    QTest::addColumn<QString>("call");
    QTest::newRow("the same call, files moved away") << "UR5ABC";
    QTest::newRow("a new call") << "UR5ABD";
}
void TestStationFiles::commitMakesNoFileOfABandWithQsos() {
    QFETCH(QString, call);
    QTemporaryDir tmp;
    const QString s = tmp.path();
    QString error;
    QVERIFY2(startUp(s, kStation, &error), qPrintable(error));
    const auto p144 = setup::bandPaths(s, band("144"), "UR5ABC");
    const auto p432 = setup::bandPaths(s, band("432"), "UR5ABC");
    for (const QString &p : {setup::sumLogPath(s), p144.bandLog, p144.summary, p144.edi,
                             p432.bandLog, p432.summary, p432.edi})
        QVERIFY(QFile::remove(p));

    const OwnStation station{call, call, kStation.locator};
    QVERIFY2(commit(s, station, &error, nullptr, {band("144")}), qPrintable(error));
    const auto own144 = setup::bandPaths(s, band("144"), call);
    for (const QString &p : {setup::sumLogPath(s), own144.bandLog, own144.summary, own144.edi})
        QVERIFY2(!QFileInfo::exists(p), qPrintable(p));
    const auto own432 = setup::bandPaths(s, band("432"), call);
    for (const QString &p : {own432.bandLog, own432.summary, own432.edi})
        QVERIFY2(QFileInfo::exists(p), qPrintable(p));
    QVERIFY(QFileInfo::exists(setup::bandPaths(s, band("50"), call).edi));
}

void TestStationFiles::skeletonTests() {
    const QStringList edi = setup::ediHeaderTemplate(band("144"), kFirstRun, "0", kNewYearsEve);
    QVERIFY(setup::isSkeletonEdi(edi));
    QVERIFY(!setup::isSkeletonEdi(
        logging::ediFileLines(edi, {qso("UT7XY", "001", "KN29AA")}, "URGRID")));
    QVERIFY(setup::isSkeletonEdi(logging::ediFileLines(edi, {}, "URGRID")));
    QVERIFY(!setup::isSkeletonEdi({"garbage"})); // unknown content is never thrown away
    const QStringList qra = setup::locatorSummaryTemplate(band("144"), kFirstRun);
    QVERIFY(setup::isSkeletonSummary(qra));
    QStringList rows = qra;
    rows.insert(5, " KN29  1  UT7XY");
    QVERIFY(!setup::isSkeletonSummary(rows));
    QVERIFY(!setup::isSkeletonSummary({""}));
}

void TestStationFiles::writeAnewAgainstCreateIfMissing() {
    QTemporaryDir a, b;
    QString error;
    QVERIFY2(startUp(a.path(), kStation, &error), qPrintable(error));
    // The write-anew form over a used file set, and create-if-missing in an
    // empty folder: the same files, byte for byte, but for sum.log's spacer lines.
    QVERIFY2(startUp(b.path(), kStation, &error), qPrintable(error));
    QVERIFY(platform::writeLines(b.path() + "/Log/144/144.log", {"old QSOs"}, nullptr));
    QVERIFY(platform::writeLines(b.path() + "/Log/sum.log", {"old QSOs"}, nullptr));
    // A file of another call is not the set's: it stays as it is.
    QVERIFY(platform::writeLines(b.path() + "/Log/144/UT7XY.144", {"other"}, nullptr));
    QVERIFY2(setup::writeFileSetAnew(b.path(), kStation, {}, kNewYearsEve, &error),
             qPrintable(error));
    auto made = snapshot(a.path());
    auto anew = snapshot(b.path());
    QCOMPARE(anew.take("Log/144/UT7XY.144"), QByteArray("other\r\n"));
    QCOMPARE(made.keys(), anew.keys());
    for (const QString &k : made.keys())
        if (k != "Log/sum.log")
            QVERIFY2(made[k] == anew[k], qPrintable(k));
    COMPARE_GOLDEN(b.path() + "/Log/sum.log", kGolden + "/new-contest/UR5ABC-sum.log");
    QVERIFY(anew["Log/sum.log"].startsWith("\r\n UR5ABC    KO50HK\r\n\r\n DATE"));
}

void TestStationFiles::writeAnewTwoPhases() {
    QTemporaryDir tmp;
    const QString s = tmp.path();
    QString error;
    QVERIFY2(startUp(s, kStation, &error), qPrintable(error));
    QVERIFY(platform::writeLines(s + "/Log/sum.log", {"old QSOs"}, nullptr));
    const auto before = snapshot(s);
    {
        // Prepared, then let go: nothing in place changes, no temporary stays.
        setup::PreparedFiles files;
        QVERIFY2(setup::prepareFileSetAnew(s, kStation, {}, kNewYearsEve, &files, &error),
                 qPrintable(error));
        QCOMPARE(files.paths().size(), 1 + 7 * 3);
        QCOMPARE(snapshot(s).size(), before.size() + 22); // the temporaries
        QCOMPARE(bytes(s + "/Log/sum.log"), QByteArray("old QSOs\r\n"));
    }
    QCOMPARE(snapshot(s), before);

    setup::PreparedFiles files;
    QVERIFY(setup::prepareFileSetAnew(s, kStation, {}, kNewYearsEve, &files, &error));
    QVERIFY2(files.commit(&error), qPrintable(error));
    QVERIFY(files.isEmpty());
    QCOMPARE(snapshot(s).size(), before.size());
    COMPARE_GOLDEN(s + "/Log/sum.log", kGolden + "/new-contest/UR5ABC-sum.log");
    // The files others read keep being readable by them.
    QVERIFY(QFileInfo(s + "/Log/sum.log").permissions() & QFileDevice::ReadOther);
}

void TestStationFiles::writeAnewWithAnUnwritableBandFileChangesNothing() {
    // Tests run as root: file modes stop nothing, so a folder stands at the
    // 2.3 GHz EDI file's path.
    QTemporaryDir tmp;
    const QString s = tmp.path();
    QString error;
    QVERIFY2(startUp(s, kStation, &error), qPrintable(error));
    QVERIFY(platform::writeLines(s + "/Log/sum.log", {"old QSOs"}, nullptr));
    const QString blocked = setup::bandPaths(s, band("2300"), "UR5ABC").edi;
    QVERIFY(QFile::remove(blocked));
    QVERIFY(QDir().mkpath(blocked));
    const auto before = snapshot(s);

    error.clear();
    QVERIFY(!setup::writeFileSetAnew(s, kStation, {}, kNewYearsEve, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(blocked)), qPrintable(error));
    QCOMPARE(snapshot(s), before);
    QVERIFY(QFileInfo(blocked).isDir());
}

void TestStationFiles::commitRollsBackWhenAFileCannotBePutInPlace() {
    // The folder of the last file disappears between the two phases: the
    // files put in place before it get their old content back.
    QTemporaryDir tmp;
    const QString s = tmp.path();
    QVERIFY(QDir().mkpath(s + "/a"));
    QVERIFY(QDir().mkpath(s + "/b"));
    QVERIFY(platform::writeLines(s + "/a/one", {"old one"}, nullptr));
    QString error;
    setup::PreparedFiles files;
    QVERIFY(files.add(s + "/a/one", {"new one"}, &error));
    QVERIFY(files.add(s + "/a/two", {"new two"}, &error));
    QVERIFY(files.add(s + "/b/three", {"new three"}, &error));
    QVERIFY(QDir(s + "/b").removeRecursively());
    QVERIFY(!files.commit(&error));
    QVERIFY2(error.contains("three"), qPrintable(error));
    QCOMPARE(bytes(s + "/a/one"), QByteArray("old one\r\n"));
    QVERIFY(!QFileInfo::exists(s + "/a/two"));
    QCOMPARE(QDir(s + "/a").entryList(QDir::Files | QDir::Hidden), QStringList{"one"});
}

QTEST_GUILESS_MAIN(TestStationFiles)
#include "test_stationfiles.moc"
