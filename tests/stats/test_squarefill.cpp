// Worked-square rows to grid cells, the captions of the grid windows and
// where the map pictures are found.

#include "platform/textfile.h"
#include "stats/captions.h"
#include "stats/mapfiles.h"
#include "stats/squarefill.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A list row as the save path writes it: a blank, then the square.
QString row(const QString &square) {
    // Only the blank and the four characters after it matter to squareOfRow; the rest fills the
    // row out.
    return QLatin1Char(' ') + square + QStringLiteral("     1  UR5ABC");
}

} // namespace

class TestSquareFill : public QObject {
    Q_OBJECT
private slots:
    // A square is the four characters after a leading blank. There are two field letters A to R in
    // upper case, then two digits. " KN5" is too short, and "SN56" has S past R.
    void squareOfRow_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("square"); // empty: no square
        QTest::newRow("list row") << row("KN56") << "KN56";
        QTest::newRow("exactly five characters") << " AR09"
                                                 << "AR09";
        QTest::newRow("short row") << " KN5"
                                   << "";
        QTest::newRow("empty row") << ""
                                   << "";
        QTest::newRow("no leading blank") << "KN56 "
                                          << "";
        QTest::newRow("lower-case field") << row("kn56") << "";
        QTest::newRow("field letter past R") << row("SN56") << "";
        QTest::newRow("longitude not a digit") << row("KNX6") << "";
        QTest::newRow("latitude not a digit") << row("KN5X") << "";
        QTest::newRow("Cyrillic letters") << row("КН56") << "";
    }
    void squareOfRow() {
        QFETCH(QString, line);
        QFETCH(QString, square);
        const auto sq = stats::squareOfRow(line);
        // squareOfRow returns an optional; no square compares as an empty string.
        QCOMPARE(sq ? sq->field + sq->digits() : QString(), square);
    }

    void fieldMarks() {
        const QStringList rows{
            row("KN56"), row("KO50"), row("KN09"), row("KN56"), QStringLiteral(" KNX1 damaged"),
            row("KN90")};
        // Column is the longitude digit and row is 9 minus the latitude digit. KN56 gives column
        // 5, row 9−6=3, and KO50 gives 5, 9. Duplicates stay in row order; the damaged row adds
        // nothing.
        const QList<stats::Mark> kn{{5, 3, "56"}, {0, 0, "09"}, {5, 3, "56"}, {9, 9, "90"}};
        QCOMPARE(stats::fieldMarks(rows, "KN"), kn);
        QCOMPARE(stats::fieldMarks(rows, "KO"), (QList<stats::Mark>{{5, 9, "50"}}));
        // Texts that are no field mark nothing, whatever the rows hold.
        for (const QString &f : {QString(), QStringLiteral("K"), QStringLiteral("kn"),
                                 QStringLiteral("IM-P, JM-P, KM-P, LM-P")})
            QVERIFY(stats::fieldMarks(rows + QStringList{QLatin1Char(' ') + f}, f).isEmpty());
    }

    void europeMarks_data() {
        QTest::addColumn<QString>("square");
        QTest::addColumn<int>("column"); // -1: not on the Europe grid
        QTest::addColumn<int>("row");
        // Column = (first letter − I)·10 + longitude digit, row = (P − second letter)·10 + 9 −
        // latitude digit. JN18 gives 1·10+1=11 and 2·10+9−8=21.
        QTest::newRow("JN18") << "JN18" << 11 << 21;
        QTest::newRow("IO91") << "IO91" << 9 << 18;
        QTest::newRow("IN70") << "IN70" << 7 << 29;
        QTest::newRow("IN95") << "IN95" << 9 << 24;
        QTest::newRow("IO95") << "IO95" << 9 << 14;
        QTest::newRow("KP20") << "KP20" << 22 << 9;
        QTest::newRow("LM99") << "LM99" << 39 << 30;
        QTest::newRow("KN56") << "KN56" << 25 << 23;
        QTest::newRow("IN21") << "IN21" << 2 << 28;
        QTest::newRow("LM00") << "LM00" << 30 << 39;
        QTest::newRow("IP09") << "IP09" << 0 << 0;
        QTest::newRow("west of I") << "HN56" << -1 << -1;
        QTest::newRow("south of M") << "KL56" << -1 << -1;
        QTest::newRow("east of L") << "MN56" << -1 << -1;
        QTest::newRow("north of P") << "KQ56" << -1 << -1;
        QTest::newRow("lower case") << "kn56" << -1 << -1;
    }
    void europeMarks() {
        QFETCH(QString, square);
        QFETCH(int, column);
        QFETCH(int, row);
        // "::row" reaches the namespace helper, which the QFETCH'd int row hides.
        const auto marks = stats::europeMarks({::row(square)});
        if (column < 0) {
            QVERIFY(marks.isEmpty());
            return;
        }
        // The mark's text is the two digits of the square.
        QCOMPARE(marks, (QList<stats::Mark>{{column, row, square.mid(2)}}));
    }

    // The rows the save path writes (its golden list) fill the grids.
    void savedListFillsTheGrids() {
        QStringList rows;
        QString error;
        QVERIFY2(
            stats::loadSquareList(QUILL_TEST_DATA "/logging/loc144-after-four.qth", &rows, &error),
            qPrintable(error));
        QVERIFY(!rows.isEmpty());
        int onEurope = 0;
        for (const QString &r : rows) {
            const auto sq = stats::squareOfRow(r);
            QVERIFY2(sq, qPrintable(r));
            // The square read from each saved row is characters 1 to 4 of that row.
            QCOMPARE(sq->field + sq->digits(), r.mid(1, 4));
            onEurope += QStringLiteral("IJKL").contains(sq->field[0]) &&
                        QStringLiteral("MNOP").contains(sq->field[1]);
        }
        QCOMPARE(stats::europeMarks(rows).size(), onEurope);
    }

    void loadSquareList() {
        QTemporaryDir tmp;
        QStringList rows{"stale"};
        QString error;
        // A missing list loads as empty and succeeds, and the stale row is cleared.
        QVERIFY(stats::loadSquareList(tmp.filePath("loc50.qth"), &rows, &error));
        QVERIFY(rows.isEmpty());
        // A folder standing where the list should be cannot be read.
        QVERIFY(QDir(tmp.path()).mkdir("loc432.qth"));
        QVERIFY(!stats::loadSquareList(tmp.filePath("loc432.qth"), &rows, &error));
        QVERIFY(error.contains("loc432.qth"));
    }

    void captions() {
        QCOMPARE(stats::fieldCaption("JN", "1.3GHz"),
                 QStringLiteral("Зв'язки з локатором JN 1.3GHz"));
        // An empty field still leaves both spaces around it.
        QCOMPARE(stats::fieldCaption("", "50MHz"), QStringLiteral("Зв'язки з локатором  50MHz"));
        // The paint captions take a bare number and append the unit: МГц for a field, MHz for
        // Europe.
        QCOMPARE(stats::fieldPaintCaption("KO", "1296"),
                 QStringLiteral("Зв'язки з локатором KO 1296МГц"));
        QCOMPARE(stats::europeCaption("432MHz"),
                 QStringLiteral(" Зв'язки з локаторами IM-P, JM-P, KM-P, LM-P 432MHz"));
        QCOMPARE(stats::europePaintCaption("10000"),
                 QStringLiteral(" Зв'язки з локаторами IM-P, JM-P, KM-P, LM-P 10000MHz"));
        for (const char *f : {"JN", "LO"}) {
            // fieldOfCaption reads the field back from either caption form.
            QCOMPARE(stats::fieldOfCaption(stats::fieldCaption(f, "144MHz")), QString(f));
            QCOMPARE(stats::fieldOfCaption(stats::fieldPaintCaption(f, "144")), QString(f));
        }
        QCOMPARE(stats::europeMapMissingText(),
                 QStringLiteral(" Мапу локаторів Європи не знайдено."));
        QCOMPARE(stats::fieldMapMissingText("KM"),
                 QStringLiteral(" Мапу локатора  KM  не знайдено."));
    }

    void mapNames() {
        QCOMPARE(stats::fieldMapName("KN"), QStringLiteral("KN.map"));
        QCOMPARE(stats::fieldMapName("AR"), QStringLiteral("AR.map"));
        // Only two upper-case letters from A to R name a map; anything else, path parts included,
        // gives an empty name.
        for (const char *bad : {"", "K", "kn", "KNO", "..", "/e", "IM-P, JM-P, KM-P, LM-P", "SN"})
            QVERIFY2(stats::fieldMapName(bad).isEmpty(), bad);
    }

    void mapsFromTheContestFolderFirst() {
        QTemporaryDir tmp;
        const QString start = tmp.filePath("contest");
        const QString shipped = tmp.filePath("shipped");
        QVERIFY(QDir().mkpath(start + "/Map") && QDir().mkpath(shipped));
        QString error;
        QVERIFY(platform::writeLines(start + "/Map/KN.map", {"own"}, &error));
        QVERIFY(platform::writeLines(shipped + "/KN.map", {"shipped"}, &error));
        QVERIFY(platform::writeLines(shipped + "/KO.map", {"shipped"}, &error));
        // The contest folder's Map subfolder wins over the shipped folders.
        QCOMPARE(stats::findMap(start, {shipped}, "KN.map"), start + "/Map/KN.map");
        // Shipped folders are tried in order, and one that does not exist is skipped.
        QCOMPARE(stats::findMap(start, {tmp.filePath("none"), shipped}, "KO.map"),
                 shipped + "/KO.map");
        QVERIFY(stats::findMap(start, {shipped}, "JN.map").isEmpty());
        QVERIFY(stats::findMap(start, {shipped}, "").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSquareFill)
#include "test_squarefill.moc"
