// The locator-base import over small reports and lists: which lines give
// entries, which entries are valid, the detected layout, the formatted list,
// what ends up in WKDLOC and the status texts of each step.

#include "platform/database.h"
#include "platform/textfile.h"
#include "setup/locatorimport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace setup::import;
using platform::Database;
using platform::Statement;

namespace {

// A report station line: the call field in characters 15-26 and the locator
// in 44-49, cut or filled with blanks to exactly `length` characters.
QString reportLine(const QString &callField, const QString &locator, int length = 70) {
    // Worked layout: the 13-character prefix is padded to 14, so the call starts at index 14
    // (character 15) and is cut or padded to 12, up to character 26. The next 17 characters put
    // the locator at index 43, characters 44-49. The 15-character tail brings the natural length
    // to 64, which the last step pads to 70 or cuts to `length`.
    QString s = QStringLiteral("  7 0812 599 ").leftJustified(14, u' ');
    s += callField.leftJustified(12, u' ', true);
    s += QStringLiteral(" 599 004 2:").leftJustified(17, u' ');
    s += locator;
    s += QStringLiteral("   412 km   412");
    // With length 64 the line keeps its natural length. With 65 it gains one blank, the shortest
    // line a report yields entries from.
    return s.leftJustified(length, u' ', true);
}

// Four lines before the station lines. A file that is only this header opens with 0 entries
// ("four-line report").
QStringList reportHeader() {
    return {QStringLiteral("Contest report 144 MHz"), QStringLiteral("Call: UT2ZZ"),
            QStringLiteral("Locator: KN88AA"),
            QStringLiteral("  Nr   Time RST  Call          RST  Nr   Loc       QRB")};
}

// The trailing empty line and "Total QSO" are too short to give entries, so every report ends with
// lines that must be skipped.
QStringList report(const QStringList &stations) {
    return reportHeader() + stations + QStringList{QString(), QStringLiteral("Total QSO")};
}

// A file as it lies on disk: Windows-1251, CR LF, read back as the program
// reads it, so the CRs are the file's own.
QStringList asRead(const QStringList &lines) {
    // Encoding to the file form and decoding back gives the lines exactly as the import would read
    // them from disk.
    return platform::decodeLines(platform::encodeLines(lines));
}

// WKDLOC keeps a locator as six one-character columns L1 to L6. Concatenating them gives "CALL
// LOCATOR" rows in insertion order, so stored rows follow any seeded ones.
QStringList wkdloc(Database &db) {
    QStringList rows;
    Statement q(db, "SELECT CALL, L1 || L2 || L3 || L4 || L5 || L6 FROM WKDLOC ORDER BY rowid");
    while (q.step())
        rows << q.text(0) + u' ' + q.text(1);
    return rows;
}

// Each row "CALL LOCATOR" is split at the blank, and the locator's six characters are bound to
// parameters 2 to 7. The one statement is reset after each step so it can insert the next row.
void seed(Database &db, const QStringList &rows) {
    Statement q(db, "INSERT INTO WKDLOC VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    for (const QString &r : rows) {
        const QStringList parts = r.split(u' ');
        q.bind(1, parts[0]);
        for (int k = 0; k < 6; ++k)
            q.bind(2 + k, parts[1].mid(k, 1));
        q.step();
        q.reset();
    }
}

} // namespace

