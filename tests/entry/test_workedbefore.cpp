/*
 * Checks the worked-before scan of a text summary log. line() builds QSO lines whose fields sit at
 * the fixed columns the scan reads. parseSumLog turns a list of lines into entries, and
 * callAndSquare and squareBands fill a Cells with one time and one square slot per band row from
 * those entries. The tests cover column positions, band tails, matching on parsed lists and SumLog
 * reloading a file on disk.
 */
#include "common/bands.h"
#include "entry/workedbefore.h"
#include "platform/textfile.h"

#include <QtTest>

using namespace quill::workedbefore;

namespace {

// A QSO line with the columns the scan reads where the text logs put them.
QString line(const char *time, const char *band, const char *call, const char *qra) {
    // Fields by position: date in columns 1–8, time 11–15, band right-justified to five in 18–22,
    // call left-justified to eleven in 31–41, square 66–71. leftJustified does not cut a longer
    // call, so a twelve-character call pushes every later column one place right.
    return QStringLiteral(" %1  %2  %3  %4  %5  599  %6  599  %7  %8  %9  %10  %11")
        .arg(QStringLiteral("13.12.26"), QString::fromLatin1(time).rightJustified(5),
             QString::fromLatin1(band).rightJustified(5), QStringLiteral("CW  "),
             QString::fromLatin1(call).leftJustified(11), QStringLiteral(" 001"),
             QStringLiteral(" 001"), QString::fromLatin1(qra).rightJustified(6),
             QStringLiteral("  123"), QStringLiteral("   123"), QStringLiteral("   "));
}

// Three closing lines. parseSumLog drops the last three lines of its input (cells expects
// log.size() - 3 entries), so withFooter keeps every line under test as an entry.
const QStringList kFooter{QStringLiteral(" *"), QStringLiteral(" --------------------"),
                          QStringLiteral(" Quillborovance V1.13")};

QStringList withFooter(QStringList lines) {
    return lines << kFooter;
}

} // namespace

class TestWorkedBefore : public QObject {
    Q_OBJECT
private slots:
    void lineColumnsAreWhereTheScanReads() {
        const QString l = line("10:05", "1296", "UR5CAB", "KN18AB");
        QCOMPARE(l.mid(11, 5), QStringLiteral("10:05"));
        // Only the last three characters of the band column are read: " 1296" gives "296".
        QCOMPARE(l.mid(20, 3), QStringLiteral("296"));
        QCOMPARE(l.mid(31, 11), QStringLiteral("UR5CAB     "));
        // The square is read as its first four characters, "KN18" of "KN18AB".
        QCOMPARE(l.mid(66, 4), QStringLiteral("KN18"));
    }

    void bandTails_data() {
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("tail");
        // Row i is the index into quill::kBands, and it is also what bandOfTail must give back for
        // that tail.
        const char *tails[] = {" 50", "144", "432", "296", "300", "650", "000"};
        for (int i = 0; i < kBandRows; ++i)
            QTest::newRow(tails[i]) << i << QString::fromLatin1(tails[i]);
    }
    void bandTails() {
        QFETCH(int, band);
        QFETCH(QString, tail);
        QCOMPARE(bandTail(quill::kBands[std::size_t(band)].value), tail);
        QCOMPARE(bandOfTail(tail), band);
    }

