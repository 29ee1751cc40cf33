/*
 * Feeds the EDI writer, through ediFileLines, the header lines the log file set makes for a new
 * 144 MHz log, or an older file, together with the QSOs. The resulting lines are checked with the
 * separate REG1TEST reader and against a golden file. Several tests pass the writer its own
 * earlier output, so the records and summary keys must be rewritten while every other header line
 * is kept. Single records go through ediQsoRecord, and header keys go through setEdiHeaderKey.
 */
#include "logging/edi.h"
#include "logging/fixture.h"
#include "logging/golden.h"
#include "logging/reg1test.h"

#include <QtTest>

namespace {

const QString kData = QStringLiteral(QUILL_TEST_DATA "/logging/");

// The file as the log file set makes it for UT5ZZ on 144 MHz, 31 December 2024.
QStringList newFile144() {
    // The count in "[QSORecords;]" is empty, which the reader takes as 0 and which matches the 0
    // records here; CQSOs starts as ";1", with nothing before the semicolon.
    return {"[REG1TEST;1]",
            "TName=UKRPD2024",
            "TDate=20241231;20250101",
            "PCall=UT5ZZ",
            "PWWLo=KN29AA",
            "PExch=",
            "PAdr1=",
            "PAdr2=",
            "PSect=;;",
            "PBand=144 MHz",
            "PClub=",
            "RName=;;;",
            "RCall=",
            "RAdr1=",
            "RAdr2=",
            "RPoCo=",
            "RCity=",
            "RCoun=",
            "RPhon=",
            "RHBBS=",
            "MOpe1=;;;;",
            "MOpe2=;;;;",
            "STXEq=",
            "SPowe=",
            "SRXEq=",
            "SAnte=",
            "SAntH=;",
            "CQSOs=;1",
            "CQSOP=",
            "CWWLs=",
            "CWWLB=",
            "CExcs=;;;",
            "CExcB=",
            "CDXCs=",
            "CDXCB=",
            "CToSc=0",
            "CODXC=",
            "[Remarks]",
            "[QSORecords;]",
            "[END;Quillborovance V1.13]"};
}

// Both the reader and the QCOMPARE must agree on `records`, so the count in the [QSORecords] line
// is checked too. Every summary key the writer fills must also be present, including keys the
// input lacked.
void verifyReadable(const QStringList &lines, int records) {
    const auto f = reg1test::read(lines);
    QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
    QCOMPARE(f.records.size(), records);
    for (const char *key : {"PCall", "PWWLo", "PBand", "CQSOs", "CQSOP", "CWWLs", "CToSc", "CODXC"})
        QVERIFY2(f.header.contains(key), key);
}

} // namespace

class TestEdi : public QObject {
    Q_OBJECT
private slots:
    void afterEachPostMatchesTheLog();
    void record_data();
    void record();
    void fileFollowsEditsAndDeletes();
    void headerKeptAndRepaired();
    void setKey_data();
    void setKey();
};

// Posts the QSOs one at a time, as the log does, feeding each result back in with one more record.
// The fourth rewrite must still equal the golden file, so records or counts left over from earlier
// passes would show. No record of the fixture, the dupe included, may raise a warning.
void TestEdi::afterEachPostMatchesTheLog() {
    const auto records = fixture::newYearContest();
    QStringList file = newFile144();
    for (int i = 0; i < records.size(); ++i) {
        QStringList warnings;
        file = logging::ediFileLines(file, fixture::first(records, i + 1), "KN29AA", &warnings);
        QVERIFY(warnings.isEmpty());
        verifyReadable(file, i + 1);
    }
    QUILL_COMPARE_GOLDEN_LINES(file, kData + "UT5ZZ-after-four.144");
    // An empty band still makes a readable file.
    verifyReadable(logging::ediFileLines(newFile144(), {}, "KN29AA"), 0);
}

