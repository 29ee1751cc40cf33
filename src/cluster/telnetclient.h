#pragma once
// A telnet connection (RFC 854) over a Qt TCP socket, with libtelnet doing
// the protocol: commands and option negotiation are handled there, and what
// is sent is IAC-escaped there. The client agrees to two options only:
// TERMINAL-TYPE (RFC 1091), answered "VT100", and SEND-LOCATION (RFC 779),
// answered "TNCNX"; every other option the node offers or asks for is
// refused, and an option never agreed never changes how the bytes are read.
// It never echoes locally.
//
// Whatever the node sends, it is read kReadChunk bytes at a time, at most one
// chunk per kReadIntervalMs, so a fast node cannot hold the thread.
//
// What waits to be sent is bounded too, so a node that asks and asks and
// never reads cannot make the program grow: replies the node provoked
// (negotiation answers, answers to its prompts) are dropped once
// kMaxPendingReplies bytes wait, and what the operator sends is never
// dropped: when it cannot be queued within kMaxPendingOutput, the
// connection ends with failed() saying why.
//
// Threading: lives on the thread that made it (the main thread); the socket
// delivers its events through that thread's event loop, and every signal is
// emitted there.

#include <QAbstractSocket>
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;
struct telnet_t;
union telnet_event_t;

namespace cluster {

inline constexpr const char *kTerminalType = "VT100";
inline constexpr const char *kLocation = "TNCNX";

// Bytes handled at once, how often (up to 4 MB/s, far beyond what a node
// sends in earnest), and the most the socket holds unread (the node waits in
// TCP flow control beyond it).
inline constexpr qint64 kReadChunk = 16 * 1024;
inline constexpr int kReadIntervalMs = 4;
inline constexpr qint64 kReadBuffer = 64 * 1024;
// The most that may wait to be sent (written, not yet taken by the system),
// and the part of it that replies the node provoked may fill: the rest stays
// free for what the operator sends, dozens of command lines.
inline constexpr qint64 kMaxPendingOutput = 48 * 1024;
inline constexpr qint64 kMaxPendingReplies = 16 * 1024;
// How long a close waits for what was sent to be delivered before the
// connection is cut: a node that stops reading cannot keep it open.
inline constexpr int kCloseGraceMs = 2000;

// The most a subnegotiation block (IAC SB option ... IAC SE) may hold before
// its end: a node's terminal type, location or environment fits many times
// over. A block that reaches it without its end is broken.
inline constexpr qsizetype kMaxSubnegotiation = 4096;

// Stands in front of libtelnet for subnegotiation blocks. Each block is held
// until its end and then passed whole, so libtelnet never waits inside one;
// a command inside a block ends it, as in libtelnet. The compression start
// (COMPRESS2, option 86: IAC SB 86 IAC SE) is dropped instead of passed:
// libtelnet starts inflating at such a start whether or not the option was
// agreed, and the client never agrees to compression. A block, the
// compression start included, that reaches kMaxSubnegotiation bytes without
// its end is dropped, and what follows is read as text again: no node can
// silence the session with a block it never ends. Everything else passes
// unchanged; the state spans reads.
class NegotiationFilter {
public:
    QByteArray filter(QByteArrayView bytes);
    // Where in the last filter()'s output the first block given up in that
    // call was cut out; -1 when none was.
    qsizetype brokenAt() const { return brokenAt_; }
    void reset();

private:
    enum class State { Data, Iac, Option, SbOption, Sb, SbIac };
    void afterIac(QByteArray &out, unsigned char c);
    void keep(QByteArray &out, QByteArrayView bytes);
    void endBlock(QByteArray &out);

    State state_ = State::Data;
    QByteArray held_;       // the block under way, from its IAC SB, unless dropped
    bool dropping_ = false; // the block under way is the compression start
    qsizetype size_ = 0;    // bytes of the block under way after its option
    qsizetype brokenAt_ = -1;
};

// The reason a connection failed, for the operator: in Ukrainian, with the
// system's own text after it in brackets where it gives one.
QString failureReason(QAbstractSocket::SocketError error, const QString &systemText);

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
    // What is sent: the operator's own (never dropped), or a reply the node
    // provoked (dropped while kMaxPendingReplies bytes wait).
    enum class Origin { Operator, Reply };
    // Sends the bytes as they are (IAC doubled); false, sending nothing,
    // unless the connection is open and the bytes could be queued. The
    // operator's bytes that cannot be queued end the connection: failed()
    // and closed() follow.
    bool send(QByteArrayView bytes, Origin origin = Origin::Operator);
    // Ends the connection: what was sent is still delivered first, for at
    // most kCloseGraceMs; a connection attempt under way is abandoned.
    // closed() follows.
    void close();
    // Bytes written but not yet taken by the system.
    qint64 bytesToWrite() const;

    // The bytes of one socket read, through the telnet layer; the socket's
    // own reads come here. Public so a benchmark can time the path.
    void receive(QByteArrayView bytes);

signals:
    void stateChanged(cluster::TelnetClient::State state);
    void opened();
    // The connection failed, was refused or was lost: the system's reason.
    // Always after the data that arrived before it.
    void failed(const QString &reason);
    // The node ended the connection (before closed()).
    void closedByPeer();
    void closed();
    // The data of one socket read, telnet commands removed.
    void dataReceived(const QByteArray &data);
    // The node sent a subnegotiation block without its end, given up after
    // kMaxSubnegotiation bytes; once per connection, between the data
    // before the block and the data after it.
    void negotiationBroken();
    // The node does not take what is sent: a reply was dropped. Once per
    // connection, after the data of the read that provoked it.
    void repliesDropped();

private:
    static void onEvent(telnet_t *telnet, telnet_event_t *event, void *self);
    void handle(telnet_event_t *event);
    void socketStateChanged(QAbstractSocket::SocketState s);
    void socketError(QAbstractSocket::SocketError error);
    void setState(State s);
    void readSocket();
    void drain();
    void resetTelnet();
    bool parse(QByteArrayView bytes);
    bool queue(const QByteArray &bytes, Origin origin);
    // What libtelnet sends while f runs, gathered to be queued whole: a
    // reply cut short would break the stream.
    template <typename F> QByteArray gather(F &&f);

    QTcpSocket *socket_ = nullptr;
    telnet_t *telnet_ = nullptr;
    NegotiationFilter negotiation_;
    State state_ = State::Closed;
    QTimer readMore_;   // the next chunk of what the socket holds
    QTimer closeLimit_; // cuts a close that cannot deliver
    bool peerClosed_ = false;
    bool brokenTold_ = false;  // negotiationBroken() was emitted on this connection
    bool droppedTold_ = false; // repliesDropped() was emitted on this connection
    bool tellDropped_ = false; // repliesDropped() is due once the read's text is out
    bool parsing_ = false;     // inside telnet_recv()
    bool gathering_ = false;   // libtelnet's sends go to gathered_, not the socket
    QByteArray gathered_;
    QByteArray data_;       // data of the read under way
    QString protocolError_; // the read under way hit a telnet protocol error
};

} // namespace cluster
