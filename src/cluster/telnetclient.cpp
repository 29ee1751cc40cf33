#include "cluster/telnetclient.h"

#include <QTcpSocket>
#include <libtelnet.h>

#include <cstring>

namespace cluster {

namespace {

// The options the client agrees to when the node asks (DO); it asks for
// none of the node's (DONT). libtelnet refuses every option not listed.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SNDLOC, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

} // namespace

TelnetClient::TelnetClient(QObject *parent) : QObject(parent), socket_(new QTcpSocket(this)) {
    connect(socket_, &QTcpSocket::readyRead, this, &TelnetClient::readSocket);
    connect(socket_, &QTcpSocket::stateChanged, this, &TelnetClient::socketStateChanged);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
        // Our own close raises no error; everything else is worth a reason.
        emit failed(socket_->errorString());
    });
    resetTelnet();
}

TelnetClient::~TelnetClient() {
    socket_->disconnect(this);
    if (telnet_)
        telnet_free(telnet_);
}

void TelnetClient::resetTelnet() {
    if (telnet_)
        telnet_free(telnet_);
    telnet_ = telnet_init(kOptions, &TelnetClient::onEvent, 0, this);
}

void TelnetClient::connectToHost(const QString &host, quint16 port) {
    if (state_ != State::Closed)
        return;
    resetTelnet();
    setState(State::Connecting);
    socket_->connectToHost(host, port);
}

bool TelnetClient::send(QByteArrayView bytes) {
    if (state_ != State::Open)
        return false;
    telnet_send(telnet_, bytes.data(), size_t(bytes.size()));
    return true;
}

void TelnetClient::close() {
    switch (state_) {
    case State::Connecting:
        socket_->abort();
        break;
    case State::Open:
        socket_->disconnectFromHost();
        break;
    case State::Closed:
    case State::Closing:
        break;
    }
}

void TelnetClient::readSocket() {
    receive(socket_->readAll());
}

void TelnetClient::receive(QByteArrayView bytes) {
    data_.clear();
    broken_ = false;
    telnet_recv(telnet_, bytes.data(), size_t(bytes.size()));
    if (!data_.isEmpty())
        emit dataReceived(data_);
    if (broken_)
        socket_->abort(); // after the parser has returned, never inside it
}

void TelnetClient::onEvent(telnet_t *, telnet_event_t *event, void *self) {
    static_cast<TelnetClient *>(self)->handle(event);
}

void TelnetClient::handle(telnet_event_t *ev) {
    switch (ev->type) {
    case TELNET_EV_DATA:
        data_.append(ev->data.buffer, qsizetype(ev->data.size));
        break;
    case TELNET_EV_SEND:
        if (socket_->state() == QAbstractSocket::ConnectedState)
            socket_->write(ev->data.buffer, qint64(ev->data.size));
        break;
    case TELNET_EV_TTYPE:
        if (ev->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(telnet_, kTerminalType);
        break;
    case TELNET_EV_DO:
        // RFC 779: having agreed, the client reports its location at once.
        if (ev->neg.telopt == TELNET_TELOPT_SNDLOC)
            telnet_subnegotiation(telnet_, TELNET_TELOPT_SNDLOC, kLocation, std::strlen(kLocation));
        break;
    case TELNET_EV_ERROR:
        // The stream no longer parses as telnet: nothing after it can be
        // trusted, so the connection ends with the parser's reason.
        emit failed(QString::fromUtf8(ev->error.msg));
        broken_ = true;
        break;
    default:
        break;
    }
}

void TelnetClient::socketStateChanged(QAbstractSocket::SocketState s) {
    switch (s) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        setState(State::Connecting);
        break;
    case QAbstractSocket::ConnectedState:
        setState(State::Open);
        emit opened();
        break;
    case QAbstractSocket::ClosingState:
        setState(State::Closing);
        break;
    case QAbstractSocket::UnconnectedState:
        if (state_ != State::Closed) {
            setState(State::Closed);
            emit closed();
        }
        break;
    default:
        break;
    }
}

void TelnetClient::setState(State s) {
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

} // namespace cluster
