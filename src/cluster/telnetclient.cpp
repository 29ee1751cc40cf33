#include "cluster/telnetclient.h"

#include "common/qtext.h"

#include <QTcpSocket>
#include <libtelnet.h>

#include <cstring>
#include <string_view>
#include <utility>

namespace cluster {

namespace {

// The options the client agrees to when the node asks (DO); it asks for
// none of the node's (DONT). libtelnet refuses every option not listed,
// compression (85, 86) included.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SNDLOC, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
constexpr unsigned char kCompress2 = 86;

} // namespace

void NegotiationFilter::reset() {
    state_ = State::Data;
    held_.clear();
    dropping_ = false;
    size_ = 0;
    brokenAt_ = -1;
}

// The byte after an IAC outside a block: a block's start is held back until
// its option is known; any other command passes with its IAC.
void NegotiationFilter::afterIac(QByteArray &out, unsigned char c) {
    if (c == kSb) {
        state_ = State::SbOption;
        return;
    }
    out.append(char(kIac)).append(char(c));
    // A negotiation's option byte is never a command, even if 255.
    state_ = c >= kWill && c <= kDont ? State::Option : State::Data;
}

// Bytes of the block under way; at the bound the block is given up.
void NegotiationFilter::keep(QByteArray &out, QByteArrayView bytes) {
    size_ += bytes.size();
    if (!dropping_)
        held_.append(bytes);
    if (size_ < kMaxSubnegotiation)
        return;
    held_.clear();
    state_ = State::Data;
    if (brokenAt_ < 0)
        brokenAt_ = out.size();
}

// The block under way has ended: passed whole, with its end, unless dropped.
void NegotiationFilter::endBlock(QByteArray &out) {
    if (!dropping_)
        out.append(held_).append(char(kIac)).append(char(kSe));
    held_.clear();
}

QByteArray NegotiationFilter::filter(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + held_.size());
    brokenAt_ = -1;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (state_) {
        case State::Data:
            if (c == kIac)
                state_ = State::Iac;
            else
                out.append(ch);
            break;
        case State::Iac:
            afterIac(out, c);
            break;
        case State::Option:
            out.append(ch);
            state_ = State::Data;
            break;
        case State::SbOption:
            dropping_ = c == kCompress2;
            size_ = 0;
            held_.clear();
            if (!dropping_)
                held_.append(char(kIac)).append(char(kSb)).append(ch);
            state_ = State::Sb;
            break;
        case State::Sb:
            if (c == kIac)
                state_ = State::SbIac;
            else
                keep(out, QByteArrayView(&ch, 1));
            break;
        case State::SbIac:
            if (c == kSe) {
                endBlock(out);
                state_ = State::Data;
            } else if (c == kIac) {
                state_ = State::Sb; // a data byte 255, doubled
                keep(out, QByteArrayView("\xff\xff", 2));
            } else {
                // A command ends the block; libtelnet too takes the block
                // as it stands, then the command.
                endBlock(out);
                afterIac(out, c);
            }
            break;
        }
    }
    return out;
}

QString failureReason(QAbstractSocket::SocketError error, const QString &systemText) {
    struct Words {
        QAbstractSocket::SocketError error;
        std::string_view words;
    };
    using E = QAbstractSocket;
    static constexpr Words kWords[] = {
        {E::ConnectionRefusedError, "з'єднання відхилено"},
        {E::SocketTimeoutError, "час очікування вичерпано"},
        {E::HostNotFoundError, "вузол не знайдено"},
        {E::RemoteHostClosedError, "вузол закрив з'єднання"},
        {E::NetworkError, "помилка мережі"},
        {E::SocketAccessError, "система не дозволяє з'єднання"},
        {E::SocketResourceError, "бракує ресурсів системи"},
        {E::SocketAddressNotAvailableError, "адреса недоступна"},
        {E::UnsupportedSocketOperationError, "система не підтримує такого з'єднання"},
        {E::ProxyConnectionRefusedError, "проксі-сервер відхилив з'єднання"},
        {E::ProxyConnectionClosedError, "проксі-сервер закрив з'єднання"},
        {E::ProxyConnectionTimeoutError, "проксі-сервер не відповів вчасно"},
        {E::ProxyNotFoundError, "проксі-сервер не знайдено"},
    };
    std::string_view words = "непередбачена помилка";
    for (const Words &w : kWords)
        if (w.error == error)
            words = w.words;
    return systemText.isEmpty() ? quill::qs(words)
                                : QStringLiteral("%1 (%2)").arg(quill::qs(words), systemText);
}