// Each row traces one QSO into the fifteen fields: date as yymmdd, time as hhmm, call, then a mode
// code (SSB 1, CW 2, FM 6; none for RTTY or a lower-case mode). Then come the reports and serials,
// an empty ninth field, the locator, and the verdict's 102 points (0 for a dupe). An N in the
// thirteenth field marks a new square, and a D in the fifteenth marks a dupe.
void TestEdi::record_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("warnings");
    const QString d = "01.07.24", t = "09:05";
    QTest::newRow("CW new square")
        << "CW"
        << "KN39" << d << t << "240701;0905;UR5ABC;2;599;001;599;005;;KN39AB;102;;N;;" << 0;
    QTest::newRow("SSB worked square")
        << "SSB"
        << "" << d << t << "240701;0905;UR5ABC;1;599;001;599;005;;KN39AB;102;;;;" << 0;
    QTest::newRow("FM dupe scores 0")
        << "FM"
        << "DUPE" << d << t << "240701;0905;UR5ABC;6;599;001;599;005;;KN39AB;0;;;;D" << 0;
    QTest::newRow("RTTY has no code")
        << "RTTY"
        << "" << d << t << "240701;0905;UR5ABC;;599;001;599;005;;KN39AB;102;;;;" << 0;
    QTest::newRow("lower-case mode is no mode")
        << "cw"
        << "" << d << t << "240701;0905;UR5ABC;;599;001;599;005;;KN39AB;102;;;;" << 0;
    // An impossible date or hour still goes out as its digits, 31.02.24 as 310224 and 25:00 as
    // 2500, with one warning for each.
    QTest::newRow("bad date and time named")
        << "CW"
        << ""
        << "31.02.24"
        << "25:00"
        << "310224;2500;UR5ABC;2;599;001;599;005;;KN39AB;102;;;;" << 2;
    // Short forms are padded without a warning: 1.7.24 becomes 240701 and 9:05 becomes 0905.
    QTest::newRow("one-digit day, month and hour")
        << "CW"
        << ""
        << "1.7.24"
        << "9:05"
        << "240701;0905;UR5ABC;2;599;001;599;005;;KN39AB;102;;;;" << 0;
    QTest::newRow("seconds dropped") << "CW"
                                     << "" << d << "09:05:30"
                                     << "240701;0905;UR5ABC;2;599;001;599;005;;KN39AB;102;;;;" << 0;
    // Forms that cannot be brought to six and four digits are written with their separators
    // dropped, 01.07.2024 as 01072024 and 09:5 as 095, and each is named in a warning.
    QTest::newRow("four-digit year and one-digit minutes named")
        << "CW"
        << ""
        << "01.07.2024"
        << "09:5"
        << "01072024;095;UR5ABC;2;599;001;599;005;;KN39AB;102;;;;" << 2;
}

void TestEdi::record() {
    QFETCH(QString, mode);
    QFETCH(QString, notes);
    QFETCH(QString, date);
    QFETCH(QString, time);
    // Only the date, time, mode and notes vary; the notes carry each row's case, so one column
    // sets both the record and the verdict below.
    const quill::QsoRecord q{date,  time,  "144",    mode,  "UR5ABC", "599", "001",
                             "599", "005", "KN39AB", "102", "102",    notes};
    // The log's verdict on the record, here as its NOTES would have it.
    const logging::QsoVerdict v{notes == "DUPE", notes == "KN39", 102};
    QStringList warnings;
    QTEST(logging::ediQsoRecord(q, v, &warnings), "expected");
    QTEST(int(warnings.size()), "warnings");
}

// Rewrites a file that already holds all four records after the grid has changed, so stale record
// lines must be dropped rather than kept. Three records remain, CToSc is 102 + 411 + 140 = 653,
// and CQSOs counts 3 while keeping the header's ";1".
void TestEdi::fileFollowsEditsAndDeletes() {
    auto records = fixture::newYearContest();
    QStringList file = logging::ediFileLines(newFile144(), records, "KN29AA");
    // The operator deletes the dupe and corrects a call in the log grid.
    records.removeAt(2);
    records[0].call = "UR5ABD";
    file = logging::ediFileLines(file, records, "KN29AA");
    const auto f = reg1test::read(file);
    QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
    QCOMPARE(f.records.size(), 3);
    QCOMPARE(f.records[0][2], QStringLiteral("UR5ABD"));
    QCOMPARE(f.header.value("CQSOs"), QStringLiteral("3;1"));
    QCOMPARE(f.header.value("CToSc"), QStringLiteral("653"));
    // The old call stood in both the first record and the deleted dupe, so no line of the file may
    // still hold it.
    QVERIFY(!file.join('\n').contains("UR5ABC"));
}

