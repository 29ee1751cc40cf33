#include "cluster/node.h"
#include "cluster/session.h"

#include <QTimer>
#include <QtTest>

using namespace cluster;
using namespace testnode;
using State = ClusterSession::State;

namespace {

// A session opened on a fresh node, logged in with the call the test sets.
struct Link {
    ScriptedNode node;
    QString call = QStringLiteral("N0CALL");
    ClusterSession session{[this] { return call; }};
    QSignalSpy received{&session, &ClusterSession::received};
    QSignalSpy failed{&session, &ClusterSession::failed};

    bool open() {
        if (!node.listening)
            return false;
        session.open(QStringLiteral("127.0.0.1"), node.port());
        return node.accept() && QTest::qWaitFor([this] { return session.isOpen(); }, kWaitMs);
    }
    // Sends a chunk and waits until the session has shown it.
    bool say(const QByteArray &bytes) {
        const qsizetype before = received.size();
        node.write(bytes);
        return QTest::qWaitFor([&] { return received.size() > before; }, kWaitMs);
    }
    QString shown() const {
        QString all;
        for (const auto &args : received)
            all += args.at(0).toString();
        return all;
    }
};

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void logsInOnceOpenAndAtEveryLoginPrompt() {
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        // A prompt cut in two by the network is still answered, once.
        QVERIFY(l.say("Welcome\r\nCalls"));
        QVERIFY(l.node.silent());
        QVERIFY(l.say("ign : "));
        QVERIFY(l.node.expect("N0CALL\r\n"));
        // No own call: an empty line.
        l.call.clear();
        QVERIFY(l.say("Callsign : "));
        QVERIFY(l.node.expect("\r\n"));
        QVERIFY(l.node.silent());
    }

    void answersThePagingPromptBeforeTheLogin() {
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        QVERIFY(l.say("<CR> Continue, <A> Abort"));
        QVERIFY(l.node.expect("C\r\n"));
        QVERIFY(l.say("<CR> Continue, <A"));
        QVERIFY(l.node.silent());
        QVERIFY(l.say("> Abort\r\nCallsign : "));
        QVERIFY(l.node.expect("C\r\nN0CALL\r\n"));
    }

    // Both wordings of the paging prompt, cut by the network anywhere, are
    // answered once, when their last character arrives.
    void answersBothPagingPromptsSplitAcrossReads_data() {
        QTest::addColumn<QByteArray>("prompt");
        QTest::addColumn<int>("cut");
        const QByteArray fixed = "<CR> Continue, <A> Abort";
        const QByteArray counted = "Press Enter to continue, A to abort (40 lines) >";
        for (const int cut : {1, 10, 23})
            QTest::addRow("fixed, cut at %d", cut) << fixed << cut;
        for (const int cut : {1, 20, 38, 47})
            QTest::addRow("counted, cut at %d", cut) << counted << cut;
    }
    void answersBothPagingPromptsSplitAcrossReads() {
        QFETCH(QByteArray, prompt);
        QFETCH(int, cut);
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        QVERIFY(l.say("DX de OK1XX\r\n" + prompt.left(cut)));
        QVERIFY(l.node.silent(50));
        QVERIFY(l.say(prompt.mid(cut)));
        QVERIFY(l.node.expect("C\r\n"));
        QVERIFY(l.say("\r\nmore\r\n"));
        QVERIFY(l.node.silent(50));
    }

    // Compression is refused when offered or asked for, and a compression
    // start the client never agreed to leaves the text as plain as before.
    void unrequestedCompressionChangesNothing() {
        constexpr int COMPRESS = 85, COMPRESS2 = 86;
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        l.node.write(bytes({IAC, WILL, COMPRESS2}));
        QVERIFY(l.node.expect(bytes({IAC, DONT, COMPRESS2})));
        l.node.write(bytes({IAC, WILL, COMPRESS}));
        QVERIFY(l.node.expect(bytes({IAC, DONT, COMPRESS})));
        l.node.write(bytes({IAC, DO, COMPRESS2}));
        QVERIFY(l.node.expect(bytes({IAC, WONT, COMPRESS2})));
        // The start as a compressing node sends it, the rest of the read
        // compressed: shown as the bytes they are.
        QVERIFY(l.say("before " + bytes({IAC, SB, COMPRESS2, IAC, SE}) + "after\r\n"));
        QVERIFY(l.say("DX de " + bytes({IAC, DO, NAWS}) + "OK1XX\r\n"));
        QVERIFY(l.node.expect(bytes({IAC, WONT, NAWS})));
        QCOMPARE(l.shown(), QString("before after\nDX de OK1XX\n"));
        QVERIFY(l.failed.isEmpty());
        QVERIFY(l.session.isOpen());
    }

