#pragma once
// A scripted cluster node for the tests: a QTcpServer on 127.0.0.1 with an
// ephemeral port, one client at a time. The test reads exactly what the
// client sent and writes what the node says; every wait is bounded.

#include "cluster/session.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <initializer_list>

namespace testnode {

// Telnet bytes (RFC 854) for building the node's negotiation.
inline constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
inline constexpr int ECHO = 1, TTYPE = 24, SNDLOC = 23, NAWS = 31;

inline constexpr int kWaitMs = 5000;

// Raw bytes from small numbers: bytes({IAC, DO, TTYPE}).
inline QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (const int v : values)
        b.append(char(v));
    return b;
}

// A terminal-type request (RFC 1091: IAC SB TTYPE SEND IAC SE) and the
// client's answer to it.
inline QByteArray ttypeRequest() {
    return bytes({IAC, SB, TTYPE, 1, IAC, SE});
}
inline QByteArray ttypeAnswer() {
    return bytes({IAC, SB, TTYPE, 0}) + "VT100" + bytes({IAC, SE});
}

class ScriptedNode {
public:
    ScriptedNode() { listening = server.listen(QHostAddress::LocalHost, 0); }

    quint16 port() const { return server.serverPort(); }

    // Waits for the client's connection.
    bool accept() {
        if (!peer && !server.hasPendingConnections() && !server.waitForNewConnection(kWaitMs))
            return false;
        if (!peer)
            peer = server.nextPendingConnection();
        return peer != nullptr;
    }

    // Reads until the client has sent `want` bytes in all (or the wait ends);
    // returns what came and keeps nothing back.
    QByteArray read(qsizetype want) {
        QElapsedTimer t;
        t.start();
        while (peer && buffer.size() < want && t.elapsed() < kWaitMs) {
            QTest::qWait(5);
            buffer += peer->readAll();
        }
        QByteArray got = buffer.left(want);
        buffer.remove(0, got.size());
        return got;
    }
    // Expects exactly `bytes` next.
    bool expect(const QByteArray &bytes) {
        const QByteArray got = read(bytes.size());
        if (got != bytes)
            qWarning() << "expected" << bytes.toHex(' ') << "got" << got.toHex(' ');
        return got == bytes;
    }
    // Nothing more arrives within a short while (after what the test did).
    bool silent(int ms = 100) {
        QTest::qWait(ms);
        if (peer)
            buffer += peer->readAll();
        if (!buffer.isEmpty())
            qWarning() << "unexpected" << buffer.toHex(' ');
        return buffer.isEmpty();
    }

    void write(const QByteArray &bytes) {
        if (peer) {
            peer->write(bytes);
            peer->flush();
        }
    }
    // Waits for the client to close its side.
    bool waitClosed() {
        if (!peer)
            return false;
        QElapsedTimer t;
        t.start();
        while (peer->state() == QAbstractSocket::ConnectedState && t.elapsed() < kWaitMs) {
            QTest::qWait(5);
            buffer += peer->readAll();
        }
        buffer += peer->readAll();
        return peer->state() != QAbstractSocket::ConnectedState;
    }
    // The node takes nothing more: what the client sends piles up in the
    // system's buffers and then in the client.
    void stopReading() {
        if (!peer)
            return;
        peer->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        peer->setReadBufferSize(1);
    }
    // Takes what the client sends again: everything it sent since the stop.
    void resumeReading() {
        if (peer)
            peer->setReadBufferSize(0);
    }
    // Keeps the client fed with `unit` over and over, as fast as it reads:
    // tops the node's own queue up to `queued` bytes. The bytes written.
    qint64 flood(const QByteArray &unit, qint64 queued = 256 * 1024) {
        if (!peer)
            return 0;
        const QByteArray block = unit.repeated(int(64 * 1024 / unit.size()));
        qint64 written = 0;
        while (peer->bytesToWrite() < queued)
            written += peer->write(block);
        return written;
    }
    void hangUp() {
        if (peer)
            peer->disconnectFromHost();
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray buffer;
    bool listening = false;
};

// Sends command lines to a node that has stopped reading until the system's
// buffers are full and the rest stays waiting in the client; false if that
// never comes.
inline bool sendUntilHeldBack(cluster::ClusterSession &session) {
    const QString line(900, u'x');
    for (int round = 0; round < 5000 && session.isOpen(); ++round) {
        for (int i = 0; i < 8; ++i)
            if (!session.send(line))
                return false;
        QTest::qWait(2);
        const qint64 waiting = session.client().bytesToWrite();
        if (waiting == 0)
            continue;
        // Held back, not merely not yet written: nothing leaves for a while.
        QTest::qWait(50);
        if (session.client().bytesToWrite() == waiting)
            return true;
    }
    return false;
}

// Windows-1251 bytes of a text, as the node sends them.
inline QByteArray cp1251(const QString &text) {
    QStringEncoder enc("windows-1251");
    return enc.encode(text);
}

// A port on 127.0.0.1 that nothing listens on: bound, then closed.
inline quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

} // namespace testnode