    // The header and footer are no QSOs; a call worked twice on 144 MHz shows
    // the later time; a call of twelve characters never matches; a line cut
    // short has short columns and breaks nothing; a square marks every band
    // where it was worked.
    void cells() {
        const QStringList log = withFooter({
            QString(),
            QStringLiteral(" URCALL    URGRID"),
            QStringLiteral(" DATE      TIME   BAND   MODE  CALL"),
            line("10:05", "144", "UR5CAB", "KN18AB"),
            line("10:07", "432", "UT2XYZ", "KN18CD"),
            line("11:30", "144", "UR5CAB", "KN18AB"),
            line("11:40", "1296", "UR5CAB", "KO50AA"),
            line("12:00", "10000", "UR5CABCDEFGH", "KN18AB"),
            line("12:01", "50", "UT2XYZ", "KN19AA").left(40),
            QStringLiteral(" 13.12.26  12:30"),
        });
        const auto parsed = parseSumLog(log);
        // Fourteen lines give eleven entries: the blank line, the header lines and the bare time
        // line stay entries but set no cell below.
        QCOMPARE(parsed.size(), std::size_t(log.size() - 3));

        const Cells c = callAndSquare(parsed, u"UR5CAB", u"KN18");
        // Times keep the blank before them, read from column 10. Row 1 gets 11:30, not 10:05,
        // because the later line wins. Row 3 is the 1296 line.
        const std::array<const char *, kBandRows> times{nullptr, " 11:30", nullptr, " 11:40",
                                                        nullptr, nullptr,  nullptr};
        // The long call shifts its line's later columns: its square is not read either.
        const std::array<const char *, kBandRows> squares{nullptr, "KN18",  "KN18", nullptr,
                                                          nullptr, nullptr, nullptr};
        for (int i = 0; i < kBandRows; ++i) {
            const auto r = std::size_t(i);
            QCOMPARE(c.time[r].has_value(), times[r] != nullptr);
            if (times[r])
                QCOMPARE(*c.time[r], QString::fromLatin1(times[r]));
            QCOMPARE(c.square[r].has_value(), squares[r] != nullptr);
            if (squares[r])
                QCOMPARE(*c.square[r], QString::fromLatin1(squares[r]));
        }

        // The twelve-character call, the cut line's call and the square bands alone.
        QVERIFY(!callAndSquare(parsed, u"UR5CABCDEFGH", u"").time[6]);
        // The cut line keeps only nine characters of its call column, "UT2XYZ   ", and still
        // matches the call.
        QCOMPARE(*callAndSquare(parsed, u"UT2XYZ", u"").time[0], QStringLiteral(" 12:01"));
        const Cells sq = squareBands(parsed, u"KO50");
        QVERIFY(sq.square[3] &&
                std::all_of(sq.time.begin(), sq.time.end(), [](const auto &t) { return !t; }));
    }

    void fewerThanFourLinesMarkNothing() {
        // Three lines are only a footer; an empty list has nothing to drop.
        QVERIFY(parseSumLog(kFooter).empty());
        QVERIFY(parseSumLog({}).empty());
        // Four lines leave one entry, which marks band row 1.
        const auto one = parseSumLog(withFooter({line("10:05", "144", "UR5CAB", "KN18AB")}));
        QCOMPARE(one.size(), std::size_t(1));
        QVERIFY(callAndSquare(one, u"UR5CAB", u"KN18").time[1]);
    }

    // The file is read again once it changed, and a missing one is reported.
    void sumLogFollowsTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sum.log"));
        SumLog log;
        QString error;
        // A missing file makes load fail and fills the error text.
        QVERIFY(!log.load(path, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(platform::writeLines(path, withFooter({line("10:05", "144", "UR5CAB", "KN18AB")}),
                                     nullptr));
        QVERIFY(log.load(path, &error));
        QCOMPARE(log.entries().size(), std::size_t(1));
        QVERIFY(platform::writeLines(path,
                                     withFooter({line("10:05", "144", "UR5CAB", "KN18AB"),
                                                 line("10:09", "432", "DL1ABC", "JO31AA")}),
                                     nullptr));
        // The same path, rewritten, is read again: the entries now number two instead of staying
        // at the first read's one.
        QVERIFY(log.load(path, &error));
        QCOMPARE(log.entries().size(), std::size_t(2));
    }
};

// Runs the tests with no application object.
QTEST_APPLESS_MAIN(TestWorkedBefore)
#include "test_workedbefore.moc"