    // A block the node never ends, the compression start or any other, is
    // given up at the bound: the text after it shows, the node is told of
    // once, and negotiation goes on as before.
    void unterminatedBlockIsGivenUpWithOneNotice_data() {
        QTest::addColumn<int>("option");
        QTest::newRow("compression start") << 86;
        QTest::newRow("terminal type") << TTYPE;
    }
    void unterminatedBlockIsGivenUpWithOneNotice() {
        QFETCH(int, option);
        Link l;
        QString seen; // the text and the notice, in order
        QObject::connect(&l.session, &ClusterSession::received,
                         [&](const QString &text) { seen += text; });
        QObject::connect(&l.session, &ClusterSession::negotiationBroken,
                         [&] { seen += "<broken>"; });
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        const QByteArray block = bytes({IAC, SB, option}) + QByteArray(kMaxSubnegotiation, 'z');
        // As the node sends it: the 40 KB after the start in one go.
        QByteArray after;
        for (int i = 0; i < 2000; ++i)
            after += "DX de line " + QByteArray::number(i) + "\r\n";
        l.node.write("BEFORE-SB\r\n" + block + after);
        QVERIFY(QTest::qWaitFor([&] { return seen.endsWith("line 1999\n"); }, kWaitMs));
        QCOMPARE(seen, "BEFORE-SB\n<broken>" + QString::fromLatin1(after).replace("\r\n", "\n"));
        // Again: shown, and not told again.
        seen.clear();
        QVERIFY(l.say(block + "AGAIN\r\n"));
        QVERIFY(QTest::qWaitFor([&] { return seen.endsWith("AGAIN\n"); }, kWaitMs));
        QCOMPARE(seen, QString("AGAIN\n"));
        l.node.write(bytes({IAC, DO, NAWS}));
        QVERIFY(l.node.expect(bytes({IAC, WONT, NAWS})));
        QVERIFY(l.failed.isEmpty());
        QVERIFY(l.session.isOpen());
    }

