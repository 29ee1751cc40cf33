#pragma once
// A telnet connection (RFC 854) over a Qt TCP socket, with libtelnet doing
// the protocol: commands and option negotiation are handled there, and what
// is sent is IAC-escaped there. The client agrees to two options only:
// TERMINAL-TYPE (RFC 1091), answered "VT100", and SEND-LOCATION (RFC 779),
// answered "TNCNX"; every other option the node offers or asks for is
// refused. It never echoes locally.
//
// Threading: lives on the thread that made it (the main thread); the socket
// delivers its events through that thread's event loop, and every signal is
// emitted there.

#include <QAbstractSocket>
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

class QTcpSocket;
struct telnet_t;
union telnet_event_t;

namespace cluster {

inline constexpr const char *kTerminalType = "VT100";
inline constexpr const char *kLocation = "TNCNX";

class TelnetClient : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Connecting, Open, Closing };
    Q_ENUM(State)

    explicit TelnetClient(QObject *parent = nullptr);
    ~TelnetClient() override;

    State state() const { return state_; }

    // Starts connecting and returns at once; opened() or failed() and
    // closed() follow. Ignored unless closed.
    void connectToHost(const QString &host, quint16 port);
    // Sends the bytes as they are (IAC doubled); false, sending nothing,
    // unless the connection is open.
    bool send(QByteArrayView bytes);
    // Ends the connection: what was sent is still delivered first; a
    // connection attempt under way is abandoned. closed() follows.
    void close();

    // The bytes of one socket read, through the telnet layer; the socket's
    // own reads come here. Public so a benchmark can time the path.
    void receive(QByteArrayView bytes);

signals:
    void stateChanged(cluster::TelnetClient::State state);
    void opened();
    // The connection failed, was refused or was lost: the system's reason.
    void failed(const QString &reason);
    void closed();
    // The data of one socket read, telnet commands removed.
    void dataReceived(const QByteArray &data);

private:
    static void onEvent(telnet_t *telnet, telnet_event_t *event, void *self);
    void handle(telnet_event_t *event);
    void socketStateChanged(QAbstractSocket::SocketState s);
    void setState(State s);
    void readSocket();
    void resetTelnet();

    QTcpSocket *socket_ = nullptr;
    telnet_t *telnet_ = nullptr;
    State state_ = State::Closed;
    QByteArray data_;     // data of the read under way
    bool broken_ = false; // the read under way hit a telnet protocol error
};

} // namespace cluster