class TestLocatorImport : public QObject {
    Q_OBJECT
private slots:
    // The call field is 12 characters wide, as in a report. Trailing blanks are dropped and small
    // letters come out capital. Leading or inner blanks, a hyphen and Cyrillic letters make the
    // entry invalid, as does any locator outside A-R, 0-9, 0-9, A-X.
    void validation_data() {
        QTest::addColumn<QString>("callField");
        QTest::addColumn<QString>("locator");
        QTest::addColumn<QString>("expected"); // "CALL LOCATOR", or "" when invalid

        QTest::newRow("plain") << "UR5ABC      "
                               << "KN88AB"
                               << "UR5ABC KN88AB";
        QTest::newRow("small letters") << "ur5abc      "
                                       << "kn88ab"
                                       << "UR5ABC KN88AB";
        QTest::newRow("portable") << "UR5ABC/P    "
                                  << "KO50XX"
                                  << "UR5ABC/P KO50XX";
        QTest::newRow("12 characters") << "UR5ABC/P/MMM"
                                       << "RR99AA"
                                       << "UR5ABC/P/MMM RR99AA";
        QTest::newRow("one character") << "X           "
                                       << "AA00AA"
                                       << "X AA00AA";
        QTest::newRow("empty call field") << "            "
                                          << "KN88AB"
                                          << "";
        QTest::newRow("leading blank") << " UR5ABC     "
                                       << "KN88AB"
                                       << "";
        QTest::newRow("blank inside") << "UR5 ABC     "
                                      << "KN88AB"
                                      << "";
        QTest::newRow("hyphen") << "UR5-ABC     "
                                << "KN88AB"
                                << "";
        QTest::newRow("cyrillic") << QString::fromUtf8("УР5АБЦ      ") << "KN88AB"
                                  << "";
        QTest::newRow("field past R") << "UR5ABC      "
                                      << "SN88AB"
                                      << "";
        QTest::newRow("sub-square past X") << "UR5ABC      "
                                           << "KN88AY"
                                           << "";
        QTest::newRow("letter for digit") << "UR5ABC      "
                                          << "KNA8AB"
                                          << "";
        QTest::newRow("blank in locator") << "UR5ABC      "
                                          << "KN88A "
                                          << "";
    }
    void validation() {
        QFETCH(QString, callField);
        QFETCH(QString, locator);
        QFETCH(QString, expected);
        // An empty result means invalid. Otherwise call and locator are joined by a blank to
        // compare against `expected`.
        const auto e = validate({callField, locator});
        QCOMPARE(e ? e->call + u' ' + e->locator : QString(), expected);
    }

    // Which lines give entries: the header of a report, the minimum lengths,
    // and CRs that are not characters of the line.
    void lineLengths() {
        // Of the 64- and 65-character station lines only the longer one gives an entry, so 65 is
        // the report minimum.
        const QString at65 = reportLine("UR5ABC", "KN88AB", 65);
        const QString at64 = reportLine("UR5DEF", "KN88AB", 64);
        QCOMPARE(at65.size(), 65);
        QCOMPARE(entriesOf(asRead(report({at64, at65})), Format::Report),
                 (std::vector<RawEntry>{{"UR5ABC      ", "KN88AB"}}));
        // A line still carrying its CR (split on LF alone) measures without it.
        QCOMPARE(entriesOf(reportHeader() + QStringList{at64 + u'\r'}, Format::Report).size(),
                 size_t(0));
        // A list entry needs 12 call characters plus 6 locator characters. This line has 17
        // without its two CRs, so it gives no entry.
        QCOMPARE(entriesOf({QStringLiteral("UR5ABC      KN88A\r\r")}, Format::List).size(),
                 size_t(0));

        // The 17-character line and the empty one give nothing. Text after character 18 ("123 km")
        // is ignored.
        const QStringList list =
            asRead({"UR5ABC      KN88AB", "UR5DEF      KN88A", "UR5GHI      KO50CD 123 km", ""});
        QCOMPARE(entriesOf(list, Format::List),
                 (std::vector<RawEntry>{{"UR5ABC      ", "KN88AB"}, {"UR5GHI      ", "KO50CD"}}));
        // A list has no header to skip.
        QCOMPARE(entriesOf(QStringList(4, "UR5ABC      KN88AB"), Format::List).size(), size_t(4));
    }

    // Open, then import, over whole files: the detected layout, the open
    // step's count, the import's counts and what WKDLOC holds afterwards.
    void openAndImport_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("imported");
        QTest::addColumn<QStringList>("after");

