#include "cluster/node.h"
#include "cluster/session.h"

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

    void refusedConnectionEndsClosedWithTheReason() {
        ClusterSession session{[] { return QStringLiteral("N0CALL"); }};
        QSignalSpy failed(&session, &ClusterSession::failed);
        QSignalSpy states(&session, &ClusterSession::stateChanged);
        session.open(QStringLiteral("127.0.0.1"), closedPort());
        QVERIFY(QTest::qWaitFor([&] { return session.state() == State::Closed; }, kWaitMs));
        QVERIFY(failed.size() >= 1);
        QVERIFY(!failed.first().at(0).toString().isEmpty());
        for (const auto &args : states)
            QVERIFY(args.at(0).value<State>() != State::Open);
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