TelnetClient::TelnetClient(QObject *parent) : QObject(parent), socket_(new QTcpSocket(this)) {
    socket_->setReadBufferSize(kReadBuffer);
    // Reads go at a pace: a chunk per interval at most, the thread free in
    // between, however fast the node sends.
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        if (!readMore_.isActive())
            readMore_.start();
    });
    connect(socket_, &QTcpSocket::stateChanged, this, &TelnetClient::socketStateChanged);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TelnetClient::socketError);
    readMore_.setSingleShot(true);
    readMore_.setInterval(kReadIntervalMs);
    connect(&readMore_, &QTimer::timeout, this, &TelnetClient::readSocket);
    closeLimit_.setSingleShot(true);
    closeLimit_.setInterval(kCloseGraceMs);
    // The whole grace, never less: a coarse timer may fire 5% early and cut
    // what a slow node was still taking.
    closeLimit_.setTimerType(Qt::PreciseTimer);
    connect(&closeLimit_, &QTimer::timeout, this, [this] {
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->abort();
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
    negotiation_.reset();
    brokenTold_ = false;
    droppedTold_ = false;
    tellDropped_ = false;
}

void TelnetClient::connectToHost(const QString &host, quint16 port) {
    if (state_ != State::Closed)
        return;
    resetTelnet();
    peerClosed_ = false;
    setState(State::Connecting);
    socket_->connectToHost(host, port);
}

template <typename F> QByteArray TelnetClient::gather(F &&f) {
    gathering_ = true;
    f();
    gathering_ = false;
    return std::exchange(gathered_, {});
}

bool TelnetClient::send(QByteArrayView bytes, Origin origin) {
    if (state_ != State::Open)
        return false;
    return queue(gather([&] { telnet_send(telnet_, bytes.data(), size_t(bytes.size())); }), origin);
}

bool TelnetClient::queue(const QByteArray &bytes, Origin origin) {
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    const qint64 limit = origin == Origin::Operator ? kMaxPendingOutput : kMaxPendingReplies;
    if (socket_->bytesToWrite() + bytes.size() <= limit) {
        socket_->write(bytes);
        return true;
    }
    if (origin == Origin::Reply) {
        if (!droppedTold_) {
            droppedTold_ = true;
            // Inside a read it is told after the read's text, which came
            // before it.
            if (parsing_)
                tellDropped_ = true;
            else
                emit repliesDropped();
        }
        return false;
    }
    // The operator's words are never lost unseen: the connection ends and
    // says why.
    emit failed(QStringLiteral("вузол не приймає надісланого, черга на відправлення "
                               "переповнена (%1 байт); з'єднання розірвано")
                    .arg(socket_->bytesToWrite()));
    socket_->abort();
    return false;
}

void TelnetClient::close() {
    switch (state_) {
    case State::Connecting:
        socket_->abort();
        break;
    case State::Open:
        closeLimit_.start();
        socket_->disconnectFromHost();
        break;
    case State::Closed:
    case State::Closing:
        break;
    }
}

qint64 TelnetClient::bytesToWrite() const {
    return socket_->bytesToWrite();
}

void TelnetClient::readSocket() {
    receive(socket_->read(kReadChunk));
    if (socket_->bytesAvailable() > 0)
        readMore_.start();
}

void TelnetClient::drain() {
    // The connection is ending: what it still holds (one buffer at most) is
    // handed on first.
    while (socket_->bytesAvailable() > 0)
        receive(socket_->read(kReadChunk));
}

void TelnetClient::receive(QByteArrayView bytes) {
    const QByteArray filtered = negotiation_.filter(bytes);
    const qsizetype broken = negotiation_.brokenAt();
    if (broken < 0 || brokenTold_) {
        parse(filtered);
        return;
    }
    // The notice goes where the block was, between the text around it.
    if (!parse(QByteArrayView(filtered).first(broken)))
        return;
    brokenTold_ = true;
    emit negotiationBroken();
    parse(QByteArrayView(filtered).sliced(broken));
}

// False when the bytes ended the connection.
bool TelnetClient::parse(QByteArrayView bytes) {
    data_.clear();
    protocolError_.clear();
    parsing_ = true;
    telnet_recv(telnet_, bytes.data(), size_t(bytes.size()));
    parsing_ = false;
    if (!data_.isEmpty())
        emit dataReceived(data_);
    if (std::exchange(tellDropped_, false))
        emit repliesDropped();
    if (protocolError_.isEmpty())
        return true;
    emit failed(protocolError_);
    socket_->abort(); // after the parser has returned, never inside it
    return false;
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
        // Outside gather() only libtelnet's own answer to a negotiation
        // sends, one whole command at a time.
        if (gathering_)
            gathered_.append(ev->data.buffer, qsizetype(ev->data.size));
        else
            queue(QByteArray(ev->data.buffer, qsizetype(ev->data.size)), Origin::Reply);
        break;
    case TELNET_EV_TTYPE:
        if (ev->ttype.cmd == TELNET_TTYPE_SEND)
            queue(gather([this] { telnet_ttype_is(telnet_, kTerminalType); }), Origin::Reply);
        break;
    case TELNET_EV_DO:
        // RFC 779: having agreed, the client reports its location at once.
        if (ev->neg.telopt == TELNET_TELOPT_SNDLOC)
            queue(gather([this] {
                      telnet_subnegotiation(telnet_, TELNET_TELOPT_SNDLOC, kLocation,
                                            std::strlen(kLocation));
                  }),
                  Origin::Reply);
        break;
    case TELNET_EV_ERROR:
        // The stream no longer parses as telnet: nothing after it can be
        // trusted, so the connection ends with the parser's reason, once
        // the text before it has been handed on.
        if (protocolError_.isEmpty())
            protocolError_ = QStringLiteral("порушено протокол telnet (%1)")
                                 .arg(QString::fromUtf8(ev->error.msg));
        break;
    default:
        break;
    }
}

void TelnetClient::socketError(QAbstractSocket::SocketError error) {
    // The node closing is no failure; our own close raises no error.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        peerClosed_ = true;
        return;
    }
    drain();
    emit failed(failureReason(error, socket_->errorString()));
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
        closeLimit_.stop();
        readMore_.stop();
        if (state_ != State::Closed) {
            drain();
            if (peerClosed_)
                emit closedByPeer();
            peerClosed_ = false;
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