        const QStringList none;
        QTest::newRow("report") << "ut2zz.res"
                                << report({reportLine("UR5ABC", "KN88AB"),
                                           reportLine("ur5xyz", "ko50cd"),
                                           reportLine("SP9AAA/P", "JO90XX")})
                                << none << " Відкрито 3 записів (звіт) "
                                << " Імпортовано 3 записів, вже в базі 0, пропущено невірних 0 "
                                << QStringList{"UR5ABC KN88AB", "UR5XYZ KO50CD", "SP9AAA/P JO90XX"};
        // The 64-character line and the garbage line are under 65 characters, so 5 lines open. Of
        // those, the empty call, the inner blank, KN8AAB and ZZ88AA fail validation, which leaves
        // UR5MNO as the only one stored.
        QTest::newRow("malformed report lines")
            << "bad.res"
            << report({reportLine("", "KN88AB"), reportLine("UR5 ABC", "KN88AB"),
                       reportLine("UR5DEF", "KN8AAB"), reportLine("UR5GHI", "ZZ88AA"),
                       reportLine("UR5JKL", "KN88AB", 64), reportLine("UR5MNO", "KN88AB", 65),
                       QStringLiteral("garbage line without any fields at all")})
            << none << " Відкрито 5 записів (звіт) "
            << " Імпортовано 1 записів, вже в базі 0, пропущено невірних 4 "
            << QStringList{"UR5MNO KN88AB"};
        // UR5ABC is already in the base with another locator and is not replaced. UR5DEF's second
        // locator counts as known because its first was just stored. That gives 1 stored and 2
        // already in the base.
        QTest::newRow("known call keeps its locator")
            << "known.res"
            << report({reportLine("UR5ABC", "KN77BB"), reportLine("UR5DEF", "KN88CD"),
                       reportLine("UR5DEF", "KN99EF")})
            << QStringList{"UR5ABC KN88AA"} << " Відкрито 3 записів (звіт) "
            << " Імпортовано 1 записів, вже в базі 2, пропущено невірних 0 "
            << QStringList{"UR5ABC KN88AA", "UR5DEF KN88CD"};
        QTest::newRow("four-line report")
            << "four.res" << reportHeader() << none << " Відкрито 0 записів (звіт) "
            << " Імпортовано 0 записів, вже в базі 0, пропущено "
               "невірних 0 "
            << none;
        // "UR5DEF      KN88A" (17 characters), "" and "short" open nothing, so 4 open. The
        // 18-character "UR5ABCDEF/PAKO50CD" is a full 12-character call with no blank and is
        // valid. The blank call is the one invalid entry, and UR5GHI is already known.
        QTest::newRow("qth list") << "known.qth"
                                  << QStringList{"UR5ABC      KN88AB",
                                                 "UR5DEF      KN88A",
                                                 "UR5ABCDEF/PAKO50CD",
                                                 "            KN88AB",
                                                 "UR5GHI      JO90AA   321",
                                                 "",
                                                 "short"}
                                  << QStringList{"UR5GHI JO90XX"}
                                  << " Відкрито 4 записів (список локаторів) "
                                  << " Імпортовано 2 записів, вже в базі 1, пропущено невірних 1 "
                                  << QStringList{"UR5GHI JO90XX", "UR5ABC KN88AB",
                                                 "UR5ABCDEF/PA KO50CD"};
        // The content decides, whatever the name says.
        QTest::newRow("list named .res")
            << "import.res" << QStringList{"UR5ABC      KN88AB", "UR5DEF      KN88CD"} << none
            << " Відкрито 2 записів (список локаторів) "
            << " Імпортовано 2 записів, вже в базі 0, пропущено невірних 0 "
            << QStringList{"UR5ABC KN88AB", "UR5DEF KN88CD"};
        QTest::newRow("report named .txt")
            << "report.txt" << report({reportLine("UR5ABC", "KN88AB")}) << none
            << " Відкрито 1 записів (звіт) "
            << " Імпортовано 1 записів, вже в базі 0, пропущено невірних 0 "
            << QStringList{"UR5ABC KN88AB"};
        // With no lines at all, the layout falls to a list and every count is 0.
        QTest::newRow("empty text file")
            << "empty.txt" << none << none << " Відкрито 0 записів (список локаторів) "
            << " Імпортовано 0 записів, вже в базі 0, пропущено невірних 0 " << none;
    }
    void openAndImport() {
        QFETCH(QString, fileName);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, before);
        QFETCH(QString, opened);
        QFETCH(QString, imported);
        QFETCH(QStringList, after);

        QTemporaryDir dir;
        auto db = Database::openFile(dir.filePath("contest.db"));
        seed(*db, before);
        const QStringList read = asRead(lines);
        // The file name is passed, but the "list named .res" and "report named .txt" rows expect
        // the lines to decide the layout.
        const Format format = detectFormat(read, fileName);
        const auto entries = entriesOf(read, format);
        QCOMPARE(openedText(int(entries.size()), format), opened);
        QCOMPARE(importedText(storeEntries(*db, entries)), imported);
        QCOMPARE(wkdloc(*db), after);
        // A second run finds every valid entry known and stores nothing.
        const ImportCounts again = storeEntries(*db, entries);
        QCOMPARE(again.stored, 0);
        QCOMPARE(wkdloc(*db), after);
    }

    // formatReport keeps the station lines of a report, at least 65 characters, as 18-character
    // call+locator lines sorted in order. It drops the header and the short lines and does not
    // validate the fields.
    void formatting_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("formatted");

        QTest::newRow("sorted, header and short lines dropped")
            << report({reportLine("UR5XYZ", "KO50CD"), reportLine("SP9AAA", "JO90XX"),
                       reportLine("UR5ABC", "KN88AB", 64), reportLine("DL1ABC", "JO62AB", 65)})
            << QStringList{"DL1ABC      JO62AB", "SP9AAA      JO90XX", "UR5XYZ      KO50CD"};
        // Repeats that differ only in letter case collapse to the first one, kept as it was
        // written.
        QTest::newRow("equal in any case: the first stays")
            << report({reportLine("ur5abc", "kn88ab"), reportLine("UR5ABC", "KN88AB"),
                       reportLine("Ur5Abc", "Kn88aB")})
            << QStringList{"ur5abc      kn88ab"};
        QTest::newRow("one call, two locators")
            << report({reportLine("UR5ABC", "KN99AB"), reportLine("UR5ABC", "KN88AB")})
            << QStringList{"UR5ABC      KN88AB", "UR5ABC      KN99AB"};
        // A call field that starts with a blank sorts before letters, and an invalid locator is
        // kept as it stands.
        QTest::newRow("fields as they stand")
            << report({reportLine("UR5 AB", "KN88AB"), reportLine("", "KN8AAB")})
            << QStringList{"            KN8AAB", "UR5 AB      KN88AB"};
        QTest::newRow("no stations") << report({QStringLiteral("short")}) << QStringList{};
        QTest::newRow("fewer than four lines") << QStringList{"a", "b"} << QStringList{};
    }
    void formatting() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, formatted);
        const QStringList out = formatReport(asRead(lines));
        QCOMPARE(out, formatted);
        // Each output line is the 12-character call field followed by the 6-character locator.
        for (const QString &l : out)
            QCOMPARE(l.size(), 18);
    }

    // A formatted report imports as a list: of one call's two locators only
    // the first in sort order is stored.
    void formattedReportImports() {
        QTemporaryDir dir;
        auto db = Database::openFile(dir.filePath("contest.db"));
        const QStringList list = formatReport(
            asRead(report({reportLine("UR5ABC", "KN99AB"), reportLine("UR5ABC", "KN88AB")})));
        const QStringList read = asRead(list);
        QCOMPARE(detectFormat(read, "import.res"), Format::List);
        QCOMPARE(formattedText(int(list.size())), QStringLiteral(" Форматовано 2 записів "));
        QCOMPARE(importedText(storeEntries(*db, entriesOf(read, Format::List))),
                 QStringLiteral(" Імпортовано 1 записів, вже в базі 1, пропущено невірних 0 "));
        QCOMPARE(wkdloc(*db), QStringList{"UR5ABC KN88AB"});
        // This text takes no argument, and the test expects it to name import.res.
        QCOMPARE(nothingToFormatText(),
                 QStringLiteral(" Форматовано 0 записів: import.res не змінено "));
    }

    // Progress comes in steps and ends at the total; a failure stores nothing.
    void progressAndFailure() {
        QTemporaryDir dir;
        auto db = Database::openFile(dir.filePath("contest.db"));
        std::vector<RawEntry> entries;
        for (int i = 0; i < 25; ++i)
            entries.push_back({QStringLiteral("UR%1ABC").arg(i), "KN88AB"});
        QList<int> seen;
        storeEntries(
            *db, entries, [&](int n) { seen << n; }, 10);
        QCOMPARE(seen, (QList<int>{10, 20, 25}));

        // The callback throws after the first of the two new entries, yet the table still holds 25
        // rows. The row stored before the throw is not kept.
        std::vector<RawEntry> more{{"UR5NEW", "KN88AB"}, {"UR5BAD", "KN88AB"}};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, storeEntries(
                                                         *db, more,
                                                         [&](int n) {
                                                             if (n == 1)
                                                                 throw std::runtime_error("stop");
                                                         },
                                                         1));
        QCOMPARE(wkdloc(*db).size(), 25);
    }
};

// Unlike the contest header test, this one runs under QTEST_MAIN, which creates the full
// application object.
QTEST_MAIN(TestLocatorImport)
#include "test_locatorimport.moc"
