#pragma once
// What the cluster benchmarks share: the resident memory of this process,
// the spot lines a node sends, and a node that floods its client.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace benchcluster {

// Resident memory in MB, from the kernel's view of this process.
inline double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Resident memory in MB, or its peak when `peak`, from the kernel's status
// of this process (VmRSS, VmHWM).
inline double statusMb(bool peak) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = peak ? "VmHWM:" : "VmRSS:";
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A DX spot line as a node sends it, bells and CR LF included; i varies it.
inline QByteArray spotLine(int i) {
    static const char *calls[] = {"DL0XX", "OK1KIR", "UR5EAW", "SP6JLW", "OE5VRL", "9A1CAL"};
    static const char *squares[] = {"JO50", "JN79", "KN29", "JO70", "JN78", "JN75"};
    const double qrg = 144000.0 + (i * 37) % 400 + 0.1 * (i % 10);
    return QStringLiteral("DX de UT7%1:    %2  %3  %4<ES>%5 tnx QSO          %6Z\a\a\r\n")
        .arg(QChar(u'A' + i % 26))
        .arg(qrg, 8, 'f', 1)
        .arg(QString::fromLatin1(calls[i % 6]), -12)
        .arg(QString::fromLatin1(squares[i % 6]))
        .arg(QString::fromLatin1(squares[(i + 1) % 6]))
        .arg(i % 2400, 4, 10, QLatin1Char('0'))
        .toLatin1();
}

// A node that floods its one client, on a thread of its own so that its
// writing costs the window's thread nothing. It takes the client's login,
// sends its script, and then either repeats `endless` until stop() without
// ever reading again (a node that asks and asks and takes no answer), or,
// without it, reads what the client sends until the client closes.
class FloodNode {
public:
    // receiveBuffer > 0: the node's receive buffer, small for a node that
    // is to take little; set before the client comes, so it holds from the
    // first byte.
    bool listen(int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), len) != 0 ||
            ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return false;
        port_ = ntohs(a.sin_port);
        return true;
    }
    quint16 port() const { return port_; }

    void start(QByteArray script, QByteArray endless = {}) {
        thread_ = std::thread([this, script = std::move(script), endless = std::move(endless)] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            // A blocked send looks at stop() now and then.
            const timeval wait{0, 100000};
            ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            char login[64];
            (void)::recv(c, login, sizeof login, 0); // the own call
            started_ = true;
            bool open = sendAll(c, script);
            sent_ = true;
            while (open && !endless.isEmpty() && !stop_)
                open = sendAll(c, endless);
            char sink[4096];
            while (endless.isEmpty() &&
                   ::recv(c, sink, sizeof sink, 0) > 0) // "bye", then the close
                ;
            ::close(c);
        });
    }
    void stop() { stop_ = true; }
    bool started() const { return started_; }
    bool sent() const { return sent_; }
    qint64 bytesSent() const { return bytesSent_; }
    ~FloodNode() {
        stop_ = true;
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR); // a client that never came: accept() gives up
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    // False once the connection is gone or the node is stopped.
    bool sendAll(int c, const QByteArray &bytes) {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n =
                ::send(c, bytes.constData() + at,
                       size_t(std::min<qsizetype>(bytes.size() - at, 65536)), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !stop_)
                continue;
            if (n <= 0)
                return false;
            at += n;
            bytesSent_ += n;
        }
        return true;
    }

    int fd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> sent_{false};
    std::atomic<bool> stop_{false};
    std::atomic<qint64> bytesSent_{0};
};

} // namespace benchcluster