    // Wherever the reads cut the stream: the compression start comes out,
    // every other block and command passes whole and in order, and a block
    // without its end is given up at the bound.
    void negotiationIsFilteredAcrossReads_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("passed");
        const QByteArray start = bytes({IAC, SB, 86, IAC, SE});
        QTest::newRow("start between text") << "a" + start + "b" << QByteArray("ab");
        QTest::newRow("doubled 255 inside")
            << "a" + bytes({IAC, SB, 86, IAC, IAC, 1, IAC, SE}) + "b" << QByteArray("ab");
        QTest::newRow("other subnegotiation passes") << "a" + bytes({IAC, SB, TTYPE, 1, IAC, SE})
                                                     << "a" + bytes({IAC, SB, TTYPE, 1, IAC, SE});
        QTest::newRow("negotiation of option 255 passes")
            << bytes({IAC, DO, 255, IAC, SB, 86, IAC, SE}) + "b" << bytes({IAC, DO, 255}) + "b";
        QTest::newRow("data 255 passes") << bytes({IAC, IAC, SB, 86}) << bytes({IAC, IAC, SB, 86});
        QTest::newRow("a command ends the start")
            << bytes({IAC, SB, 86, IAC, WILL, ECHO}) + "b" << bytes({IAC, WILL, ECHO}) + "b";
        QTest::newRow("a command ends another block, passed ended")
            << bytes({IAC, SB, TTYPE, 1, IAC, WILL, ECHO}) + "b"
            << bytes({IAC, SB, TTYPE, 1, IAC, SE, IAC, WILL, ECHO}) + "b";
        const QByteArray justUnder(kMaxSubnegotiation - 1, 'z');
        const QByteArray atBound(kMaxSubnegotiation, 'z');
        QTest::newRow("block just under the bound passes")
            << bytes({IAC, SB, TTYPE}) + justUnder + bytes({IAC, SE}) + "b"
            << bytes({IAC, SB, TTYPE}) + justUnder + bytes({IAC, SE}) + "b";
        QTest::newRow("start without its end, given up at the bound")
            << "a" + bytes({IAC, SB, 86}) + atBound + "b" + bytes({IAC, SE})
            << "ab" + bytes({IAC, SE});
        QTest::newRow("other block without its end, given up at the bound")
            << "a" + bytes({IAC, SB, TTYPE}) + atBound + "b" << QByteArray("ab");
        QTest::newRow("doubled 255 counts toward the bound")
            << bytes({IAC, SB, TTYPE}) + QByteArray(kMaxSubnegotiation - 2, 'z') +
                   bytes({IAC, IAC}) + "b"
            << QByteArray("b");
    }
    void negotiationIsFilteredAcrossReads() {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, passed);
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            NegotiationFilter f;
            QByteArray out = f.filter(stream.left(cut));
            out += f.filter(stream.mid(cut));
            QCOMPARE(out, passed);
        }
        NegotiationFilter bytewise;
        QByteArray out;
        for (const char c : stream)
            out += bytewise.filter(QByteArrayView(&c, 1));
        QCOMPARE(out, passed);
    }

    // The node closing is a close, not a failure, and what it said just
    // before is all shown first.
    void nodeClosingIsAClose() {
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        QSignalSpy byNode(&l.session, &ClusterSession::closedByNode);
        QSignalSpy closed(&l.session.client(), &TelnetClient::closed);
        // More than the socket holds unread at once, so some of it is still
        // to be read when the close is seen.
        QByteArray last;
        for (int i = 0; i < 20000; ++i)
            last += "DX de line " + QByteArray::number(i) + "\r\n";
        last += "73 de node\r\n";
        l.node.write(last);
        l.node.hangUp();
        QVERIFY(closed.wait(kWaitMs));
        QCOMPARE(byNode.size(), 1);
        QVERIFY(l.failed.isEmpty());
        QCOMPARE(l.shown(), QString::fromLatin1(last).replace("\r\n", "\n"));
    }

    // A node that stops reading cannot keep the connection: the close cuts
    // it once the grace time is over.
    void closeEndsEvenWhenTheNodeStopsReading() {
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        l.node.stopReading();
        QVERIFY(sendUntilHeldBack(l.session));
        QVERIFY(l.session.send("bye"));
        QElapsedTimer t;
        t.start();
        l.session.close();
        QVERIFY(QTest::qWaitFor([&] { return l.session.state() == State::Closed; },
                                kCloseGraceMs + kWaitMs));
        QVERIFY(t.elapsed() >= kCloseGraceMs - 100);
        QVERIFY(l.failed.isEmpty());
    }

    // A node that asks for the terminal type over and over and never reads:
    // what waits to be sent stays within the bound, answers past it are
    // dropped (told once), and the operator's command still goes.
    void floodOfTerminalTypeRequestsKeepsWhatWaitsBounded() {
        Link l;
        QSignalSpy dropped(&l.session, &ClusterSession::repliesDropped);
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        l.node.write(bytes({IAC, DO, TTYPE}));
        QVERIFY(l.node.expect(bytes({IAC, WILL, TTYPE})));
        l.node.stopReading();
        // Flooded until the system's buffers are full and answers wait in
        // the client, then for 2 MB of requests more.
        qint64 most = 0;
        qint64 afterFull = -1; // requests written since answers were seen waiting
        QTimer pump;
        pump.setInterval(1);
        QObject::connect(&pump, &QTimer::timeout, [&] {
            const qint64 waiting = l.session.client().bytesToWrite();
            most = std::max(most, waiting);
            if (afterFull < 0 && waiting > 0)
                afterFull = 0;
            const qint64 n = l.node.flood(ttypeRequest());
            if (afterFull >= 0)
                afterFull += n;
        });
        pump.start();
        QVERIFY(QTest::qWaitFor([&] { return afterFull > 2 * 1024 * 1024; }, 60000));
        pump.stop();
        QVERIFY2(most <= kMaxPendingReplies, QByteArray::number(most));
        QCOMPARE(dropped.size(), 1);
        QVERIFY(l.failed.isEmpty());
        QVERIFY(l.session.isOpen());
        QVERIFY(l.session.send("sh/u"));
        QVERIFY(l.session.client().bytesToWrite() <= kMaxPendingOutput);
    }

    // Requests in one read, more than the bound has room to answer: the
    // answers up to the bound go, each whole, the rest are dropped, told
    // after the read's text; the operator's command after them goes too.
    void answersPastTheBoundAreDroppedWhole() {
        Link l;
        QString seen; // the text and the notice, in order
        QObject::connect(&l.session, &ClusterSession::received,
                         [&](const QString &text) { seen += text; });
        QObject::connect(&l.session, &ClusterSession::repliesDropped, [&] { seen += "<dropped>"; });
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        l.node.write(bytes({IAC, DO, TTYPE}));
        QVERIFY(l.node.expect(bytes({IAC, WILL, TTYPE})));
        QCOMPARE(l.session.client().bytesToWrite(), 0);
        l.session.client().receive("before\r\n" + ttypeRequest().repeated(10000) + "after\r\n");
        QCOMPARE(seen, QString("before\nafter\n<dropped>"));
        QVERIFY(l.session.send("sh/u"));
        const int kept = int(kMaxPendingReplies / ttypeAnswer().size());
        QVERIFY(l.node.expect(ttypeAnswer().repeated(kept) + "sh/u\r\n"));
        QVERIFY(l.node.silent(50));
        QVERIFY(l.session.isOpen());
    }

    // What the operator sends is never dropped unseen: a command that cannot
    // be queued ends the session, which says why.
    void commandThatCannotBeQueuedEndsTheSession() {
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        l.node.stopReading();
        QVERIFY(sendUntilHeldBack(l.session));
        // No turn of the event loop: nothing more leaves, the queue fills.
        const QString line(1000, u'x');
        qint64 most = 0;
        int taken = 0;
        for (; taken < 1000 && l.session.send(line); ++taken)
            most = std::max(most, l.session.client().bytesToWrite());
        QVERIFY(taken < 1000);
        QVERIFY(most <= kMaxPendingOutput);
        QVERIFY(most + line.size() + 2 > kMaxPendingOutput);
        QCOMPARE(l.failed.size(), 1);
        QVERIFY2(l.failed.first().at(0).toString().startsWith(
                     "вузол не приймає надісланого, черга на відправлення переповнена"),
                 qPrintable(l.failed.first().at(0).toString()));
        QVERIFY(QTest::qWaitFor([&] { return l.session.state() == State::Closed; }, kWaitMs));
        QVERIFY(!l.session.send("sh/u"));
    }

    // A command with line ends in it (a pasted block) goes as one line, each
    // line end a blank; half a character left by a cut paste goes nowhere.
    void commandIsSentAsOneLine_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("LF") << "sh/u\nsh/dx" << QByteArray("sh/u sh/dx\r\n");
        QTest::newRow("CR LF, as pasted")
            << "sh/u\r\nsh/dx\r\nbye" << QByteArray("sh/u sh/dx bye\r\n");
        QTest::newRow("CR") << "a\rb" << QByteArray("a b\r\n");
        QTest::newRow("blank lines") << "a\n\r\n\nb" << QByteArray("a   b\r\n");
        QTest::newRow("line and paragraph separators")
            << QString("a%1b%2c").arg(QChar(0x2028)).arg(QChar(0x2029)) << QByteArray("a b c\r\n");
        QTest::newRow("trailing line end") << "sh/u\r\n" << QByteArray("sh/u \r\n");
        QTest::newRow("half a character")
            << "sh/u" + QString(QChar(0xD83D)) << QByteArray("sh/u\r\n");
    }
    void commandIsSentAsOneLine() {
        QFETCH(QString, command);
        QFETCH(QByteArray, sent);
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        QVERIFY(l.session.send(command));
        QVERIFY(l.node.expect(sent));
        QVERIFY(l.node.silent(50));
    }

    void negotiatesTerminalTypeAndLocationAndRefusesTheRest() {
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        l.node.write(bytes({IAC, DO, TTYPE}));
        QVERIFY(l.node.expect(bytes({IAC, WILL, TTYPE})));
        l.node.write(bytes({IAC, SB, TTYPE, 1, IAC, SE}));
        QVERIFY(l.node.expect(bytes({IAC, SB, TTYPE, 0}) + "VT100" + bytes({IAC, SE})));
        l.node.write(bytes({IAC, DO, SNDLOC}));
        QVERIFY(l.node.expect(bytes({IAC, WILL, SNDLOC, IAC, SB, SNDLOC}) + "TNCNX" +
                              bytes({IAC, SE})));
        l.node.write(bytes({IAC, DO, NAWS}));
        QVERIFY(l.node.expect(bytes({IAC, WONT, NAWS})));
        l.node.write(bytes({IAC, WILL, ECHO}));
        QVERIFY(l.node.expect(bytes({IAC, DONT, ECHO})));
        // Negotiation in the middle of text leaves the text whole.
        QVERIFY(l.say("DX de " + bytes({IAC, DO, NAWS}) + "OK1XX\r\n"));
        QVERIFY(l.node.expect(bytes({IAC, WONT, NAWS})));
        QCOMPARE(l.shown(), QString("DX de OK1XX\n"));
    }

    void decodesWindows1251AndDropsNul() {
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        // 'я' is 0xFF in Windows-1251: on the wire it is a doubled IAC.
        QByteArray text = cp1251("Привіт, я тут\r");
        text.replace(char(0xFF), QByteArray(2, char(0xFF)));
        text += QByteArray("\0", 1) + cp1251("далі\a\a\r\n");
        QVERIFY(l.say(text));
        QCOMPARE(l.shown(), QString("Привіт, я тут\nдалі\n"));
    }

    void sendsCommandsInWindows1251WithIacDoubled() {
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        QVERIFY(l.session.send("sh/dx/20 70"));
        QVERIFY(l.node.expect("sh/dx/20 70\r\n"));
        QVERIFY(l.session.send("talk UR0XX я"));
        QVERIFY(l.node.expect("talk UR0XX " + QByteArray(2, char(0xFF)) + "\r\n"));
    }

    // A connection that cannot be made ends closed, never open, with the
    // reason in the operator's words and the system's after them.
    void failedConnectionEndsClosedWithTheReason_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QString>("words");
        QTest::newRow("refused") << "127.0.0.1" << closedPort() << "з'єднання відхилено (";
        QTest::newRow("host not found") << "" << quint16(23) << "вузол не знайдено (";
    }
    void failedConnectionEndsClosedWithTheReason() {
        QFETCH(QString, host);
        QFETCH(quint16, port);
        QFETCH(QString, words);
        ClusterSession session{[] { return QStringLiteral("N0CALL"); }};
        QSignalSpy failed(&session, &ClusterSession::failed);
        QSignalSpy states(&session, &ClusterSession::stateChanged);
        session.open(host, port);
        QVERIFY(QTest::qWaitFor([&] { return session.state() == State::Closed; }, kWaitMs));
        QCOMPARE(failed.size(), 1);
        const QString reason = failed.first().at(0).toString();
        QVERIFY2(reason.startsWith(words) && reason.endsWith(u')') &&
                     reason.size() > words.size() + 1,
                 qPrintable(reason));
        for (const auto &args : states)
            QVERIFY(args.at(0).value<State>() != State::Open);
    }

    void failureReasonsReadInTheOperatorsWords_data() {
        QTest::addColumn<QAbstractSocket::SocketError>("error");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("shown");
        using E = QAbstractSocket;
        QTest::newRow("refused") << E::ConnectionRefusedError << "Connection refused"
                                 << "з'єднання відхилено (Connection refused)";
        QTest::newRow("timed out") << E::SocketTimeoutError << "Connection timed out"
                                   << "час очікування вичерпано (Connection timed out)";
        QTest::newRow("host not found") << E::HostNotFoundError << "Host not found"
                                        << "вузол не знайдено (Host not found)";
        QTest::newRow("closed") << E::RemoteHostClosedError
                                << "The remote host closed the connection"
                                << "вузол закрив з'єднання (The remote host closed the connection)";
        QTest::newRow("no system text") << E::ConnectionRefusedError << ""
                                        << "з'єднання відхилено";
        QTest::newRow("out of resources") << E::SocketResourceError << "Too many open files"
                                          << "бракує ресурсів системи (Too many open files)";
        QTest::newRow("any other cause") << E::UnknownSocketError << "Unknown error"
                                         << "непередбачена помилка (Unknown error)";
    }
    void failureReasonsReadInTheOperatorsWords() {
        QFETCH(QAbstractSocket::SocketError, error);
        QFETCH(QString, system);
        QFETCH(QString, shown);
        QCOMPARE(failureReason(error, system), shown);
    }

    void sendWhileClosedSendsNothing() {
        Link l;
        QVERIFY(!l.session.send("sh/u"));
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        l.node.hangUp();
        QVERIFY(QTest::qWaitFor([&] { return l.session.state() == State::Closed; }, kWaitMs));
        QVERIFY(!l.session.send("sh/u"));
        QCOMPARE(l.node.buffer, QByteArray());
    }

    void closeDeliversWhatWasSentFirst() {
        Link l;
        QVERIFY(l.open());
        QVERIFY(l.node.expect("N0CALL\r\n"));
        QVERIFY(l.session.send("bye"));
        l.session.close();
        QVERIFY(l.node.waitClosed());
        QCOMPARE(l.node.read(5), QByteArray("bye\r\n"));
        QVERIFY(QTest::qWaitFor([&] { return l.session.state() == State::Closed; }, kWaitMs));
        // A new connection starts clean.
        ScriptedNode second;
        l.session.open(QStringLiteral("127.0.0.1"), second.port());
        QVERIFY(second.accept());
        QVERIFY(second.expect("N0CALL\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
