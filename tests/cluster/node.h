#pragma once
// A scripted cluster node for the tests: a QTcpServer on 127.0.0.1 with an
// ephemeral port, one client at a time. The test reads exactly what the
// client sent and writes what the node says; every wait is bounded.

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
    void hangUp() {
        if (peer)
            peer->disconnectFromHost();
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray buffer;
    bool listening = false;
};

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
