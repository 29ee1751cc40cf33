#pragma once
// One cluster session: the telnet connection, the login with the own call
// once the connection is open, the answers to the node's login and paging
// prompts, and the commands the operator sends. The window only shows what
// comes out of it.
//
// Threading: main thread only, like the telnet client it owns.

#include "cluster/received.h"
#include "cluster/telnetclient.h"

#include <QObject>
#include <QString>
#include <functional>

namespace cluster {

class ClusterSession : public QObject {
    Q_OBJECT
public:
    using State = TelnetClient::State;
    // Reads the own call at each use: the login and the login prompt send
    // the call as it stands then (an empty call sends an empty line).
    using OwnCall = std::function<QString()>;

    explicit ClusterSession(OwnCall ownCall, QObject *parent = nullptr);

    State state() const { return client_.state(); }
    bool isOpen() const { return state() == State::Open; }
    TelnetClient &client() { return client_; }

    // Starts a connection unless one is open or under way.
    void open(const QString &host, quint16 port);
    // Sends the command (Windows-1251) as one line (oneCommand()) with
    // CR LF; false, sending nothing, unless the connection is open and the
    // command could be queued (if it could not, the connection ends with
    // failed()).
    bool send(const QString &command);
    // Ends the connection (or the attempt); closed() follows, within
    // kCloseGraceMs when the node does not take what was sent.
    void close();

signals:
    void stateChanged(cluster::ClusterSession::State state);
    // Display text of one chunk, line ends as '\n'.
    void received(const QString &text);
    void failed(const QString &reason);
    // The node ended the connection (the closed state follows).
    void closedByNode();
    // The node sent a negotiation it never ended; what follows it is shown
    // as text. Once per connection, between the text around it.
    void negotiationBroken();
    // The node takes nothing of what is sent: answers to it are being
    // dropped. Once per connection.
    void repliesDropped();

private:
    bool sendLine(const QString &text, TelnetClient::Origin origin);
    void onData(const QByteArray &data);

    OwnCall ownCall_;
    TelnetClient client_;
    ReceivedText text_;
};

} // namespace cluster
