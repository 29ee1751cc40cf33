#include "cluster/session.h"

#include "cluster/commands.h"
#include "platform/textfile.h"

namespace cluster {

ClusterSession::ClusterSession(OwnCall ownCall, QObject *parent)
    : QObject(parent), ownCall_(std::move(ownCall)) {
    connect(&client_, &TelnetClient::stateChanged, this, &ClusterSession::stateChanged);
    connect(&client_, &TelnetClient::failed, this, &ClusterSession::failed);
    connect(&client_, &TelnetClient::closedByPeer, this, &ClusterSession::closedByNode);
    connect(&client_, &TelnetClient::dataReceived, this, &ClusterSession::onData);
    connect(&client_, &TelnetClient::negotiationBroken, this, &ClusterSession::negotiationBroken);
    connect(&client_, &TelnetClient::repliesDropped, this, &ClusterSession::repliesDropped);
    // The login goes only on a connection that really opened.
    connect(&client_, &TelnetClient::opened, this, [this] {
        sendLine(ownCall_ ? ownCall_() : QString(), TelnetClient::Origin::Operator);
    });
}

void ClusterSession::open(const QString &host, quint16 port) {
    if (state() != State::Closed)
        return;
    text_.reset();
    client_.connectToHost(host, port);
}

bool ClusterSession::send(const QString &command) {
    if (!isOpen())
        return false;
    return sendLine(oneCommand(command), TelnetClient::Origin::Operator);
}

void ClusterSession::close() {
    client_.close();
}

bool ClusterSession::sendLine(const QString &text, TelnetClient::Origin origin) {
    return client_.send(platform::toCp1251(text) + QByteArrayLiteral("\r\n"), origin);
}

void ClusterSession::onData(const QByteArray &data) {
    const ReceivedChunk chunk = text_.feed(data);
    // Both answers go before the chunk is shown, the paging answer first;
    // the node asked for them, so a node that does not read loses them.
    if (chunk.paging)
        sendLine(QStringLiteral("C"), TelnetClient::Origin::Reply);
    if (chunk.login)
        sendLine(ownCall_ ? ownCall_() : QString(), TelnetClient::Origin::Reply);
    if (!chunk.text.isEmpty())
        emit received(chunk.text);
}

} // namespace cluster