void TestEdi::headerKeptAndRepaired() {
    // A file from an older writer: a line of blanks first, the header dialog's
    // values filled in, summary keys missing, old records, no end line.
    QStringList old = newFile144();
    old.replace(1, "TName=Field Day UR");
    old.replace(old.indexOf("PAdr1="), "PAdr1=Kyiv; street 1");
    old.removeAll("CODXC=");
    old.removeAll("CQSOP=");
    old.replace(old.indexOf("[QSORecords;]"), "[QSORecords;2]");
    old.removeLast();
    old << "old;record"
        << "another;old;record";
    // With the blanks in front, the input no longer starts with "[REG1TEST;1]". The output must
    // still read as REG1TEST and hold that line exactly once.
    old.prepend(QString(87, ' '));
    old.insert(old.indexOf("[Remarks]") + 1, "CQSOs=remark text that is no key");

    const auto records = fixture::newYearContest();
    // The input holds all four fixture records, the dupe included. CQSOP sums their points, 102 +
    // 411 + 0 + 140 = 653, and CQSOs counts the three that are not dupes. CODXC names the QSO with
    // the largest qrb, 411.
    const QStringList file = logging::ediFileLines(old, records, "KN29AA");
    verifyReadable(file, 4);
    const auto f = reg1test::read(file);
    QCOMPARE(f.header.value("TName"), QStringLiteral("Field Day UR"));
    QCOMPARE(f.header.value("PAdr1"), QStringLiteral("Kyiv; street 1"));
    QCOMPARE(f.header.value("PBand"), QStringLiteral("144 MHz"));
    QCOMPARE(f.header.value("CQSOP"), QStringLiteral("653"));
    QCOMPARE(f.header.value("CODXC"), QStringLiteral("UT7QQ/P;KO50CD;411"));
    QCOMPARE(f.header.value("CQSOs"), QStringLiteral("3;1"));
    // Inserted keys stand just before "[Remarks]"; the remark line is kept.
    QCOMPARE(file[file.indexOf("[Remarks]") - 1].left(6), QStringLiteral("CODXC="));
    QVERIFY(file.contains("CQSOs=remark text that is no key"));
    QCOMPARE(file.count("[REG1TEST;1]"), 1);
    QCOMPARE(file.last(), logging::ediEndLine());

    // PWWLo is the locator the points were scored from, in place of the one
    // the header held or put in where it had none; without one the header's stays.
    QStringList noLocator = newFile144();
    noLocator.removeAll("PWWLo=KN29AA");
    QCOMPARE(reg1test::read(logging::ediFileLines(noLocator, {}, "KO50AA")).header.value("PWWLo"),
             QStringLiteral("KO50AA"));
    const QStringList moved = logging::ediFileLines(newFile144(), {}, "KO50AA");
    QCOMPARE(reg1test::read(moved).header.value("PWWLo"), QStringLiteral("KO50AA"));
    // The locator is replaced in place: the new PWWLo line stands at the index the old one had.
    QCOMPARE(moved.indexOf("PWWLo=KO50AA"), newFile144().indexOf("PWWLo=KN29AA"));
    QCOMPARE(
        reg1test::read(logging::ediFileLines(newFile144(), {}, QString())).header.value("PWWLo"),
        QStringLiteral("KN29AA"));
}

// Rows give the header lines before and after setEdiHeaderKey. A key before [Remarks] is matched
// whole and regardless of case, then written as spelled in the call. An empty value keeps the
// line. A missing key goes in just before [Remarks], and a [Remarks] line is added when there is
// none.
void TestEdi::setKey_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("replaced, spelled as given")
        << QStringList{"[REG1TEST;1]", "tname=old", "[Remarks]"} << "TName"
        << "New" << QStringList{"[REG1TEST;1]", "TName=New", "[Remarks]"};
    QTest::newRow("empty value keeps the line") << QStringList{"PAdr2=x", "[Remarks]"} << "PAdr2"
                                                << "" << QStringList{"PAdr2=", "[Remarks]"};
    QTest::newRow("missing key before remarks")
        << QStringList{"A=1", "[Remarks]", "X=2"} << "X"
        << "3" << QStringList{"A=1", "X=3", "[Remarks]", "X=2"};
    QTest::newRow("no remarks section") << QStringList{"A=1"} << "B"
                                        << "2" << QStringList{"A=1", "B=2", "[Remarks]"};
    QTest::newRow("prefix of another key does not match")
        << QStringList{"CQSOsX=1", "[Remarks]"} << "CQSOs"
        << "5;1" << QStringList{"CQSOsX=1", "CQSOs=5;1", "[Remarks]"};
}

void TestEdi::setKey() {
    QFETCH(QStringList, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    logging::setEdiHeaderKey(&before, key, value);
    QTEST(before, "after");
}

QTEST_GUILESS_MAIN(TestEdi)
#include "test_edi.moc"
