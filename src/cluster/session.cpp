#include "cluster/session.h"

#include "platform/textfile.h"

namespace cluster {

ClusterSession::ClusterSession(OwnCall ownCall, QObject *parent)
    : QObject(parent), ownCall_(std::move(ownCall)) {
    connect(&client_, &TelnetClient::stateChanged, this, &ClusterSession::stateChanged);
    connect(&client_, &TelnetClient::failed, this, &ClusterSession::failed);
    connect(&client_, &TelnetClient::closedByPeer, this, &ClusterSession::closedByNode);
    connect(&client_, &TelnetClient::dataReceived, this, &ClusterSession::onData);
    connect(&client_, &TelnetClient::negotiationBroken, this, &ClusterSession::negotiationBroken);
    // The login goes only on a connection that really opened.
    connect(&client_, &TelnetClient::opened, this,
            [this] { sendLine(ownCall_ ? ownCall_() : QString()); });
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
    sendLine(command);
    return true;
}

void ClusterSession::close() {
    client_.close();
}

void ClusterSession::sendLine(const QString &text) {
    client_.send(platform::toCp1251(text) + QByteArrayLiteral("\r\n"));
}

void ClusterSession::onData(const QByteArray &data) {
    const ReceivedChunk chunk = text_.feed(data);
    // Both answers go before the chunk is shown, the paging answer first.
    if (chunk.paging)
        sendLine(QStringLiteral("C"));
    if (chunk.login)
        sendLine(ownCall_ ? ownCall_() : QString());
    if (!chunk.text.isEmpty())
        emit received(chunk.text);
}

} // namespace cluster
