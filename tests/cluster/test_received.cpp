/*
 * Qt Test cases for the received-text helpers: dropBells strips bells, ReceivedText::feed turns
 * Windows-1251 chunks into shown text with CR LF made LF, NUL dropped, long lines broken at 1000
 * characters and flags for the login and paging prompts, and breakLines cuts text into display
 * lines without splitting a character. Chunks of a row go in order to one ReceivedText, so each
 * case checks what is carried between reads; reset clears that carry.
 */
#include "cluster/received.h"

#include <QStringEncoder>
#include <QtTest>

using namespace cluster;

namespace {

// Gives the byte form a node sends, so decoding is tested from real Windows-1251 bytes.
QByteArray cp1251(const QString &text) {
    QStringEncoder enc("windows-1251");
    return enc.encode(text);
}

} // namespace

class TestReceived : public QObject {
    Q_OBJECT
private slots:
    // A bell removes itself and the character after it: "\a\a" leaves nothing of the pair, a lone
    // bell before CR LF takes the CR, and in "a\a\a\ab" the first bell takes the second while the
    // third takes b.
    void bells_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << "DX de X"
                              << "DX de X";
        QTest::newRow("doubled bell and CR LF") << "spot\a\a\r\n"
                                                << "spot\r\n";
        QTest::newRow("bell takes the CR") << "spot\a\r\n"
                                           << "spot\n";
        QTest::newRow("bell at the end") << "spot\a"
                                         << "spot";
        QTest::newRow("three bells") << "a\a\a\ab"
                                     << "a";
        QTest::newRow("bell mid-text") << "a\axb"
                                       << "ab";
    }
    void bells() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(dropBells(text), shown);
    }

    // Chunks fed in order; "|" separates the chunks of a row, and the flags
    // say in which chunk (counted from 0) each prompt is seen, -1 for none.
    void chunks_data() {
        // CR NUL counts as one line end like CR LF, a NUL elsewhere is dropped even inside a
        // prompt, and a prompt is flagged in the chunk that completes it; in "prompt answered
        // once" the text typed after it does not flag it again.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("pagingAt");
        QTest::addColumn<int>("loginAt");
        using L = QList<QByteArray>;
        QTest::newRow("CR LF lines") << L{"a\r\nb\r\n"} << "a\nb\n" << -1 << -1;
        QTest::newRow("CR LF split") << L{"a\r", "\nb"} << "a\nb" << -1 << -1;
        QTest::newRow("CR NUL keeps the rest") << L{QByteArray("a\r\0b\r\n", 6)} << "a\nb\n"
                                               << -1 << -1;
        QTest::newRow("NUL mid-chunk") << L{QByteArray("ab\0cd", 5)} << "abcd" << -1 << -1;
        QTest::newRow("lone LF") << L{"a\nb"} << "a\nb" << -1 << -1;
        QTest::newRow("Windows-1251") << L{cp1251("Привіт, їжак ЯЮ\r\n")} << "Привіт, їжак ЯЮ\n"
                                      << -1 << -1;
        QTest::newRow("login prompt")
            << L{"Hello\r\nCallsign : "} << "Hello\nCallsign : " << -1 << 0;
        QTest::newRow("login prompt split") << L{"Calls", "ign : "} << "Callsign : " << -1 << 1;
        QTest::newRow("paging prompt split") << L{"more\r\n<CR> Continue, ", "<A> Abort"}
                                             << "more\n<CR> Continue, <A> Abort" << 1 << -1;
        QTest::newRow("prompt answered once")
            << L{"Callsign : ", "x", "y"} << "Callsign : xy" << -1 << 0;
        QTest::newRow("both in one chunk") << L{"<CR> Continue, <A> Abort\r\nCallsign : "}
                                           << "<CR> Continue, <A> Abort\nCallsign : " << 0 << 0;
        QTest::newRow("counted paging prompt")
            << L{"Press Enter to continue, A to abort (40 lines) >"}
            << "Press Enter to continue, A to abort (40 lines) >" << 0 << -1;
        QTest::newRow("counted paging prompt split twice")
            << L{"sh/dx\r\nPress Enter to cont", "inue, A to abort (1", "2 lines) >"}
            << "sh/dx\nPress Enter to continue, A to abort (12 lines) >" << 2 << -1;
        // The counted paging prompt needs digits inside the parentheses; without them no paging
        // flag is set.
        QTest::newRow("counted paging prompt without its count")
            << L{"Press Enter to continue, A to abort ( lines) >"}
            << "Press Enter to continue, A to abort ( lines) >" << -1 << -1;
        QTest::newRow("prompt split by a NUL")
            << L{QByteArray("Callsign\0 : ", 12)} << "Callsign : " << -1 << 0;
    }
    void chunks() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, shown);
        QFETCH(int, pagingAt);
        QFETCH(int, loginAt);
        // One ReceivedText serves the whole row, so a prompt split over chunks is recognised from
        // the carried tail.
        ReceivedText rx;
        QString all;
        for (int i = 0; i < chunks.size(); ++i) {
            const ReceivedChunk c = rx.feed(chunks[i]);
            all += c.text;
            // Flags are checked chunk by chunk, so a prompt must be flagged only where it
            // completes, never in the chunks before or after.
            QCOMPARE(c.paging, i == pagingAt);
            QCOMPARE(c.login, i == loginAt);
        }
        QCOMPARE(all, shown);
    }

    // A line without an end is cut into display lines as it comes, whatever
    // the reads; a line end at the limit adds no empty line.
    void longLinesAreBrokenAtTheLimit_data() {
        QTest::addColumn<QList<qsizetype>>("reads");
        QTest::addColumn<QList<qsizetype>>("lines");
        using L = QList<qsizetype>;
        // The limit is 1000 characters: 2500 x's give 1000, 1000 and 500, and reads of 700, 700
        // and 1100 give the same cuts because characters carried from earlier reads count toward
        // the line.
        QTest::newRow("one read") << L{2500} << L{1000, 1000, 500};
        QTest::newRow("reads across the limit") << L{700, 700, 1100} << L{1000, 1000, 500};
        QTest::newRow("exactly the limit") << L{1000} << L{1000};
        QTest::newRow("one past the limit") << L{999, 2} << L{1000, 1};
    }
    void longLinesAreBrokenAtTheLimit() {
        QFETCH(QList<qsizetype>, reads);
        QFETCH(QList<qsizetype>, lines);
        ReceivedText rx;
        QString all;
        for (const qsizetype n : reads)
            all += rx.feed(QByteArray(n, 'x')).text;
        // The CR LF ends the last partial line, adding no empty line when that line is exactly
        // 1000 long; "next" and its CR LF give the final "next" and an empty piece after the
        // split.
        all += rx.feed("\r\nnext\r\n").text;
        QStringList expected;
        for (const qsizetype n : lines)
            expected << QString(n, u'x');
        expected << "next"
                 << "";
        QCOMPARE(all.split(u'\n'), expected);
    }

    // The breaker cuts lines, never characters: a surrogate pair, a
    // combining mark or a CR LF at the limit stays whole.
    void breakerKeepsCharactersWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a pair
        const QString acute = QString(QChar(0x0301));
        const auto x = [](qsizetype n) { return QString(n, u'x'); };
        // 998 x's plus the pair fill exactly 1000 and stay on one line, while 999 x's would leave
        // the pair straddling the limit, so the whole pair moves to the next line.
        QTest::newRow("pair ending at the limit")
            << x(998) + smile + "y" << QStringList{x(998) + smile, "y"};
        QTest::newRow("pair across the limit")
            << x(999) + smile + "y" << QStringList{x(999), smile + "y"};
        QTest::newRow("pair just past the limit") << x(1000) + smile << QStringList{x(1000), smile};
        // A combining mark just past 1000 stays with the character it modifies, up to
        // kMaxMarkOverrun marks; a longer run spills the rest, here 4, onto the next line.
        QTest::newRow("mark just past the limit")
            << x(1000) + acute + "y" << QStringList{x(1000) + acute, "y"};
        QTest::newRow("run of marks past the overrun")
            << x(1000) + acute.repeated(kMaxMarkOverrun + 4)
            << QStringList{x(1000) + acute.repeated(kMaxMarkOverrun), acute.repeated(4)};
        // A CR LF right after 1000 characters gives one line end, not a break followed by a second
        // end.
        QTest::newRow("CR LF just past the limit")
            << x(1000) + "\r\ny" << QStringList{x(1000), "y"};
        QTest::newRow("lone CR and LF") << "a\rb\nc" << QStringList{"a", "b", "c"};
    }
    void breakerKeepsCharactersWhole() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(breakLines(text).split(u'\n'), lines);
    }

    // The login flag comes back for each new prompt, so a node that asks twice is answered twice.
    void promptAgainIsAnsweredAgain() {
        ReceivedText rx;
        QVERIFY(rx.feed("Callsign : ").login);
        QVERIFY(!rx.feed("N0CALL\r\n").login);
        QVERIFY(rx.feed("Callsign : ").login);
    }

    // Without reset, "ign : " would complete the carried "Calls" into a login prompt; after reset
    // only the new chunk is seen.
    void resetForgetsTheCarriedText() {
        ReceivedText rx;
        rx.feed("Calls");
        rx.reset();
        QVERIFY(!rx.feed("ign : ").login);
    }
};

QTEST_GUILESS_MAIN(TestReceived)
#include "test_received.moc"
