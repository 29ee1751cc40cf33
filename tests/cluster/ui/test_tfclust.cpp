/*
 * Drives the TFClust cluster window against a scripted local node, and checks the bytes the node
 * receives, the window title, which buttons are enabled and the text in its TerminalView display.
 * init() gives each test a fresh window and temporary folder. The window's context callbacks read
 * that folder and the call member, so a host.lst written there and the call set in init both reach
 * the window. Connected tests go through connectTo, and display() flushes the view's queue before
 * reading it. The last three tests use a bare TerminalView to check history limits, line breaking
 * and scrolling.
 */
#include "cluster/commands.h"
#include "cluster/node.h"
#include "cluster/received.h"
#include "cluster/ui/terminalview.h"
#include "cluster/ui/tfclust.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <memory>

using namespace testnode;
using cluster::ui::TerminalView;

namespace {

const QString kConnectedTo = QStringLiteral(" DX Кластер:      З'єднанo із ");
const QString kClosedFrom = QStringLiteral(" DX Кластер:      Роз'єднано - ");

} // namespace

class TestTFClust : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Created in init and reset in cleanup before dir, so the window never outlives the folder
    // that its context lambda reads through this.
    std::unique_ptr<TFClust> w;
    // Returned by the context's second callback. connectTo expects it, in Latin-1 and followed by
    // CR LF, as the first thing the window sends.
    QString call;

    // Writes the bytes exactly as given, so tests control line ends and can include malformed
    // lines. A failing QVERIFY here returns only from this helper, but it still marks the test
    // failed.
    void writeHostList(const QByteArray &bytes) {
        QFile f(dir->filePath("host.lst"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Connects the window to the node through the host box, as the operator
    // types it, and reads the login.
    bool connectTo(ScriptedNode &node) {
        // The node listens on a port of its own, so the address is typed as "host:port" into the
        // combo box, just as an operator would.
        w->ComboBox1->setEditText(QStringLiteral("127.0.0.1:%1").arg(node.port()));
        w->Button2->click();
        // The short-circuit order follows the connection: accept the socket, read the login line
        // (the call plus CR LF), then wait up to kWaitMs for the connected title.
        return node.accept() && node.expect(call.toLatin1() + "\r\n") &&
               QTest::qWaitFor([&] { return w->windowTitle() == kConnectedTo + "127.0.0.1"; },
                               kWaitMs);
    }
    // What the display shows once its queue is shown.
    QString display() const {
        // Appended text waits in a queue and is shown in batches. Flushing first makes the plain
        // text include everything appended so far.
        w->RichEdit1->flush();
        return w->RichEdit1->toPlainText();
    }
    bool displayShows(const QString &text) {
        // Polls until the text appears or kWaitMs passes. Each poll flushes through display().
        return QTest::qWaitFor([&] { return display().contains(text); }, kWaitMs);
    }

private slots:
    // Runs before every test: a new temporary folder, the call "UR5XYZ", and a window with an
    // empty list of shipped folders. With that list empty, an empty temporary folder leaves the
    // drop-down empty, as missingHostListGivesOneNotice checks.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        call = QStringLiteral("UR5XYZ");
        w = std::make_unique<TFClust>();
        w->setShippedDirs({});
        w->setContext({[this] { return dir->path(); }, [this] { return call; }});
    }
    // The window goes first, while the folder its context reads still exists.
    void cleanup() {
        w.reset();
        dir.reset();
    }

    // Closed state: connect (Button2), SENT and exit (Button10) are enabled. Close (Button1) and
    // the six canned-command buttons are disabled, and the port box starts at 23.
    void startsClosedWithTheButtonsOfThatState() {
        QCOMPARE(w->windowTitle(), QString(" DX Кластер"));
        QVERIFY(w->Button2->isEnabled());
        QVERIFY(w->BtnSent->isEnabled());
        QVERIFY(w->Button10->isEnabled());
        QVERIFY(!w->Button1->isEnabled());
        for (QPushButton *b :
             {w->Button3, w->Button4, w->Button5, w->Button6, w->Button7, w->Button8})
            QVERIFY(!b->isEnabled());
        QCOMPARE(w->Edit2->text(), QString("23"));
    }

    void hostListFillsTheDropDownAndAChoiceSetsHostAndPort() {
        writeHostList("Club node             dx.example.net:7300 the club\r\n"
                      "short\r\n"
                      "IPv6 node             [2001:db8::1]:8000\r\n"
                      "Plain node            a.example.net\r\n");
        w->show();
        // "short" has no address field and is dropped, leaving three items. They come sorted by
        // address text rather than in file order: "[" sorts before lower-case letters, so the IPv6
        // entry is item 0, a.example.net item 1 and dx.example.net:7300 item 2. The edit text
        // stays at kDefaultHost after loading.
        QCOMPARE(w->ComboBox1->count(), 3);
        QCOMPARE(w->ComboBox1->itemText(0), QString("[2001:db8::1]:8000"));
        QCOMPARE(w->ComboBox1->currentText(), QString(TFClust::kDefaultHost));
        QVERIFY(display().isEmpty());
        w->ComboBox1Select(w->ComboBox1->itemText(2));
        QCOMPARE(w->Edit1->text(), QString("dx.example.net"));
        QCOMPARE(w->Edit2->text(), QString("7300"));
        w->ComboBox1Select(w->ComboBox1->itemText(0));
        // The brackets around an IPv6 address are removed before it goes into the host box.
        QCOMPARE(w->Edit1->text(), QString("2001:db8::1"));
        QCOMPARE(w->Edit2->text(), QString("8000"));
        w->ComboBox1Select(w->ComboBox1->itemText(1));
        // An entry without a port falls back to 23.
        QCOMPARE(w->Edit2->text(), QString("23"));
    }

    // Two shows with no host.lst still put only one mention of host.lst in the display.
    void missingHostListGivesOneNotice() {
        w->show();
        w->hide();
        w->show();
        QCOMPARE(w->ComboBox1->count(), 0);
        QCOMPARE(display().count("host.lst"), 1);
    }

    // A full session. Bells in node text are not shown and CR LF becomes one newline. The
    // "Callsign : " prompt is answered with the call and the continue/abort prompt with "C", with
    // no operator action. Each button then sends its own command.
    void wholeSessionSendsExactlyWhatTheButtonsSay() {
        ScriptedNode node;
        QVERIFY(node.listening);
        w->show();
        QVERIFY(connectTo(node));
        QVERIFY(!w->Button2->isEnabled());
        QVERIFY(w->Button1->isEnabled());
        QVERIFY(w->Button3->isEnabled());

        // The two \a bells must not reach the display, which is expected to end the spot line at
        // "CW" followed by a newline.
        node.write("Hello UR5XYZ\r\nDX de OK1ABC:    144300.0  DL0XX  JO50 CW\a\a\r\n");
        QVERIFY(displayShows("DX de OK1ABC:    144300.0  DL0XX  JO50 CW\n"));
        // The prompt has no line end, but the window still answers it.
        node.write("Callsign : ");
        QVERIFY(node.expect("UR5XYZ\r\n"));
        node.write("\r\n<CR> Continue, <A> Abort");
        QVERIFY(node.expect("C\r\n"));

        const QList<std::pair<QPushButton *, QByteArray>> canned{
            {w->Button3, "sh/u"},        {w->Button4, "sh/wwv"},
            {w->Button5, "sh/fdx/20 6"}, {w->Button6, "sh/fdx/20 2"},
            {w->Button7, "sh/dx/20 70"}, {w->Button8, "set/filter dxbm/reject hf"}};
        // Each canned button sends its command plus CR LF and echoes it as a "Command: " line at
        // the end of the display.
        for (const auto &[button, command] : canned) {
            button->click();
            QVERIFY(node.expect(command + "\r\n"));
            QVERIFY(display().endsWith("Command: " + QString::fromLatin1(command) + "\n"));
        }

        // Typed: Enter in the command line, then "SENT" once it is enabled again.
        w->activateWindow();
        w->Edit3->setFocus();
        QTRY_VERIFY(w->Edit3->hasFocus());
        // With a null widget, QTest sends the keys to whichever widget has focus, which is why
        // focus on Edit3 is awaited first.
        QTest::keyClicks(static_cast<QWidget *>(nullptr), "sh/dx 5");
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        QVERIFY(node.expect("sh/dx 5\r\n"));
        // Enter leaves the text in the command line. SENT comes back enabled shortly afterwards,
        // so the same command can go a second time and is echoed twice.
        QCOMPARE(w->Edit3->text(), QString("sh/dx 5"));
        QTRY_VERIFY(w->BtnSent->isEnabled());
        w->BtnSent->click();
        QVERIFY(node.expect("sh/dx 5\r\n"));
        QVERIFY(display().endsWith("Command: sh/dx 5\nCommand: sh/dx 5\n"));

        // CLOSE sends "bye" and the node then sees the socket close. The title switches to the
        // closed prefix, the buttons return to the closed state and the window stays visible.
        w->Button1->click();
        QVERIFY(node.expect("bye\r\n"));
        QVERIFY(node.waitClosed());
        QTRY_COMPARE(w->windowTitle(), kClosedFrom + "127.0.0.1");
        QVERIFY(w->Button2->isEnabled());
        QVERIFY(!w->Button1->isEnabled());
        QVERIFY(!w->Button8->isEnabled());
        QVERIFY(w->isVisible());
    }

    // Received bytes are CP1251-encoded, and markup in them must show literally: tags and entities
    // are text, not rich-text formatting.
    void receivedTextIsPlainNeverMarkup() {
        ScriptedNode node;
        w->show();
        QVERIFY(connectTo(node));
        node.write(cp1251("<b>Увага</b> &amp; <img src=x>\r\n"));
        QVERIFY(displayShows("<b>Увага</b> &amp; <img src=x>\n"));
    }

    // Exit hides the window at once, then sends "bye" and closes the socket. On a window that is
    // already closed, Exit only hides it and sends nothing.
    void exitSaysByeAndClosesTheWindow() {
        ScriptedNode node;
        w->show();
        QVERIFY(connectTo(node));
        w->Button10->click();
        QVERIFY(!w->isVisible());
        QVERIFY(node.expect("bye\r\n"));
        QVERIFY(node.waitClosed());
        // Closed already: it closes the window all the same, sending nothing.
        w->show();
        QTRY_VERIFY(w->Button2->isEnabled());
        w->Button10->click();
        QVERIFY(!w->isVisible());
    }

    // closedPort() gives a port nothing accepts on. The attempt ends in the closed title and an
    // error line in the display whose reason is in parentheses.
    void refusedConnectionShowsClosedWithTheReason() {
        w->show();
        w->ComboBox1->setEditText(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        w->Button2->click();
        QTRY_COMPARE(w->windowTitle(), kClosedFrom + "127.0.0.1");
        QTRY_VERIFY(display().contains("Помилка з'єднання: з'єднання відхилено ("));
        QVERIFY(w->Button2->isEnabled());
        QVERIFY(!w->Button1->isEnabled());
    }

    // A node that ends the connection cleanly produces a plain closed notice after its last line
    // and no error message.
    void nodeHangingUpShowsClosed() {
        ScriptedNode node;
        w->show();
        QVERIFY(connectTo(node));
        node.write("73\r\n");
        node.hangUp();
        QTRY_COMPARE(w->windowTitle(), kClosedFrom + "127.0.0.1");
        QVERIFY(w->Button2->isEnabled());
        QVERIFY(display().endsWith("73\nВузол закрив з'єднання.\n"));
        QVERIFY(!display().contains("Помилка"));
    }

    // 10 MB of one line: shown in display lines of the limit's length, the
    // history bounded, the text waiting for the display bounded all along.
    void endlessLineIsShownInBoundedPieces() {
        ScriptedNode node;
        w->show();
        QVERIFY(connectTo(node));
        const qsizetype total = 10 * 1024 * 1024;
        node.write(QByteArray(total, 'x') + "\r\nend\r\n");
        qsizetype mostWaiting = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Sampled on every poll while the flood is being processed.
                mostWaiting = std::max(mostWaiting, w->RichEdit1->backlogLines());
                const QTextBlock last = w->RichEdit1->document()->lastBlock();
                return last.text().isEmpty() && last.previous().text() == "end";
            },
            120000));
        QVERIFY(mostWaiting <= TerminalView::kHistoryLines + TerminalView::kQueueSlackLines);
        const QTextDocument *doc = w->RichEdit1->document();
        QCOMPARE(doc->blockCount(), TerminalView::kHistoryLines);
        // The kept lines before "end": full pieces, then the line's remainder.
        const QTextBlock end = doc->lastBlock().previous();
        QCOMPARE(end.text(), QString("end"));
        // The piece just before "end" is the remainder of the long line after it was cut into
        // limit-length pieces.
        QCOMPARE(end.previous().text(), QString(total % cluster::kMaxLineChars, u'x'));
        for (QTextBlock b = doc->firstBlock(); b != end.previous(); b = b.next())
            QCOMPARE(b.length() - 1, int(cluster::kMaxLineChars));
        // An overlong line does not end the session.
        QVERIFY(w->session().isOpen());
    }

    // 100,000 lines at full speed: every one arrives, in order; the last
    // ones are kept.
    void manyLinesArriveInOrder() {
        ScriptedNode node;
        w->show();
        QVERIFY(connectTo(node));
        // All 100,000 lines are written in a single call, so the view must take them in batches
        // without losing or reordering any.
        const int n = 100000;
        QByteArray all;
        for (int i = 1; i <= n; ++i)
            all += "DX de OK1XX: line " + QByteArray::number(i) + "\r\n";
        node.write(all);
        QVERIFY(QTest::qWaitFor(
            [&] { return display().endsWith(QStringLiteral("line %1\n").arg(n)); }, 120000));
        const QTextDocument *doc = w->RichEdit1->document();
        QCOMPARE(doc->blockCount(), TerminalView::kHistoryLines);
        int expected = n - TerminalView::kHistoryLines + 2; // the last block is empty
        for (QTextBlock b = doc->firstBlock(); b != doc->lastBlock(); b = b.next())
            QCOMPARE(b.text(), QStringLiteral("DX de OK1XX: line %1").arg(expected++));
    }

    // A node that stops reading: "CLOSE" still ends the connection and the
    // buttons follow; "Вихід" always closes the window and the connection.
    void closeAndExitEndEvenWhenTheNodeStopsReading() {
        // The same window object serves both passes, each with a fresh node. After the Exit pass
        // has hidden it, show() brings it back for connectTo.
        for (QPushButton *b : {w->Button1, w->Button10}) {
            ScriptedNode node;
            w->show();
            QVERIFY(connectTo(node));
            node.stopReading();
            // The node no longer reads, so sends pile up until the session holds them back. The
            // close must then still finish within kCloseGraceMs plus the usual wait.
            QVERIFY(sendUntilHeldBack(w->session()));
            b->click();
            if (b == w->Button10)
                QVERIFY(!w->isVisible());
            QVERIFY(QTest::qWaitFor([&] { return w->windowTitle() == kClosedFrom + "127.0.0.1"; },
                                    cluster::kCloseGraceMs + kWaitMs));
            QVERIFY(w->Button2->isEnabled());
            QVERIFY(!w->Button1->isEnabled());
            QVERIFY(!w->Button3->isEnabled());
        }
    }

    // A node's negotiation without its end: the text after it shows, and the
    // display says so once.
    void brokenNegotiationIsShownOnce() {
        ScriptedNode node;
        w->show();
        QVERIFY(connectTo(node));
        // A subnegotiation start followed by kMaxSubnegotiation filler bytes and no end. The
        // filler must never be shown, while text after the block is.
        const QByteArray block =
            bytes({IAC, SB, 86}) + QByteArray(cluster::kMaxSubnegotiation, 'z');
        node.write("BEFORE-SB\r\n" + block + "AFTER\r\n");
        node.write(block + "AGAIN\r\n");
        QVERIFY(displayShows("AGAIN\n"));
        QVERIFY(display().endsWith("BEFORE-SB\nВузол надіслав пошкоджене узгодження параметрів; "
                                   "його пропущено.\nAFTER\nAGAIN\n"));
        // The second identical block adds no second notice.
        QCOMPARE(display().count("пошкоджене узгодження"), 1);
    }

    // A pasted 32,000 characters: the command line keeps the first 1,000, and
    // the echo and the "not sent" notice are broken into display lines of at
    // most the received text's limit.
    void longPastedCommandIsCutAndItsLinesBroken() {
        // First, with no connection: the paste is cut to kMaxCommandChars. SENT then gives a "not
        // sent" notice, and since that notice contains the whole command, its longest display line
        // has to be exactly the line limit. Then, connected, Enter sends exactly the cut command.
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Edit3->setFocus();
        QTRY_VERIFY(w->Edit3->hasFocus());
        QGuiApplication::clipboard()->setText(QString(32000, u'x'));
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_V, Qt::ControlModifier);
        const QString command(cluster::kMaxCommandChars, u'x');
        QCOMPARE(w->Edit3->text(), command);
        // Length of the longest display line, used to show that breaking reaches the limit but
        // never passes it.
        const auto longest = [this] {
            qsizetype most = 0;
            for (const QString &line : display().split(u'\n'))
                most = std::max(most, line.size());
            return most;
        };
        QTRY_VERIFY(w->BtnSent->isEnabled());
        w->BtnSent->click();
        QVERIFY(display().contains("не надіслано"));
        QCOMPARE(longest(), cluster::kMaxLineChars);

        ScriptedNode node;
        QVERIFY(connectTo(node));
        w->Edit3->setFocus();
        QTRY_VERIFY(w->Edit3->hasFocus());
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        QVERIFY(node.expect(command.toLatin1() + "\r\n"));
        const QString echo = "Command: " + command;
        // The echo is "Command: " plus the cut command, and it is expected to break into exactly
        // two pieces at kMaxLineChars.
        QVERIFY(display().endsWith(echo.left(cluster::kMaxLineChars) + "\n" +
                                   echo.mid(cluster::kMaxLineChars) + "\n"));
        QCOMPARE(longest(), cluster::kMaxLineChars);
    }

    // A pasted block of lines is one command: shown as one line, each line
    // end a blank, and Enter sends that one line.
    void pastedLinesAreOneCommand() {
        ScriptedNode node;
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(connectTo(node));
        w->Edit3->setFocus();
        QTRY_VERIFY(w->Edit3->hasFocus());
        QGuiApplication::clipboard()->setText("sh/u\nsh/dx\r\nbye");
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_V, Qt::ControlModifier);
        // "\n" and "\r\n" each become a single blank.
        QCOMPARE(w->Edit3->text(), QString("sh/u sh/dx bye"));
        // After the paste the cursor is at the end, so typed text is appended there.
        QTest::keyClicks(static_cast<QWidget *>(nullptr), " 5"); // typing goes on at the end
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        QVERIFY(node.expect("sh/u sh/dx bye 5\r\n"));
        // Nothing else follows the one command, so the pasted "bye" does not go out as a command
        // of its own.
        QVERIFY(node.silent());
        QVERIFY(display().endsWith("\nCommand: sh/u sh/dx bye 5\n"));
        // Set by the program, the same.
        w->Edit3->setText("a\r\nb");
        QCOMPARE(w->Edit3->text(), QString("a b"));
        // A paste cut at the command line's limit leaves no half character.
        w->Edit3->clear();
        // kMaxCommandChars - 1 x's, then four UTF-8 bytes forming one character that a QString
        // stores as two UTF-16 units. Cutting at the limit would split that pair, so the character
        // is dropped whole.
        QGuiApplication::clipboard()->setText(QString(cluster::kMaxCommandChars - 1, u'x') +
                                              QString::fromUtf8("\xF0\x9F\x98\x80"));
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->Edit3->text(), QString(cluster::kMaxCommandChars - 1, u'x'));
    }

    // A node that floods requests and never reads: the display says once
    // that answers are dropped; the operator's commands go until they can
    // no longer be queued, and then the session ends saying why, and the
    // command that did not go is named.
    void floodingNodeThatNeverReadsIsToldInUkrainian() {
        ScriptedNode node;
        w->show();
        QVERIFY(connectTo(node));
        // The node asks for terminal type and the window agrees before the node stops reading.
        node.write(bytes({IAC, DO, TTYPE}));
        QVERIFY(node.expect(bytes({IAC, WILL, TTYPE})));
        node.stopReading();
        const QString dropped =
            "Вузол не приймає надісланого, тож відповіді на його запити пропускаються.\n";
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Keeps sending requests until the window says it is dropping its answers. By the
                // end, that notice must appear only once.
                node.flood(ttypeRequest());
                return display().contains(dropped);
            },
            30000));
        // The longest command the line allows, so that each click adds as much as possible to the
        // stalled send queue.
        w->Edit3->setText(QString(cluster::kMaxCommandChars, u'x'));
        // At most 100 clicks. If the session never ends, the next check fails instead of the loop
        // running forever.
        for (int i = 0; i < 100 && w->session().isOpen(); ++i)
            w->BtnSent->click();
        QVERIFY(!w->session().isOpen());
        QVERIFY(display().contains("\nПомилка з'єднання: вузол не приймає надісланого, черга на "
                                   "відправлення переповнена ("));
        // The last line names the command that could not be queued and says it was not sent.
        QVERIFY(display().endsWith("\" не надіслано.\n"));
        QTRY_COMPARE(w->windowTitle(), kClosedFrom + "127.0.0.1");
        QCOMPARE(display().count(dropped), 1);
    }

    // With no connection, SENT shows a notice instead of an echo and leaves the window open.
    void sendWhileClosedDoesNothingAndSaysSo() {
        w->show();
        w->Edit3->setText("sh/u");
        w->BtnSent->click();
        QVERIFY(display().contains("Немає з'єднання"));
        QVERIFY(!display().contains("Command: sh/u"));
        QVERIFY(w->isVisible());
    }

    // Alt+C moves the focus to the command line from another widget.
    void altCMovesTheFocusToTheCommandLine() {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->ComboBox1->setFocus();
        QTRY_VERIFY(w->ComboBox1->hasFocus());
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(w->Edit3->hasFocus());
    }

    // Appends kHistoryLines + 1500 lines in bursts of 100. After a flush the oldest lines are
    // gone, the newest line is last and the scroll bar is at the bottom.
    void displayKeepsTheLastLinesOnly() {
        TerminalView view;
        view.resize(400, 300);
        view.show();
        const int n = TerminalView::kHistoryLines + 1500;
        QString burst;
        for (int i = 1; i <= n; ++i) {
            burst += QStringLiteral("line %1\n").arg(i);
            if (i % 100 == 0) {
                view.appendText(burst);
                burst.clear();
            }
        }
        view.appendText(burst);
        view.flush();
        QVERIFY(view.document()->blockCount() <= TerminalView::kHistoryLines);
        QVERIFY(!view.toPlainText().contains("line 1\n"));
        QVERIFY(view.toPlainText().endsWith(QStringLiteral("line %1\n").arg(n)));
        QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
    }

    // A line of the client's own is broken as received text is, on a line of
    // its own, nothing lost.
    void ownLongLineIsBrokenAtTheLimit() {
        // A partial line already in the view stays on a line of its own before the appended line.
        TerminalView view;
        view.appendText("partial");
        QString line = "Command: ";
        // One character per step, so the line stops at exactly 32,000 characters, the "Command: "
        // prefix included.
        for (int i = 0; line.size() < 32000; ++i)
            line += QString::number(i % 10);
        view.appendLine(line);
        view.flush();
        QStringList lines = view.toPlainText().split(u'\n');
        QCOMPARE(lines.takeFirst(), QString("partial"));
        QCOMPARE(lines.takeLast(), QString());
        // This is the ceiling of size over limit. For example, 32,000 characters at a limit of
        // 1,000 give 32 pieces, and at 3,000 give 11.
        QCOMPARE(lines.size(),
                 int((line.size() + cluster::kMaxLineChars - 1) / cluster::kMaxLineChars));
        for (const QString &l : lines)
            QVERIFY(l.size() <= cluster::kMaxLineChars);
        // Joined again, the pieces give back the whole line, so no character is lost where it was
        // broken.
        QCOMPARE(lines.join(QString()), line);
    }

    void viewFollowsUnlessScrolledUp() {
        TerminalView view;
        view.resize(400, 200);
        view.show();
        // Every third line is long enough to wrap.
        const auto spot = [](int i) {
            // i % 3 * 40 gives 0, 40 or 80 x's, so every third line is long enough to wrap in a
            // 400-pixel-wide view.
            return QStringLiteral("spot %1 %2\n").arg(i).arg(QString(i % 3 * 40, u'x'));
        };
        for (int i = 0; i < 1000; ++i)
            view.appendText(spot(i));
        view.flush();
        QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        // The operator scrolls up to read: new text leaves the view there.
        bar->setValue(500);
        // The text of the block at the top-left of the viewport, used as the mark that the view
        // did not move.
        const QString top = view.cursorForPosition(QPoint(2, 2)).block().text();
        for (int i = 1000; i < 1100; ++i)
            view.appendText(spot(i));
        // Batches come by themselves, a turn of the event loop at a time.
        QTRY_COMPARE(view.backlog(), 0);
        QCOMPARE(view.cursorForPosition(QPoint(2, 2)).block().text(), top);
        // Lines falling off the top of a full history do not move it either.
        for (int i = 1100; i < TerminalView::kHistoryLines + 200; i += 50) {
            QString burst;
            for (int k = i; k < i + 50; ++k)
                burst += spot(k);
            view.appendText(burst);
            view.flush();
        }
        QCOMPARE(view.document()->blockCount(), TerminalView::kHistoryLines);
        QCOMPARE(view.cursorForPosition(QPoint(2, 2)).block().text(), top);
        // Back at the bottom, it follows again.
        bar->setValue(bar->maximum());
        view.appendText("last\n");
        view.flush();
        QCOMPARE(bar->value(), bar->maximum());
        // An echo line starts on a line of its own.
        view.appendText("partial");
        view.appendLine("Command: sh/u");
        view.flush();
        QVERIFY(view.toPlainText().endsWith("last\npartial\nCommand: sh/u\n"));
    }
};

QTEST_MAIN(TestTFClust)
#include "test_tfclust.moc"
